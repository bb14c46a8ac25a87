/* A shared object with one probe point; it exports pp_shared_run only. */
#include "probepoint.h"

XYL_PROBEPOINT(pp_shared_point, "name pp_shared_point;slots n;keys test;file pp_shared.c;line 4",
               XYL_PP_INT);

__attribute__((visibility("default"))) int pp_shared_run(int n)
{
    XYL_PP_FIRE(pp_shared_point, XYL_PP_WORD(n));
    return xyl_pp_count();
}
