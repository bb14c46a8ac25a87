/* The plain C unit with probe points of the probe-point tests. */
#ifndef PP_SITES_H
#define PP_SITES_H

#ifdef __cplusplus
extern "C" {
#endif

/* Fires "pp_two" with (obj, n), then "pp_none". */
void pp_sites_run(const void *obj, int n);
/* How often the slot value of "pp_two" was computed. */
extern int pp_sites_evaluated;

#ifdef __cplusplus
}
#endif

#endif
