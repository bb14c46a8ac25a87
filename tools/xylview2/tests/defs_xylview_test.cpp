// The configuration files as the built xylview reads them: the program is
// hard-linked (or copied) as T/a/b/xylview beside T/lib/yvconfig/ and run
// on the test's X server with a trace; the scripts write what was read to
// a log, which shows the files read at the load and in which order.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "fixture.h"
#include "viewer_process.h"

namespace {

std::string read_all(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A script that appends its name to the log, then runs the rest.
std::string logging_script(const std::string &log, const std::string &name, const std::string &rest = "")
{
    return "set f [open {" + log + "} a]\nputs $f " + name + "\nclose $f\n" + rest;
}

struct ViewerTree {
    xylu_fixture::temp_dir dir;
    std::string root, conf, prog, log;
    ViewerTree()
    {
        char real[PATH_MAX];
        root = realpath(dir.path.c_str(), real) ? real : dir.path;
        conf = root + "/lib/yvconfig";
        log = root + "/read.log";
        EXPECT_EQ(system(("mkdir -p '" + root + "/a/b' '" + conf + "'").c_str()), 0);
        prog = root + "/a/b/xylview";
        if (link(XYLVIEW_PROGRAM, prog.c_str()) != 0) {
            EXPECT_EQ(system(("cp '" XYLVIEW_PROGRAM "' '" + prog + "'").c_str()), 0);
        }
    }
    void write(const std::string &path, const std::string &text) { std::ofstream(path) << text; }
    // Runs the viewer on trace until its first load is over.
    ViewerRun go(const std::vector<std::string> &args)
    {
        ViewerOptions opt;
        opt.timeout = 20;
        opt.stop_when = [](const WindowEvents &ev) {
            for (const std::string &e : ev)
                if (e == "unmap Status")
                    return true;
            return false;
        };
        return run_viewer(prog, args, opt, prog.c_str());
    }
};

std::string trace_file(xylu_fixture::temp_dir &dir)
{
    xylu_fixture::merged_trace m =
        xylu_fixture::merge_job(dir.path, {"--seed", "2026", "--ranks", "2", "--events", "300"});
    EXPECT_TRUE(m.ok) << m.error;
    return m.path;
}

TEST(DefsViewer, MainThenTheCommandLineFilesAtTheLoad)
{
    ViewerTree t;
    std::string trace = trace_file(t.dir);
    t.write(t.conf + "/main", logging_script(t.log, "main", "set interval(io) {io_begin io_end}\n"));
    std::string extra = t.root + "/extra.tcl";
    t.write(extra, logging_script(t.log, "extra"));
    ViewerRun r = t.go({"-w", "config_file=" + extra, trace});
    EXPECT_FALSE(r.exited) << r.err;
    EXPECT_EQ(read_all(t.log), "main\nextra\n");
    EXPECT_EQ(drop_font_warnings(r.err), "");
}

TEST(DefsViewer, AFailingScriptLeavesTheViewerRunningAndTheOthersRead)
{
    ViewerTree t;
    std::string trace = trace_file(t.dir);
    t.write(t.conf + "/main", logging_script(t.log, "main", "exit 3\n"));
    std::string extra = t.root + "/extra.tcl";
    t.write(extra, logging_script(t.log, "extra"));
    ViewerRun r = t.go({"-w", "config_file=" + extra, trace});
    EXPECT_FALSE(r.exited) << "status " << r.status << "\n" << r.err;
    EXPECT_EQ(read_all(t.log), "main\nextra\n");
    EXPECT_NE(drop_font_warnings(r.err).find(t.conf + "/main: "), std::string::npos) << r.err;
}

// A script that ends its process (an exit in an interpreter it makes, or
// in a procedure that replaces "array", which the reading calls after the
// script) or never ends: the viewer goes on, says which file did what, and
// reads the files after it.
TEST(DefsViewer, ScriptsThatEndOrHangTheirProcessLeaveTheViewerRunning)
{
    ViewerTree t;
    std::string trace = trace_file(t.dir);
    const std::string scripts = XYLU_CONFIG_SCRIPTS;
    t.write(t.conf + "/main",
            logging_script(t.log, "main", "source {" + scripts + "/exit_in_child_interp.tcl}\n"));
    std::string array = t.root + "/array.tcl";
    t.write(array, logging_script(t.log, "array", "source {" + scripts + "/array_exits.tcl}\n"));
    std::string idle = t.root + "/idle.tcl";
    t.write(idle, logging_script(t.log, "idle", "source {" + scripts + "/vwait_forever.tcl}\n"));
    std::string extra = t.root + "/extra.tcl";
    t.write(extra, logging_script(t.log, "extra"));
    ViewerRun r = t.go({"-w", "config_file=" + array + ",config_file=" + idle + ",config_file=" + extra,
                        trace});
    EXPECT_FALSE(r.exited) << "status " << r.status << "\n" << r.err;
    EXPECT_EQ(read_all(t.log), "main\narray\nidle\nextra\n");
    EXPECT_EQ(drop_font_warnings(r.err),
              t.conf + "/main: the script ended with exit status 7\n" +
              array + ": the script ended with exit status 9\n" +
              idle + ": the script did not end within 5 s and was stopped\n");
}

}  // namespace
