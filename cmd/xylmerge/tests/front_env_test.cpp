// xylmerge and its environment: the message catalogue and the pause for a
// debugger at start.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <thread>

#include "front_proc.h"

using front::temp_dir;
using front::write_file;

namespace {

const std::string MAGIC = "Hix HPC Vardo\n";

// A pseudo-translation of the catalogue texts, and of some fixed texts
// that must not be looked up, compiled with msgfmt.
const char *PSEUDO_PO = R"PO(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

msgid "%s: %s\n"
msgstr "XX %s: %s\n"

msgid ""
"\nUsage: %s -v -s -p -o <output_file> \n"
"   [-k <kernel_symbols_file]  <xyl_tracefile> ...\n\n"
"  -v      -- verbose, show processing steps (default)\n"
"  -s      -- silent, don't show processing steps\n"
"  -p      -- print, dump out records after processing\n\n"
msgstr "\nXX usage %s\n"

msgid "%s: "
msgstr "XX %s: "

msgid ": %s"
msgstr " XX: %s"

msgid "\n"
msgstr "\nXX\n"

msgid "cannot open ksym file %s"
msgstr "XX cannot open %s"

msgid "error in format of ksym file %s"
msgstr "XX format %s"

msgid ", line %d"
msgstr " XX line %d"

msgid "trace file %s is not of the form host:path"
msgstr "XX no colon %s"

msgid "Processing %d files...\n"
msgstr "XX processing %d\n"

msgid "Loading tracefiles...\n"
msgstr "XX loading\n"

msgid "unable to read file %s\n"
msgstr "XX unable %s\n"

msgid "no output file specified (-o)"
msgstr "XX no output"

msgid "Warning: some events have been lost because the number of events exceeded the maximum file size.\n"
msgstr "XX events lost\n"
)PO";

// Builds a catalogue for the made-up language xx in a private folder. Every translation carries
// XX, so the output shows which pieces went through a lookup and which were printed as they are.
struct CatalogueTest : ::testing::Test {
    temp_dir d;
    std::vector<std::string> env;
    void SetUp() override
    {
        // gettext looks for language/LC_MESSAGES/domain.mo below the locale folder, so xx here
        // must match LANGUAGE, and SYS_TEST is the domain name.
        std::string dir = d.file("locale/xx/LC_MESSAGES");
        std::filesystem::create_directories(dir);
        write_file(d.file("pseudo.po"), PSEUDO_PO);
        std::string cmd = "msgfmt -o " + dir + "/SYS_TEST.mo " + d.file("pseudo.po");
        // A fatal failure in SetUp keeps the test body from running, so a missing msgfmt shows up
        // here and not as a wrong message later.
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
        // GNU gettext ignores LANGUAGE under the plain C locale, hence another locale name in
        // LC_ALL.
        env = {"XYLMERGE_LOCALEDIR=" + d.file("locale"), "LC_ALL=C.UTF-8", "LANGUAGE=xx"};
    }
};

TEST_F(CatalogueTest, UsageAndFailTextsAreLookedUp)
{
    auto r = front::run({"a:b"}, env);
    EXPECT_EQ(r.status, 1);
    // The reason itself is not looked up.
    EXPECT_EQ(r.err, "XX xylmerge: no output file specified (-o)\n\nXX usage xylmerge\n");

    // A list of no files is enough to get as far as the kernel symbol file.
    write_file(d.file("list"), MAGIC + "0 files\n");
    r = front::run({"-o", d.file("out"), "-k", d.file("none"), "-f", d.file("list")}, env);
    EXPECT_EQ(r.status, 1);
    // Four lookups make up this message: the program name, the reason, the part with the system
    // error, and the newline, which becomes a line of its own with XX.
    EXPECT_EQ(r.err, "XX xylmerge: XX cannot open " + d.file("none") +
                         " XX: No such file or directory\nXX\n");

    write_file(d.file("ksyms"), "1 2\n");
    r = front::run({"-o", d.file("out"), "-k", d.file("ksyms"), "-f", d.file("list")}, env);
    EXPECT_EQ(r.err, "XX xylmerge: XX format " + d.file("ksyms") + " XX line 1\nXX\n");

    r = front::run({"-o", d.file("out"), "nocolon"}, env);
    EXPECT_EQ(r.err, "XX xylmerge: XX no colon nocolon\nXX\n");
}

TEST_F(CatalogueTest, FixedTextsAreNotLookedUp)
{
    write_file(d.file("list"), MAGIC + "0 files\n");
    auto r = front::run({"-o", d.file("out"), "-f", d.file("list")}, env);
    EXPECT_EQ(r.status, 0);
    // The catalogue has entries for both lines, so plain text here proves that they bypass it.
    EXPECT_EQ(r.out, "Processing 0 files...\nLoading tracefiles...\n");
    r = front::run({"-o", d.file("out"), "-f", d.file("none")}, env);
    EXPECT_EQ(r.err, "unable to read file " + d.file("none") + "\n");
}

TEST_F(CatalogueTest, EndOfRunWarningIsLookedUp)
{
    ASSERT_TRUE(front::make_job(d, {"--hosts", "1", "--host-names", front::local_host(),
                                    "--lost-rank", "1"}));
    auto r = front::run({"-o", d.file("out.xyl"), "-f", d.file("trace.list")}, env);
    EXPECT_EQ(r.status, 0);
    // The fixed loss line of the file, then the translated warning.
    const std::string tail = "lost.\nXX events lost\n";
    // Without this check a shorter output would make the subtraction below wrap around and substr
    // throw.
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

// Waits until the file holds a line that begins with prefix; the line.
std::string wait_for_line(const std::string &path, const std::string &prefix, int seconds)
{
    // Twenty polls of 50 ms make about one second.
    for (int i = 0; i < seconds * 20; i++) {
        std::string text = front::read_file(path);
        size_t at = text.find(prefix);
        // The newline is required because the writer may be caught halfway through its line. When
        // the prefix is not there yet, npos is passed on and the loop polls again.
        size_t nl = at == std::string::npos ? at : text.find('\n', at);
        if (nl != std::string::npos)
            return text.substr(at, nl - at + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

// Waits for the child to end; -1 after the timeout.
int wait_with_timeout(pid_t pid, int seconds)
{
    for (int i = 0; i < seconds * 20; i++) {
        int st;
        // With WNOHANG the result is 0 while the child still runs. Once it equals pid the child
        // has been reaped, and the caller must not wait for it again.
        pid_t got = waitpid(pid, &st, WNOHANG);
        if (got == pid)
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

TEST(Pause, DebuggerReleasesThePause)
{
    temp_dir d;
    write_file(d.file("list"), MAGIC + "0 files\n");
    // An empty value pauses all the same.
    pid_t pid = front::start({"-o", d.file("out"), "-f", d.file("list")},
                             {"XYLMERGEWAITFORATTACH="}, d.file("stdout"), d.file("stderr"));
    ASSERT_GT(pid, 0);
    std::string line = wait_for_line(d.file("stderr"), "Paused: ", 30);
    // One byte less is offered to gethostname, so the zeroed last byte ends the string even if a
    // long name is cut.
    char host[65] = "";
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(line, "Paused: please attach to xylmerge host " + std::string(host) + " pid " +
                        std::to_string(pid) + "\n");
    // Still paused a while later: nothing but the debugger releases it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    // The first progress line would be here if the run had gone on past the pause.
    EXPECT_EQ(front::read_file(d.file("stdout")), "");

    // The cast through an int pointer lets gdb write the variable even when it has no type
    // information for it. The detach then lets the process run on, and -nx keeps a user's gdb
    // start files out of the test.
    std::string cmd = "gdb -nx -batch -p " + std::to_string(pid) +
                      " -ex 'set var *(int *)&g_wait_for_attach = 0' -ex detach > " +
                      d.file("gdb.log") + " 2>&1";
    int rc = system(cmd.c_str());
    int status = wait_with_timeout(pid, 20);
    // The child is killed and reaped first, since both GTEST_SKIP and FAIL leave the test at once
    // and would let it stay paused for good.
    if (status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::string log = front::read_file(d.file("gdb.log"));
        // The missing first letter makes the search match both spellings, Permission and
        // permission. A refused attach or a failing gdb only skips the test; a clean gdb run with
        // the child still paused is a failure.
        if (log.find("ptrace") != std::string::npos || log.find("ermission") != std::string::npos ||
            rc != 0)
            GTEST_SKIP() << "the debugger cannot attach here: " << log;
        FAIL() << "still paused after the debugger cleared the flag: " << log;
    }
    // After the release the run must finish as usual, with exit status 0 and the full progress
    // output.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(front::read_file(d.file("stdout")), "Processing 0 files...\nLoading tracefiles...\n");
}

}  // namespace
