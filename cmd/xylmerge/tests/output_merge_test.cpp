// The merge command end to end, as a process: the merged file of xylgen jobs
// checked through the independent decoder (output_check.py) and through the
// reader, the inputs removed only once the merged file is in place, failed
// writes that lose nothing, the file mode, merge_time under a fixed clock,
// and the -p dump of a small fixed job against its golden file.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/mount.h>

#include "output_proc.h"
#include "xyl.h"

using namespace out_test;

namespace {

// What the reader shows of a merged file.
struct reader_view {
    std::string error;
    std::vector<std::string> first_types;  // type names of the first records
    std::string attrs;
    long long total_probes = -1, total_threads = -1, total_events = -1;
    long long events = 0;
    long long vid_out_of_range = 0;
    long long time_backwards = 0;
    long long without_schedule = 0;
};

reader_view read_merged(const std::string &path)
{
    reader_view v;
    int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        v.error = "cannot open " + path;
        return v;
    }
    void *map = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    xyl_reader_t r = nullptr;
    int rc = xyl_reader_begin(map, (size_t)st.st_size, &r);
    if (rc != 0) {
        v.error = xyl_error_message(rc);
        munmap(map, (size_t)st.st_size);
        return v;
    }
    int64_t last = INT64_MIN;
    int n = 0;
    for (xyl_handle_t h = xyl_get_next_record(xyl_get_file_header(r)); h;
         h = xyl_get_next_record(h), n++) {
        const char *type = xyl_get_type_name(h);
        if (n < 2)
            v.first_types.push_back(type ? type : "");
        if (n == 0 && xyl_get_kind(h) == XYL_KIND_STRING)
            v.attrs = xyl_get_chars(h);
        if (n == 1 && type && strcmp(type, "xyl_merge_info") == 0) {
            v.total_probes = (uint32_t)xyl_get_int32(xyl_get_slot_named(h, "total_probes"));
            v.total_threads = (uint32_t)xyl_get_int32(xyl_get_slot_named(h, "total_threads"));
            v.total_events = (uint32_t)xyl_get_int32(xyl_get_slot_named(h, "total_events"));
        }
        if (xyl_get_kind(h) != XYL_KIND_STRUCT)
            continue;
        xyl_handle_t sched = xyl_get_tag_arg(h);
        if (!sched)
            continue;
        v.events++;
        xyl_handle_t vid = xyl_get_slot_named(sched, "vid");
        xyl_handle_t base = xyl_get_slot_named(sched, "time_base");
        if (!vid || !base) {
            v.without_schedule++;
            continue;
        }
        int32_t id = xyl_get_int32(vid);
        if (id < 1 || id > v.total_threads)
            v.vid_out_of_range++;
        int64_t t = xyl_get_int64(base) +
                    (int64_t)(uint32_t)xyl_get_int32(xyl_get_slot_named(h, "time_delta"));
        if (t < last)
            v.time_backwards++;
        last = t;
    }
    xyl_reader_end(r);
    munmap(map, (size_t)st.st_size);
    return v;
}

// xylmerge as a user runs it: argv[0] is "xylmerge".
run_result merge(const std::vector<std::string> &args, run_opts o = {})
{
    std::vector<std::string> argv = {"xylmerge"};
    argv.insert(argv.end(), args.begin(), args.end());
    o.program = xylmerge_bin();
    return run(argv, o);
}

run_result check(const std::string &merged, const std::vector<std::string> &args = {})
{
    std::vector<std::string> argv = {"python3", checker()};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(merged);
    return run(argv);
}

struct job_case {
    const char *name;
    std::vector<std::string> gen_args;
    bool ksyms;
    long long total_threads;  // -1: the manifest's thread count
};

void PrintTo(const job_case &c, std::ostream *os)
{
    *os << c.name;
}

class MergedJob : public testing::TestWithParam<job_case> {};

}  // namespace

// A job merges into a file that both the independent decoder and the reader
// accept, with the totals of the job; the loaded inputs are gone afterwards,
// an empty (size 0) one excepted.
TEST_P(MergedJob, ChecksOutThroughDecoderAndReader)
{
    const job_case &c = GetParam();
    temp_dir d;
    std::string list = gen_job(d.file("job"), c.gen_args);
    ASSERT_FALSE(list.empty());
    std::string manifest = read_file(d.file("job/trace.manifest.json"));
    long long events = manifest_total(manifest, "events");
    long long threads = c.total_threads >= 0 ? c.total_threads : manifest_total(manifest, "threads");
    long long probes = manifest_total(manifest, "distinct_probes");
    if (manifest.find("\"thread_state\"") != std::string::npos)
        probes += 1;  // thread_runnable beside thread_state

    std::vector<std::string> args = {"-o", d.file("merged.xyl"), "-f", list};
    if (c.ksyms)
        args = {"-k", d.file("job/trace.ksyms"), "-o", d.file("merged.xyl"), "-f", list};
    run_result m = merge(args);
    ASSERT_EQ(m.status, 0) << m.err;

    // The first and last event times are the job's earliest and latest
    // corrected times.
    run_result ck = check(
        d.file("merged.xyl"),
        {"--expect", "total_events=" + std::to_string(events), "--expect",
         "total_threads=" + std::to_string(threads), "--expect",
         "total_probes=" + std::to_string(probes), "--expect",
         "first_time=" + std::to_string(manifest_total(manifest, "merged_min_ns")), "--expect",
         "last_time=" + std::to_string(manifest_total(manifest, "merged_max_ns"))});
    EXPECT_EQ(ck.status, 0) << ck.out << ck.err;

    reader_view v = read_merged(d.file("merged.xyl"));
    ASSERT_EQ(v.error, "");
    EXPECT_EQ(v.first_types, (std::vector<std::string>{"xyl_trace_attrs", "xyl_merge_info"}));
    EXPECT_EQ(v.attrs.rfind("merge; merge_time ", 0), 0u) << v.attrs;
    EXPECT_EQ(v.total_events, events);
    EXPECT_EQ(v.events, events);
    EXPECT_EQ(v.total_threads, threads);
    EXPECT_EQ(v.total_probes, probes);
    EXPECT_EQ(v.vid_out_of_range, 0);
    EXPECT_EQ(v.time_backwards, 0);
    EXPECT_EQ(v.without_schedule, 0);

    for (const auto &[name, size] : file_sizes(d.file("job"))) {
        if (name.size() > 4 && name.substr(name.size() - 4) == ".xyl") {
            EXPECT_EQ(size, 0) << name << " is still there after a successful merge";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, MergedJob,
    testing::Values(
        job_case{"Default", {"--ranks", "4", "--events", "3000", "--seed", "11"}, true, -1},
        job_case{"NoKsyms", {"--ranks", "3", "--events", "2000", "--seed", "5"}, false, -1},
        // Long runs of one thread: schedule records reach the 16-bit offset limit.
        job_case{"OneThreadLong",
                 {"--ranks", "1", "--threads", "1", "--lwps", "1", "--probes", "user",
                  "--events", "20000", "--idle-ns", "0"},
                 false, -1},
        // Rank 2 holds no events: vids 1, 2 and 4 for three threads.
        job_case{"EmptyRankRaisesThreads",
                 {"--ranks", "4", "--threads", "1", "--lwps", "1", "--probes", "user",
                  "--events", "50", "--empty-rank", "2"},
                 false, 4},
        job_case{"SchedAfterOddStatesLost",
                 {"--ranks", "3", "--events", "2000", "--sched-after", "--odd-states",
                  "--lost-rank", "1", "--zero-rank", "2", "--seed", "9"},
                 true, -1},
        job_case{"SameAttrsBigTimes",
                 {"--ranks", "5", "--events", "800", "--same-attrs", "--big-times"}, true, -1},
        // Enough files and events that the events' input side is read ahead
        // by a thread of its own while they are written.
        job_case{"ManyFilesReadAhead",
                 {"--ranks", "70", "--events", "400", "--lost-rank", "3", "--seed", "21"},
                 true, -1}),
    [](const testing::TestParamInfo<job_case> &i) { return std::string(i.param.name); });

// A job on two hosts whose clocks differ, copied from the hosts' folders by
// the stand-in remote commands: the merged times are the corrected ones.
TEST(MergedOutput, TwoHostsCheckOutWithCorrectedTimes)
{
    temp_dir d;
    std::string job = d.file("job");
    run_result g = run({xylgen_bin(), "-q", "-o", job, "--remote-root", job + "/hosts", "--ranks",
                        "4", "--host-names", "node0,node1", "--events", "1500", "--seed", "21"});
    ASSERT_EQ(g.status, 0) << g.err;
    std::string manifest = read_file(job + "/trace.manifest.json");
    run_opts o;
    o.program = bin_dir() + "/cmd/xylmerge/xylmerge_test";
    o.env = {"XYL_REMOTE_ROOT=" + job + "/hosts", "TMPDIR=" + d.path};
    run_result m = run({"xylmerge", "-k", job + "/trace.ksyms", "-o", d.file("merged.xyl"), "-f",
                        job + "/trace.list"},
                       o);
    ASSERT_EQ(m.status, 0) << m.err;
    run_result ck = check(
        d.file("merged.xyl"),
        {"--expect", "total_events=" + std::to_string(manifest_total(manifest, "events")),
         "--expect", "total_threads=" + std::to_string(manifest_total(manifest, "threads")),
         "--expect", "first_time=" + std::to_string(manifest_total(manifest, "merged_min_ns")),
         "--expect", "last_time=" + std::to_string(manifest_total(manifest, "merged_max_ns"))});
    EXPECT_EQ(ck.status, 0) << ck.out << ck.err;
}

// The checker itself: a merged file with one event's time_delta damaged, or
// with a wrong total, does not check out.
TEST(MergedOutput, CheckerRefusesADamagedFile)
{
    temp_dir d;
    std::string list = gen_job(d.file("job"), {"--ranks", "2", "--events", "200"});
    ASSERT_FALSE(list.empty());
    ASSERT_EQ(merge({"-o", d.file("merged.xyl"), "-f", list}).status, 0);
    EXPECT_EQ(check(d.file("merged.xyl")).status, 0);

    // The offset of the time_delta slot of the tenth event.
    long delta_at = -1;
    {
        int fd = open(d.file("merged.xyl").c_str(), O_RDONLY);
        struct stat st;
        ASSERT_EQ(fstat(fd, &st), 0);
        void *map = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        xyl_reader_t r;
        ASSERT_EQ(xyl_reader_begin(map, (size_t)st.st_size, &r), 0);
        int n = 0;
        for (xyl_handle_t h = xyl_get_next_record(xyl_get_file_header(r)); h && delta_at < 0;
             h = xyl_get_next_record(h))
            if (xyl_get_kind(h) == XYL_KIND_STRUCT && xyl_get_tag_arg(h) && ++n == 10)
                delta_at = (const char *)xyl_get_raw(xyl_get_slot_named(h, "time_delta")) -
                           (const char *)map;
        xyl_reader_end(r);
        munmap(map, (size_t)st.st_size);
    }
    ASSERT_GT(delta_at, 0);
    std::string bytes = read_file(d.file("merged.xyl"));
    bytes[(size_t)delta_at] = '\x7f';
    write_file(d.file("damaged.xyl"), bytes);
    run_result ck = check(d.file("damaged.xyl"));
    EXPECT_EQ(ck.status, 1);
    EXPECT_NE(ck.out.find("FAIL event at"), std::string::npos) << ck.out;

    run_result wrong = check(d.file("merged.xyl"), {"--expect", "total_events=199"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.out.find("FAIL total_events is 400, expected 199"), std::string::npos)
        << wrong.out;
}

// A run that loads no event writes no file and keeps what the -o path held.
TEST(MergedOutput, NoEventWritesNoFile)
{
    temp_dir d;
    std::string list = gen_job(d.file("job"), {"--ranks", "2", "--empty-rank", "0,1"});
    ASSERT_FALSE(list.empty());
    write_file(d.file("out.xyl"), "previous");
    run_result m = merge({"-o", d.file("out.xyl"), "-f", list});
    EXPECT_EQ(m.status, 0) << m.err;
    EXPECT_EQ(read_file(d.file("out.xyl")), "previous");
    EXPECT_EQ(list_dir(d.path), (std::vector<std::string>{"job", "out.xyl"}));
}

// The merged file gets the mode that creating it would: 0666 less the umask.
TEST(MergedOutput, ModeFollowsUmask)
{
    for (int mask : {022, 077, 0}) {
        temp_dir d;
        std::string list = gen_job(d.file("job"), {"--ranks", "1", "--events", "20"});
        ASSERT_FALSE(list.empty());
        run_opts o;
        o.umask_value = mask;
        run_result m = merge({"-o", d.file("out.xyl"), "-f", list}, o);
        ASSERT_EQ(m.status, 0) << m.err;
        struct stat st;
        ASSERT_EQ(stat(d.file("out.xyl").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u & ~(unsigned)mask) << "umask " << mask;
    }
}

// An -o path that is a symbolic link: the file it names gets the merged
// trace, as writing through the link would; the link stays.
TEST(MergedOutput, SymlinkOutputWritesItsTarget)
{
    temp_dir d;
    std::string list = gen_job(d.file("job"), {"--ranks", "1", "--events", "30"});
    ASSERT_FALSE(list.empty());
    mkdir(d.file("real").c_str(), 0755);
    write_file(d.file("real/trace.xyl"), "previous");
    ASSERT_EQ(symlink("real/trace.xyl", d.file("link.xyl").c_str()), 0);
    run_result m = merge({"-o", d.file("link.xyl"), "-f", list});
    ASSERT_EQ(m.status, 0) << m.err;
    struct stat st;
    ASSERT_EQ(lstat(d.file("link.xyl").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(check(d.file("real/trace.xyl")).status, 0);
    EXPECT_EQ(list_dir(d.file("real")), (std::vector<std::string>{"trace.xyl"}));
}

// merge_time is the time of the run in seconds since 1970.
TEST(MergedOutput, MergeTimeUnderFixedClock)
{
    temp_dir d;
    std::string list = gen_job(d.file("job"), {"--ranks", "1", "--events", "20"});
    ASSERT_FALSE(list.empty());
    run_opts o;
    // faketime preloads its library, which a sanitizer build must allow.
    const char *asan = getenv("ASAN_OPTIONS");
    o.env = {"TZ=UTC", std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                           (asan && *asan ? ":" : "") + "verify_asan_link_order=0"};
    run_result m = run({"faketime", "-f", "2000-01-01 00:00:00", xylmerge_bin(), "-o",
                        d.file("out.xyl"), "-f", list},
                       o);
    ASSERT_EQ(m.status, 0) << m.err;
    run_result ck = check(d.file("out.xyl"), {"--merge-time", "946684800"});
    EXPECT_EQ(ck.status, 0) << ck.out;
}

// The files of a job are loaded on several threads; with VARDOVERBOSE one
// after the other. Both give the same merged file, byte for byte: a job on
// two hosts with a clock file, lost events and an empty file.
TEST(MergedOutput, FilesLoadedTogetherMergeAsOneAfterTheOther)
{
    temp_dir d;
    std::vector<std::string> args = {"--ranks", "12", "--events", "3000", "--hosts", "2",
                                     "--host-names", hostname() + ",localhost",
                                     "--lost-rank", "3,8", "--empty-rank", "5"};
    std::string together = gen_job(d.file("together"), args);
    std::string in_turn = gen_job(d.file("in_turn"), args);
    ASSERT_FALSE(together.empty());
    ASSERT_FALSE(in_turn.empty());
    const char *asan = getenv("ASAN_OPTIONS");
    std::string asan_env = std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                           (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    run_opts o;
    o.env = {"TZ=UTC", asan_env};
    run_result a = run({"faketime", "-f", "2000-01-01 00:00:00", xylmerge_bin(), "-o",
                        d.file("together.xyl"), "-f", together},
                       o);
    ASSERT_EQ(a.status, 0) << a.err;
    o.env.push_back("VARDOVERBOSE=1");
    run_result b = run({"faketime", "-f", "2000-01-01 00:00:00", xylmerge_bin(), "-o",
                        d.file("in_turn.xyl"), "-f", in_turn},
                       o);
    ASSERT_EQ(b.status, 0) << b.err;
    std::string merged = read_file(d.file("together.xyl"));
    EXPECT_GT(merged.size(), 12u * 3000u * 8u);
    EXPECT_TRUE(merged == read_file(d.file("in_turn.xyl")));
    EXPECT_EQ(a.err, xylmerge_bin() + ": " + d.file("together/trace.5.xyl") + " is empty\n");
    EXPECT_EQ(b.err, xylmerge_bin() + ": " + d.file("in_turn/trace.5.xyl") + " is empty\n");
    run_result ck = check(d.file("together.xyl"), {"--merge-time", "946684800"});
    EXPECT_EQ(ck.status, 0) << ck.out;
}

// A large job is written in parts on several threads, window by window,
// laid out as one thread lays it out, and its dump formatted in parts; on
// one processor each event is written and dumped in turn. Both give the
// same merged file and the same dump, byte for byte, decoded fields (names
// of system calls, errors, flags and stack symbols) and the blocks the
// parts and windows share included.
TEST(MergedOutput, EventsWrittenInPartsMergeAsWrittenInTurn)
{
    temp_dir d;
    std::vector<std::string> args = {"--ranks", "72", "--events", "4000", "--probes", "all",
                                     "--seed", "31", "--sched-after"};
    const char *asan = getenv("ASAN_OPTIONS");
    run_opts o;
    o.env = {"TZ=UTC", std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                           (asan && *asan ? ":" : "") + "verify_asan_link_order=0"};
    // The same job at the same path each time: the dump names its files.
    auto merge_job = [&](const std::string &out, bool one_processor) {
        std::string list = gen_job(d.file("job"), args);
        EXPECT_FALSE(list.empty());
        std::vector<std::string> argv = {"faketime", "-f", "2000-01-01 00:00:00", xylmerge_bin(),
                                         "-p", "-k", d.file("job/trace.ksyms"), "-o", out,
                                         "-f", list};
        if (one_processor)
            argv.insert(argv.begin(), {"taskset", "-c", "0"});
        return run(argv, o);
    };
    run_result a = merge_job(d.file("parts.xyl"), false);
    ASSERT_EQ(a.status, 0) << a.err;
    run_result b = merge_job(d.file("in_turn.xyl"), true);
    ASSERT_EQ(b.status, 0) << b.err;
    std::string merged = read_file(d.file("parts.xyl"));
    EXPECT_GT(merged.size(), 72u * 4000u * 8u);
    EXPECT_TRUE(merged == read_file(d.file("in_turn.xyl")));
    EXPECT_GT(a.out.size(), 72u * 4000u * 60u);
    EXPECT_TRUE(a.out == b.out);
}

namespace {

// How a failing write is brought about.
enum class full_disk { file_size_limit, small_tmpfs };

void PrintTo(full_disk d, std::ostream *os)
{
    *os << (d == full_disk::file_size_limit ? "file size limit" : "small tmpfs");
}

class FailedWrite : public testing::TestWithParam<full_disk> {};

}  // namespace

// A write that fails after loading leaves every input in place and whatever
// the -o path held, removes its temporary file and exits with status 1. The
// job has files and events enough that the write fails while the events'
// input side is being read ahead.
TEST_P(FailedWrite, LosesNothing)
{
    temp_dir d;
    std::string list = gen_job(d.file("job"), {"--ranks", "70", "--events", "400"});
    ASSERT_FALSE(list.empty());
    std::map<std::string, long long> before = file_sizes(d.file("job"));
    std::string out_dir = d.file("out");
    mkdir(out_dir.c_str(), 0755);
    run_opts o;
    if (GetParam() == full_disk::small_tmpfs) {
        if (mount("tmpfs", out_dir.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
    } else {
        o.fsize_limit = 60 * 1024;
    }
    write_file(out_dir + "/merged.xyl", "previous");

    run_result m = merge({"-o", out_dir + "/merged.xyl", "-f", list}, o);
    EXPECT_EQ(m.status, 1) << m.out << m.err;
    EXPECT_NE(m.err.find("merged.xyl"), std::string::npos) << m.err;
    EXPECT_EQ(read_file(out_dir + "/merged.xyl"), "previous");
    EXPECT_EQ(list_dir(out_dir), (std::vector<std::string>{"merged.xyl"}));
    std::map<std::string, long long> after = file_sizes(d.file("job"));
    // The list names the clock file, which reading the list of a one-host
    // job removes before anything is loaded; every trace file stays.
    before.erase("trace.clock");
    after.erase("trace.clock");
    EXPECT_EQ(after, before);

    if (GetParam() == full_disk::small_tmpfs)
        umount(out_dir.c_str());
}

INSTANTIATE_TEST_SUITE_P(Disks, FailedWrite,
                         testing::Values(full_disk::file_size_limit, full_disk::small_tmpfs),
                         [](const testing::TestParamInfo<full_disk> &i) {
                             return i.param == full_disk::file_size_limit ? "FileSizeLimit"
                                                                          : "SmallTmpfs";
                         });

// An output folder that does not exist: the catalogue message, status 1,
// inputs in place.
TEST(MergedOutput, MissingOutputFolderFails)
{
    temp_dir d;
    std::string list = gen_job(d.file("job"), {"--ranks", "2", "--events", "100"});
    ASSERT_FALSE(list.empty());
    run_result m = merge({"-o", d.file("nowhere/merged.xyl"), "-f", list});
    EXPECT_EQ(m.status, 1);
    // Found before anything is loaded, with the path.
    EXPECT_EQ(m.out, "Processing 2 files...\n");
    EXPECT_EQ(m.err, "xylmerge: can't open output file " + d.file("nowhere/merged.xyl") +
                         ": No such file or directory\n");
    EXPECT_TRUE(exists(d.file("job/trace.0.xyl")));
    EXPECT_TRUE(exists(d.file("job/trace.1.xyl")));
}

// The -p dump of a small fixed job, byte for byte; without -p only the
// loading line.
TEST(TextDump, SmallJobMatchesGolden)
{
    temp_dir d;
    std::string list = gen_job(d.file("job"), {"--ranks", "2", "--events", "60", "--seed", "7",
                                               "--threads", "2", "--odd-states"});
    ASSERT_FALSE(list.empty());
    run_result m = merge({"-p", "-k", d.file("job/trace.ksyms"), "-o", d.file("merged.xyl"),
                          "-f", list});
    ASSERT_EQ(m.status, 0) << m.err;
    std::string golden = read_file(src_dir() + "/cmd/xylmerge/tests/output_dump_small.golden");
    EXPECT_EQ(m.out, golden);
    if (m.out != golden && getenv("XYL_UPDATE_GOLDEN"))
        write_file(src_dir() + "/cmd/xylmerge/tests/output_dump_small.golden", m.out);

    std::string list2 = gen_job(d.file("job2"), {"--ranks", "2", "--events", "60", "--seed", "7"});
    run_result q = merge({"-o", d.file("merged2.xyl"), "-f", list2});
    ASSERT_EQ(q.status, 0) << q.err;
    EXPECT_EQ(q.out, "Processing 2 files...\nLoading tracefiles...\n");
}

// A dump that cannot be written is a failure, not a success.
TEST(TextDump, UnwritableOutputFails)
{
    temp_dir d;
    std::string list = gen_job(d.file("job"), {"--ranks", "1", "--events", "200"});
    ASSERT_FALSE(list.empty());
    run_opts o;
    o.stdout_path = "/dev/full";
    run_result m = merge({"-p", "-o", d.file("merged.xyl"), "-f", list}, o);
    EXPECT_EQ(m.status, 1);
    EXPECT_NE(m.err.find("standard output"), std::string::npos) << m.err;
}
