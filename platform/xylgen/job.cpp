// job: plans the simulated job (hosts, ranks, ids, paths), writes the ranks'
// trace files in parallel child processes, then the clock file, the trace
// list file and the manifest.
//
// Each rank is written by a process of its own: the writer keeps its tag
// directory process-wide, so a process writes one file. The child reports
// what it wrote through a pipe as a plain record.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gen.h"

namespace {

// Accepts 1 to 31 letters, digits, dots, underscores and hyphens, with no hyphen in front. The
// name ends up as a blank-separated field of the list file and may become a folder below the
// remote root, so blanks, slashes and the names "." and ".." must stay out.
bool host_name_ok(const std::string &h)
{
    if (h.empty() || h.size() > 31 || h[0] == '-' || h == "." || h == "..")
        return false;
    for (char c : h)
        if (!(std::isalnum(uint8_t(c)) || c == '.' || c == '_' || c == '-'))
            return false;
    return true;
}

// A loopback address 127.a.b.c (decimal, no leading zeros): this machine.
bool is_loopback(const std::string &host)
{
    unsigned parts[4];
    char tail;
    if (std::sscanf(host.c_str(), "%3u.%3u.%3u.%3u%c", &parts[0], &parts[1], &parts[2], &parts[3],
                    &tail) != 4 || parts[0] != 127)
        return false;
    std::string again;
    for (int i = 0; i < 4; ++i) {
        // %3u reads values up to 999, so the byte range needs a check of its own.
        if (parts[i] > 255)
            return false;
        again += (i ? "." : "") + std::to_string(parts[i]);
    }
    return again == host;
}

// Whether the merge command takes a host for this machine: its name,
// "localhost", a loopback address, or a short name of a full name with dots
// (or the reverse).
bool host_is_local(const std::string &host, const std::string &local)
{
    if (host == "localhost" || host == local || is_loopback(host))
        return true;
    // The short-name match applies when exactly one side has a dot: host "n3" matches a local
    // "n3.site.org", as the part before the first dot is equal. Two different dotted names do not
    // match, even with the same first part.
    size_t hdot = host.find('.'), ldot = local.find('.');
    if (hdot == std::string::npos && ldot != std::string::npos)
        return local.compare(0, ldot, host) == 0;
    if (ldot == std::string::npos && hdot != std::string::npos)
        return host.compare(0, hdot, local) == 0;
    return false;
}

}  // namespace

std::string gen_default_host_name(const gen_options &opt, int h)
{
    // Hosts of other machines for the stand-in remote commands; else
    // loopback addresses, which the merge command takes for this machine
    // and keeps apart: 127.0.0.1, 127.0.0.2, ...
    if (!opt.remote_root.empty())
        return "node" + std::to_string(h);
    return "127.0." + std::to_string((h + 1) >> 8) + "." + std::to_string((h + 1) & 255);
}

namespace {

// Newlines and tabs count as blanks too. The cast to uint8_t is needed because isspace is
// undefined for negative values, which a plain char above 127 can have.
bool has_blank(const std::string &s)
{
    for (char c : s)
        if (std::isspace(uint8_t(c)))
            return true;
    return false;
}

// Creates each prefix of the path in turn, parents first: "/a/b" gives an empty prefix, which is
// skipped, then "/a", then "/a/b". A prefix that exists already is no error, so the call can be
// repeated; a failure leaves the folders made so far.
bool make_dirs(const std::string &path, std::string &err)
{
    std::string cur;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        cur = path.substr(0, j);
        if (!cur.empty() && mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) {
            err = "cannot create " + cur + ": " + std::strerror(errno);
            return false;
        }
        i = j + 1;
    }
    return true;
}

// Resolves links and relative parts with realpath, which needs an existing path; gen_plan_job
// therefore calls make_dirs first. If resolving fails, the path comes back as it was given.
std::string absolute(const std::string &path)
{
    char buf[4096];
    if (realpath(path.c_str(), buf))
        return buf;
    return path;
}

std::string json_str(const std::string &s)
{
    std::string o = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            o += '\\';
            o += c;
        } else if (uint8_t(c) < 0x20) {
            // An escape takes six characters and the closing null, which fits in the eight bytes.
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            o += b;
        } else {
            o += c;
        }
    }
    return o + "\"";
}

// Writes one JSON object with the probes whose bit is set in mask, in enum order. A probe in the
// mask is written even when its count is 0; an empty mask gives {}.
void json_probe_events(FILE *f, const int64_t *counts, uint32_t mask)
{
    std::fprintf(f, "{");
    bool first = true;
    for (int p = 0; p < GP_COUNT; ++p) {
        if (!(mask & (1u << p)))
            continue;
        std::fprintf(f, "%s\"%s\": %lld", first ? "" : ", ", gen_probe_name(p),
                     (long long)counts[p]);
        first = false;
    }
    std::fprintf(f, "}");
}

// Runs the rank writers, at most jobs at a time.
bool write_ranks(const gen_job &job, std::vector<gen_rank_stats> &stats, std::string &err)
{
    size_t n = job.ranks.size();
    // Zeroed records, one per rank and in the order of job.ranks. The manifest pairs the two by
    // index.
    stats.assign(n, gen_rank_stats{});
    int jobs = job.opt.jobs;
    if (jobs <= 0) {
        long cores = sysconf(_SC_NPROCESSORS_ONLN);
        jobs = cores > 0 ? int(cores) : 1;
    }
    std::map<pid_t, std::pair<size_t, int>> running;  // pid -> rank, pipe
    size_t next = 0;
    bool ok = true;
    // Empties the stdio buffers before the first fork; otherwise each child would inherit a copy
    // of unwritten output and could write it again.
    std::fflush(nullptr);
    while (next < n || !running.empty()) {
        // After a failure ok is false and no further writer starts, but the outer loop goes on
        // until the running ones are reaped and their pipes closed.
        while (ok && next < n && int(running.size()) < jobs) {
            int fds[2];
            if (pipe(fds) != 0) {
                err = std::string("pipe: ") + std::strerror(errno);
                ok = false;
                break;
            }
            pid_t pid = fork();
            if (pid < 0) {
                err = std::string("fork: ") + std::strerror(errno);
                close(fds[0]);
                close(fds[1]);
                ok = false;
                break;
            }
            if (pid == 0) {
                close(fds[0]);
                // The child has its own copy of next, so the parent's increment after the fork
                // does not change which rank is written here.
                gen_rank_stats st;
                gen_write_rank(job, job.ranks[next], st);
                const char *p = reinterpret_cast<const char *>(&st);
                size_t left = sizeof st;
                // write may take less than asked, so the loop continues from where it stopped. A
                // failed write ends the child with status 1, which the parent reports as a failed
                // rank.
                while (left > 0) {
                    ssize_t w = write(fds[1], p, left);
                    if (w <= 0)
                        _exit(1);
                    p += w;
                    left -= size_t(w);
                }
                // _exit skips exit handlers and stdio flushing, which belong to the parent's state
                // copied by fork. The trace file must therefore be completely written out when
                // gen_write_rank returns.
                _exit(0);
            }
            // The parent must drop its write end: with it open, reading after a child died early
            // would wait forever instead of seeing the end of the pipe. Closing it before the next
            // fork also keeps later children from inheriting it.
            close(fds[1]);
            running[pid] = {next, fds[0]};
            ++next;
        }
        // Reached with ranks still to start when a failure stopped the launching. Without this
        // exit waitpid would fail for lack of children and replace the first error message.
        if (running.empty())
            break;
        int status = 0;
        // Waits for the exit first and reads the pipe afterwards. This works because the record is
        // about 500 bytes and fits in the pipe's buffer; a record beyond the pipe's capacity would
        // block the child in write while the parent waits here, and neither would go on.
        pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            err = std::string("waitpid: ") + std::strerror(errno);
            return false;
        }
        // A child that was not started by this loop is ignored.
        auto it = running.find(pid);
        if (it == running.end())
            continue;
        size_t rank = it->second.first;
        int fd = it->second.second;
        running.erase(it);
        char *p = reinterpret_cast<char *>(&stats[rank]);
        size_t got = 0;
        // Collects partial reads; an early end of the pipe leaves got short, which the check below
        // turns into a failure.
        while (got < sizeof(gen_rank_stats)) {
            ssize_t r = read(fd, p + got, sizeof(gen_rank_stats) - got);
            if (r <= 0)
                break;
            got += size_t(r);
        }
        close(fd);
        // A rank counts as written when the child exited normally with status 0 and sent the whole
        // record. Only the first failure sets the message, so later ones do not hide the cause.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got != sizeof(gen_rank_stats)) {
            if (ok)
                err = "writing rank " + std::to_string(rank) + " failed";
            ok = false;
        }
    }
    return ok;
}

// Writes a heading, the number of rank files, one "rank host path" line per rank and, unless
// no_clock is set, the clockfile line, which is not part of the count.
bool write_list_file(const gen_job &job, std::string &err)
{
    std::vector<size_t> order(job.ranks.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Shuffles from the back, swapping place i with one of 0 .. i. The generator has its own
    // stream, so the order depends on the seed alone and does not disturb the host clocks. The
    // size test keeps size() - 1 from wrapping and guarantees two places to swap.
    if (job.opt.shuffle_list && order.size() > 1) {
        gen_rng rng{gen_stream_seed(job.opt.seed, 3, 0)};
        for (size_t i = order.size() - 1; i > 0; --i)
            std::swap(order[i], order[rng.below(uint32_t(i + 1))]);
        // A shuffle can end in rank order, which for two ranks happens half the time. Swapping the
        // first two then makes sure the list really is out of order.
        if (std::is_sorted(order.begin(), order.end()))
            std::swap(order[0], order[1]);
    }
    FILE *f = std::fopen(job.list_file.c_str(), "w");
    if (!f) {
        err = job.list_file + ": " + std::strerror(errno);
        return false;
    }
    std::fprintf(f, "Hix HPC Vardo\n%zu files\n", job.ranks.size());
    for (size_t i : order) {
        const gen_rank_plan &rp = job.ranks[i];
        std::fprintf(f, "%d %s %s\n", rp.rank, job.hosts[size_t(rp.host)].name.c_str(),
                     rp.list_path.c_str());
    }
    if (!job.opt.no_clock)
        std::fprintf(f, "clockfile %s\n", job.clock_file.c_str());
    // Buffered text may reach the disk only now, so a full disk can first show up as a failing
    // fclose.
    if (std::fclose(f) != 0) {
        err = job.list_file + ": write failed";
        return false;
    }
    return true;
}

// Describes the job as planned (options, hosts, paths) and as written (the counts in stats). stats
// must hold one record per entry of job.ranks, in the same order. Totals are gathered in the same
// pass that prints the ranks, since they follow them in the JSON.
bool write_manifest(const gen_job &job, const std::vector<gen_rank_stats> &stats,
                    int64_t clock_rows, std::string &err)
{
    FILE *f = std::fopen(job.manifest_file.c_str(), "w");
    if (!f) {
        err = job.manifest_file + ": " + std::strerror(errno);
        return false;
    }
    const gen_options &o = job.opt;
    std::fprintf(f, "{\n  \"generator\": \"xylgen\",\n  \"format\": 1,\n");
    std::fprintf(f, "  \"options\": {\"seed\": %llu, \"ranks\": %d, \"hosts\": %d, "
                    "\"events_per_rank\": %lld, \"threads\": %d, \"lwps\": %d, "
                    "\"start_ns\": %lld, \"idle_ns\": %lld, \"collide\": %s, "
                    "\"sched_after\": %s, \"same_attrs\": %s, \"odd_states\": %s, "
                    "\"ghost_states\": %s, \"no_clock\": %s, \"probes\": [",
                 (unsigned long long)o.seed, o.ranks, o.hosts, (long long)o.events, o.threads,
                 o.lwps, (long long)o.start_ns, (long long)o.idle_ns,
                 o.collide ? "true" : "false", o.sched_after ? "true" : "false",
                 o.same_attrs ? "true" : "false", o.odd_states ? "true" : "false", o.ghost_states ? "true" : "false",
                 o.no_clock ? "true" : "false");
    bool first = true;
    for (int p = 0; p < GP_COUNT; ++p)
        if (o.probes & (1u << p)) {
            std::fprintf(f, "%s\"%s\"", first ? "" : ", ", gen_probe_name(p));
            first = false;
        }
    std::fprintf(f, "]},\n");
    std::fprintf(f, "  \"out_dir\": %s,\n  \"list_file\": %s,\n", json_str(job.out_abs).c_str(),
                 json_str(job.list_file).c_str());
    if (o.no_clock)
        std::fprintf(f, "  \"clock_file\": null,\n");
    else
        std::fprintf(f, "  \"clock_file\": %s,\n", json_str(job.clock_file).c_str());
    std::fprintf(f, "  \"clock_rows\": %lld,\n  \"clock_step_ns\": %lld,\n",
                 (long long)clock_rows, (long long)o.clock_step_ns);
    std::fprintf(f, "  \"ksyms_file\": %s,\n  \"ksyms\": %zu,\n", json_str(job.ksyms_file).c_str(),
                 gen_ksyms().size());
    std::fprintf(f, "  \"hosts\": [\n");
    for (size_t h = 0; h < job.hosts.size(); ++h) {
        const gen_host &gh = job.hosts[h];
        std::fprintf(f, "    {\"name\": %s, \"offset_ns\": %lld, \"drift_ppb\": %lld, "
                        "\"local\": %s}%s\n",
                     json_str(gh.name).c_str(), (long long)gh.offset_ns, (long long)gh.drift_ppb,
                     gh.local ? "true" : "false", h + 1 < job.hosts.size() ? "," : "");
    }
    std::fprintf(f, "  ],\n  \"ranks\": [\n");

    gen_rank_stats tot{};
    bool any = false;
    int trace_files = 0;
    std::string lost;
    for (size_t i = 0; i < job.ranks.size(); ++i) {
        const gen_rank_plan &rp = job.ranks[i];
        const gen_rank_stats &s = stats[i];
        // Indexed by gen_file_kind, so the order must be that of the enum.
        static const char *const kinds[] = {"trace", "empty", "zero"};
        std::fprintf(f, "    {\"rank\": %d, \"host\": %s, \"host_index\": %d, \"path\": %s, "
                        "\"file\": %s, \"kind\": \"%s\", \"pid\": %d, \"bytes\": %lld,\n",
                     rp.rank, json_str(job.hosts[size_t(rp.host)].name).c_str(), rp.host,
                     json_str(rp.list_path).c_str(), json_str(rp.file).c_str(), kinds[rp.kind],
                     rp.pid, (long long)s.bytes);
        std::fprintf(f, "     \"probes\": %d, \"threads\": %d, \"user_threads\": %d, "
                        "\"kernel_threads\": %d, \"events\": %lld, \"schedule_records\": %lld, "
                        "\"kernel_schedule_records\": %lld, \"user_schedule_records\": %lld, "
                        "\"strings\": %lld, \"arrays\": %lld, \"lost_events\": %s,\n",
                     s.probes, s.user_threads + s.kernel_threads, s.user_threads,
                     s.kernel_threads, (long long)s.events,
                     (long long)(s.kernel_sched + s.user_sched), (long long)s.kernel_sched,
                     (long long)s.user_sched, (long long)s.strings, (long long)s.arrays,
                     s.lost ? "true" : "false");
        // Lists the ids 1 .. threads of a trace file, with or without events, while "user_threads"
        // counts those that had at least one. The list can thus be longer than the count. Empty
        // and all-zero files list no ids.
        std::fprintf(f, "     \"user_tids\": [");
        for (int u = 0; rp.kind == GF_TRACE && u < o.threads; ++u)
            std::fprintf(f, "%s%d", u ? ", " : "", u + 1);
        std::fprintf(f, "], \"lwpids\": [");
        for (int l = 0; rp.kind == GF_TRACE && l < o.lwps; ++l)
            std::fprintf(f, "%s%d", l ? ", " : "", l + 1);
        std::fprintf(f, "], \"ktids\": [");
        // The last id in kthread_ids is the system thread, so the loop stops one short: with a
        // count of 3, entries 0 and 1 go to "ktids" and entry 2 to "system_ktid". A count of 0
        // gives an empty list and a system id of 0.
        for (int k = 0; k + 1 < s.kthread_count; ++k)
            std::fprintf(f, "%s%u", k ? ", " : "", s.kthread_ids[k]);
        std::fprintf(f, "], \"system_ktid\": %u,\n",
                     s.kthread_count ? s.kthread_ids[s.kthread_count - 1] : 0u);
        // Ghost events are dropped by the merge. If nothing else is in the file there is no merged
        // time to report, and the time fields are left out instead of being written as zeros.
        if (s.events > s.ghost)
            std::fprintf(f, "     \"first_ns\": %lld, \"last_ns\": %lld, \"min_ns\": %lld, "
                            "\"max_ns\": %lld, \"merged_min_ns\": %lld, \"merged_max_ns\": %lld,\n",
                         (long long)s.first_ns, (long long)s.last_ns, (long long)s.min_ns,
                         (long long)s.max_ns, (long long)s.adj_min_ns, (long long)s.adj_max_ns);
        std::fprintf(f, "     \"thread_state_split\": %lld, \"thread_state_runnable\": %lld, "
                        "\"thread_state_odd\": %lld, \"thread_state_ghost\": %lld, "
                        "\"merged_events\": %lld,\n     \"probe_events\": ",
                     (long long)s.split, (long long)s.runnable, (long long)s.odd,
                     (long long)s.ghost, (long long)(s.events - s.ghost));
        json_probe_events(f, s.probe_events, rp.kind == GF_TRACE ? o.probes : 0);
        std::fprintf(f, "}%s\n", i + 1 < job.ranks.size() ? "," : "");

        if (rp.kind == GF_TRACE)
            ++trace_files;
        if (s.lost)
            lost += (lost.empty() ? "" : ", ") + std::to_string(rp.rank);
        tot.events += s.events;
        tot.kernel_sched += s.kernel_sched;
        tot.user_sched += s.user_sched;
        tot.strings += s.strings;
        tot.arrays += s.arrays;
        tot.bytes += s.bytes;
        tot.probes += s.probes;
        tot.user_threads += s.user_threads;
        tot.kernel_threads += s.kernel_threads;
        tot.split += s.split;
        tot.runnable += s.runnable;
        tot.odd += s.odd;
        tot.ghost += s.ghost;
        for (int p = 0; p < GP_COUNT; ++p)
            tot.probe_events[p] += s.probe_events[p];
        // any marks whether a rank has set the totals yet. Without it the zero in tot.adj_min_ns
        // would win against every positive time; with it, ranks starting at 1000 and 900 give
        // first 1000, then 900.
        if (s.events > s.ghost) {
            if (!any || s.adj_min_ns < tot.adj_min_ns)
                tot.adj_min_ns = s.adj_min_ns;
            if (!any || s.adj_max_ns > tot.adj_max_ns)
                tot.adj_max_ns = s.adj_max_ns;
            any = true;
        }
    }
    // Probes after folding: one per probe, but "mark" once per rank parity.
    int distinct = 0;
    // Holds 0, 1 or both, from the ranks with a trace file. With all 18 probes, trace files of
    // even and odd ranks give 17 + 2 = 19 distinct probes; with same_attrs, or with ranks of one
    // parity, it is 18. No trace file at all gives 0.
    std::set<int> parities;
    for (const gen_rank_plan &rp : job.ranks)
        if (rp.kind == GF_TRACE)
            parities.insert(rp.rank & 1);
    for (int p = 0; p < GP_COUNT && trace_files > 0; ++p)
        if (o.probes & (1u << p))
            distinct += (p == GP_MARK && !o.same_attrs) ? int(parities.size()) : 1;

    std::fprintf(f, "  ],\n  \"total\": {\"trace_files\": %d, \"probes\": %d, "
                    "\"distinct_probes\": %d, \"threads\": %d, \"user_threads\": %d, "
                    "\"kernel_threads\": %d, \"events\": %lld, \"schedule_records\": %lld, "
                    "\"kernel_schedule_records\": %lld, \"user_schedule_records\": %lld, "
                    "\"strings\": %lld, \"arrays\": %lld, \"bytes\": %lld, \"lost_ranks\": [%s],\n",
                 trace_files, tot.probes, distinct, tot.user_threads + tot.kernel_threads,
                 tot.user_threads, tot.kernel_threads, (long long)tot.events,
                 (long long)(tot.kernel_sched + tot.user_sched), (long long)tot.kernel_sched,
                 (long long)tot.user_sched, (long long)tot.strings, (long long)tot.arrays,
                 (long long)tot.bytes, lost.c_str());
    if (any)
        std::fprintf(f, "    \"merged_min_ns\": %lld, \"merged_max_ns\": %lld, "
                        "\"merged_span_ns\": %lld,\n",
                     (long long)tot.adj_min_ns, (long long)tot.adj_max_ns,
                     (long long)(tot.adj_max_ns - tot.adj_min_ns));
    std::fprintf(f, "    \"thread_state_split\": %lld, \"thread_state_runnable\": %lld, "
                    "\"thread_state_odd\": %lld, \"thread_state_ghost\": %lld, "
                    "\"merged_events\": %lld,\n    \"probe_events\": ",
                 (long long)tot.split, (long long)tot.runnable, (long long)tot.odd,
                 (long long)tot.ghost, (long long)(tot.events - tot.ghost));
    json_probe_events(f, tot.probe_events, trace_files ? o.probes : 0);
    std::fprintf(f, "}\n}\n");
    if (std::fclose(f) != 0) {
        err = job.manifest_file + ": write failed";
        return false;
    }
    return true;
}

}  // namespace

// Derives independent-looking seeds from one job seed: the stream is mixed in first, the generator
// takes a step, then the index is mixed in. Here stream 2 serves the host clocks, by host index,
// and stream 3 the list order. Changing a constant or a stream number changes the output for every
// seed.
uint64_t gen_stream_seed(uint64_t seed, uint64_t stream, uint64_t index)
{
    gen_rng r{seed ^ (stream * 0xD1B54A32D192ED03ULL)};
    r.next();
    r.s ^= index * 0x8CB92BA72F3D8DD7ULL;
    return r.next();
}

// Fills job from scratch and creates the folders on the way, so folders may remain after a
// failure. Host names are checked before anything touches the disk, and hosts are complete before
// the ranks, which need their names and local flags.
bool gen_plan_job(const gen_options &opt, gen_job &job, std::string &err)
{
    job = gen_job{};
    job.opt = opt;
    // Starts 2^40 ns, about 18 minutes, below 2^53, the point from which a double no longer holds
    // every whole number. The change goes into job.opt, so later code must take the start from
    // there and not from opt.
    if (opt.big_times)
        job.opt.start_ns = (INT64_C(1) << 53) - (INT64_C(1) << 40);

    char local[256] = {};
    // The zeroed buffer and the length one short of it keep the name null-terminated even when it
    // is cut off.
    gethostname(local, sizeof local - 1);
    std::set<std::string> seen;
    for (int h = 0; h < opt.hosts; ++h) {
        gen_host gh;
        // Given names are used first and further hosts fall back to the default, so the two kinds
        // can mix. The check for duplicates below also catches a given name that equals a default
        // one.
        gh.name = h < int(opt.host_names.size()) ? opt.host_names[size_t(h)]
                                                 : gen_default_host_name(opt, h);
        if (!host_name_ok(gh.name)) {
            err = "bad host name \"" + gh.name + "\"";
            return false;
        }
        if (!seen.insert(gh.name).second) {
            err = "host name \"" + gh.name + "\" given twice";
            return false;
        }
        gh.local = host_is_local(gh.name, local);
        // Host 0 is the reference and keeps offset and drift at 0. For the others, size and sign
        // are drawn separately, giving -offset_ns .. offset_ns with both ends included. The order
        // of the draws matters: moving one changes the clocks for a given seed, and a limit of 0
        // skips its draw, which shifts the ones after it.
        if (h > 0) {
            gen_rng r{gen_stream_seed(opt.seed, 2, uint64_t(h))};
            int64_t off = opt.offset_ns ? int64_t(r.next() % uint64_t(opt.offset_ns + 1)) : 0;
            int64_t drift = opt.drift_ppb ? int64_t(r.next() % uint64_t(opt.drift_ppb + 1)) : 0;
            gh.offset_ns = (r.next() & 1) ? off : -off;
            gh.drift_ppb = (r.next() & 1) ? drift : -drift;
        }
        job.hosts.push_back(gh);
    }

    std::string dir_err;
    if (!make_dirs(opt.out_dir, dir_err)) {
        err = dir_err;
        return false;
    }
    job.out_abs = absolute(opt.out_dir);
    std::string remote_abs;
    if (!opt.remote_root.empty()) {
        if (!make_dirs(opt.remote_root, dir_err)) {
            err = dir_err;
            return false;
        }
        remote_abs = absolute(opt.remote_root);
    }
    // Checked on the absolute paths because a blank can come from the working directory even when
    // the option has none. A slash in the name would put the files into another folder.
    if (has_blank(job.out_abs) || has_blank(remote_abs) || has_blank(opt.name) ||
        opt.name.empty() || opt.name.find('/') != std::string::npos) {
        err = "paths and names must not hold blanks (the list file separates fields by blanks)";
        return false;
    }
    job.list_file = job.out_abs + "/" + opt.name + ".list";
    job.clock_file = job.out_abs + "/" + opt.name + ".clock";
    job.ksyms_file = job.out_abs + "/" + opt.name + ".ksyms";
    job.manifest_file = job.out_abs + "/" + opt.name + ".manifest.json";

    auto listed = [](const std::vector<int> &v, int r) {
        return std::find(v.begin(), v.end(), r) != v.end();
    };
    for (const std::vector<int> *v : {&opt.lost_ranks, &opt.empty_ranks, &opt.zero_ranks})
        for (int r : *v)
            if (r >= opt.ranks) {
                err = "rank " + std::to_string(r) + " is not in the job";
                return false;
            }
    std::vector<int> per_host(size_t(opt.hosts), 0);
    for (int r = 0; r < opt.ranks; ++r) {
        gen_rank_plan rp;
        rp.rank = r;
        // Spreads the ranks in contiguous blocks: 5 ranks on 2 hosts give hosts 0, 0, 0, 1, 1. The
        // 64-bit product rules out an overflow before the division.
        rp.host = int(int64_t(r) * opt.hosts / opt.ranks);
        rp.local_index = per_host[size_t(rp.host)]++;
        // With 4 ranks on 2 hosts the pids are 2000, 2011, 2022, 2033; with collide they restart
        // on each host, giving 2000, 2011, 2000, 2011, so that a pid alone no longer identifies a
        // rank.
        rp.pid = 2000 + 11 * (opt.collide ? rp.local_index : r);
        if (listed(opt.empty_ranks, r) && listed(opt.zero_ranks, r)) {
            err = "rank " + std::to_string(r) + " cannot be empty and all-zero";
            return false;
        }
        rp.kind = listed(opt.empty_ranks, r) ? GF_EMPTY : listed(opt.zero_ranks, r) ? GF_ZERO
                                                                                    : GF_TRACE;
        // Lost events need a trace to be missing from: a rank listed as both lost and empty or
        // all-zero is simply not lost, without an error.
        rp.lost = listed(opt.lost_ranks, r) && rp.kind == GF_TRACE;
        std::string base = opt.name + "." + std::to_string(r) + ".xyl";
        const gen_host &gh = job.hosts[size_t(rp.host)];
        // For a host of another machine the file lies in that host's folder below the remote root,
        // but the list names just the bare file name. For a local host both are the same absolute
        // path.
        if (!remote_abs.empty() && !gh.local) {
            std::string dir = remote_abs + "/" + gh.name;
            if (!make_dirs(dir, dir_err)) {
                err = dir_err;
                return false;
            }
            rp.file = dir + "/" + base;
            rp.list_path = base;
        } else {
            rp.file = job.out_abs + "/" + base;
            rp.list_path = rp.file;
        }
        job.ranks.push_back(rp);
    }
    return true;
}

// Expects a job filled by gen_plan_job. The ranks come before the clock file because its length
// depends on what their writers report, and the manifest comes last because it needs those reports
// and the final row count. Files written before a failure stay in place.
int gen_run_job(gen_job &job)
{
    std::string err;
    std::vector<gen_rank_stats> stats;
    if (!gen_write_ksyms_file(job.ksyms_file, err) || !write_ranks(job, stats, err)) {
        std::fprintf(stderr, "xylgen: %s\n", err.c_str());
        return 1;
    }
    // Rows from one step before the start to beyond the last event, and at
    // least as far as any rank's correction looked.
    int64_t ref_max = job.opt.start_ns, rows = 2;
    for (const gen_rank_stats &s : stats) {
        ref_max = std::max(ref_max, s.ref_max_ns);
        rows = std::max(rows, s.clock_rows + 1);
    }
    // With steps of 1 s and a last event 7.2 s after the start this gives 7 + 3 = 10 rows. Row 0
    // lies one step before the start, so the last, row 9, is at 8 s, past the event. clock_step_ns
    // must not be 0.
    rows = std::max(rows, (ref_max - job.opt.start_ns) / job.opt.clock_step_ns + 3);
    // Each step runs only if the one before succeeded, so err holds the message of the first
    // failure. Without a clock file the manifest gets 0 rows.
    if ((!job.opt.no_clock && !gen_write_clock_file(job, rows, err)) ||
        !write_list_file(job, err) || !write_manifest(job, stats, job.opt.no_clock ? 0 : rows, err)) {
        std::fprintf(stderr, "xylgen: %s\n", err.c_str());
        return 1;
    }
    if (!job.opt.quiet) {
        long long events = 0, bytes = 0;
        for (const gen_rank_stats &s : stats) {
            events += s.events;
            bytes += s.bytes;
        }
        std::printf("xylgen: %zu ranks on %zu hosts, %lld events, %lld bytes: %s\n",
                    job.ranks.size(), job.hosts.size(), events, bytes, job.list_file.c_str());
    }
    return 0;
}
