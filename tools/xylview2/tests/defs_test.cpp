// The configuration registry and the "Load Intervals" menu, run as
// processes from test trees: the built defs_probe is hard-linked (or
// copied) as T/a/b/defs_probe, so its configuration directory is
// T/lib/yvconfig (a symbolic link would resolve back to the build tree).
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "fixture.h"
#include "intervals_fixture.h"

namespace {

using xylu_fixture::run;
using xylu_fixture::run_result;

// Runs the built defs_probe in a temporary directory tree and checks the lines it prints. Tree
// lays out the configuration files and the program, go() runs it with arguments, and lines(),
// entries() and has_line() pick the output apart. Each run is a new process with a fresh registry,
// so state carries over only between the arguments of one run, and their order matters. Most
// expected counts follow from the two scripts here: MAIN defines two intervals and OTHER one.
const char MAIN[] = "set interval(main_io) {io_begin io_end}\nset interval(main_comm) {comm_start comm_end}\n";
const char OTHER[] = "set match_interval(other_io) {no_match_thread io_begin fd io_end fd}\n";

using Files = std::vector<std::pair<std::string, std::string>>;

struct Tree {
    xylu_fixture::temp_dir dir;
    std::string root, conf, prog;
    explicit Tree(const Files &files)
    {
        char real[PATH_MAX];
        // Expected paths are built from root and compared as text with what the program prints, so
        // symbolic links in the temporary path are resolved first.
        root = realpath(dir.path.c_str(), real) ? real : dir.path;
        conf = root + "/lib/yvconfig";
        EXPECT_EQ(system(("mkdir -p '" + root + "/a/b' '" + conf + "'").c_str()), 0);
        for (const auto &[name, text] : files) {
            // A text of "/" stands for a subdirectory instead of a file.
            if (text == "/")
                mkdir((conf + "/" + name).c_str(), 0700);
            else
                std::ofstream(conf + "/" + name) << text;
        }
        prog = root + "/a/b/defs_probe";
        std::string built = xylu_fixture::binary_dir() + "/tools/xylview2/defs_probe";
        // A hard link cannot cross file systems; a copy does the same job there, since it too
        // resolves to a path inside this tree.
        if (link(built.c_str(), prog.c_str()) != 0) {
            EXPECT_EQ(system(("cp '" + built + "' '" + prog + "'").c_str()), 0);
        }
    }
    run_result go(const std::vector<std::string> &args)
    {
        std::vector<std::string> argv = {prog};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv);
    }
};

std::vector<std::string> lines(const std::string &text, const std::string &prefix)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // rfind with position 0 can match only at the very start of the line, so a prefix further
    // along does not count. The prefix is cut off the result.
    for (std::string l; std::getline(in, l);)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l.substr(prefix.size()));
    return out;
}

std::set<std::string> entries(const run_result &r)
{
    // A set leaves the order of the buttons open. It also hides duplicates, which is why the menu
    // test counts the lines as well.
    std::vector<std::string> v = lines(r.out, "entry button ");
    return {v.begin(), v.end()};
}

bool has_line(const run_result &r, const std::string &line)
{
    // Newlines on both sides demand a whole line, and the one put in front lets the first line of
    // the output match too.
    return ("\n" + r.out).find("\n" + line + "\n") != std::string::npos;
}

TEST(DefsMenu, WhichEntriesMakeAMenu)
{
    // A directory that is empty or holds only "main" gives no menu. One further entry of any of
    // these sorts brings the menu up, even ",x", ".x" or "SCCS", which get no button of their own.
    struct Case {
        Files files;
        bool menu;
        std::set<std::string> entries;
    } cases[] = {
        {{{"main", MAIN}}, false, {}},
        {{{"main", MAIN}, {"other", OTHER}}, true, {"main", "other"}},
        {{}, false, {}},
        {{{"SCCS", "/"}}, true, {}},
        {{{",x", OTHER}}, true, {}},
        {{{".x", OTHER}}, true, {}},
        {{{"main", MAIN}, {"SCCS", "/"}}, true, {"main"}},
        {{{"other", OTHER}, {"second", OTHER}}, true, {"other", "second"}},
    };
    for (const Case &c : cases) {
        Tree t(c.files);
        run_result r = t.go({});
        std::string what = c.files.empty() ? "(empty)" : c.files[0].first;
        ASSERT_EQ(r.status, 0) << what << r.err;
        EXPECT_EQ(has_line(r, "menu: none"), !c.menu) << what << "\n" << r.out;
        if (c.menu) {
            EXPECT_TRUE(has_line(r, "label Load Intervals")) << what;
        }
        EXPECT_EQ(entries(r), c.entries) << what;
        // Every button is named "button".
        EXPECT_EQ(lines(r.out, "entry ").size(), c.entries.size()) << what;
    }
}

TEST(DefsMenu, MainIsReadAtEveryLoadAndBeforeTheCommandLineFiles)
{
    std::string error;
    std::string trace = sample_trace(&error);
    ASSERT_FALSE(trace.empty()) << error;
    Tree t(Files{{"main", MAIN}});
    std::string extra = t.root + "/extra.tcl";
    std::ofstream(extra) << OTHER;
    run_result r = t.go({"-w", extra, "-w", t.root + "/missing.tcl", "-t", trace, "-t", trace});
    ASSERT_EQ(r.status, 0) << r.err;
    // main gives two intervals and extra one. The second load lists 3 again and not 6, so each
    // load starts the list afresh.
    EXPECT_EQ(lines(r.out, "listed "), (std::vector<std::string>{"3", "3"}));
    // The missing file leaves no trace in the registry, and main stands first although it was
    // never named on the command line.
    EXPECT_EQ(lines(r.out, "registered "), (std::vector<std::string>{t.conf + "/main", extra}));
}

TEST(DefsMenu, AChoiceReReadsEveryRegisteredFile)
{
    std::string error;
    std::string trace = sample_trace(&error);
    ASSERT_FALSE(trace.empty()) << error;
    Tree t(Files{{"main", MAIN}, {"other", OTHER}});
    // Before any load a choice registers nothing.
    run_result r = t.go({"-c", "other", "-t", trace, "-c", "other", "-c", "main"});
    ASSERT_EQ(r.status, 0) << r.err;
    // main's two at the load; main's again and other's one (5); then the
    // three registered files main, other, main once more: 5 + 2 + 1 + 2.
    EXPECT_EQ(lines(r.out, "listed "), (std::vector<std::string>{"0", "2", "5", "10"}));
    // Files chosen from the menu are registered under a path that still contains "..", unlike the
    // resolved one used for main at start-up. The same main is therefore in the registry twice and
    // is read twice by the last choice.
    std::string beside = t.root + "/a/b/../../lib/yvconfig/";
    EXPECT_EQ(lines(r.out, "registered "),
              (std::vector<std::string>{t.conf + "/main", beside + "other", beside + "main"}));
}

TEST(DefsMenu, NoRegisteredFileListsThePairs)
{
    std::string error;
    std::string trace = sample_trace(&error);
    ASSERT_FALSE(trace.empty()) << error;
    Tree t(Files{{"other", OTHER}});
    run_result r = t.go({"-t", trace});
    ASSERT_EQ(r.status, 0) << r.err;
    // "other" lies in the configuration directory but is only offered in the menu, so the registry
    // stays empty and the six come from the listing of pairs.
    EXPECT_EQ(lines(r.out, "listed "), (std::vector<std::string>{"6"}));
    EXPECT_TRUE(lines(r.out, "registered ").empty());
}

TEST(DefsMenu, AtMostAHundredFilesAreRegistered)
{
    Tree t(Files{{"main", MAIN}});
    std::string extra = t.root + "/extra.tcl";
    std::ofstream(extra) << OTHER;
    run_result r = t.go({"-n", "150:" + extra});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> reg = lines(r.out, "registered ");
    // main takes the first place, so 99 of the 150 requests for the extra file are kept and the
    // other 51 dropped.
    ASSERT_EQ(reg.size(), 100u);
    EXPECT_EQ(reg[0], t.conf + "/main");
    EXPECT_EQ(reg[99], extra);
}

TEST(DefsMenu, AFailingScriptIsReportedAndTheOthersAreRead)
{
    std::string error;
    std::string trace = sample_trace(&error);
    ASSERT_FALSE(trace.empty()) << error;
    Tree t(Files{{"main", MAIN}});
    std::string bad = t.root + "/bad.tcl";
    // The script defines an interval before it fails, and "exit" must not end the viewer itself.
    // The expected 3 is main's two and extra's one, so the failing script's interval does not
    // count.
    std::ofstream(bad) << "set interval(x) {io_begin io_end}\nexit 3\n";
    std::string extra = t.root + "/extra.tcl";
    std::ofstream(extra) << OTHER;
    run_result r = t.go({"-w", bad, "-w", extra, "-t", trace});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out, "listed "), (std::vector<std::string>{"3"}));
    // The message on standard error carries the path of the script that failed, followed by a
    // colon.
    EXPECT_NE(r.err.find(bad + ": "), std::string::npos) << r.err;
}

}  // namespace
