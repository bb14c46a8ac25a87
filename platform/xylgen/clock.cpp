// clock: the hosts' clocks, the clock file, and the correction that the
// merge command derives from that file.
//
// Host 0's clock is the reference. Host h reads local = t + offset +
// (t - start) x drift / 10^9 at reference time t, which never runs
// backwards for drifts below 10^9 ppb. The clock file holds rows at fixed
// reference times from one step before the job's start: the timestamp in
// seconds, then per rank the local clock of its host minus the timestamp.
// The merge command takes, for a local event time, the delta of the row
// before the first row whose local time is not below the event's; its
// cursor only moves forward within a file. gen_clock_adjustment replays
// exactly that, so that the manifest can state the merged times.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gen.h"

namespace {

void put_be32(std::vector<unsigned char> &b, uint32_t v)
{
    b.push_back(uint8_t(v >> 24));
    b.push_back(uint8_t(v >> 16));
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void put_be64(std::vector<unsigned char> &b, uint64_t v)
{
    put_be32(b, uint32_t(v >> 32));
    put_be32(b, uint32_t(v));
}

void put_double(std::vector<unsigned char> &b, double d)
{
    uint64_t v;
    std::memcpy(&v, &d, sizeof v);
    put_be64(b, v);
}

int64_t row_ref_time(const gen_job &job, int64_t row)
{
    return job.opt.start_ns - job.opt.clock_step_ns + row * job.opt.clock_step_ns;
}

}  // namespace

int64_t gen_local_time(const gen_job &job, int host, int64_t t)
{
    const gen_host &h = job.hosts[size_t(host)];
    __int128 drift = __int128(t - job.opt.start_ns) * h.drift_ppb / 1000000000;
    return t + h.offset_ns + int64_t(drift);
}

double gen_clock_row_time(const gen_job &job, int64_t row)
{
    return double(row_ref_time(job, row)) * 1e-9;
}

double gen_clock_row_delta(const gen_job &job, int host, int64_t row)
{
    int64_t t = row_ref_time(job, row);
    return double(gen_local_time(job, host, t) - t) * 1e-9;
}

bool gen_clock_active(const gen_job &job, int rank)
{
    // Rank 0 is the reference; with one host the merge drops the clock file.
    return !job.opt.no_clock && rank != 0 && job.hosts.size() > 1;
}

int64_t gen_clock_adjustment(const gen_job &job, int host, int64_t t, int64_t &cursor)
{
    double ts = double(t) * 1e-9;
    for (;;) {
        double d = gen_clock_row_delta(job, host, cursor);
        if (gen_clock_row_time(job, cursor) + d >= ts) {
            double before = cursor > 0 ? gen_clock_row_delta(job, host, cursor - 1) : d;
            return int64_t(before * 1e9);
        }
        ++cursor;
    }
}

bool gen_write_clock_file(const gen_job &job, int64_t rows, std::string &err)
{
    std::vector<unsigned char> b;
    int p = int(job.ranks.size());
    put_be32(b, 0xdeadbeefu);
    put_be32(b, uint32_t(p));
    for (const gen_rank_plan &rp : job.ranks) {
        put_be32(b, uint32_t(rp.rank));
        char name[32] = {};
        std::snprintf(name, sizeof name, "%s", job.hosts[size_t(rp.host)].name.c_str());
        b.insert(b.end(), name, name + sizeof name);
    }
    for (int64_t row = 0; row < rows; ++row) {
        put_double(b, gen_clock_row_time(job, row));
        for (const gen_rank_plan &rp : job.ranks)
            put_double(b, gen_clock_row_delta(job, rp.host, row));
    }
    FILE *f = std::fopen(job.clock_file.c_str(), "wb");
    if (!f) {
        err = job.clock_file + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok)
        err = job.clock_file + ": write failed";
    return ok;
}
