// The files of a run as xylmerge meets them, run as a process over jobs
// written by xylgen: an output that is a device, a FIFO, a folder or one of
// the inputs; inputs that are not regular files or that two ranks share; a
// clock file that is not one; a long output name; the signals that end a
// run; a job that xylgen writes by default; a missing remote copy command.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <time.h>

#include <map>

#include "test_proc.h"

namespace {

using xtest::exists;
using xtest::list_dir;
using xtest::read_file;
using xtest::run_opts;
using xtest::run_result;
using xtest::temp_dir;
using xtest::write_file;

std::string xylmerge() { return XYLMERGE_BIN; }

// Runs xylmerge, found by its name (so that its messages begin with it),
// with a time limit: a run that hangs ends with 124.
run_result merge(std::vector<std::string> args, run_opts o = {})
{
    std::string bin = xylmerge();
    const char *path = getenv("PATH");
    o.env.push_back("PATH=" + bin.substr(0, bin.rfind('/')) + ":" + (path ? path : "/usr/bin:/bin"));
    std::vector<std::string> argv = {"timeout", "20", "xylmerge"};
    argv.insert(argv.end(), args.begin(), args.end());
    return xtest::run(argv, o);
}

// A job of this machine in dir, on one host or on two that are both this
// machine (the clock file is then used); its list file.
std::string local_job(const std::string &dir, std::vector<std::string> extra = {},
                      bool two_hosts = false)
{
    std::vector<std::string> argv = {XYLGEN_BIN, "-q", "-o", dir, "--ranks", "2", "--events",
                                     "50", "--host-names",
                                     xtest::hostname() + (two_hosts ? ",localhost" : "")};
    argv.insert(argv.end(), extra.begin(), extra.end());
    run_result r = xtest::run(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    return dir + "/trace.list";
}

// Every entry of a folder with its size and kind, hidden ones included.
std::map<std::string, std::string> contents(const std::string &dir)
{
    std::map<std::string, std::string> m;
    for (const std::string &n : list_dir(dir)) {
        struct stat st;
        if (lstat((dir + "/" + n).c_str(), &st) != 0)
            continue;
        m[n] = S_ISREG(st.st_mode)   ? "file " + std::to_string(st.st_size)
               : S_ISCHR(st.st_mode) ? "chr"
               : S_ISDIR(st.st_mode) ? "dir"
               : S_ISLNK(st.st_mode) ? "link"
                                     : "other";
    }
    return m;
}

bool is_char_device(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// A device node of /dev/null (1, 3) or /dev/zero (1, 5) in a folder of our
// own; false where making one is refused.
bool make_device(const std::string &path, unsigned minor_number)
{
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor_number)) == 0;
}

// ---------------------------------------------------------------------------
// The output
// ---------------------------------------------------------------------------

// A device is written in place: it stays a device, the inputs stay (nothing
// holds the merged trace), and -p still dumps the merge.
TEST(OutputFile, DeviceIsWrittenInPlaceAndInputsStay)
{
    for (unsigned minor_number : {3u, 5u}) {
        temp_dir d;
        std::string list = local_job(d.file("job"), {}, true);
        std::string dev = d.file("dev");
        if (!make_device(dev, minor_number))
            GTEST_SKIP() << "making a device node is refused here";
        std::map<std::string, std::string> before = contents(d.file("job"));
        run_result m = merge({"-p", "-o", dev, "-f", list});
        EXPECT_EQ(m.status, 0) << m.err;
        EXPECT_EQ(m.err, "");
        EXPECT_NE(m.out.find("\nEVENTS:\n"), std::string::npos) << m.out;
        EXPECT_TRUE(is_char_device(dev)) << minor_number;
        EXPECT_EQ(contents(d.file("job")), before) << minor_number;
        EXPECT_EQ(list_dir(d.path), (std::vector<std::string>{"dev", "job"}));
    }
}

// A FIFO, a socket or a folder at the -o path is refused before anything is
// loaded, with the path; nothing is touched.
TEST(OutputFile, NonRegularOutputIsRefusedBeforeLoading)
{
    temp_dir d;
    std::string list = local_job(d.file("job"));
    ASSERT_EQ(mkfifo(d.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(d.file("folder").c_str(), 0700), 0);
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", d.file("sock").c_str());
    ASSERT_EQ(bind(s, (const sockaddr *)&addr, sizeof addr), 0);
    std::map<std::string, std::string> before = contents(d.file("job"));
    struct out_case {
        const char *name;
        const char *why;
    } cases[] = {
        {"fifo", "not a regular file or a character device"},
        {"sock", "not a regular file or a character device"},
        {"folder", "Is a directory"},
    };
    for (const out_case &c : cases) {
        run_result m = merge({"-o", d.file(c.name), "-f", list});
        EXPECT_EQ(m.status, 1) << c.name;
        EXPECT_EQ(m.out, "Processing 2 files...\n") << c.name;
        EXPECT_EQ(m.err, "xylmerge: can't open output file " + d.file(c.name) + ": " + c.why + "\n");
    }
    close(s);
    EXPECT_EQ(contents(d.file("job")), before);
    EXPECT_EQ(list_dir(d.path), (std::vector<std::string>{"fifo", "folder", "job", "sock"}));
}

// An output path that cannot be written is found before loading, and the
// message names it.
TEST(OutputFile, UnwritablePlacesAreFoundBeforeLoading)
{
    temp_dir d;
    std::string list = local_job(d.file("job"));
    struct out_case {
        std::string path, message;
    };
    std::vector<out_case> cases = {
        {d.file("nowhere/out.xyl"),
         "xylmerge: can't open output file " + d.file("nowhere/out.xyl") +
             ": No such file or directory\n"},
        {"", "xylmerge: can't open output file \"\": No such file or directory\n"},
    };
    // A read-only folder: a read-only file system where we may mount one
    // (a mode alone does not stop root), else the mode.
    std::string ro = d.file("ro");
    ASSERT_EQ(mkdir(ro.c_str(), 0500), 0);
    bool mounted = mount("tmpfs", ro.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    if (mounted || geteuid() != 0)
        cases.push_back({ro + "/out.xyl", "xylmerge: can't open output file " + ro + "/out.xyl: " +
                                              (mounted ? "Read-only file system" : "Permission denied") +
                                              "\n"});
    for (const out_case &c : cases) {
        run_result m = merge({"-o", c.path, "-f", list});
        EXPECT_EQ(m.status, 1) << c.path;
        EXPECT_EQ(m.out, "Processing 2 files...\n") << c.path;
        EXPECT_EQ(m.err, c.message);
    }
    if (mounted)
        umount(ro.c_str());
    EXPECT_TRUE(exists(d.file("job/trace.0.xyl")));
    EXPECT_TRUE(exists(d.file("job/trace.1.xyl")));
}

// An output that is one of the inputs, by its own name, a hard link or a
// symbolic link: refused before anything is loaded, with both names;
// every file stays as it was.
TEST(OutputFile, OutputThatIsAnInputIsRefused)
{
    temp_dir d;
    std::string job = d.file("job");
    std::string list = local_job(job, {}, true);
    ASSERT_EQ(link((job + "/trace.1.xyl").c_str(), d.file("hard").c_str()), 0);
    ASSERT_EQ(symlink((job + "/trace.0.xyl").c_str(), d.file("soft").c_str()), 0);
    std::string host = xtest::hostname();
    struct out_case {
        std::string out, message;
    } cases[] = {
        {job + "/trace.0.xyl", "the same file as trace file " + host + ":" + job + "/trace.0.xyl of rank 0"},
        {d.file("hard"), "the same file as trace file localhost:" + job + "/trace.1.xyl of rank 1"},
        {d.file("soft"), "the same file as trace file " + host + ":" + job + "/trace.0.xyl of rank 0"},
        {job + "/trace.clock", "the same file as the clock file " + job + "/trace.clock"},
        {list, "the same file as the list file " + list},
        {job + "/trace.ksyms", "the same file as the kernel symbol file " + job + "/trace.ksyms"},
    };
    std::map<std::string, std::string> before = contents(job);
    for (const out_case &c : cases) {
        run_result m = merge({"-k", job + "/trace.ksyms", "-v", "-o", c.out, "-f", list});
        EXPECT_EQ(m.status, 1) << c.out;
        EXPECT_EQ(m.out, "Processing 2 files...\n");
        EXPECT_EQ(m.err, "xylmerge: output file " + c.out + " is " + c.message + "\n");
        EXPECT_EQ(contents(job), before) << c.out;
        EXPECT_EQ(read_file(c.out).size() > 0, true);
    }
}

// A name of 254 characters, which the file system takes: the temporary
// file beside it gets a shorter name.
TEST(OutputFile, LongOutputNameIsWritten)
{
    temp_dir d;
    std::string list = local_job(d.file("job"));
    std::string name(250, 'm');
    name += ".xyl";
    run_result m = merge({"-o", d.file(name), "-f", list});
    EXPECT_EQ(m.status, 0) << m.err;
    EXPECT_EQ(m.err, "");
    EXPECT_GT(read_file(d.file(name)).size(), 0u);
    EXPECT_EQ(list_dir(d.path), (std::vector<std::string>{"job", name}));
}

// ---------------------------------------------------------------------------
// The inputs
// ---------------------------------------------------------------------------

// A list file line whose trace file is a FIFO or a folder, and -f or -k
// naming a FIFO: refused with the name before anything is loaded, no
// waiting.
TEST(InputFiles, NonRegularInputsAreRefusedWithoutWaiting)
{
    temp_dir d;
    std::string job = d.file("job");
    std::string list = local_job(job);
    ASSERT_EQ(mkfifo(d.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(d.file("folder").c_str(), 0700), 0);
    std::string host = xtest::hostname();
    std::string magic = "Hix HPC Vardo\n";
    write_file(d.file("fifo.list"), magic + "2 files\n0 " + host + " " + job + "/trace.0.xyl\n1 " +
                                        host + " " + d.file("fifo") + "\n");
    write_file(d.file("folder.list"), magic + "2 files\n0 " + host + " " + d.file("folder") +
                                          "\n1 " + host + " " + job + "/trace.1.xyl\n");
    struct in_case {
        std::vector<std::string> args;
        std::string out, err;
    } cases[] = {
        {{"-f", d.file("fifo.list")}, "Processing 2 files...\n",
         "xylmerge: trace file " + d.file("fifo") + " is not a regular file\n"},
        {{"-f", d.file("folder.list")}, "Processing 2 files...\n",
         "xylmerge: trace file " + d.file("folder") + " is not a regular file\n"},
        {{host + ":" + d.file("folder")}, "",
         "xylmerge: trace file " + d.file("folder") + " is not a regular file\n"},
        {{"-f", d.file("fifo")}, "", "xylmerge: list file " + d.file("fifo") + " is not a regular file\n"},
        {{"-k", d.file("fifo"), "-f", list}, "Processing 2 files...\n",
         "xylmerge: kernel symbol file " + d.file("fifo") + " is not a regular file\n"},
    };
    std::map<std::string, std::string> before = contents(job);
    for (const in_case &c : cases) {
        std::vector<std::string> args = {"-o", d.file("out.xyl")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        run_result m = merge(args);
        EXPECT_EQ(m.status, 1) << c.err;
        EXPECT_EQ(m.out, c.out);
        EXPECT_EQ(m.err, c.err);
        EXPECT_EQ(contents(job), before);
        EXPECT_FALSE(exists(d.file("out.xyl")));
    }
}

// Two ranks naming one file (through another path, or the same host and
// path of another machine): refused with both.
TEST(InputFiles, TwoRanksNamingOneFileAreRefused)
{
    temp_dir d;
    std::string job = d.file("job");
    local_job(job);
    std::string host = xtest::hostname();
    std::string magic = "Hix HPC Vardo\n";
    write_file(d.file("same.list"), magic + "2 files\n0 " + host + " " + job + "/trace.0.xyl\n1 " +
                                        "localhost " + job + "/../job/trace.0.xyl\n");
    write_file(d.file("remote.list"), magic + "2 files\n0 far /t/r.xyl\n1 far /t/r.xyl\n");
    struct dup_case {
        std::string list, err;
    } cases[] = {
        {d.file("same.list"), "xylmerge: trace file localhost:" + job +
                                  "/../job/trace.0.xyl of rank 1 is the same file as trace file " +
                                  host + ":" + job + "/trace.0.xyl of rank 0\n"},
        {d.file("remote.list"),
         "xylmerge: trace file far:/t/r.xyl of rank 1 is the same file as trace file far:/t/r.xyl "
         "of rank 0\n"},
    };
    std::map<std::string, std::string> before = contents(job);
    for (const dup_case &c : cases) {
        run_result m = merge({"-o", d.file("out.xyl"), "-f", c.list});
        EXPECT_EQ(m.status, 1);
        EXPECT_EQ(m.out, "Processing 2 files...\n");
        EXPECT_EQ(m.err, c.err);
        EXPECT_EQ(contents(job), before);
    }
}

// A clockfile line that names a device, a FIFO or a file of the user's:
// not used (nor waited for), the warning after loading, and it stays (with
// one host too, silently).
TEST(InputFiles, ClockFileThatIsNoClockFileStays)
{
    temp_dir d;
    std::string host = xtest::hostname();
    std::string mine = d.file("notes.txt");
    write_file(mine, "my notes\n");
    std::string dev = d.file("zero");
    bool have_dev = make_device(dev, 5);
    std::string fifo = d.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (bool two_hosts : {true, false}) {
        for (const std::string &clock : {mine, dev, fifo}) {
            if (clock == dev && !have_dev)
                continue;
            temp_dir j;
            std::string list = local_job(j.path, {}, two_hosts);
            std::string text = read_file(list);
            text = text.substr(0, text.find("clockfile ")) + "clockfile " + clock + "\n";
            write_file(list, text);
            run_result m = merge({"-o", j.file("out.xyl"), "-f", list});
            EXPECT_EQ(m.status, 0) << m.err;
            EXPECT_EQ(m.err, two_hosts ? "Could not find or open " + clock +
                                             " - no time adjustment was done.\n"
                                       : "");
            EXPECT_TRUE(exists(j.file("out.xyl")));
            EXPECT_FALSE(exists(j.file("trace.0.xyl")));
        }
        EXPECT_EQ(read_file(mine), "my notes\n");
        struct stat st;
        EXPECT_TRUE(lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
        if (have_dev) {
            EXPECT_TRUE(is_char_device(dev));
        }
    }
}

// ---------------------------------------------------------------------------
// Signals
// ---------------------------------------------------------------------------

struct started {
    pid_t pid = -1;
    std::string out;  // the file its standard output goes to
};

// Starts argv with stdout and stderr to files in io, a file-size limit when
// limit >= 0 (SIGXFSZ left as it is) and the environment given.
started start(const temp_dir &io, std::vector<std::string> argv, long long limit = -1,
              const std::vector<std::string> &env = {})
{
    started s;
    s.out = io.file("out");
    std::vector<char *> args = xtest::c_strings(argv);
    s.pid = fork();
    if (s.pid == 0) {
        int fo = open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int fe = open(io.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fo, 1);
        dup2(fe, 2);
        setenv("LC_ALL", "C", 1);
        for (const std::string &e : env)
            putenv(strdup(e.c_str()));
        if (limit >= 0) {
            struct rlimit rl = {(rlim_t)limit, (rlim_t)limit};
            setrlimit(RLIMIT_FSIZE, &rl);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    return s;
}

// Waits (at most 20 s) until the file holds text; false when it never does.
bool wait_for(const std::string &file, const std::string &text)
{
    for (int i = 0; i < 20000; i++) {
        if (read_file(file).find(text) != std::string::npos)
            return true;
        struct timespec ts = {0, 1000000};
        nanosleep(&ts, nullptr);
    }
    return false;
}

// A hidden file in a folder: a temporary output left behind.
bool has_hidden(const std::string &dir)
{
    for (const std::string &n : list_dir(dir))
        if (n[0] == '.')
            return true;
    return false;
}

// SIGINT, SIGTERM and SIGHUP while the merged file is written: the
// temporary output goes, the inputs and the earlier output stay, and the
// process ends by the signal.
TEST(Signals, DuringTheWriteNothingIsLeft)
{
    temp_dir d;
    std::string job = d.file("job");
    std::string list = local_job(job, {"--ranks", "6", "--events", "400000", "--idle-ns", "0"});
    std::map<std::string, std::string> before = contents(job);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        temp_dir io, out;
        write_file(out.file("merged.xyl"), "earlier");
        started s = start(io, {xylmerge(), "-v", "-o", out.file("merged.xyl"), "-f", list});
        ASSERT_TRUE(wait_for(s.out, "Writing ")) << read_file(s.out);
        bool temp_there = has_hidden(out.path);
        kill(s.pid, sig);
        int st = 0;
        waitpid(s.pid, &st, 0);
        EXPECT_TRUE(temp_there) << sig;
        ASSERT_TRUE(WIFSIGNALED(st)) << "signal " << sig << ", status " << st;
        EXPECT_EQ(WTERMSIG(st), sig);
        EXPECT_EQ(list_dir(out.path), (std::vector<std::string>{"merged.xyl"})) << sig;
        EXPECT_EQ(read_file(out.file("merged.xyl")), "earlier") << sig;
        EXPECT_EQ(contents(job), before) << sig;
    }
}

// The file-size limit reached while writing: SIGXFSZ ends the process, the
// temporary output goes with it.
TEST(Signals, FileSizeLimitLeavesNothing)
{
    temp_dir d, io, out;
    std::string list = local_job(d.file("job"), {"--events", "5000"});
    std::map<std::string, std::string> before = contents(d.file("job"));
    started s = start(io, {xylmerge(), "-o", out.file("merged.xyl"), "-f", list}, 100 * 1024);
    int st = 0;
    waitpid(s.pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st)) << st;
    EXPECT_EQ(WTERMSIG(st), SIGXFSZ);
    EXPECT_TRUE(list_dir(out.path).empty());
    EXPECT_EQ(contents(d.file("job")), before);
}

// A signal while the remote copies are made: the copy commands are
// stopped, the private copy folder goes, the sources stay.
TEST(Signals, DuringTheCopyStageNothingIsLeft)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        temp_dir d, io, tmp;
        std::string job = d.file("job");
        run_result g = xtest::run({XYLGEN_BIN, "-q", "-o", job, "--ranks", "4", "--events", "50",
                                   "--host-names", "node0,node1", "--remote-root", d.file("hosts")});
        ASSERT_EQ(g.status, 0) << g.err;
        std::map<std::string, std::string> h0 = contents(d.file("hosts/node0"));
        started s = start(io, {XYLMERGE_TEST_BIN, "-v", "-o", d.file("merged.xyl"), "-f", job + "/trace.list"},
                          -1,
                          {"XYL_REMOTE_ROOT=" + d.file("hosts"), "XYL_REMOTE_DELAY_MS=3000",
                           "TMPDIR=" + tmp.path});
        ASSERT_TRUE(wait_for(s.out, "Copying remote files...")) << read_file(s.out);
        // The folder is made before the copies start.
        EXPECT_EQ(list_dir(tmp.path).size(), 1u);
        kill(s.pid, sig);
        int st = 0;
        waitpid(s.pid, &st, 0);
        ASSERT_TRUE(WIFSIGNALED(st)) << st;
        EXPECT_EQ(WTERMSIG(st), sig);
        EXPECT_TRUE(list_dir(tmp.path).empty()) << sig;
        EXPECT_FALSE(exists(d.file("merged.xyl")));
        EXPECT_FALSE(has_hidden(d.path));
        EXPECT_EQ(contents(d.file("hosts/node0")), h0);
    }
}

// ---------------------------------------------------------------------------
// The jobs a new user merges first
// ---------------------------------------------------------------------------

// xylgen's default job (hosts that are this machine and stay apart) merges
// with the built xylmerge, no remote command, the clock correction applied:
// the merged times are those the manifest computed.
TEST(DefaultJob, MergesHereWithTheClockCorrection)
{
    temp_dir d;
    std::string job = d.file("job");
    run_result g = xtest::run({XYLGEN_BIN, "-q", "-o", job, "--ranks", "8", "--hosts", "4", "--events", "300"});
    ASSERT_EQ(g.status, 0) << g.err;
    std::string manifest = read_file(job + "/trace.manifest.json");
    run_result m = merge({"-v", "-o", d.file("merged.xyl"), "-f", job + "/trace.list"});
    EXPECT_EQ(m.status, 0) << m.err;
    EXPECT_EQ(m.err, "");
    EXPECT_EQ(m.out.find("Copying"), std::string::npos) << m.out;
    auto total = [&](const std::string &key) {
        size_t t = manifest.find("\"total\":");
        size_t k = manifest.find("\"" + key + "\":", t);
        return std::to_string(atoll(manifest.c_str() + k + key.size() + 3));
    };
    run_result ck = xtest::run({"python3", xtest::src_dir() + "/cmd/xylmerge/tests/output_check.py",
                                "--expect", "total_events=" + total("events"), "--expect",
                                "first_time=" + total("merged_min_ns"), "--expect",
                                "last_time=" + total("merged_max_ns"), d.file("merged.xyl")});
    EXPECT_EQ(ck.status, 0) << ck.out << ck.err;
    // The clock file was used, so it went with the inputs.
    EXPECT_EQ(list_dir(job), (std::vector<std::string>{"trace.ksyms", "trace.list", "trace.manifest.json"}));
}

// With the build's remote copy command missing, the copy stage says which
// command and which build setting; nothing is loaded or removed.
TEST(RemoteCopy, MissingCommandIsNamed)
{
    if (access(XYL_RCP, X_OK) == 0)
        GTEST_SKIP() << XYL_RCP << " is there";
    temp_dir d;
    std::vector<std::string> args = {"-o", d.file("out.xyl")};
    for (int i = 0; i < 32; i++)
        args.push_back("far" + std::to_string(i % 4) + ":/t/r" + std::to_string(i) + ".xyl");
    run_opts o;
    o.env = {"TMPDIR=" + d.path};
    run_result m = merge(args, o);
    EXPECT_EQ(m.status, 1);
    EXPECT_EQ(m.err, std::string("xylmerge: copying the remote trace files failed: the remote copy "
                                 "command ") +
                         XYL_RCP + " cannot be run (No such file or directory); the build setting "
                                   "XYL_RCP names it\n");
    EXPECT_EQ(list_dir(d.path), std::vector<std::string>{});
}

}  // namespace
