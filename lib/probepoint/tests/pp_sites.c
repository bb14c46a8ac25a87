/* Probe points of a plain C unit, for the probe-point tests. */
#include "probepoint.h"

#include "pp_sites.h"

XYL_PROBEPOINT(pp_two,
               "name pp_two;slots obj_addr,n;keys test,two;file pp_sites.c;line 6",
               XYL_PP_ADDR XYL_PP_INT);
XYL_PROBEPOINT(pp_none, "name pp_none;slots ;keys test;file pp_sites.c;line 9", "");

int pp_sites_evaluated;

static int s_count(int n)
{
    pp_sites_evaluated++;
    return n;
}

void pp_sites_run(const void *obj, int n)
{
    XYL_PP_FIRE(pp_two, XYL_PP_WORD(obj), XYL_PP_WORD(s_count(n)));
    XYL_PP_FIRE(pp_none);
}
