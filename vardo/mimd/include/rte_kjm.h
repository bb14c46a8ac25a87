/* The KJM cluster runtime's entry points, which the KJM plug-in looks up by
 * name in the library that the host's runtime glue opened, and the
 * plug-in's exported variables that hold them. Plain C. */
#ifndef VARDO_RTE_KJM_H
#define VARDO_RTE_KJM_H

#include "rte_plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A task of the runtime: one run of jxrun; opaque to the plug-in. */
typedef struct _task_t _task_t;

#define KJM_SPAWN_NAME "JXRTE_spawn"
#define KJM_TID_TO_PID_NAME "JXRTE_tid_to_pid"
#define KJM_GETSERVER_NAME "JXRTE_GetServer"
#define KJM_TASK_TID_NAME "jxrte_task_tid"
#define KJM_TASK_SERVER_NAME "jxrte_task_server"
#define KJM_TASK_NPROCS_NAME "jxrte_task_nprocs"
#define KJM_TASK_KILL_NAME "JXRTE_task_kill"

/* The size of the server buffer: 256 characters and a NUL. */
#define KJM_SERVER_SIZE 257

/* Runs jxrun with argv (run options, then the program and its arguments);
 * the new task, or null. */
typedef _task_t *(*kjm_spawn_fn)(int argc, char **argv, int flags);
/* The pid of rank rank of task tid; negative on failure. */
typedef int (*kjm_tid_to_pid_fn)(int tid, int rank, int *pid);
/* Fills buffer (size bytes) with the default server's name. */
typedef int (*kjm_getserver_fn)(int which, char *buffer, int size);
typedef int (*kjm_task_tid_fn)(_task_t *task);
typedef const char *(*kjm_task_server_fn)(_task_t *task);
typedef int (*kjm_task_nprocs_fn)(_task_t *task);
/* Sends signal to every process of task tid on server. */
typedef int (*kjm_task_kill_fn)(const char *server, int tid, int signal, int flags);

/* The KJM plug-in's bindings, filled by rte_init. */
RTE_EXPORT extern kjm_spawn_fn KJM_spawn;
RTE_EXPORT extern kjm_tid_to_pid_fn KJM_tid_to_pid;
RTE_EXPORT extern kjm_getserver_fn KJM_GetServer;
RTE_EXPORT extern kjm_task_tid_fn KJM_task_tid;
RTE_EXPORT extern kjm_task_server_fn KJM_task_server;
RTE_EXPORT extern kjm_task_nprocs_fn KJM_task_nprocs;
RTE_EXPORT extern kjm_task_kill_fn KJM_task_kill;

/* The entry points as the runtime defines them. */
_task_t *JXRTE_spawn(int argc, char **argv, int flags);
int JXRTE_tid_to_pid(int tid, int rank, int *pid);
int JXRTE_GetServer(int which, char *buffer, int size);
int jxrte_task_tid(_task_t *task);
const char *jxrte_task_server(_task_t *task);
int jxrte_task_nprocs(_task_t *task);
int JXRTE_task_kill(const char *server, int tid, int signal, int flags);

#ifdef __cplusplus
}
#endif

#endif
