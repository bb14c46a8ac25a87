/* What the debugger host offers a job-launch plug-in: its runtime glue,
 * job state, options and utilities, messages and MPI data. The plug-ins
 * import these by name when the host loads them; the host (and its
 * stand-in) defines them. Plain C. */
#ifndef VARDO_HOST_H
#define VARDO_HOST_H

#include <stdbool.h>

#include "vardo_mpi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Runtime glue. RTE_Init_lib opens the launch library; RTE_get_libhdl
 * gives its handle for dlsymf. 0 on success. */
int RTE_Init(void);
int RTE_Init_lib(void);
void *RTE_get_libhdl(void);
void *dlsymf(void *handle, const char *name);

/* Function-pointer variables of the host, bound to the launch library;
 * any of them may be null. */
extern int (*RTE_get_jobid)(int *job);
extern int (*RTE_get_procnum)(int job, int *np);
extern int (*RTE_get_myrank)(int *rank);
/* The launch library's last error for prefix: a text, or null or empty. */
extern const char *(*RTE_sperror)(const char *prefix);

/* Job state. */
int isde_get_tid_arg(void);
void isde_set_attached(bool attached);
int mimd_get_partition_size(void);
void mimd_set_partition_size(int size);
void mimd_set_nvardos_started(bool started);
void mimd_set_debugee_pid(int rank, int pid, int count);
const char *mimd_node_vardo_filename(void);
const char *mimd_my_hostname(void);
const char *mimd_my_pid(void);

/* Options and utilities. */
bool vardo_debug(void);
bool nothreads(void);
bool optthreads(void);
bool is_64bit_host(void);
void vardo_unsetenv(const char *name);
void timed(const char *label);
int long2int(long value);
char *grow_string(char *string, const char *text);

/* Messages. ErrorNum numbers the host's messages. */
typedef int ErrorNum;
void uim_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void uim_print_err(ErrorNum number, ...);
const char *uim_get_msg(ErrorNum number);

/* The message catalogue: a translation table of qel_size_txtdb_table pairs
 * {text, translation} in qel_txtdb_table. */
extern int qel_cat_id;
extern int qel_cat_set_num;
extern const char *const *qel_txtdb_table;
extern int qel_size_txtdb_table;
extern const char *qel_txtlang;
const char *txt_catgets(int cat_id, int set_num, const char *const *table, int table_size,
                        const char *lang, const char *text) __attribute__((format_arg(6)));

/* MPI set-up of the host. */
extern char mpi_portname[MPI_MAX_PORT_NAME];
extern MPI_Comm mpip_comm_world;
extern int mpi_nprocs;
void mpi_error_check(int rc, const char *what, const char *unit, int line);
void mpi_aux_init(MPI_Comm comm);

/* Host numbered messages the plug-ins use. */
#define VARDO_ERR_NPROCS 511
#define VARDO_ERR_NOPROCS 513
#define VARDO_ERR_NPROCS_SERVER 530
#define VARDO_ERR_SUBMIT 595
#define VARDO_ERR_LISTPIDS 596

#ifdef __cplusplus
}
#endif

#endif
