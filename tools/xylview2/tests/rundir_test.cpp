// The run directory, found by a program started with a chosen argv[0],
// current folder and PATH: absolute, relative and bare names, symbolic links
// to the program and to its folder, and the failures that leave it empty.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "ZuFindYourself.h"
#include "test_proc.h"

namespace fs = std::filesystem;

namespace {

// Runs program with argv[0] = name in folder cwd with PATH = path (unset for
// a null path); its standard output.
std::string run_probe(const std::string &program, const std::string &name, const std::string &cwd,
                      const char *path, bool remove_cwd = false)
{
    xtest::temp_dir io;
    std::string out = io.file("out");
    pid_t pid = fork();
    if (pid == 0) {
        int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fo, 1);
        close(fo);
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        if (remove_cwd && rmdir(cwd.c_str()) != 0)
            _exit(126);
        if (path)
            setenv("PATH", path, 1);
        else
            unsetenv("PATH");
        char *argv[] = {const_cast<char *>(name.c_str()), nullptr};
        execv(program.c_str(), argv);
        _exit(127);
    }
    int st = xtest::wait_status(pid);
    return st == 0 ? xtest::read_file(out) : "status " + std::to_string(st);
}

// A folder whose absolute path is exactly len characters, made under base.
std::string deep_folder(const std::string &base, size_t len)
{
    std::string p = base;
    while (p.size() + 1 < len) {
        size_t part = std::min<size_t>(200, len - p.size() - 1);
        p += "/" + std::string(part, 'd');
        mkdir(p.c_str(), 0700);
    }
    return p;
}

}  // namespace

TEST(RunDirectory, FoundFromTheInvocationName)
{
    xtest::temp_dir t;
    std::string root = fs::canonical(t.path).string();
    std::string bin = root + "/opt/x/bin", libexec = root + "/opt/x/libexec";
    fs::create_directories(bin);
    fs::create_directories(libexec);
    fs::create_directories(root + "/links");
    fs::create_directories(root + "/empty");
    fs::copy_file(RUNDIR_PROBE, bin + "/xylview");
    fs::copy_file(RUNDIR_PROBE, libexec + "/xylview");
    // bin/xyl -> ../libexec/xylview; links/xylview -> the absolute program;
    // links/bin -> the bin folder; a loop of two links.
    fs::create_symlink("../libexec/xylview", bin + "/xyl");
    fs::create_symlink(bin + "/xylview", root + "/links/xylview");
    fs::create_directory_symlink(bin, root + "/links/bin");
    fs::create_symlink("loopb", root + "/loopa");
    fs::create_symlink("loopa", root + "/loopb");
    const std::string prog = bin + "/xylview";
    const std::string path_env = "/nonexistent:" + root + "/empty:" + root + "/links";

    struct {
        const char *what;
        std::string name, cwd;
        const char *path;
        std::string expect;
    } cases[] = {
        {"an absolute name", prog, "/", "", bin},
        {"a bare name through the PATH entry \".\"", "xylview", bin, ".", bin},
        {"a bare name through an empty PATH entry", "xylview", bin, "/nonexistent::", bin},
        {"a bare name through a link in PATH", "xylview", "/", path_env.c_str(), bin},
        {"a relative name that is a link", "bin/xyl", root + "/opt/x", "", libexec},
        {"a name with \"./\"", "./xylview", bin, "", bin},
        // Links of folders are kept: only one before ".." is followed.
        {"through a linked folder", "links/bin/xylview", root, "", root + "/links/bin"},
        {"a name that is no file", "/nonexistent/xylview", "/", "", ""},
        {"not found on PATH", "xylview", "/", "/nonexistent", ""},
        {"no PATH at all", "xylview", "/", nullptr, ""},
        {"an empty name: the current folder", "", bin, "", bin},
        {"a file directly in \"/\"", "/etc", "/", "", ""},
        {"a loop of links ends", root + "/loopa", "/", "", ""},
    };
    for (const auto &c : cases) {
        // The second line: a later call gives the first answer.
        EXPECT_EQ(run_probe(prog, c.name, c.cwd, c.path), c.expect + "\n" + c.expect + "\n") << c.what;
    }
}

TEST(RunDirectory, EmptyWhenTheCurrentFolderIsUnknownOrTooLong)
{
    xtest::temp_dir t;
    std::string root = fs::canonical(t.path).string();
    std::string gone = root + "/gone";
    fs::create_directory(gone);
    EXPECT_EQ(run_probe(RUNDIR_PROBE, "./xylview", gone, "", true), "\n\n");

    // A 1023-character folder: getcwd fits, joining "/xylview" does not.
    std::string deep = deep_folder(root, 1023);
    ASSERT_EQ(deep.size(), 1023u);
    fs::copy_file(RUNDIR_PROBE, deep + "/xylview");
    EXPECT_EQ(run_probe(RUNDIR_PROBE, "./xylview", deep, ""), "\n\n");
    // An absolute name is not joined to it.
    EXPECT_EQ(run_probe(RUNDIR_PROBE, "/usr/bin/env", deep, ""), "/usr/bin\n/usr/bin\n");
    // A longer folder than getcwd's 1024 characters.
    std::string deeper = deep_folder(deep, 1500);
    EXPECT_EQ(run_probe(RUNDIR_PROBE, "", deeper, ""), "\n\n");
}

TEST(RunDirectory, SearchSkipsCandidatesThatDoNotFit)
{
    xtest::temp_dir t;
    std::string root = fs::canonical(t.path).string();
    fs::copy_file(RUNDIR_PROBE, root + "/prog");
    std::string huge(2000, 'p');
    char *list[] = {huge.data(), root.data(), nullptr};
    char dst[1024];
    EXPECT_EQ(SearchThroughPath("/", "prog", list, dst), 1);
    EXPECT_EQ(std::string(dst), root + "/prog");
    std::string long_name(1100, 'n');
    EXPECT_EQ(SearchThroughPath("/", long_name.c_str(), list, dst), 0);
    EXPECT_EQ(std::string(dst), "");

    // The owner-execute bit, whoever runs the test; no folders.
    struct {
        std::string file;
        mode_t mode;
        int expect;
    } cases[] = {{root + "/x100", 0100, 1}, {root + "/x010", 0010, 0}, {root + "/x644", 0644, 0}};
    for (const auto &c : cases) {
        xtest::write_file(c.file, "");
        chmod(c.file.c_str(), c.mode);
        EXPECT_EQ(WeFoundItInThePath(c.file.c_str()), c.expect) << c.file;
    }
    EXPECT_EQ(WeFoundItInThePath(root.c_str()), 0);
    EXPECT_EQ(WeFoundItInThePath((root + "/none").c_str()), 0);
}
