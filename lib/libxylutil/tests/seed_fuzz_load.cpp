// seed_fuzz_xylu_load: writes small hand-made merged traces into the folder
// given as the argument: user and kernel events, begin/end pairs,
// func_start with its addresses, fields of every kind.
#include <cstdio>
#include <string>

#include "fixture.h"

using namespace xylu_fixture;

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    hand_trace t;
    t.probes = {probe_of("io_begin", {{"fd", 5}, {"path", 14}}), probe_of("io_end", {{"r", 9}}),
                probe_of("func_start", {{"caller", 8}, {"callee", 8}}),
                probe_of("kinds", {{"c", 2}, {"a", 3}, {"b", 4}, {"u", 6}, {"v", 7}, {"f", 11}, {"d", 12}, {"w", 10}})};
    t.events = {event_of(0, 1, 1000, {3, "/tmp/x"}), event_of(2, 2, 2000, {0x1000, 0x2000}),
                event_of(1, 1, 3000, {(int64_t)-1}),
                event_of(3, 2, 4000, {'z', -3, 1000, 200, 60000, 1.5, -2.5, (int64_t)7})};
    hand_event k = event_of(3, 3, 5000);
    k.kernel = true;
    k.cpu = 2;
    t.events.push_back(k);
    std::string err;
    int bad = 0;
    bad += !write_hand_trace(dir + "/seed_full.xyl", t, &err);
    t.events.resize(2);
    bad += !write_hand_trace(dir + "/seed_small.xyl", t, &err);
    t.scalar_record = true;
    bad += !write_hand_trace(dir + "/seed_scalar.xyl", t, &err);
    if (bad)
        fprintf(stderr, "seed_fuzz_xylu_load: %s\n", err.c_str());
    return bad ? 1 : 0;
}
