// options: the command line of xylgen.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <sstream>

#include "gen.h"

namespace {

// Values start at 256, above any character code, so a long-only option can't be mistaken for 'o',
// 'q', 'h', or the ':' and '?' that getopt_long returns on errors.
enum {
    O_SEED = 256, O_RANKS, O_HOSTS, O_HOST_NAMES, O_EVENTS, O_THREADS, O_LWPS, O_PROBES,
    O_START_NS, O_BIG_TIMES, O_LOST_RANK, O_EMPTY_RANK, O_ZERO_RANK, O_ZERO_BYTES, O_COLLIDE,
    O_IDLE_NS, O_OFFSET_NS, O_DRIFT_PPB, O_CLOCK_STEP_NS, O_NO_CLOCK, O_SCHED_AFTER,
    O_SAME_ATTRS, O_ODD_STATES, O_GHOST_STATES, O_SHUFFLE_LIST, O_REMOTE_ROOT, O_NAME, O_JOBS
};

// Each row has a null flag pointer, so getopt_long returns the last field, which the switch in
// gen_parse_options handles. The all-zero row ends the table for getopt_long and for option_name.
// A new option needs an enum value, a row here, a case there and a line in gen_usage.
const option k_long[] = {
    {"out", required_argument, nullptr, 'o'},
    {"seed", required_argument, nullptr, O_SEED},
    {"ranks", required_argument, nullptr, O_RANKS},
    {"hosts", required_argument, nullptr, O_HOSTS},
    {"host-names", required_argument, nullptr, O_HOST_NAMES},
    {"events", required_argument, nullptr, O_EVENTS},
    {"threads", required_argument, nullptr, O_THREADS},
    {"lwps", required_argument, nullptr, O_LWPS},
    {"probes", required_argument, nullptr, O_PROBES},
    {"start-ns", required_argument, nullptr, O_START_NS},
    {"big-times", no_argument, nullptr, O_BIG_TIMES},
    {"lost-rank", required_argument, nullptr, O_LOST_RANK},
    {"empty-rank", required_argument, nullptr, O_EMPTY_RANK},
    {"zero-rank", required_argument, nullptr, O_ZERO_RANK},
    {"zero-bytes", required_argument, nullptr, O_ZERO_BYTES},
    {"collide", no_argument, nullptr, O_COLLIDE},
    {"idle-ns", required_argument, nullptr, O_IDLE_NS},
    {"offset-ns", required_argument, nullptr, O_OFFSET_NS},
    {"drift-ppb", required_argument, nullptr, O_DRIFT_PPB},
    {"clock-step-ns", required_argument, nullptr, O_CLOCK_STEP_NS},
    {"no-clock", no_argument, nullptr, O_NO_CLOCK},
    {"sched-after", no_argument, nullptr, O_SCHED_AFTER},
    {"same-attrs", no_argument, nullptr, O_SAME_ATTRS},
    {"odd-states", no_argument, nullptr, O_ODD_STATES},
    {"ghost-states", no_argument, nullptr, O_GHOST_STATES},
    {"shuffle-list", no_argument, nullptr, O_SHUFFLE_LIST},
    {"remote-root", required_argument, nullptr, O_REMOTE_ROOT},
    {"name", required_argument, nullptr, O_NAME},
    {"jobs", required_argument, nullptr, O_JOBS},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// Turns a code returned by getopt_long back into the long spelling, so that an error message can
// name the option even when its short form was typed.
const char *option_name(int c)
{
    for (const option *o = k_long; o->name; ++o)
        if (o->val == c)
            return o->name;
    return "?";
}

// Accepts a string only if all of it is one number within lo..hi, both ends included. Base 0 lets
// strtoll take hexadecimal and octal too: "0x10" is 16 and "010" is 8. out is written on success
// only.
bool parse_int(const char *s, int64_t lo, int64_t hi, int64_t &out)
{
    // Without this test an empty string would pass as 0, since strtoll stops at once on the
    // terminating null.
    if (!s || !*s)
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so a stale value would
    // reject good input.
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(s, &end, 0);
    // A character left at end means trailing text, as in "5k".
    if (errno || *end || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Cuts at commas and keeps empty parts in the middle: "a,,b" gives three parts. An empty string
// gives none, and a trailing comma adds none, so "a," is one part.
std::vector<std::string> split(const std::string &s)
{
    std::vector<std::string> parts;
    std::stringstream in(s);
    std::string p;
    while (std::getline(in, p, ','))
        parts.push_back(p);
    return parts;
}

// Applies the list from left to right to an empty mask, so order matters: "all,-mark" is every
// probe but mark, while "-mark,all" is every probe. A later --probes replaces the result of an
// earlier one.
bool parse_probes(const std::string &list, uint32_t &mask, std::string &err)
{
    mask = 0;
    for (std::string p : split(list)) {
        // The minus is stripped before the lookup, so it works on the group names as well:
        // "all,-kernel" leaves the user probes.
        bool remove = !p.empty() && p[0] == '-';
        if (remove)
            p.erase(0, 1);
        uint32_t bits = 0;
        if (p == "all") {
            bits = GP_ALL;
        } else if (p == "kernel" || p == "user") {
            // The comparison picks kernel probes when p is "kernel" and the others when it is
            // "user".
            for (int i = 0; i < GP_COUNT; ++i)
                if (gen_probe_is_kernel(i) == (p == "kernel"))
                    bits |= 1u << i;
        } else {
            int i = gen_probe_by_name(p.c_str());
            // Tested before the shift below, because shifting by -1 is undefined. An empty list
            // part ends up here too, as no probe has an empty name.
            if (i < 0) {
                err = "unknown probe \"" + p + "\"";
                return false;
            }
            bits = 1u << i;
        }
        mask = remove ? (mask & ~bits) : (mask | bits);
    }
    // The simulation counts written events only, and each user thread queues init_begin just once.
    // With nothing else in the set, simulate could wait forever for its event target. An empty
    // mask is refused by the same test.
    if ((mask & ~(1u << GP_INIT_BEGIN)) == 0) {
        err = "the probe set needs a probe besides init_begin";
        return false;
    }
    return true;
}

// Appends to out, so a repeated option adds ranks to those already given. The upper bound is the
// general limit and not the job's rank count, because --ranks may still follow on the command
// line. On failure the ranks before the bad one stay in out.
bool parse_ranks(const char *arg, std::vector<int> &out)
{
    for (const std::string &p : split(arg)) {
        int64_t v;
        if (!parse_int(p.c_str(), 0, GEN_MAX_RANKS - 1, v))
            return false;
        out.push_back(int(v));
    }
    return true;
}

}  // namespace

// The defaults quoted in this text are plain words, not taken from gen_options, so a changed
// default has to be changed here as well.
const char *gen_usage()
{
    return "usage: xylgen [options]\n"
           "  -o, --out DIR          output folder (default .)\n"
           "  --seed N               random seed (default 1)\n"
           "  --ranks N              ranks of the job (default 4)\n"
           "  --hosts N              hosts (default 2, at most the ranks)\n"
           "  --host-names A,B,...   host names (default 127.0.0.1, 127.0.0.2, ...: this\n"
           "                         machine; node0, node1, ... with --remote-root)\n"
           "  --events N             events per rank (default 5000)\n"
           "  --threads N            user threads per rank (default 4)\n"
           "  --lwps N               light-weight processes per rank (default (threads+1)/2)\n"
           "  --probes LIST          probe set: names, all, kernel, user; -name removes\n"
           "  --start-ns N           reference time of the start (default 1000000000000)\n"
           "  --big-times            start just below 2^53 ns\n"
           "  --lost-rank R,...      these ranks' times step back once (lost events)\n"
           "  --empty-rank R,...     these ranks' files are empty (0 bytes)\n"
           "  --zero-rank R,...      these ranks' files hold only zero bytes\n"
           "  --zero-bytes N         size of the all-zero files (default 1024)\n"
           "  --collide              pids and thread ids repeat on every host\n"
           "  --idle-ns N            pause in mid-run (default 4500000000, 0 none)\n"
           "  --offset-ns N          largest host clock offset (default 250000000)\n"
           "  --drift-ppb N          largest host clock drift (default 20000)\n"
           "  --clock-step-ns N      time between clock file rows (default 1000000000)\n"
           "  --no-clock             no clock file and no clockfile line\n"
           "  --sched-after          new schedule records follow their first event\n"
           "  --same-attrs           every probe has the same attributes in all ranks\n"
           "  --odd-states           a few thread_state events of unexpected states\n"
           "  --ghost-states         a few thread_state events naming no thread\n"
           "  --shuffle-list         list file lines not in rank order\n"
           "  --remote-root DIR      files of other hosts go to DIR/<host>/\n"
           "  --name BASE            base name of the files (default trace)\n"
           "  --jobs N               ranks written in parallel (default: cores)\n"
           "  -q, --quiet            no summary line\n";
}

// Returns false both for an error and for --help; an empty err tells main that it was help, so
// each error path has to fill err. Fields whose option is absent keep the values the caller passed
// in. Checks that involve two options wait until the loop is over, since options may come in any
// order.
bool gen_parse_options(int argc, char **argv, gen_options &opt, std::string &err)
{
    bool hosts_given = false;
    // Restarts getopt's global scan at the first argument; opterr = 0 silences getopt's own
    // messages, as err carries ours.
    optind = 1;
    opterr = 0;
    int c;
    int64_t v;
    // Parses the current option's value into v, which the case then narrows to the field's type.
    // The range given here is what keeps those casts from losing bits.
    auto need = [&](int64_t lo, int64_t hi) {
        if (parse_int(optarg, lo, hi, v))
            return true;
        err = std::string("bad value \"") + optarg + "\" for --" + option_name(c);
        return false;
    };
    // The leading colon makes getopt_long return ':' for an option without its value, instead of
    // the '?' of an unknown option.
    while ((c = getopt_long(argc, argv, ":o:qh", k_long, nullptr)) != -1) {
        switch (c) {
        case 'o': opt.out_dir = optarg; break;
        case 'q': opt.quiet = true; break;
        case 'h': err = ""; return false;
        case O_SEED:
            if (!need(0, INT64_MAX)) return false;
            opt.seed = uint64_t(v);
            break;
        case O_RANKS:
            if (!need(1, GEN_MAX_RANKS)) return false;
            opt.ranks = int(v);
            break;
        case O_HOSTS:
            if (!need(1, GEN_MAX_RANKS)) return false;
            opt.hosts = int(v);
            hosts_given = true;
            break;
        case O_HOST_NAMES: opt.host_names = split(optarg); break;
        case O_EVENTS:
            if (!need(0, INT64_C(1) << 40)) return false;
            opt.events = v;
            break;
        case O_THREADS:
            if (!need(1, GEN_MAX_THREADS)) return false;
            opt.threads = int(v);
            break;
        // 0 is refused here, so 0 after the loop means that the option was not given and the count
        // is to be derived from the threads.
        case O_LWPS:
            if (!need(1, GEN_MAX_LWPS)) return false;
            opt.lwps = int(v);
            break;
        case O_PROBES:
            if (!parse_probes(optarg, opt.probes, err)) return false;
            break;
        case O_START_NS:
            // The limit of 2^62 leaves half of the positive int64 range for the time the
            // simulation adds.
            if (!need(1, INT64_C(1) << 62)) return false;
            opt.start_ns = v;
            break;
        case O_BIG_TIMES: opt.big_times = true; break;
        case O_LOST_RANK:
        case O_EMPTY_RANK:
        case O_ZERO_RANK:
            // The conditional yields a reference to one of three vectors of the same type, so
            // parse_ranks fills the list that belongs to c.
            if (!parse_ranks(optarg, c == O_LOST_RANK    ? opt.lost_ranks
                                     : c == O_EMPTY_RANK ? opt.empty_ranks
                                                         : opt.zero_ranks)) {
                err = std::string("bad rank list \"") + optarg + "\"";
                return false;
            }
            break;
        case O_ZERO_BYTES:
            if (!need(1, INT64_C(1) << 32)) return false;
            opt.zero_bytes = v;
            break;
        case O_COLLIDE: opt.collide = true; break;
        case O_IDLE_NS:
            // 0 is allowed and turns the pause off, as simulate tests for a value above 0.
            if (!need(0, INT64_C(1) << 40)) return false;
            opt.idle_ns = v;
            break;
        case O_OFFSET_NS:
            // The limit is one hour in nanoseconds.
            if (!need(0, INT64_C(3600) * 1000000000)) return false;
            opt.offset_ns = v;
            break;
        case O_DRIFT_PPB:
            // The limit of 100000000 parts per billion is a drift of one tenth.
            if (!need(0, 100000000)) return false;
            opt.drift_ppb = v;
            break;
        case O_CLOCK_STEP_NS:
            if (!need(1000, INT64_C(1) << 40)) return false;
            opt.clock_step_ns = v;
            break;
        case O_NO_CLOCK: opt.no_clock = true; break;
        case O_SCHED_AFTER: opt.sched_after = true; break;
        case O_SAME_ATTRS: opt.same_attrs = true; break;
        case O_ODD_STATES: opt.odd_states = true; break;
        case O_GHOST_STATES: opt.ghost_states = true; break;
        case O_SHUFFLE_LIST: opt.shuffle_list = true; break;
        case O_REMOTE_ROOT: opt.remote_root = optarg; break;
        case O_NAME: opt.name = optarg; break;
        case O_JOBS:
            if (!need(1, 1024)) return false;
            opt.jobs = int(v);
            break;
        case ':':
            err = std::string("option ") + argv[optind - 1] + " needs a value";
            return false;
        default:
            err = std::string("unknown option ") + argv[optind - 1];
            return false;
        }
    }
    // Whatever getopt_long did not consume as an option or its value is left from optind on.
    if (optind < argc) {
        err = std::string("unexpected operand ") + argv[optind];
        return false;
    }
    // The names decide the number of hosts. Three names alone give 3 hosts; three names with
    // --hosts 2 are an error.
    if (!opt.host_names.empty()) {
        if (hosts_given && opt.hosts != int(opt.host_names.size())) {
            err = "--hosts and --host-names disagree";
            return false;
        }
        opt.hosts = int(opt.host_names.size());
    }
    opt.hosts_given = hosts_given || !opt.host_names.empty();
    // Only a host count that nobody asked for is lowered without a message: with the default of 2
    // hosts, --ranks 1 gives one host. An explicit count above the ranks fails in the next test.
    if (!opt.hosts_given && opt.hosts > opt.ranks)
        opt.hosts = opt.ranks;
    if (opt.hosts > opt.ranks) {
        err = "more hosts than ranks";
        return false;
    }
    // Half the threads, rounded up and capped at GEN_MAX_LWPS: 4 threads give 2, 5 give 3.
    // Computed after the loop because it needs the final thread count.
    if (opt.lwps == 0)
        opt.lwps = (opt.threads + 1) / 2 < GEN_MAX_LWPS ? (opt.threads + 1) / 2 : GEN_MAX_LWPS;
    return true;
}
