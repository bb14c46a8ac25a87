// Probe points: the records as the sites define them, the firing rule with
// and without the controller, and the exports of a shared object that
// contains a probe point.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pp_sites.h"
#include "probepoint_ctl.h"

namespace {

TEST(ProbePoint, RecordsBeforeLinking)
{
    ASSERT_EQ(xyl_pp_count(), 2);
    xyl_probepoint *two = xyl_pp_find("pp_two");
    xyl_probepoint *none = xyl_pp_find("pp_none");
    ASSERT_NE(two, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(xyl_pp_find("pp_tw"), nullptr);  // a prefix of a name is not the name
    EXPECT_EQ(xyl_pp_find("pp_three"), nullptr);
    EXPECT_EQ(two->facility, nullptr);  // no facility in this program
    EXPECT_EQ(two->link, -1);
    EXPECT_EQ(two->test, nullptr);
    EXPECT_EQ(two->alloc, nullptr);
    EXPECT_EQ(two->probe, nullptr);
    EXPECT_EQ(two->commit, nullptr);
    EXPECT_STREQ(two->attrs, "name pp_two;slots obj_addr,n;keys test,two;file pp_sites.c;line 6");
    EXPECT_STREQ(two->slot_types, "ai");
    EXPECT_EQ(two->event_size, 16);
    EXPECT_STREQ(none->slot_types, "");
    EXPECT_EQ(none->event_size, 0);
    char buf[5];
    EXPECT_EQ(xyl_pp_name(two, buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "pp_t");  // cut to fit
}

TEST(ProbePoint, NothingFiresWithoutController)
{
    pp_sites_evaluated = 0;
    pp_sites_run(&pp_sites_evaluated, 5);
    EXPECT_EQ(xyl_ppctl_count(), 0);
    EXPECT_EQ(pp_sites_evaluated, 0);  // slot values are not even computed
}

TEST(ProbePoint, ControllerRecordsEachFiringWithItsBuffer)
{
    xyl_ppctl_attach();
    EXPECT_EQ(xyl_pp_at(0)->link, 0);
    EXPECT_EQ(xyl_pp_at(1)->index, 1);
    int obj = 0;
    pp_sites_run(&obj, 7);
    pp_sites_run(nullptr, -2);
    ASSERT_EQ(xyl_ppctl_count(), 4);
    char name[64];
    const char *want[] = {"pp_two", "pp_none", "pp_two", "pp_none"};
    for (int i = 0; i < 4; i++)
        EXPECT_STREQ(xyl_ppctl_name(i, name, sizeof name), want[i]) << i;
    const xyl_pp_firing *f = xyl_ppctl_firing(0);
    EXPECT_EQ(f->pp, xyl_pp_find("pp_two"));
    ASSERT_EQ(f->nslots, 2);
    EXPECT_EQ(f->slots[0], (xyl_pp_word)(uintptr_t)&obj);
    EXPECT_EQ(f->slots[1], 7u);
    EXPECT_EQ(xyl_ppctl_firing(1)->nslots, 0);
    EXPECT_EQ((int64_t)xyl_ppctl_firing(2)->slots[1], -2);
    EXPECT_EQ(xyl_ppctl_firing(4), nullptr);
    EXPECT_EQ(xyl_ppctl_count_named("pp_two"), 2);

    xyl_ppctl_detach();
    pp_sites_run(&obj, 1);
    EXPECT_EQ(xyl_ppctl_count(), 4);
    xyl_ppctl_clear();
    EXPECT_EQ(xyl_ppctl_count(), 0);
}

// A test entry that yields null keeps the probe entry from being called.
int s_probe_calls;
void *s_test_no(void *unused, xyl_probepoint *, void *buf)
{
    EXPECT_EQ(unused, nullptr);
    EXPECT_NE(buf, nullptr);
    return nullptr;
}
void *s_test_yes(void *unused, xyl_probepoint *pp, void *)
{
    EXPECT_EQ(unused, nullptr);
    return pp;
}
void s_probe(void *) { s_probe_calls++; }

TEST(ProbePoint, ProbeEntryOnlyWhenTestYieldsNonNull)
{
    xyl_probepoint *pp = xyl_pp_find("pp_none");
    pp->probe = s_probe;
    pp->test = s_test_no;
    pp_sites_run(nullptr, 0);
    EXPECT_EQ(s_probe_calls, 0);
    pp->test = s_test_yes;
    pp_sites_run(nullptr, 0);
    EXPECT_EQ(s_probe_calls, 1);
    pp->probe = nullptr;  // a test entry without a probe entry is harmless
    pp_sites_run(nullptr, 0);
    EXPECT_EQ(s_probe_calls, 1);
    pp->test = nullptr;
}

// A shared object with a probe point exports its own function and no
// symbol of the probe-point unit or of its record list.
TEST(ProbePoint, SharedObjectExportsStayExact)
{
    void *h = dlopen(PP_SHARED_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto run = (int (*)(int))dlsym(h, "pp_shared_run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run(3), 1);  // its own list: one record, not this program's
    for (const char *sym : {"xyl_pp_fire", "xyl_pp_count", "xyl_pp_find", "xyl_pp_register",
                            "pp_shared_point", "pp_shared_point_node_"})
        EXPECT_EQ(dlsym(h, sym), nullptr) << sym;
    dlclose(h);

    std::string cmd = std::string("nm -D --defined-only '") + PP_SHARED_PATH + "'";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[512];
    std::string names;
    while (fgets(line, sizeof line, p)) {
        const char *sp = strrchr(line, ' ');
        names += sp ? sp + 1 : line;
    }
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(names, "pp_shared_run\n");
}

}  // namespace
