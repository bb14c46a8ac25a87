// The control message and its writing, checked on ordinary files, a FIFO,
// /dev/full and a file-size limit.
#include "ctlfile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "test_proc.h"

namespace {

int64_t i64_at(const std::string &b, size_t off)
{
    int64_t v;
    std::memcpy(&v, b.data() + off, 8);
    return v;
}

uint32_t u32_at(const std::string &b, size_t off)
{
    uint32_t v;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}

// The message as written, field by field at its offsets.
void expect_message(const std::string &b)
{
    ASSERT_EQ(b.size(), 104u);
    EXPECT_EQ(i64_at(b, 0), 16);
    EXPECT_EQ(i64_at(b, 8), 0x200000);
    EXPECT_EQ(i64_at(b, 16), 17);
    EXPECT_EQ(i64_at(b, 24), 0x100000);
    EXPECT_EQ(i64_at(b, 32), 15);
    EXPECT_EQ(u32_at(b, 40), 0x00000400u);
    EXPECT_EQ(u32_at(b, 44), 0x04000000u);
    for (size_t off = 48; off < 104; off += 4)
        EXPECT_EQ(u32_at(b, off), 0u) << "set word at " << off;
}

int open_fd_count()
{
    return static_cast<int>(xtest::list_dir("/proc/self/fd").size());
}

// Runs ctl_write(path) in a child with standard error to a pipe (a file
// would be cut by the size limit too) and an optional file-size limit; gives
// its result and what it printed.
std::pair<int, std::string> write_in_child(const std::string &path, long long fsize = -1)
{
    int p[2];
    if (pipe(p) != 0)
        return {-1, ""};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(p[1], 2);
        close(p[0]);
        close(p[1]);
        if (fsize >= 0) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit rl = {static_cast<rlim_t>(fsize), static_cast<rlim_t>(fsize)};
            setrlimit(RLIMIT_FSIZE, &rl);
        }
        _exit(ctl_write(path.c_str()) == 0 ? 0 : 1);
    }
    close(p[1]);
    std::string err;
    char buf[512];
    ssize_t n;
    while ((n = read(p[0], buf, sizeof buf)) > 0)
        err.append(buf, static_cast<size_t>(n));
    close(p[0]);
    int st = xtest::wait_status(pid);
    return {st, err};
}

}  // namespace

TEST(CtlFile, MessageWrittenToAFileFieldByField)
{
    xtest::temp_dir t;
    std::string ctl = t.file("ctl");
    xtest::write_file(ctl, "old contents that are longer than nothing");
    int before = open_fd_count();
    ASSERT_EQ(ctl_write(ctl.c_str()), 0);
    EXPECT_EQ(open_fd_count(), before);
    // Opened for writing only, not truncated: the message overwrites the start.
    std::string b = xtest::read_file(ctl);
    expect_message(b.substr(0, 104));
}

TEST(CtlFile, ThroughAFifoAsOneWrite)
{
    xtest::temp_dir t;
    std::string fifo = t.file("ctl");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string first, rest;
    std::thread reader([&] {
        int fd = open(fifo.c_str(), O_RDONLY);
        char buf[4096];
        // The reader waits in read before the writer writes: a message split
        // over writes would come back in pieces.
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0)
            first.assign(buf, static_cast<size_t>(n));
        while ((n = read(fd, buf, sizeof buf)) > 0)
            rest.append(buf, static_cast<size_t>(n));
        close(fd);
    });
    int rc = ctl_write(fifo.c_str());
    reader.join();
    EXPECT_EQ(rc, 0);
    expect_message(first);
    EXPECT_EQ(rest, "");
}

TEST(CtlFile, FailuresAreReportedAndCloseTheDescriptor)
{
    xtest::temp_dir t;
    xtest::write_file(t.file("limited"), "");
    struct {
        std::string path;
        long long fsize;
        std::string err;
    } cases[] = {
        {t.file("none/ctl"), -1, "vardorun: cannot open " + t.file("none/ctl") + ": No such file or directory\n"},
        {"/dev/full", -1, "vardorun: cannot write control file: No space left on device\n"},
        // A short write has no error of its own to print.
        {t.file("limited"), 50, "vardorun: cannot write control file: wrote 50 of 104 bytes\n"},
    };
    for (const auto &c : cases) {
        auto [st, err] = write_in_child(c.path, c.fsize);
        EXPECT_EQ(st, 1) << c.path;
        EXPECT_EQ(err, c.err) << c.path;
    }
    int before = open_fd_count();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ctl_write("/dev/full"), -1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(open_fd_count(), before);
}

TEST(CtlFile, TracemeKeepsTheProcessDescriptorOnlyOnSuccess)
{
    xtest::temp_dir t;
    std::string self = t.file("self"), ctl = t.file("ctl");
    xtest::write_file(self, "");
    xtest::write_file(ctl, "");
    int before = open_fd_count();

    // The control file cannot be opened: nothing stays open.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ctl_traceme(self.c_str(), t.file("none").c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vardorun: cannot open " + t.file("none") + ": No such file or directory\n");
    EXPECT_EQ(open_fd_count(), before);

    // The process path cannot be opened for reading and writing (a folder).
    testing::internal::CaptureStderr();
    EXPECT_EQ(ctl_traceme(t.path.c_str(), ctl.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vardorun: cannot open " + t.path + ": Is a directory\n");
    EXPECT_EQ(open_fd_count(), before);
    EXPECT_EQ(xtest::read_file(ctl), "");

    // Success: the message is written and one descriptor, inherited by an
    // exec, stays open on the process path.
    ASSERT_EQ(ctl_traceme(self.c_str(), ctl.c_str()), 0);
    expect_message(xtest::read_file(ctl));
    EXPECT_EQ(open_fd_count(), before + 1);
    int found = -1;
    for (const std::string &fd : xtest::list_dir("/proc/self/fd")) {
        char target[4096];
        ssize_t n = readlink(("/proc/self/fd/" + fd).c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == self)
            found = std::stoi(fd);
    }
    ASSERT_GE(found, 0);
    EXPECT_EQ(fcntl(found, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(fcntl(found, F_GETFL) & O_ACCMODE, O_RDWR);
    close(found);
}

TEST(CtlFile, SystemCallSetBits)
{
    struct {
        int n;
        int word;
        uint32_t bits;
    } cases[] = {
        {1, 0, 1u}, {11, 0, 1u << 10}, {32, 0, 1u << 31}, {33, 1, 1u},
        {59, 1, 1u << 26}, {512, 15, 1u << 31}, {0, -1, 0}, {513, -1, 0},
    };
    for (const auto &c : cases) {
        uint32_t set[16] = {};
        ctl_sysset_add(set, c.n);
        for (int w = 0; w < 16; ++w)
            EXPECT_EQ(set[w], w == c.word ? c.bits : 0u) << "call " << c.n << " word " << w;
    }
}
