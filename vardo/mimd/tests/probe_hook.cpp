// Linked into a test build of the KJM plug-in only: attaches the probe-point
// test controller to the plug-in's probe points and writes each firing
// into the host's record as it happens, so that the tests see the firings
// among the host calls.
#include "probepoint_ctl.h"
#include "vardohost.h"

#include <map>

namespace {

std::map<const xyl_probepoint *, xyl_pp_test_fn> g_controller_test;

void *recording_test(void *unused, xyl_probepoint *pp, void *buf)
{
    vh_record("probe point fired: %s", pp->attrs);
    auto it = g_controller_test.find(pp);
    return it == g_controller_test.end() || !it->second ? nullptr : it->second(unused, pp, buf);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void vardo_test_probes_attach(void)
{
    xyl_ppctl_attach();
    for (int i = 0; i < xyl_pp_count(); ++i) {
        xyl_probepoint *pp = xyl_pp_at(i);
        g_controller_test[pp] = pp->test;
        pp->test = recording_test;
    }
}

// The controller's own count of firings, by name, for the record.
extern "C" __attribute__((visibility("default"))) void vardo_test_probes_report(void)
{
    vh_record("controller recorded: node_startup_start %d, node_startup_end %d",
              xyl_ppctl_count_named("node_startup_start"), xyl_ppctl_count_named("node_startup_end"));
}
