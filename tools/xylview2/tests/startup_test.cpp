// Start-up of xylview as a process: exit status, exact standard output and
// error (less the two font warnings of the windows), and the windows that
// another client sees mapped.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "viewer_process.h"

namespace {

// The build text is spelled out, so a changed version line fails here. The leading word is
// argv[0]'s base name, which run_viewer sets to "xylview" unless told otherwise.
const std::string k_version = "xylview version: XYLView 2.0 (Build: Aug 18 2000)\n";
const std::string k_usage = "Usage: xylview [-V] [-h] [-w wizard-options] [-f tracefile]\n";
const std::string k_help =
    "\n-w help           -- prints this message\n"
    "-w config_file    -- loads a config file (no docs on syntax)\n"
    "-w link_map       -- specify an ascii link map for decoding symbols\n"
    "-w executable     -- specify an ELF executable with a symbol table\n";
// v is what follows the first '=' of the sub-option, or the word NULL when it has none:
// "bogus=a=b" is reported as "a=b", "bogus" as "NULL".
std::string unknown(const std::string &v)
{
    return "Unknown wizard option passed to -w: " + v + "\n";
}

// Compares whole event strings. A substring search would take "unmap Status" for "map Status".
bool saw(const WindowEvents &ev, const std::string &what)
{
    for (const std::string &e : ev)
        if (e == what)
            return true;
    return false;
}

// Stops the viewer once the timeline window and the one named are mapped.
std::function<bool(const WindowEvents &)> once_mapped(const std::string &title)
{
    // title is captured by value, because the predicate is kept in ViewerOptions and called long
    // after this function has returned.
    return [title](const WindowEvents &ev) {
        // Searches all events so far, not just the newest, so the two windows may be mapped in
        // either order.
        return saw(ev, "map XYLView Timeline") && saw(ev, "map " + title);
    };
}

// One command line with its exit status and its exact standard error once the font warnings are
// dropped. Standard output has no field, as the loop expects it empty for each case.
struct ExitCase {
    std::vector<std::string> args;
    int status;
    std::string err;
};

} // namespace

TEST(Startup, CommandLinesThatEndTheViewer)
{
    // The expected text follows the order in which the options act. "-V" prints and ends the run
    // with 0, so "-V -h" shows the version alone; after "-h" or a refused option the version is
    // followed by the usage and the status is 1.
    const ExitCase cases[] = {
        {{"-V"}, 0, k_version},
        {{"-h"}, 1, k_usage},
        {{"-h", "-V"}, 1, k_version + k_usage},
        {{"-V", "-h"}, 0, k_version},
        {{"-f", "a.xyl", "b.xyl"}, 1, k_usage},
        {{"a.xyl", "b.xyl"}, 1, k_usage},
        // The parser stops at the first operand: -V is a second operand.
        {{"a.xyl", "-V"}, 1, k_usage},
        {{"-c", "x"}, 1, k_usage},
        {{"-m", "x"}, 1, k_usage},
        {{"-x", "x"}, 1, k_usage},
        {{"-c", "x", "-V"}, 1, k_version + k_usage},
        {{"-q"}, 1, "xylview: invalid option -- 'q'\n" + k_usage},
        {{"-f"}, 1, "xylview: option requires an argument -- 'f'\n" + k_usage},
        {{"-w", "help", "-V"}, 0, k_help + k_version},
        {{"-w", "help", "-h"}, 1, k_help + k_usage},
        {{"-w", "help,,help", "-V"}, 0, k_help + unknown("NULL") + k_help + k_version},
        {{"-w", "help,", "-V"}, 0, k_help + unknown("NULL") + k_version},
        {{"-w", "bogus", "-V"}, 0, unknown("NULL") + k_version},
        {{"-w", "bogus=val", "-V"}, 0, unknown("val") + k_version},
        {{"-w", "bogus=a=b", "-V"}, 0, unknown("a=b") + k_version},
        {{"-w", "", "-V"}, 0, k_version},
        {{"-w", "config_file", "-V"}, 0, "-w config_file: missing value\n" + k_version},
        {{"-w", "link_map=,executable", "-V"}, 0,
         "-w link_map: missing value\n-w executable: missing value\n" + k_version},
        {{"-w", "link_map=lm,executable=exe,config_file=/nonexistent/cf", "-V"}, 0, k_version},
        {{"-z", "-f", "t.xyl", "-V"}, 0, k_version},
        // Options of the toolkit are taken before the viewer parses.
        {{"-geometry", "300x200+5+5", "-V"}, 0, k_version},
        {{"-xrm", "*background: red", "-V"}, 0, k_version},
        {{"-display", getenv("DISPLAY") ? getenv("DISPLAY") : ":0", "-V"}, 0, k_version},
        {{"-geometry", "300x200", "-h"}, 1, k_usage},
    };
    for (const ExitCase &c : cases) {
        std::string shown;
        // The brackets keep an empty argument visible in a failure message: {"-w", "", "-V"} reads
        // "[-w] [] [-V]".
        for (const std::string &a : c.args)
            shown += "[" + a + "] ";
        // No stop_when is given, so a viewer that wrongly stays up is stopped by the default
        // timeout of 20 seconds and fails the check on exited.
        ViewerRun r = run_viewer(XYLVIEW_PROGRAM, c.args);
        EXPECT_TRUE(r.exited) << shown;
        EXPECT_EQ(r.status, c.status) << shown;
        EXPECT_EQ(drop_font_warnings(r.err), c.err) << shown;
        EXPECT_EQ(r.out, "") << shown;
        // It ends before any window is shown.
        EXPECT_EQ(r.windows, WindowEvents{}) << shown;
    }
}

TEST(Startup, TheVersionLineNamesTheInvokedBaseName)
{
    // Only argv[0] changes; the program run is still XYLVIEW_PROGRAM. The expected line begins
    // with "yv", the part after the last slash.
    ViewerRun r = run_viewer(XYLVIEW_PROGRAM, {"-V"}, {}, "/opt/tools/bin/yv");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(drop_font_warnings(r.err), "yv version: XYLView 2.0 (Build: Aug 18 2000)\n");
}

TEST(Startup, WithoutADisplay)
{
    ViewerOptions opt;
    opt.no_display = true;
    ViewerRun r = run_viewer(XYLVIEW_PROGRAM, {"-V"}, opt);
    // The display is opened before the options are parsed: even "-V" prints no version here.
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 255);
    // This message goes to standard output, unlike the usage and version texts, which go to
    // standard error.
    EXPECT_EQ(r.out, "xylview: can't open display, exiting...\n");
    EXPECT_EQ(r.err, "");
}

TEST(Startup, WithoutATraceTheOpenFileDialogShows)
{
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/xylview-empty-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    ViewerOptions opt;
    opt.cwd = dir;
    opt.stop_when = once_mapped("Open File");
    ViewerRun r = run_viewer(XYLVIEW_PROGRAM, {}, opt);
    rmdir(dir);
    // Not having exited means that the run was stopped, either by the predicate or by the timeout;
    // the window checks below tell the two apart.
    EXPECT_FALSE(r.exited) << r.err;
    EXPECT_TRUE(saw(r.windows, "map XYLView Timeline"));
    EXPECT_TRUE(saw(r.windows, "map Open File"));
    EXPECT_FALSE(saw(r.windows, "map Status"));
    EXPECT_FALSE(saw(r.windows, "map XYLView Plot"));
    EXPECT_EQ(drop_font_warnings(r.err), "");
}

TEST(Startup, TheWizardHelpAndUnknownSubOptionsLetTheViewerStart)
{
    // The err column is compared with all that was written until the viewer was stopped, so an
    // extra complaint about the missing config file would fail the second case.
    const struct {
        std::string list, err;
    } cases[] = {
        {"help", k_help},
        {"help,config_file=/nonexistent/intervals.cf", k_help},
        {"nosuch", unknown("NULL")},
        {"nosuch=1", unknown("1")},
        {"", ""},
    };
    for (const auto &c : cases) {
        ViewerOptions opt;
        opt.stop_when = once_mapped("Open File");
        ViewerRun r = run_viewer(XYLVIEW_PROGRAM, {"-w", c.list}, opt);
        EXPECT_FALSE(r.exited) << c.list;
        // Gathers the events only for the failure message, which then tells a viewer that ended
        // early from a slow one.
        std::string seen;
        for (const std::string &e : r.windows)
            seen += "[" + e + "] ";
        EXPECT_TRUE(saw(r.windows, "map Open File")) << c.list << ": " << seen << r.err << " watched " << r.watched << " exited " << r.exited
            << " status " << r.status << " after " << r.seconds;
        EXPECT_EQ(drop_font_warnings(r.err), c.err) << c.list;
    }
}

TEST(Startup, ATraceOnTheCommandLineShowsTheStatusPopupWhileItLoads)
{
    // The operand and -f name the trace alike; the popup goes once the load
    // is over, and the open-file dialog is not shown.
    const std::vector<std::vector<std::string>> lines = {
        {"t.xyl"}, {"-f", "t.xyl"}, {"-z", "-w", "link_map=lm,executable=exe", "t.xyl"}};
    for (const auto &args : lines) {
        ViewerOptions opt;
        // The popup's unmapping marks the end of the load, whether or not it succeeded, so the run
        // can stop there.
        opt.stop_when = [](const WindowEvents &ev) { return saw(ev, "unmap Status"); };
        opt.timeout = 10;
        ViewerRun r = run_viewer(XYLVIEW_PROGRAM, args, opt);
        EXPECT_FALSE(r.exited) << args.back();
        // Other windows may be mapped in between and are left out, but a second "map Status" would
        // be kept and break the comparison.
        std::vector<std::string> order;
        for (const std::string &e : r.windows)
            if (e == "map XYLView Timeline" || e == "map Status" || e == "unmap Status")
                order.push_back(e);
        EXPECT_EQ(order, (std::vector<std::string>{"map XYLView Timeline", "map Status", "unmap Status"}))
            << args.back();
        EXPECT_FALSE(saw(r.windows, "map Open File"));
        // The trace does not exist: the library says so, and the load-error
        // dialog shows.
        EXPECT_EQ(drop_font_warnings(r.err), "Could not open tracefile t.xyl: No such file or directory\n");
    }
}
