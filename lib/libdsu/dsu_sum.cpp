// dsu_sum: per-key summaries of an interval dataset: for each key the
// number of intervals and the sum of their latencies.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dsu_internal.h"
#include "dsu_util.h"

namespace {

// The accumulator of one key, in the order the keys were first seen.
struct interval_key {
    uint32_t key;
    int count;
    double total;
};

// The bucket of a key: rows are given bucket by bucket, and within one
// bucket in the order their keys were first seen.
constexpr uint32_t s_bucket(uint32_t key)
{
    return (key >> 4) % 64;
}

}  // namespace

int dsu_make_interval_dataset_summary(dsu_dataset_s *ds, dsu_summary_entry **rows_out,
                                      int *nrows_out, int which_event, int field)
{
    if (which_event < -1 || which_event > 1)
        return -1;
    int n = dsu_ds_act_get_count(ds);
    const dsu_activity_s *acts = static_cast<const dsu_activity_s *>(
        n > 0 ? dsui_dtable_get_table(ds->activities) : nullptr);

    std::vector<interval_key> keys;
    std::unordered_map<uint32_t, int> row_of;
    dsui_strings strings;
    for (int i = 0; i < n; i++) {
        const dsu_activity_s &a = acts[i];
        // One-event activities (the ends without a start of a second
        // dataset) have no latency and are left out.
        if (a.count != 2)
            continue;
        uint32_t key;
        if (which_event == -1)
            key = (uint32_t)xylu_thread_vid(xylu_event_thread(a.events[0]));
        else
            key = dsui_field_key(a.events[which_event], field, strings);
        auto [it, fresh] = row_of.try_emplace(key, (int)keys.size());
        if (fresh)
            keys.push_back(interval_key{key, 0, 0.0});
        interval_key &k = keys[(size_t)it->second];
        k.count++;
        k.total += xylu_event_time(a.events[1]) - xylu_event_time(a.events[0]);
    }
    if (keys.empty())
        return -1;

    std::stable_sort(keys.begin(), keys.end(), [](const interval_key &x, const interval_key &y) {
        return s_bucket(x.key) < s_bucket(y.key);
    });
    dsu_summary_entry *rows =
        static_cast<dsu_summary_entry *>(dsui_malloc(keys.size() * sizeof(dsu_summary_entry)));
    for (size_t i = 0; i < keys.size(); i++)
        rows[i] = dsu_summary_entry{keys[i].key, keys[i].count, keys[i].total};
    *rows_out = rows;
    *nrows_out = (int)keys.size();
    return 0;
}
