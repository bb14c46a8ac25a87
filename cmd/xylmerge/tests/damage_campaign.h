// The damage of the damage campaigns: a random source from a fixed seed,
// where an XYL file holds what (found with the reader in the undamaged
// file), one change to a trace file, and running the damaged cases as
// processes, a few side by side, each under a time limit. The merge
// command's campaign damages per-process files, the trace-access library's
// merged files.
//
// The damage depends only on the seed and the files: every run damages
// alike.
#ifndef XYLMERGE_TESTS_DAMAGE_CAMPAIGN_H
#define XYLMERGE_TESTS_DAMAGE_CAMPAIGN_H

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mapped_trace.h"
#include "test_proc.h"
#include "xyl.h"

namespace xdamage {

// A number from the environment (a wider campaign by hand), or fallback.
inline uint64_t env_number(const char *name, uint64_t fallback)
{
    const char *v = getenv(name);
    return v && *v ? strtoull(v, nullptr, 10) : fallback;
}

// ---- The random source -----------------------------------------------------

struct rng {
    uint64_t s;
    uint64_t next()
    {
        uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    size_t below(size_t n) { return n ? (size_t)(next() % n) : 0; }
    bool chance(int percent) { return below(100) < (size_t)percent; }
};

inline void put_be(std::string &d, size_t off, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes && off + (size_t)i < d.size(); i++)
        d[off + (size_t)i] = (char)(v >> (8 * (bytes - 1 - i)));
}

// ---- What the job's trace files hold, where --------------------------------

// Offsets in a trace file that damage finds interesting, found with the
// reader in the undamaged file.
struct trace_map {
    std::vector<std::pair<size_t, size_t>> type_names;  // chars, length
    std::vector<std::pair<size_t, size_t>> slot_names;  // chars, length
    std::vector<size_t> slot_type_refs;                 // 4-byte type references (slots,
                                                        // bases, elements)
    std::vector<uint32_t> type_ref_words;               // words that name a type (tag pass)
    std::vector<size_t> time_bases;                     // 8-byte time_base slots
    std::vector<size_t> events;                         // event records (tag word; delta at +4)
    std::vector<size_t> words;                          // every other record start
    std::vector<size_t> counts;                         // 4-byte counts: the size word of
                                                        // arrays and strings, the totals of
                                                        // the merge information
    size_t tag_pass_end = 0;
};

inline size_t offset_in(const mapped_trace &m, const void *p)
{
    return p ? (size_t)(static_cast<const uint8_t *>(p) - static_cast<const uint8_t *>(m.addr)) : 0;
}

inline void map_string(const mapped_trace &m, xyl_handle_t s, std::vector<std::pair<size_t, size_t>> &to)
{
    const char *c = xyl_get_chars(s);
    if (c && *c)
        to.emplace_back(offset_in(m, c), strlen(c));
}

inline trace_map map_trace(const std::string &path)
{
    trace_map t;
    mapped_trace m(path);
    if (!m.reader)
        return t;
    for (xyl_handle_t h = xyl_get_next_record(xyl_get_file_header(m.reader)); h;
         h = xyl_get_next_record(h)) {
        size_t off = offset_in(m, xyl_get_raw(h));
        int kind = xyl_get_kind(h);
        if (kind == XYL_KIND_TYPE) {
            t.tag_pass_end = std::max(t.tag_pass_end, off);
            map_string(m, xyl_get_slot_named(h, "xyl_name"), t.type_names);
            const uint8_t *raw = static_cast<const uint8_t *>(xyl_get_raw(h));
            t.type_ref_words.push_back((uint32_t)raw[0] << 24 | (uint32_t)raw[1] << 16 |
                                       (uint32_t)raw[2] << 8 | raw[3]);
            xyl_handle_t names = xyl_get_slot_named(h, "xyl_slot_names");
            for (int i = 0; names && i < xyl_get_element_count(names); i++)
                map_string(m, xyl_get_element(names, i), t.slot_names);
            // A derived type's base and an array's element type: references
            // to types as well.
            const char *meta = xyl_get_type_name(h);
            if (meta && strcmp(meta, "xyl_derived_type") == 0)
                t.slot_type_refs.push_back(off + 12);
            if (meta && strcmp(meta, "xyl_array_type") == 0)
                t.slot_type_refs.push_back(off + 20);
            xyl_handle_t types = xyl_get_slot_named(h, "xyl_slot_types");
            if (types) {
                size_t arr = offset_in(m, xyl_get_raw(types));
                for (int i = 0; i < xyl_get_element_count(types); i++)
                    t.slot_type_refs.push_back(arr + 8 + 4 * (size_t)i);
            }
            continue;
        }
        if (kind == XYL_KIND_STRUCT && xyl_get_tag_arg(h)) {
            t.events.push_back(off);
            continue;
        }
        if (kind == XYL_KIND_STRUCT) {
            int i = xyl_get_slot_index(h, "time_base");
            if (i >= 0)
                t.time_bases.push_back(off + (size_t)xyl_get_slot_offset(h, i));
            for (const char *total : {"total_probes", "total_threads", "total_events"})
                if ((i = xyl_get_slot_index(h, total)) >= 0)
                    t.counts.push_back(off + (size_t)xyl_get_slot_offset(h, i));
        }
        if (kind == XYL_KIND_ARRAY || kind == XYL_KIND_STRING)
            t.counts.push_back(off + 4);
        t.words.push_back(off);
    }
    return t;
}

// ---- Damage to a trace file --------------------------------------------------

inline constexpr uint64_t EXTREMES[] = {0,
                             1,
                             0x7fffffffULL,
                             0x80000000ULL,
                             0xffffffffULL,
                             0x7fffffffffffffffULL,
                             0x8000000000000000ULL,
                             0xffffffffffffffffULL,
                             0x7fffffffffffff00ULL,
                             0x8000000000000100ULL};

inline uint64_t extreme(rng &r)
{
    return r.chance(80) ? EXTREMES[r.below(sizeof EXTREMES / sizeof EXTREMES[0])] : r.next();
}

template <typename T> inline const T &pick(rng &r, const std::vector<T> &v) { return v[r.below(v.size())]; }

// One 512-byte block of the file (not the header) over another, or, by
// the chance in percent, zeros over one; false for a file of fewer than
// three blocks.
inline bool copy_block(std::string &d, rng &r, int zero_percent)
{
    size_t blocks = d.size() / 512;
    if (blocks < 3)
        return false;
    size_t from = 1 + r.below(blocks - 1), to = 1 + r.below(blocks - 1);
    std::string b = d.substr(from * 512, 512);
    if (r.chance(zero_percent))
        b.assign(512, '\0');
    d.replace(to * 512, 512, b);
    return true;
}

// One name of the file (chars, length) written over with another of the
// same list, cut or padded with NULs to its length; what it did.
inline std::string rename_among(std::string &d, const std::vector<std::pair<size_t, size_t>> &names, rng &r,
                                const char *what)
{
    if (names.size() < 2)
        return "none";
    auto [to, len] = pick(r, names);
    auto [from, flen] = pick(r, names);
    if (to + len > d.size() || from + flen > d.size())
        return "none";
    std::string name = d.substr(from, flen);
    if (name.size() > len)
        name.resize(len);
    for (size_t i = 0; i < len; i++)
        d[to + i] = i < name.size() ? name[i] : '\0';
    return std::string(what) + " renamed " + name;
}

// One change to a trace file; what it did, for the report.
inline std::string damage_trace(std::string &d, const trace_map &t, rng &r)
{
    if (d.size() < 1024)
        return "none";  // cut short already
    switch (r.below(12)) {
    case 0: {  // bits anywhere
        int n = 1 + (int)r.below(4);
        for (int i = 0; i < n; i++)
            d[r.below(d.size())] ^= (char)(1u << r.below(8));
        return "bit flips";
    }
    case 1: {  // bits in the tag pass, where the types are
        size_t end = std::min(d.size(), t.tag_pass_end + 64);
        for (int i = 0; i < 2; i++)
            d[512 + r.below(end > 512 ? end - 512 : 1)] ^= (char)(1u << r.below(8));
        return "tag-pass bit flips";
    }
    case 2:  // a type named as another type of the file
        return rename_among(d, t.type_names, r, "type");
    case 3:  // a slot named as another slot
        return rename_among(d, t.slot_names, r, "slot");
    case 4: {  // a slot of another type
        if (t.slot_type_refs.empty() || t.type_ref_words.empty())
            return "none";
        size_t at = pick(r, t.slot_type_refs);
        // A reference to a type is its directory word: its id OR 0x80000000.
        uint32_t id = 512 + 4 * (uint32_t)r.below(t.type_names.size() + 4);
        put_be(d, at, 0x80000000u | id, 4);
        return "slot type " + std::to_string(id);
    }
    case 5: {  // a time base near either end of 64 bits
        if (t.time_bases.empty())
            return "none";
        int n = 1 + (int)r.below(3);
        for (int i = 0; i < n; i++)
            put_be(d, pick(r, t.time_bases), extreme(r), 8);
        return "time bases";
    }
    case 6: {  // a time delta
        if (t.events.empty())
            return "none";
        put_be(d, pick(r, t.events) + 4, extreme(r), 4);
        return "time delta";
    }
    case 7: {  // an event's tag word: another type, another schedule offset
        if (t.events.empty())
            return "none";
        size_t at = pick(r, t.events);
        if (r.chance(50))
            put_be(d, at, (uint32_t)r.next() | 1, 4);
        else
            put_be(d, at + 2, r.next() & 0xfffc, 2);
        return "event tag word";
    }
    case 8: {  // cut short
        d.resize(r.chance(50) ? r.below(d.size()) : d.size() / 512 * 512 - 512 * r.below(3));
        return "truncated";
    }
    case 9:  // a block over another
        return copy_block(d, r, 30) ? "block copied" : "none";
    case 10: {  // a record's first word
        if (t.words.empty())
            return "none";
        put_be(d, pick(r, t.words) + 4 * r.below(3), extreme(r), 4);
        return "record word";
    }
    default: {  // a word anywhere
        put_be(d, r.below(d.size() / 4) * 4, extreme(r), 4);
        return "word";
    }
    }
}

// ---- Running ------------------------------------------------------------------

// One damaged case as a process: its standard output and error go to
// dir/stdout and dir/stderr, its standard input is /dev/null.
struct damage_run {
    std::string program;               // the path of the program
    std::vector<std::string> argv;     // argv[0] included
    std::string dir;
    std::vector<std::string> env;      // NAME=VALUE set in the child
    std::vector<std::string> unset;    // names taken out of the child's environment
    pid_t pid = -1;
    double started = 0;
    int status = -1;  // exit status, 128 + signal, or -2 when it hung
    std::string err;  // its standard error
};

inline double now_s()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// Starts the run in a process group of its own (so that a hung run is
// ended with its children).
inline void start_run(damage_run &v)
{
    std::vector<std::string> argv = v.argv;
    std::vector<char *> args = xtest::c_strings(argv);
    std::string out = v.dir + "/stdout", err = v.dir + "/stderr";
    v.started = now_s();
    v.pid = fork();
    if (v.pid == 0) {
        setpgid(0, 0);
        xtest::child_std_files(out, err);
        xtest::child_setenv(v.env);
        for (const std::string &name : v.unset)
            unsetenv(name.c_str());
        execv(v.program.c_str(), args.data());
        _exit(127);
    }
}

// True once the run has ended (or was ended for running past the limit).
inline bool run_finished(damage_run &v, int time_limit_s)
{
    int st;
    pid_t got = waitpid(v.pid, &st, WNOHANG);
    if (got == v.pid) {
        v.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        v.err = xtest::read_file(v.dir + "/stderr");
        return true;
    }
    if (now_s() - v.started > time_limit_s) {
        kill(-v.pid, SIGKILL);
        waitpid(v.pid, &st, 0);
        v.status = -2;
        v.err = xtest::read_file(v.dir + "/stderr");
        return true;
    }
    return false;
}

// Runs every case, at_once of them side by side.
inline void run_all(const std::vector<damage_run *> &runs, int at_once, int time_limit_s)
{
    std::vector<size_t> running;
    size_t next = 0;
    while (next < runs.size() || !running.empty()) {
        while (next < runs.size() && running.size() < (size_t)at_once) {
            start_run(*runs[next]);
            running.push_back(next++);
        }
        bool any = false;
        for (size_t i = 0; i < running.size();) {
            if (run_finished(*runs[running[i]], time_limit_s)) {
                running.erase(running.begin() + (long)i);
                any = true;
            } else {
                i++;
            }
        }
        if (!any) {
            struct timespec pause = {0, 1000000};
            nanosleep(&pause, nullptr);
        }
    }
}

// What a sanitizer (or an assertion) reports on standard error.
inline bool has_report(const std::string &err)
{
    for (const char *report : {"runtime error", "Sanitizer", "internal error", "Assertion"})
        if (err.find(report) != std::string::npos)
            return true;
    return false;
}

}  // namespace xdamage

#endif
