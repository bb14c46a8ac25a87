/* The job-launch plug-in interface: what a plug-in exports to the debugger
 * host. Both plug-ins and the host include this header, so that the
 * compiler checks the two sides against one declaration. Plain C. */
#ifndef VARDO_RTE_PLUGIN_H
#define VARDO_RTE_PLUGIN_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Marks what a plug-in exports; everything else in it is hidden. */
#define RTE_EXPORT __attribute__((visibility("default")))

/* Start and bind. */
RTE_EXPORT void rte_init(void);
RTE_EXPORT bool rte_startup(const char *node_program);

/* Program starts; each gives the new job's number (LSF) or task id (KJM),
 * 0 on failure. fds holds the descriptors for the program's 0, 1 and 2. */
RTE_EXPORT long rte_run_debugee(int argc, char **argv, int fds[3]);
RTE_EXPORT long rte_run_pgm(int argc, char **argv, int fds[3]);

/* Options. */
RTE_EXPORT void rte_set_args(const char *args);
RTE_EXPORT const char *rte_get_args(void);
RTE_EXPORT void rte_set_partition(const char *partition);
RTE_EXPORT void rte_set_now_server(const char *server);
RTE_EXPORT void rte_set_wrapping(int wrapping);

/* Queries and signals. */
RTE_EXPORT int rte_get_np(int *np);
RTE_EXPORT int rte_get_rank(int *rank);
RTE_EXPORT int rte_get_processors(void);
RTE_EXPORT int rte_signal_task(int task, int signal);

#ifdef __cplusplus
}
#endif

#endif
