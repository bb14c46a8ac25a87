/* The LSF launch module's entry points, which the LSF plug-in looks up by
 * name in the module that the host's runtime glue opened, and the plug-in's
 * exported variables that hold them. Plain C. */
#ifndef VARDO_RTE_LSF_H
#define VARDO_RTE_LSF_H

#include "rte_plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A job, given by number (kind 0) or by name (kind 1); passed by value. */
typedef struct rte_job_id {
    int kind;
    union {
        int number;
        const char *name;
    } u;
} rte_job_id;

#define RTE_JOB_BY_NUMBER 0
#define RTE_JOB_BY_NAME 1

/* Names the plug-in looks up. */
#define RTE_SUBMIT_NAME "rte_submit"
#define RTE_LIST_PIDS_NAME "rte_list_pids"
#define RTE_SIGNALJOB_NAME "rte_lsb_signaljob"

/* Submits argv (argc words) np times (-1: as many as the submission string
 * or the parent job asks for) with the submission string's options; fds is
 * null or the descriptors for each process's 0, 1 and 2; job is the job
 * joined or started in. Gives the new job's number (>= 0), or a negative
 * value on failure. */
typedef long (*rte_submit_fn)(const char *bsubargs, int np, int argc, char **argv,
                              int *fds, rte_job_id job, int flags);
/* Lists a job's pids, rank i at index i, in an array that the caller frees
 * with free(). >= 0 on success. */
typedef int (*rte_list_pids_fn)(rte_job_id job, int **pids, int *count);
/* Sends signal to every process of job number job. */
typedef int (*rte_signaljob_fn)(long job, int signal);

/* Launch flags. */
#define RTE_FLAG_JOIN 0x01
#define RTE_FLAG_NO_VARDORUN 0x02
#define RTE_FLAG_FD0 0x04
#define RTE_FLAG_FD1 0x08
#define RTE_FLAG_FD2 0x10
#define RTE_FLAG_PROGRAM 0x20
#define RTE_FLAG_WRAP 0x80
#define RTE_FLAG_DEBUG 0x100
#define RTE_FLAG_NODEBUG 0x200

/* The LSF plug-in's bindings, filled by rte_init. */
RTE_EXPORT extern rte_submit_fn LSF_submit;
RTE_EXPORT extern rte_list_pids_fn LSF_list_pids;
RTE_EXPORT extern rte_signaljob_fn LSF_signaljob;

/* The entry points as the launch module defines them. */
long rte_submit(const char *bsubargs, int np, int argc, char **argv, int *fds,
                rte_job_id job, int flags);
int rte_list_pids(rte_job_id job, int **pids, int *count);
int rte_lsb_signaljob(long job, int signal);

#ifdef __cplusplus
}
#endif

#endif
