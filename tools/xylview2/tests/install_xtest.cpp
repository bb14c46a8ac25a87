// Tests of the installation: DESTDIR=<tmp> cmake --install of this build
// gives the layout under <tmp><prefix>; the installed viewer starts through
// its bin/ link with its libraries found, reads a "main" script of the
// installed lib/yvconfig at a load, and has the installed help file's path
// compiled in; the manual pages format without a troff warning; an install
// to another prefix is refused before anything is installed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"

using namespace xylu_fixture;

namespace {

run_opts with_env(std::vector<std::string> env)
{
    run_opts o;
    o.env = std::move(env);
    return o;
}

const std::string prefix = XYL_INSTALL_PREFIX;

struct Installed {
    temp_dir dest;
    std::string root;  // dest + prefix
    run_result install;
};

const Installed &installed()
{
    // Removed with its folder when the test process ends.
    static Installed i;
    if (i.root.empty()) {
        i.root = i.dest.path + prefix;
        i.install = run({XYL_CMAKE_COMMAND, "--install", XYL_BUILD_DIR}, with_env({"DESTDIR=" + i.dest.path}));
    }
    return i;
}

bool is_file(const std::string &p, mode_t type = S_IFREG)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

} // namespace

TEST(Install, LayoutUnderThePrefix)
{
    const Installed &in = installed();
    ASSERT_EQ(in.install.status, 0) << in.install.out << in.install.err;
    for (const char *f : {"/libexec/xylview/xylview", "/bin/xylmerge", "/bin/vardorun",
                          "/lib/yvconfig/sample", "/lib/vardo/libvardolsf_rte.so",
                          "/lib/vardo/libvardokjm.so", "/lib/ZM_structdef.o",
                          "/doc/vardo/xylview.help.1", "/man/man1/xylview.1", "/man/man1/xylmerge.1"})
        EXPECT_TRUE(is_file(in.root + f)) << f;
    EXPECT_FALSE(is_file(in.root + "/lib/yvconfig/main")) << "no main: it would be read at every load";
    ASSERT_TRUE(is_file(in.root + "/bin/xylview", S_IFLNK));
    char link[256] = "";
    ASSERT_GT(readlink((in.root + "/bin/xylview").c_str(), link, sizeof link - 1), 0);
    EXPECT_STREQ(link, "../libexec/xylview/xylview");
    for (const char *f : {"/bin/xylmerge", "/bin/vardorun", "/libexec/xylview/xylview"})
        EXPECT_EQ(access((in.root + f).c_str(), X_OK), 0) << f;

    // The help file and manual page paths compiled into the installed
    // program are where they were installed, less DESTDIR.
    std::string program = read_file(in.root + "/libexec/xylview/xylview");
    for (const char *f : {"/doc/vardo/xylview.help.1", "/man/man1/xylview.1"})
        EXPECT_NE(program.find(prefix + f + std::string(1, '\0')), std::string::npos) << f;
}

TEST(Install, InstalledViewerStartsAndReadsMainAtALoad)
{
    const Installed &in = installed();
    ASSERT_EQ(in.install.status, 0) << in.install.err;
    run_result v = run({in.root + "/bin/xylview", "-V"});
    EXPECT_EQ(v.status, 0) << v.out << v.err;
    EXPECT_NE((v.out + v.err).find("xylview version: XYLView"), std::string::npos) << v.out << v.err;
    run_result m = run({in.root + "/bin/xylmerge"});
    EXPECT_EQ(m.status, 1) << "usage";
    EXPECT_NE(m.err.find("Usage"), std::string::npos) << m.err;

    temp_dir d;
    merged_trace t = merge_job(d.path, {"--seed", "5", "--ranks", "2", "--events", "100"});
    ASSERT_TRUE(t.ok) << t.error;
    std::string marker = d.path + "/main-was-read";
    std::string main_script = in.root + "/lib/yvconfig/main";
    write_file(main_script, "set f [open {" + marker + "} w]\nputs $f read\nclose $f\n");
    std::string viewer = in.root + "/bin/xylview";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(viewer.c_str(), viewer.c_str(), t.path.c_str(), (char *)nullptr);
        _exit(127);
    }
    bool seen = false;
    for (int i = 0; i < 200 && !seen; i++) {
        seen = exists(marker);
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    unlink(main_script.c_str());
    EXPECT_TRUE(seen) << "the installed viewer did not read " << main_script;
}

TEST(Install, ManualPagesFormatWithoutWarnings)
{
    const Installed &in = installed();
    ASSERT_EQ(in.install.status, 0) << in.install.err;
    for (const char *page : {"/man/man1/xylview.1", "/man/man1/xylmerge.1"}) {
        run_result r = run({"/usr/bin/man", "--warnings", "-l", in.root + page},
                           with_env({"MANPAGER=cat", "PAGER=cat", "MANWIDTH=80"}));
        EXPECT_EQ(r.status, 0) << page;
        EXPECT_EQ(r.err, "") << page;
        EXPECT_NE(r.out.find("SYNOPSIS"), std::string::npos) << page;
    }
}

TEST(Install, AnotherPrefixIsRefusedBeforeAnythingIsInstalled)
{
    temp_dir dest;
    run_result r = run({XYL_CMAKE_COMMAND, "--install", XYL_BUILD_DIR, "--prefix", "/elsewhere"},
                       with_env({"DESTDIR=" + dest.path}));
    EXPECT_NE(r.status, 0);
    EXPECT_NE((r.out + r.err).find("cannot be installed under /elsewhere"), std::string::npos)
        << r.out << r.err;
    EXPECT_FALSE(exists(dest.path + "/elsewhere"));
}
