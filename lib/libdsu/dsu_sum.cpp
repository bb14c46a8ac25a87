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

    struct key_hash {
        size_t operator()(uint32_t k) const { return dsui_mix(k); }
    };
    std::vector<interval_key> keys;  // by number, in the order first seen
    dsui_key_index<uint32_t, key_hash> row_of;
    dsui_strings strings;
    // Keys are read a batch of activities at a time, so that the reads of
    // a field from the file overlap; then the batch is summed in order.
    constexpr int k_batch = 1024;
    uint32_t batch_key[k_batch];
    for (int from = 0; from < n; from += k_batch) {
        int to = std::min(n, from + k_batch);
        for (int i = from; i < to; i++) {
            const dsu_activity_s &a = acts[i];
            // One-event activities (the ends without a start of a second
            // dataset) have no latency and are left out.
            if (a.count != 2)
                continue;
            if (which_event == -1)
                batch_key[i - from] = (uint32_t)xylu_thread_vid(xylu_event_thread(a.events[0]));
            else
                batch_key[i - from] = dsui_field_key(a.events[which_event], field, strings);
        }
        for (int i = from; i < to; i++) {
            const dsu_activity_s &a = acts[i];
            if (a.count != 2)
                continue;
            bool fresh;
            int32_t row = row_of.find_or_add(batch_key[i - from], &fresh);
            if (fresh)
                keys.push_back(interval_key{batch_key[i - from], 0, 0.0});
            interval_key &k = keys[(size_t)row];
            k.count++;
            k.total += xylu_event_time(a.events[1]) - a.time;
        }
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
