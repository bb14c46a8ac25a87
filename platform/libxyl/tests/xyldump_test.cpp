// xyldump run as a process: its output for a writer-made file, and its exit
// status and message for files it cannot read.
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "sample_trace.h"

namespace {

// Each test passes arguments to run(), which starts xyldump in a child process, sends its two
// output streams to temporary files and returns their text with the exit status. The fixture
// writes a fresh trace before each test and removes it afterwards. As write_sample_trace can be
// called once per process, each test needs a test process of its own.
struct Result {
    int status = -1;
    std::string out, err;
};

std::string slurp(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string temp_path(const char *what)
{
    const char *dir = getenv("XYL_BINARY_DIR");
    std::string p = std::string(dir ? dir : "/tmp") + "/xyldump_test_" + what + "_XXXXXX";
    // mkstemp overwrites the six X characters in place and creates the file, so the name is
    // reserved once the descriptor is closed.
    int fd = mkstemp(p.data());
    close(fd);
    return p;
}

Result run(std::vector<std::string> args)
{
    std::string out = temp_path("out"), err = temp_path("err");
    args.insert(args.begin(), XYLDUMP_PATH);
    pid_t pid = fork();
    if (pid == 0) {
        // No O_CREAT is needed, as temp_path has already created both files.
        int o = open(out.c_str(), O_WRONLY | O_TRUNC), e = open(err.c_str(), O_WRONLY | O_TRUNC);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char *> argv;
        // The pointers refer to the strings in args, which must stay unchanged until execv; the
        // list has to end with a null pointer.
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
        // from the test process, and 127 differs from every status expected here.
        _exit(127);
    }
    Result r;
    int st = 0;
    // Waiting comes before reading, so that both files are complete.
    waitpid(pid, &st, 0);
    // A child killed by a signal gives -1, which matches no expected status.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    unlink(out.c_str());
    unlink(err.c_str());
    return r;
}

class XyldumpTest : public ::testing::Test {
protected:
    std::string path;
    void SetUp() override
    {
        path = temp_path("trace");
        ASSERT_TRUE(write_sample_trace(path.c_str(), {3, 2, true}));
    }
    void TearDown() override { unlink(path.c_str()); }
};

TEST_F(XyldumpTest, PrintsRecordsWithSlotsAndValues)
{
    Result r = run({"-n", "3", "-d", "2", path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The first data record lies behind the directory and a block header: 1024 + 16 = 0x410. A
    // sample_all takes 72 bytes, so its string follows at 0x410 + 0x48 = 0x458.
    EXPECT_EQ(r.out,
              "file " + path + ": 12 blocks\n"
              "@0x00000004 struct xyl_file_header\n"
              "    file_version: 1\n"
              "    file_header_size: 36\n"
              "    file_logical_size: 13\n"
              "    block_header_size: 16\n"
              "    block_size: 512\n"
              "    directory_size: 1024\n"
              "    block_count: 12\n"
              "@0x00000410 struct sample_all\n"
              "    c: 'x'\n"
              "    i8: -5\n"
              "    u8: 250\n"
              "    i16: -30000\n"
              "    u16: 65000\n"
              "    i32: -2000000000\n"
              "    u32: 4000000000\n"
              "    op: 0xdeadbeef\n"
              "    i64: -1234567890123456789\n"
              "    u64: 18000000000000000000\n"
              "    f32: 1.5\n"
              "    f64: -2.25e+100\n"
              "    str: \"hello, reader\"\n"
              "    arr: [7, -8, 9]\n"
              "    inner: {a: 42, s: \"inner\"}\n"
              "    none: null\n"
              "@0x00000458 string xyl_string \"hello, reader\"\n");
}

TEST_F(XyldumpTest, PrintsTypesAndEvents)
{
    Result r = run({path});
    EXPECT_EQ(r.status, 0);
    const std::string &o = r.out;
    // The size 28 includes padding: tag, time_delta and arg0 end at 12, arg1 is aligned to 16 and
    // ends at 24, and the label reference adds 4.
    EXPECT_NE(o.find(" type xyl_probe_type probe_a\n"
                     "    xyl_name: \"probe_a\"\n"
                     "    xyl_properties: [type xyl_struct, type xyl_tagged]\n"
                     "    xyl_slot_types: [type xyl_probe_event, type xyl_uint32, type xyl_int32, "
                     "type xyl_int64, type xyl_string]\n"
                     "    xyl_type_size: 28\n"
                     "    xyl_slot_names: [\"xyl_tag\", \"time_delta\", \"arg0\", \"arg1\", \"label\"]\n"
                     "    xyl_string: \"probe_a: two arguments\"\n"),
              std::string::npos)
        << o;
    size_t ev = o.find(" struct probe_a (schedule @0x");
    ASSERT_NE(ev, std::string::npos);
    EXPECT_NE(o.find(")\n    time_delta: 1\n    arg0: 1\n    arg1: -1000\n    label: \"ev1\"\n"),
              std::string::npos);
    EXPECT_NE(o.find(" struct xyl_user_schedule\n    tid: 100\n    lwpid: 7\n    pid: 4242\n"
                     "    time_base: 0\n"),
              std::string::npos);
    // The expected last line is 24 characters long, newline included; events count from 0, so the
    // third is "ev2".
    EXPECT_EQ(o.substr(o.size() - 24), "string xyl_string \"ev2\"\n");
}

TEST_F(XyldumpTest, RefusedAndMissingFilesExitWithStatusOne)
{
    std::string bad = temp_path("bad");
    {
        std::ofstream f(bad);
        // 1024 bytes exceed the 512-byte minimum, so the reader gets past its length check and
        // fails on the magic number.
        f << std::string(1024, 'Q');
    }
    struct { std::string file, message; } cases[] = {
        {bad, "not an XYL file (bad magic number)"},
        {"/nonexistent/trace.xyl", "No such file or directory"},
    };
    for (auto &c : cases) {
        Result r = run({c.file});
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "xyldump: " + c.file + ": " + c.message + "\n");
    }
    // The good file is still printed when a bad one comes first.
    Result r = run({bad, path});
    EXPECT_EQ(r.status, 1);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.out.rfind("file " + path, 0), 0u);
    unlink(bad.c_str());
    // Usage errors give 2, unlike the 1 for unreadable files.
    EXPECT_EQ(run({}).status, 2);
    EXPECT_EQ(run({"-n", "x", path}).status, 2);
}

}  // namespace
