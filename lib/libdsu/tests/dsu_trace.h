// Helpers of the dataset tests: small merged files made with the
// trace-access library's fixture builder and loaded, and the activities of
// a dataset as lists of event indices.
#ifndef DSU_TESTS_DSU_TRACE_H
#define DSU_TESTS_DSU_TRACE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dsu_api.h"
#include "fixture.h"

namespace dsu_test {

namespace fx = xylu_fixture;

// Probes of the event tables: A and B (key uint32, label string; keys
// "user,test"), C (label only), and A2, a second probe named "A" with keys
// "user,alt".
enum { P_A, P_B, P_C, P_A2 };

// One event: probe, vid, time in ms, key, label.
struct ev {
    int probe;
    int vid;
    int t_ms;
    uint32_t key = 0;
    const char *label = "";
};

inline fx::hand_trace make_trace(const std::vector<ev> &events)
{
    fx::hand_trace t;
    std::vector<fx::hand_slot> two = {{"key", 8}, {"label", 14}};
    t.probes.push_back({"A", "name A;slots key,label;keys user,test;file t.c;line 1", two});
    t.probes.push_back({"B", "name B;slots key,label;keys user,test;file t.c;line 2", two});
    t.probes.push_back({"C", "name C;slots label;keys user,test;file t.c;line 3", {{"label", 14}}});
    t.probes.push_back({"A", "name A;slots key,label;keys user,alt;file t.c;line 4", two});
    for (const ev &e : events) {
        fx::hand_event h = fx::event_of(e.probe, e.vid, (int64_t)e.t_ms * 1000000);
        h.tid = e.vid;
        h.pid = 100 + e.vid;
        if (e.probe == P_C) {
            h.values = {fx::hand_value(e.label)};
        } else {
            h.values = {fx::hand_value((int64_t)e.key), fx::hand_value(e.label)};
        }
        t.events.push_back(h);
    }
    return t;
}

// A loaded trace of the events, unloaded at the end.
struct loaded {
    fx::temp_dir dir;
    xylu_tracefile *tf = nullptr;
    explicit loaded(const std::vector<ev> &events) { load(make_trace(events)); }
    explicit loaded(const fx::hand_trace &t) { load(t); }
    void load(const fx::hand_trace &t)
    {
        std::string path = dir.file("t.xyl"), err;
        if (!fx::write_hand_trace(path, t, &err)) {
            ADD_FAILURE() << "cannot write the trace: " << err;
            return;
        }
        tf = xylu_loaded_tracefile(xylu_load_tracefile(path.c_str()));
        if (!tf)
            ADD_FAILURE() << "cannot load " << path;
    }
    ~loaded()
    {
        if (tf)
            xylu_unload_tracefile(tf);
    }
    loaded(const loaded &) = delete;
    loaded &operator=(const loaded &) = delete;
};

using acts_t = std::vector<std::vector<int>>;

// The activities of ds in accessor order as event indices; checks that the
// walk back gives the same order and that every activity belongs to ds.
inline acts_t acts(dsu_dataset_s *ds)
{
    acts_t out;
    std::vector<dsu_activity_s *> seen;
    for (dsu_activity_s *a = dsu_ds_act_get_first(ds); a; a = dsu_ds_act_get_next(ds, a)) {
        std::vector<int> one;
        xylu_event **evs = dsu_act_event_get_list(a);
        for (int i = 0; i < dsu_act_event_get_count(a); i++)
            one.push_back(xylu_event_index(evs[i]));
        out.push_back(one);
        seen.push_back(a);
    }
    EXPECT_EQ((int)out.size(), dsu_ds_act_get_count(ds));
    for (size_t i = 0; i < seen.size(); i++)
        EXPECT_EQ(dsu_ds_act_get_prev(ds, seen[i]), i ? seen[i - 1] : nullptr);
    return out;
}

}  // namespace dsu_test

#endif
