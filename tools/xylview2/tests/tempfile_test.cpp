// Tests of the viewer's temporary files: private, in an absolute TMPDIR or
// /tmp, removed; refused when the folder's name is too long or every place
// is taken; the handlers leave an ignored signal ignored and leave the
// files of the viewer when a process forked from it is ended by a signal.
// (The viewer ended by a signal: tempfile_signal_xtest.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "paths_fixture.h"
#include "tempfile.h"

namespace {

bool exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

} // namespace

TEST(TempFile, PrivateInAnAbsoluteTmpdirAndRemoved)
{
    std::string dir = paths_fixture_tmpdir();
    setenv("TMPDIR", dir.c_str(), 1);
    std::string path;
    int fd = tempfile_make(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(path.rfind(dir + "/xylview", 0), 0u) << path;
    EXPECT_EQ(path.size(), dir.size() + 14) << path;
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    close(fd);
    tempfile_remove(path);
    EXPECT_FALSE(exists(path));

    setenv("TMPDIR", "relative/dir", 1);
    fd = tempfile_make(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(path.rfind("/tmp/xylview", 0), 0u) << path;
    close(fd);
    tempfile_remove(path);
    EXPECT_FALSE(exists(path));
}

TEST(TempFile, RefusedForALongFolderNameOrWhenEveryPlaceIsTaken)
{
    std::string dir = paths_fixture_tmpdir();
    std::string path;
    setenv("TMPDIR", ("/" + std::string(5000, 'd')).c_str(), 1);
    errno = 0;
    EXPECT_EQ(tempfile_make(path), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    setenv("TMPDIR", (dir + "/no-such-folder").c_str(), 1);
    EXPECT_EQ(tempfile_make(path), -1);
    EXPECT_EQ(path, dir + "/no-such-folder/xylviewXXXXXX") << "the name that could not be made";

    // The places are many more than the viewer uses at once (two); each
    // removed file frees its place.
    setenv("TMPDIR", dir.c_str(), 1);
    std::vector<std::string> made;
    for (int fd; (fd = tempfile_make(path)) >= 0 && made.size() < 100;) {
        close(fd);
        made.push_back(path);
    }
    EXPECT_GE(made.size(), 2u);
    EXPECT_LT(made.size(), 100u);
    EXPECT_EQ(errno, EMFILE);
    tempfile_remove(made.back());
    int fd = tempfile_make(path);
    EXPECT_GE(fd, 0);
    close(fd);
    made.back() = path;
    for (const std::string &p : made)
        tempfile_remove(p);
}

TEST(TempFile, AnIgnoredSignalStaysIgnored)
{
    signal(SIGHUP, SIG_IGN);
    tempfile_catch_signals();
    struct sigaction sa;
    ASSERT_EQ(sigaction(SIGHUP, nullptr, &sa), 0);
    EXPECT_EQ(sa.sa_handler, SIG_IGN);
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &sa), 0);
    EXPECT_NE(sa.sa_handler, SIG_DFL);
}

// A forked child (as one that runs a configuration script) inherits the
// handlers and the kept paths; ended by a signal, it ends by that signal
// and leaves the files of the process that made them.
TEST(TempFile, AForkedChildEndedByASignalLeavesTheFiles)
{
    std::string dir = paths_fixture_tmpdir();
    setenv("TMPDIR", dir.c_str(), 1);
    tempfile_catch_signals();
    std::string path;
    int fd = tempfile_make(path);
    ASSERT_GE(fd, 0);
    close(fd);
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            pause();
            _exit(0);
        }
        kill(child, sig);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        EXPECT_TRUE(exists(path)) << strsignal(sig);
    }
    tempfile_remove(path);
}
