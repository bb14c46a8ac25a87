// The library's eight probe points: with the test controller set, each
// fires once per occasion with its attribute string and slots (the pop end
// point not on an empty stack); without it, nothing fires.
#include <regex>

#include "dsu_trace.h"
#include "probepoint_ctl.h"

namespace {

using namespace dsu_test;

struct point {
    const char *name, *slots, *keys, *file;
};
const point k_points[] = {
    {"dsui_add_activity_start", "dataset_addr", "dataset", "dsu_ds.cpp"},
    {"dsui_add_activity_end", "", "dataset", "dsu_ds.cpp"},
    {"dsui_finalize_start", "", "dataset", "dsu_ds.cpp"},
    {"dsui_finalize_end", "", "dataset", "dsu_ds.cpp"},
    {"pop_most_recent_start", "", "si_ds_gen", "dsu_gen.cpp"},
    {"pop_most_recent_end", "", "si_ds_gen", "dsu_gen.cpp"},
    {"push_event_start", "", "si_ds_gen", "dsu_gen.cpp"},
    {"push_event_end", "", "si_ds_gen", "dsu_gen.cpp"},
};

TEST(DsuProbePoints, Records)
{
    EXPECT_EQ(xyl_pp_count(), 8);
    for (const point &p : k_points) {
        SCOPED_TRACE(p.name);
        xyl_probepoint *pp = xyl_pp_find(p.name);
        ASSERT_NE(pp, nullptr);
        std::string want = std::string("name ") + p.name + ";slots " + p.slots + ";keys " +
                           p.keys + ";file " + p.file + ";line [0-9]+";
        EXPECT_TRUE(std::regex_match(pp->attrs, std::regex(want))) << pp->attrs;
        EXPECT_STREQ(pp->slot_types, *p.slots ? XYL_PP_ADDR : "");
        EXPECT_EQ(pp->event_size, *p.slots ? 8 : 0);
        EXPECT_EQ(pp->link, -1);
        EXPECT_EQ(pp->test, nullptr);
    }
}

// The firings of one interval build: the starts of key 1 pushed, the ends
// popped (the third finds the stack empty), then the datasets finished.
TEST(DsuProbePoints, FireOncePerOccasion)
{
    loaded t({{P_A, 1, 1, 1}, {P_A, 1, 2, 1}, {P_B, 1, 3, 1}, {P_B, 1, 4, 1}, {P_B, 1, 5, 1}});
    ASSERT_NE(t.tf, nullptr);
    dsu_dataset_s *ds = nullptr, *ds2 = nullptr;

    // Without the controller nothing fires.
    ASSERT_EQ(dsu_make_simple_interval_dataset_nests(t.tf, "A", "", "key", "B", "", "key", &ds,
                                                     &ds2, 0, 0),
              0);
    EXPECT_EQ(xyl_ppctl_count(), 0);

    xyl_ppctl_attach();
    ASSERT_EQ(dsu_make_simple_interval_dataset_nests(t.tf, "A", "", "key", "B", "", "key", &ds,
                                                     &ds2, 0, 0),
              0);
    xyl_ppctl_detach();
    std::vector<std::string> want = {
        "push_event_start", "push_event_end",                                     // A
        "push_event_start", "push_event_end",                                     // A
        "pop_most_recent_start", "pop_most_recent_end",                           // B: [2]
        "dsui_add_activity_start", "dsui_add_activity_end",
        "pop_most_recent_start", "pop_most_recent_end",                           // B: [1]
        "dsui_add_activity_start", "dsui_add_activity_end",
        "pop_most_recent_start",                                                  // B: empty
        "dsui_add_activity_start", "dsui_add_activity_end",                       // into ds2
        "dsui_finalize_start", "dsui_finalize_end",                               // ds
        "dsui_finalize_start", "dsui_finalize_end",                               // ds2
    };
    std::vector<std::string> got;
    char name[64];
    for (int i = 0; i < xyl_ppctl_count(); i++)
        got.push_back(xyl_ppctl_name(i, name, sizeof name));
    EXPECT_EQ(got, want);

    // The dataset_addr slot names the dataset the activity went to.
    std::vector<xyl_pp_word> addrs;
    for (int i = 0; i < xyl_ppctl_count(); i++) {
        const xyl_pp_firing *f = xyl_ppctl_firing(i);
        if (f->pp == xyl_pp_find("dsui_add_activity_start")) {
            ASSERT_EQ(f->nslots, 1);
            addrs.push_back(f->slots[0]);
        } else {
            EXPECT_EQ(f->nslots, 0);
        }
    }
    EXPECT_EQ(addrs, (std::vector<xyl_pp_word>{XYL_PP_WORD(ds), XYL_PP_WORD(ds), XYL_PP_WORD(ds2)}));

    // Detached again: nothing more fires.
    int n = xyl_ppctl_count();
    dsu_dataset_s *single = nullptr;
    ASSERT_EQ(dsu_make_simple_interval_dataset_nests(t.tf, "A", "", "", "", "", "", &single,
                                                     nullptr, 0, 0),
              0);
    EXPECT_EQ(xyl_ppctl_count(), n);
    xyl_ppctl_clear();
}

}  // namespace
