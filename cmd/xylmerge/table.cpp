// Merge tables: the probes, threads and events that xylmerge learns from the
// per-process trace files, and the synthetic events waiting for their
// thread. Tables grow by fixed steps; lookups that run per event go through
// hash indexes that give the same entry as a walk in table order (the first
// match), since entries are only ever appended.
#include "table.h"

#include <libintl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "clock.h"
#include "main.h"

int ignore_rank = 0;

namespace {

// Thread identity; rank is -1 in the index that ignores the rank.
struct thread_key {
    int32_t tid, ktid, pid, host, rank;
    bool operator==(const thread_key &o) const
    {
        return tid == o.tid && ktid == o.ktid && pid == o.pid && host == o.host && rank == o.rank;
    }
};

struct thread_key_hash {
    size_t operator()(const thread_key &k) const
    {
        uint64_t h = 1469598103934665603ULL;
        for (int32_t v : {k.tid, k.ktid, k.pid, k.host, k.rank}) {
            h ^= (uint32_t)v;
            h *= 1099511628211ULL;
        }
        return (size_t)(h ^ (h >> 29));
    }
};

struct ktid_key_hash {
    size_t operator()(const std::pair<int32_t, int32_t> &k) const
    {
        return std::hash<uint64_t>()(((uint64_t)(uint32_t)k.first << 32) | (uint32_t)k.second);
    }
};

const int PROBE_GROWTH = 256;
const int THREAD_GROWTH = 256;
const int EVENT_GROWTH = 16384;
const int SYNTHETIC_EVENT_GROWTH = 8192;
const int SYNTHETIC_MAX = 7;

bool s_initialised = false;

// len rounded up to whole pages; 0 when that does not fit.
size_t page_round(size_t len)
{
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    return len > SIZE_MAX - page ? 0 : (len + page - 1) / page * page;
}
table_desc tot[4];

// The event table: one entry per event of the job, grown once per input
// file. It lives in memory mapped for it alone: growing remaps the pages
// (mremap) rather than copying them, so that growing by one file's events
// costs neither a copy of the whole table nor a second table's memory for
// the time of the copy. The pages of a growth are faulted in at once, which
// costs less than a fault per page as the entries are written. The sort
// writes the sorted table into pages it takes from the old table as it has
// read them (s_merge_runs).
struct event_array {
    static_assert(std::is_trivially_copyable_v<event_rec>, "entries are moved with their pages");
    event_rec *p = nullptr;
    size_t n = 0, cap = 0;
    size_t bytes = 0;  // length of the mapping

    event_array() = default;
    event_array(const event_array &) = delete;
    event_array &operator=(const event_array &) = delete;
    ~event_array() { unmap(); }
    void unmap()
    {
        if (p)
            munmap(p, bytes);
        p = nullptr;
        n = cap = bytes = 0;
    }
    void swap(event_array &o)
    {
        std::swap(p, o.p);
        std::swap(n, o.n);
        std::swap(cap, o.cap);
        std::swap(bytes, o.bytes);
    }
    size_t size() const { return n; }
    bool empty() const { return n == 0; }
    event_rec *data() { return p; }
    event_rec &operator[](size_t i) { return p[i]; }
    event_rec &back() { return p[n - 1]; }
    // Room for want entries; with populate, the pages of the new room are
    // faulted in now.
    void reserve(size_t want, bool populate = false)
    {
        if (want <= cap)
            return;
        size_t len = want > SIZE_MAX / sizeof(event_rec) - 1 ? 0 : page_round(want * sizeof(event_rec));
        void *q = MAP_FAILED;
        if (len == 0) {
            errno = ENOMEM;
        } else if (!p) {
            q = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        } else {
            q = mremap(p, bytes, len, MREMAP_MAYMOVE);
            // A table the sort wrote is pieces of several mappings, which
            // are not remapped as one: copied then.
            if (q == MAP_FAILED && errno == EFAULT) {
                q = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (q != MAP_FAILED) {
                    memcpy(q, p, n * sizeof(event_rec));
                    munmap(p, bytes);
                }
            }
        }
        if (q == MAP_FAILED)
            fail(1, "%s", gettext(p ? "realloc:" : "malloc:"));
#ifdef MADV_POPULATE_WRITE
        // A hint: the pages fault in as they are written all the same.
        if (populate)
            madvise(static_cast<char *>(q) + bytes, len - bytes, MADV_POPULATE_WRITE);
#endif
        p = static_cast<event_rec *>(q);
        bytes = len;
        cap = want;
    }
    void push_back(const event_rec &v)
    {
        if (n == cap)
            reserve(cap ? cap * 2 : 16);
        p[n++] = v;
    }
};

std::vector<probe_rec> s_probes;
std::vector<thread_rec> s_threads;
event_array s_events;
std::vector<event_rec> s_synthetic;

std::unordered_map<thread_key, int, thread_key_hash> s_thread_by_rank;
std::unordered_map<thread_key, int, thread_key_hash> s_thread_by_host;
std::unordered_map<std::pair<int32_t, int32_t>, int, ktid_key_hash> s_thread_by_ktid;
std::unordered_map<xyl_handle_t, int> s_probe_by_record;
int s_syn_probe[SYNTHETIC_MAX + 1];

std::vector<std::string> s_host_names;
std::unordered_map<std::string, int32_t> s_host_index;
int32_t s_current_host = -1;

// Most runs the sort merges; a table of more runs is sorted by keys.
const size_t MERGE_RUNS_MAX = 4096;

void s_sync(int id);
void s_merge_runs(const std::vector<size_t> &starts);
void s_merge_runs_parallel(const std::vector<size_t> &starts, unsigned parts);
// Tables of this many events in this many runs are merged in parts on
// several threads. With fewer runs one merge keeps up better: its tree is
// shallow, and it moves the old table's pages into the new one where the
// parts fault in fresh pages.
const size_t PARALLEL_MERGE_FROM = 1 << 20;
const size_t PARALLEL_MERGE_RUNS = 64;
void s_sort_by_keys();
template <typename Table, typename T> void s_append(Table &table, int id, const T &entry);
int32_t s_host_of(const thread_rec &rec);

}  // namespace

// ---------------------------------------------------------------------------
// Descriptors and growth
// ---------------------------------------------------------------------------

void init_tot()
{
    for (int id = 0; id < 4; id++) {
        tot[id].id = id;
        tot[id].data = nullptr;
        tot[id].count = 0;
        tot[id].capacity = 0;
        tot[id].entry_size = get_table_entry_size(id);
        tot[id].growth = get_table_growth_guess(id);
    }
    for (int &i : s_syn_probe)
        i = -1;
    s_initialised = true;
}

int get_table_growth_guess(int id)
{
    switch (id) {
    case TABLE_PROBES: return PROBE_GROWTH;
    case TABLE_THREADS: return THREAD_GROWTH;
    case TABLE_EVENTS: return EVENT_GROWTH;
    case TABLE_SYNTHETIC_EVENTS: return SYNTHETIC_EVENT_GROWTH;
    }
    fail(0, gettext("cannot guess table growth number for %d"), id);
}

int get_table_entry_size(int id)
{
    switch (id) {
    case TABLE_PROBES: return (int)sizeof(probe_rec);
    case TABLE_THREADS: return (int)sizeof(thread_rec);
    case TABLE_EVENTS:
    case TABLE_SYNTHETIC_EVENTS: return (int)sizeof(event_rec);
    }
    fail(0, gettext("cannot determine entry size of %d"), id);
}

void grow_table(int id)
{
    if (!s_initialised)
        init_tot();
    if (id < 0 || id > 3)
        fail(0, gettext("cannot insert entry into table %d"), id);
    int64_t capacity = (int64_t)tot[id].capacity + std::max(tot[id].growth, 1);
    if (capacity > INT32_MAX)
        fail(0, "%s", g_malloc_err_str);
    // The vectors behind the tables grow at least twofold, so that a table
    // of many steps is not copied at each.
    auto room = [capacity](auto &v) {
        if ((size_t)capacity > v.capacity())
            v.reserve(std::max((size_t)capacity, 2 * v.capacity()));
    };
    switch (id) {
    case TABLE_PROBES: room(s_probes); break;
    case TABLE_THREADS: room(s_threads); break;
    case TABLE_EVENTS: s_events.reserve((size_t)capacity, true); break;
    case TABLE_SYNTHETIC_EVENTS: room(s_synthetic); break;
    }
    tot[id].capacity = (int32_t)capacity;
    s_sync(id);
}

int get_table_size(int id)
{
    if (!s_initialised || id < 0 || id > 3)
        return 0;
    return tot[id].count;
}

int get_table_capacity(int id)
{
    if (!s_initialised || id < 0 || id > 3)
        return 0;
    return tot[id].capacity;
}

void set_event_table_size(int n)
{
    if (!s_initialised)
        init_tot();
    tot[TABLE_EVENTS].growth = n;
}

void free_tables()
{
    std::vector<probe_rec>().swap(s_probes);
    std::vector<thread_rec>().swap(s_threads);
    s_events.unmap();
    std::vector<event_rec>().swap(s_synthetic);
    decltype(s_thread_by_rank)().swap(s_thread_by_rank);
    decltype(s_thread_by_host)().swap(s_thread_by_host);
    decltype(s_thread_by_ktid)().swap(s_thread_by_ktid);
    decltype(s_probe_by_record)().swap(s_probe_by_record);
    s_initialised = false;
}

// ---------------------------------------------------------------------------
// Insertion
// ---------------------------------------------------------------------------

void insert_into_table(const void *entry, int id)
{
    switch (id) {
    case TABLE_PROBES: insert_probe(*static_cast<const probe_rec *>(entry)); return;
    case TABLE_THREADS: insert_thread(*static_cast<const thread_rec *>(entry)); return;
    case TABLE_EVENTS: insert_event(*static_cast<const event_rec *>(entry)); return;
    case TABLE_SYNTHETIC_EVENTS: insert_synthetic_event(*static_cast<const event_rec *>(entry)); return;
    }
    fail(0, gettext("cannot insert entry into table %d"), id);
}

void insert_probe(const probe_rec &rec)
{
    if (!s_initialised)
        init_tot();
    int index = (int)s_probes.size();
    s_append(s_probes, TABLE_PROBES, rec);
    s_probes.back().index = index;
    if (rec.type_record)
        s_probe_by_record.emplace(rec.type_record, index);
    if (rec.synthetic_id >= 1 && rec.synthetic_id <= SYNTHETIC_MAX &&
        s_syn_probe[rec.synthetic_id] < 0)
        s_syn_probe[rec.synthetic_id] = index;
}

void insert_thread(const thread_rec &rec)
{
    if (!s_initialised)
        init_tot();
    if (seen_thread(rec) >= 0)
        return;
    int index = (int)s_threads.size();
    s_append(s_threads, TABLE_THREADS, rec);
    thread_rec &t = s_threads.back();
    t.host = s_host_of(rec);
    t.vid = clock_get_rank() + 1;
    s_thread_by_rank.emplace(thread_key{t.tid, t.ktid, t.pid, t.host, t.rank}, index);
    s_thread_by_host.emplace(thread_key{t.tid, t.ktid, t.pid, t.host, -1}, index);
    s_thread_by_ktid.emplace(std::make_pair(t.ktid, t.host), index);
}

void insert_event(const event_rec &rec)
{
    if (!s_initialised)
        init_tot();
    s_append(s_events, TABLE_EVENTS, rec);
    if (rec.host < 0)
        s_events.back().host = (int16_t)s_current_host;
}

void insert_synthetic_event(const event_rec &rec)
{
    if (!s_initialised)
        init_tot();
    s_append(s_synthetic, TABLE_SYNTHETIC_EVENTS, rec);
    if (rec.host < 0)
        s_synthetic.back().host = (int16_t)s_current_host;
}

event_rec *event_fill_begin(int64_t count)
{
    if (!s_initialised)
        init_tot();
    int64_t want = (int64_t)s_events.size() + std::max<int64_t>(count, 0);
    if (want > INT32_MAX)
        fail(0, "%s", g_malloc_err_str);
    s_events.reserve((size_t)want);
    tot[TABLE_EVENTS].capacity = (int32_t)std::max<size_t>(s_events.cap, (size_t)tot[TABLE_EVENTS].capacity);
    s_sync(TABLE_EVENTS);
    return s_events.data() + s_events.size();
}

void event_fill_populate(event_rec *first, int64_t count)
{
#ifdef MADV_POPULATE_WRITE
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    uintptr_t b = ((uintptr_t)first + page - 1) / page * page;
    uintptr_t e = (uintptr_t)(first + count) / page * page;
    if (count > 0 && e > b)
        madvise((void *)b, e - b, MADV_POPULATE_WRITE);
#else
    (void)first;
    (void)count;
#endif
}

void event_fill_end(int64_t count)
{
    if (count <= 0)
        return;
    s_events.n = std::min(s_events.n + (size_t)count, s_events.cap);
    s_sync(TABLE_EVENTS);
}

int seen_thread(const thread_rec &rec)
{
    int32_t host = s_host_of(rec);
    const auto &index = ignore_rank ? s_thread_by_host : s_thread_by_rank;
    auto it = index.find(thread_key{rec.tid, rec.ktid, rec.pid, host, ignore_rank ? -1 : rec.rank});
    return it == index.end() ? -1 : it->second;
}

// ---------------------------------------------------------------------------
// Hosts
// ---------------------------------------------------------------------------

int32_t table_set_host(const char *host)
{
    std::string name(host ? host : "");
    auto it = s_host_index.find(name);
    if (it == s_host_index.end()) {
        if (s_host_names.size() >= INT16_MAX)
            fail(0, "%s", gettext("too many hosts"));
        it = s_host_index.emplace(name, (int32_t)s_host_names.size()).first;
        s_host_names.push_back(name);
    }
    s_current_host = it->second;
    return s_current_host;
}

int32_t table_get_host()
{
    return s_current_host;
}

const char *table_host_name(int32_t host)
{
    if (host < 0 || (size_t)host >= s_host_names.size())
        return nullptr;
    return s_host_names[(size_t)host].c_str();
}

// ---------------------------------------------------------------------------
// Sorting
// ---------------------------------------------------------------------------

int timecompare(const event_rec &a, const event_rec &b)
{
    // Compared, not subtracted: the difference of two times may not fit.
    if (a.time < b.time)
        return -1;
    return a.time == b.time ? 0 : 1;
}

void sort_event_table()
{
    size_t n = s_events.size();
    if (n < 2)
        return;
    // The table is a few runs in time order: each input file's events are
    // loaded in file order, which is time order but where a file lost events
    // or a clock adjustment steps back, and the synthetic copies follow in
    // the same way. Merging the runs, equal times taken from the earlier
    // run first, gives the order of a stable sort by time.
    std::vector<size_t> starts{0};
    const event_rec *e = s_events.data();
    for (size_t i = 1; i < n; i++) {
        if (e[i].time < e[i - 1].time) {
            if (starts.size() == MERGE_RUNS_MAX) {
                s_sort_by_keys();
                return;
            }
            starts.push_back(i);
        }
    }
    if (starts.size() < 2)
        return;
    unsigned parts = std::min(8u, processor_count());
    if (n >= PARALLEL_MERGE_FROM && starts.size() >= PARALLEL_MERGE_RUNS && parts > 1)
        s_merge_runs_parallel(starts, parts);
    else
        s_merge_runs(starts);
}

void sort_event_table_from(int first)
{
    size_t n = s_events.size();
    if (first < 0 || (size_t)first + 1 >= n)
        return;
    event_rec *b = s_events.data() + first, *e = s_events.data() + n;
    std::stable_sort(b, e, [](const event_rec &x, const event_rec &y) { return x.time < y.time; });
}

// ---------------------------------------------------------------------------
// Walks and lookups
// ---------------------------------------------------------------------------

void walk_table(int id, table_walk_fn fn, void *arg)
{
    // By position, so that a callback may insert into another table (or
    // this one) while the walk goes on.
    switch (id) {
    case TABLE_PROBES:
        for (size_t i = 0; i < s_probes.size(); i++)
            fn(&s_probes[i], arg);
        return;
    case TABLE_THREADS:
        for (size_t i = 0; i < s_threads.size(); i++)
            fn(&s_threads[i], arg);
        return;
    case TABLE_EVENTS:
        for (size_t i = 0; i < s_events.size(); i++)
            fn(&s_events[i], arg);
        return;
    case TABLE_SYNTHETIC_EVENTS:
        for (size_t i = 0; i < s_synthetic.size(); i++)
            fn(&s_synthetic[i], arg);
        return;
    }
    fail(0, gettext("cannot insert entry into table %d"), id);
}

void walk_probe_table(probe_walk_fn fn, void *arg)
{
    for (size_t i = 0; i < s_probes.size(); i++)
        fn(&s_probes[i], arg);
}

void walk_thread_table(thread_walk_fn fn, void *arg)
{
    for (size_t i = 0; i < s_threads.size(); i++)
        fn(&s_threads[i], arg);
}

void walk_event_table(event_walk_fn fn, void *arg)
{
    for (size_t i = 0; i < s_events.size(); i++)
        fn(&s_events[i], arg);
}

void walk_synthetic_event_table(event_walk_fn fn, void *arg)
{
    for (size_t i = 0; i < s_synthetic.size(); i++)
        fn(&s_synthetic[i], arg);
}

probe_rec *get_probe_by_index(int i)
{
    return i < 0 || (size_t)i >= s_probes.size() ? nullptr : &s_probes[(size_t)i];
}

thread_rec *get_thread_by_index(int i)
{
    return i < 0 || (size_t)i >= s_threads.size() ? nullptr : &s_threads[(size_t)i];
}

event_rec *get_event_by_index(int i)
{
    return i < 0 || (size_t)i >= s_events.size() ? nullptr : &s_events[(size_t)i];
}

event_rec *get_synthetic_event_by_index(int i)
{
    return i < 0 || (size_t)i >= s_synthetic.size() ? nullptr : &s_synthetic[(size_t)i];
}

probe_rec *get_syn_probe(int id)
{
    if (!s_initialised || id < 1 || id > SYNTHETIC_MAX)
        return nullptr;
    return get_probe_by_index(s_syn_probe[id]);
}

probe_rec *get_probe_by_record(xyl_handle_t handle)
{
    if (handle == 0)
        return nullptr;
    auto it = s_probe_by_record.find(handle);
    return it == s_probe_by_record.end() ? nullptr : &s_probes[(size_t)it->second];
}

thread_rec *get_thread_by_ktid(int32_t ktid, int32_t host)
{
    auto it = s_thread_by_ktid.find(std::make_pair(ktid, host));
    return it == s_thread_by_ktid.end() ? nullptr : &s_threads[(size_t)it->second];
}

thread_rec *get_matching_thread(const thread_rec &rec)
{
    return get_thread_by_index(seen_thread(rec));
}

int64_t get_event_elapsed_time(const event_rec &event)
{
    if (s_events.empty())
        return 0;
    // Wraps instead of overflowing for times of a damaged file.
    return (int64_t)((uint64_t)event.time - (uint64_t)s_events[0].time);
}

// ---------------------------------------------------------------------------
// File-local helpers
// ---------------------------------------------------------------------------

namespace {

void s_sync(int id)
{
    switch (id) {
    case TABLE_PROBES:
        tot[id].data = s_probes.data();
        tot[id].count = (int32_t)s_probes.size();
        break;
    case TABLE_THREADS:
        tot[id].data = s_threads.data();
        tot[id].count = (int32_t)s_threads.size();
        break;
    case TABLE_EVENTS:
        tot[id].data = s_events.data();
        tot[id].count = (int32_t)s_events.size();
        break;
    case TABLE_SYNTHETIC_EVENTS:
        tot[id].data = s_synthetic.data();
        tot[id].count = (int32_t)s_synthetic.size();
        break;
    }
}

// A run's part being merged: the entries from at to end, and the page
// boundary below which its pages have been given up (passed).
struct merge_cursor {
    const event_rec *at, *end;
    uintptr_t passed;
};

// Merges the cursors' entries into dst through a tournament of losers: each
// step takes the least (time, run) head, run being the cursor's position,
// so that equal times come from the earlier run first. dst is written in
// order while each cursor is read at one place, so both stay in the
// caches' streams. Once a cursor has passed step bytes beyond its passed
// boundary, passed(cursor, run, written) is called (written: the entries
// written so far) to give up the pages read. cur is padded with empty runs
// to a power of two.
template <typename Passed>
void s_tournament(std::vector<merge_cursor> &cur, event_rec *dst, size_t n, uintptr_t step,
                  Passed passed)
{
    // A run's head as the tournament sees it. An empty run's key has the
    // largest time and an order past every run, so that it loses to all.
    struct key {
        int64_t time;
        uint32_t order;  // the run
    };
    size_t runs = cur.size();
    uint32_t leaves = 1;
    while (leaves < runs)
        leaves *= 2;
    cur.resize(leaves, merge_cursor{nullptr, nullptr, 0});
    std::vector<key> head(2 * (size_t)leaves);  // the winners below each node, while built
    for (uint32_t r = 0; r < leaves; r++) {
        if (r < runs && cur[r].at < cur[r].end)
            head[leaves + r] = key{cur[r].at->time, r};
        else
            head[leaves + r] = key{INT64_MAX, leaves + r};
    }
    auto less = [](const key &x, const key &y) {
        return (x.time < y.time) | ((x.time == y.time) & (x.order < y.order));
    };
    // tree[j] is the loser of the match at node j, between the winners
    // below nodes 2j and 2j+1; node leaves + r is run r. The keys are held
    // in the tree, so that replaying a match reads one entry.
    std::vector<key> tree(leaves);
    for (uint32_t j = leaves - 1; j >= 1; j--) {
        const key &a = head[2 * j], &b = head[2 * j + 1];
        bool a_wins = less(a, b);
        tree[j] = a_wins ? b : a;
        head[j] = a_wins ? a : b;
    }
    key w = head[1];
    std::vector<key>().swap(head);
    key *tr = tree.data();

    for (size_t i = 0; i < n; i++) {
        uint32_t r = w.order;
        merge_cursor &c = cur[r];
        dst[i] = *c.at++;
        if (c.at < c.end) {
            w.time = c.at->time;
            // The run's next entry is wanted only after the other runs have
            // had their turns: time enough to bring it in.
            __builtin_prefetch(c.at + 1);
            __builtin_prefetch(reinterpret_cast<const char *>(c.at + 1) + 64);
        } else {
            w = key{INT64_MAX, leaves + r};
        }
        if ((uintptr_t)c.at >= c.passed + step)
            passed(c, r, i + 1);
        // The replay up the tree from run r's leaf (an empty run's order
        // is past the leaves, but its leaf is that of its run).
        for (uint32_t j = (leaves + (r & (leaves - 1))) / 2; j >= 1; j /= 2) {
            key t = tr[j];
            bool t_wins = less(t, w);
            tr[j] = t_wins ? w : t;
            w = t_wins ? t : w;
        }
    }
}

size_t s_page()
{
    return (size_t)sysconf(_SC_PAGESIZE);
}

// A descriptor of this process for process_madvise, opened once; -1 where
// the kernel has none.
int s_self_pidfd()
{
    static int fd = (int)syscall(SYS_pidfd_open, getpid(), 0);
    return fd;
}

// Merges the runs of the event table (run r from starts[r] to the next
// start) into a new mapping. The pages of the old table that a run has
// passed are moved (mremap) to the new table's pages not yet written, so
// that the two tables together take little more memory than one and the
// new one is written mostly into pages already at hand rather than fresh
// ones, which are costly to fault in. Where a move fails, the pages are
// given back.
void s_merge_runs(const std::vector<size_t> &starts)
{
    size_t n = s_events.size();
    size_t runs = starts.size();
    event_array out;
    out.reserve(s_events.cap);
    event_rec *dst = out.data();
    event_rec *src = s_events.data();
    uintptr_t out_end = (uintptr_t)dst + out.bytes;
    uintptr_t frontier = (uintptr_t)dst;  // the new table's pages below are in place

    // Pages move in steps of 16 to 512 pages: of about a 32nd of the table's
    // share of one run, so that what is read but not yet moved stays a small
    // part of the table, and of at least a 16384th of the table, so that
    // the pieces stay few mappings.
    size_t page = s_page();
    size_t step = std::max(s_events.bytes / 32 / runs, s_events.bytes / 16384);
    step = std::clamp(step, 16 * page, 512 * page) / page * page;

    std::vector<merge_cursor> cur(runs);
    for (size_t r = 0; r < runs; r++) {
        const event_rec *b = src + starts[r], *end = src + (r + 1 < runs ? starts[r + 1] : n);
        cur[r] = merge_cursor{b, end, ((uintptr_t)b + page - 1) / page * page};
    }
    s_tournament(cur, dst, n, step, [&](merge_cursor &c, uint32_t, size_t written) {
        uintptr_t upto = (uintptr_t)c.at / page * page;
        size_t len = upto - c.passed;
        // Never over what is written: from the page after the last entry
        // written on.
        uintptr_t done = ((uintptr_t)(dst + written) + page - 1) / page * page;
        uintptr_t to = std::max(frontier, done);
        if (to + len <= out_end &&
            mremap((void *)c.passed, len, len, MREMAP_MAYMOVE | MREMAP_FIXED, (void *)to) !=
                MAP_FAILED)
            frontier = to + len;
        else
            madvise((void *)c.passed, len, MADV_DONTNEED);
        c.passed = upto;
    });
    out.n = n;
    s_events.swap(out);
    out.unmap();  // the old table: what is left of it
    s_sync(TABLE_EVENTS);
}

// A part of a parallel merge: the entries of every run between two
// splitter times, merged into their place in the new table.
struct merge_part {
    std::vector<merge_cursor> cur;
    event_rec *dst = nullptr;
    size_t n = 0;
    uintptr_t step = 0;
};

// Pages given back in batches. Each madvise that drops pages makes the
// kernel flush them from the TLBs of every processor running a thread of
// the process, which the threads of a parallel merge all do: one request
// for many ranges (process_madvise on the process itself) costs one flush
// where the kernel batches them. Where it is refused, each range is given
// back with madvise. What waits in a batch is a few ranges of each run.
struct page_release {
    static constexpr size_t BATCH = 64;
    iovec ranges[BATCH];
    size_t count = 0;
    void add(uintptr_t from, size_t len)
    {
        ranges[count++] = iovec{(void *)from, len};
        if (count == BATCH)
            flush();
    }
    void flush()
    {
        if (count == 0)
            return;
        size_t total = 0;
        for (size_t k = 0; k < count; k++)
            total += ranges[k].iov_len;
        int fd = s_self_pidfd();
        if (fd < 0 || syscall(SYS_process_madvise, fd, ranges, count, MADV_DONTNEED, 0) !=
                          (long)total) {
            for (size_t k = 0; k < count; k++)
                madvise(ranges[k].iov_base, ranges[k].iov_len, MADV_DONTNEED);
        }
        count = 0;
    }
    ~page_release() { flush(); }
};

void s_merge_part(merge_part &part)
{
    size_t page = s_page();
    page_release release;
    // A page of a run's part is given back once passed, if it lies within
    // the part: the pages at its ends may hold entries of the parts beside.
    std::vector<uintptr_t> limit(part.cur.size());
    for (size_t r = 0; r < part.cur.size(); r++)
        limit[r] = (uintptr_t)part.cur[r].end / page * page;
    s_tournament(part.cur, part.dst, part.n, part.step, [&](merge_cursor &c, uint32_t r, size_t) {
        uintptr_t upto = std::min((uintptr_t)c.at / page * page, limit[r]);
        if (upto > c.passed)
            release.add(c.passed, upto - c.passed);
        c.passed = std::max(c.passed, upto);
    });
}

void *s_merge_part_thread(void *arg)
{
    s_merge_part(*static_cast<merge_part *>(arg));
    return nullptr;
}

// The same merge as s_merge_runs, in parts merged on threads of their own:
// the parts are cut at times taken from a sample of the runs, each part
// holding every entry of its times, so that the order is the same. The new
// table's pages are faulted in as the parts are written and the old table's
// pages are given back as they are passed.
void s_merge_runs_parallel(const std::vector<size_t> &starts, unsigned parts)
{
    size_t n = s_events.size();
    size_t runs = starts.size();
    const event_rec *src = s_events.data();
    auto run_end = [&](size_t r) { return r + 1 < runs ? starts[r + 1] : n; };

    std::vector<int64_t> sample;
    const size_t PER_RUN = 64;
    for (size_t r = 0; r < runs; r++) {
        size_t b = starts[r], len = run_end(r) - b;
        for (size_t k = 0; k < PER_RUN && k < len; k++)
            sample.push_back(src[b + k * len / std::min(PER_RUN, len)].time);
    }
    std::sort(sample.begin(), sample.end());
    std::vector<int64_t> cuts;  // a part holds the times from a cut to the next
    for (unsigned k = 1; k < parts; k++) {
        int64_t t = sample[k * sample.size() / parts];
        if (cuts.empty() ? t > sample.front() : t > cuts.back())
            cuts.push_back(t);
    }

    size_t page = s_page();
    uintptr_t step = 8 * page;
    event_array out;
    out.reserve(s_events.cap);
    std::vector<merge_part> part(cuts.size() + 1);
    size_t at = 0;
    for (size_t k = 0; k < part.size(); k++) {
        merge_part &p = part[k];
        p.cur.resize(runs);
        p.dst = out.data() + at;
        p.step = step;
        for (size_t r = 0; r < runs; r++) {
            const event_rec *b = src + starts[r], *e = src + run_end(r);
            auto by_time = [](const event_rec &x, int64_t t) { return x.time < t; };
            const event_rec *lo = k == 0 ? b : std::lower_bound(b, e, cuts[k - 1], by_time);
            const event_rec *hi = k == cuts.size() ? e : std::lower_bound(b, e, cuts[k], by_time);
            p.cur[r] = merge_cursor{lo, hi, ((uintptr_t)lo + page - 1) / page * page};
            p.n += (size_t)(hi - lo);
        }
        at += p.n;
    }

    std::vector<pthread_t> threads(part.size());
    std::vector<char> started(part.size(), 0);
    for (size_t k = 1; k < part.size(); k++)
        started[k] = pthread_create(&threads[k], nullptr, s_merge_part_thread, &part[k]) == 0;
    s_merge_part(part[0]);
    for (size_t k = 1; k < part.size(); k++) {
        if (started[k])
            pthread_join(threads[k], nullptr);
        else
            s_merge_part(part[k]);
    }
    out.n = n;
    s_events.swap(out);
    out.unmap();
    s_sync(TABLE_EVENTS);
}

// Sorts (time, position) pairs, which orders equal times by their table
// position (a stable sort), then moves the events into that order in place.
// For a table of many short runs.
void s_sort_by_keys()
{
    size_t n = s_events.size();
    std::vector<std::pair<int64_t, uint32_t>> order(n);
    for (size_t i = 0; i < n; i++)
        order[i] = {s_events[i].time, (uint32_t)i};
    std::sort(order.begin(), order.end());
    std::vector<uint32_t> from(n);
    for (size_t i = 0; i < n; i++)
        from[i] = order[i].second;
    std::vector<std::pair<int64_t, uint32_t>>().swap(order);
    for (size_t i = 0; i < n; i++) {
        if (from[i] == i)
            continue;
        event_rec saved = s_events[i];
        size_t j = i;
        for (;;) {
            size_t k = from[j];
            from[j] = (uint32_t)j;
            if (k == i) {
                s_events[j] = saved;
                break;
            }
            s_events[j] = s_events[k];
            j = k;
        }
    }
}

// Grows by the table's step when full, then appends a copy.
template <typename Table, typename T> void s_append(Table &table, int id, const T &entry)
{
    if (tot[id].count >= tot[id].capacity)
        grow_table(id);
    table.push_back(entry);
    s_sync(id);
}

// The host of a thread record; a record without one belongs to the host of
// the rank being loaded.
int32_t s_host_of(const thread_rec &rec)
{
    return rec.host >= 0 ? rec.host : s_current_host;
}

}  // namespace
