/*
 * Test controller of the self-trace probe points: stands in for the trace
 * facility in tests. Attaching fills the entry points of every probe point
 * of the component (program or shared object) that links the controller,
 * links the records (link word and index = position) and from then on
 * records each firing: the record and a copy of its buffer. Detaching
 * clears the entries again. Single-threaded, like its users' tests.
 */
#ifndef XYL_PROBEPOINT_CTL_H
#define XYL_PROBEPOINT_CTL_H

#include "probepoint.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    const xyl_probepoint *pp;             /* the record that fired */
    int nslots;                           /* its slot count */
    xyl_pp_word slots[XYL_PP_MAX_SLOTS];  /* the buffer as it was passed */
} xyl_pp_firing;

/* Fills the entries of every record and starts recording. */
void xyl_ppctl_attach(void) XYL_PP_HIDDEN;
/* Clears the entries of every record (recorded firings stay). */
void xyl_ppctl_detach(void) XYL_PP_HIDDEN;
/* Forgets the recorded firings. */
void xyl_ppctl_clear(void) XYL_PP_HIDDEN;

/* Number of recorded firings, and firing i (null outside the range). */
int xyl_ppctl_count(void) XYL_PP_HIDDEN;
const xyl_pp_firing *xyl_ppctl_firing(int i) XYL_PP_HIDDEN;
/* Number of recorded firings of the point of that name. */
int xyl_ppctl_count_named(const char *name) XYL_PP_HIDDEN;
/* The name of firing i's point (xyl_pp_name into buf). */
const char *xyl_ppctl_name(int i, char *buf, int size) XYL_PP_HIDDEN;

#ifdef __cplusplus
}
#endif

#endif
