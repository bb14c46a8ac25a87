// X tests of the viewer's temporary files when the viewer is ended by a
// signal: a viewer process (the viewer's windows and logic, its signal
// set-up as at start) loads the sample job, writes the latency report of a
// dataset and prints the plot graph with a print command that hangs; while
// it waits for the command, the test sends SIGTERM, SIGHUP or SIGINT. The
// viewer must end by that signal and leave neither the report nor the
// print job's PostScript file in its temporary folder.
#include <gtest/gtest.h>

#include <Xm/Xm.h>
#include <Xrt/Gear.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "aspec.h"
#include "auto_code.h"
#include "collect.h"
#include "defs.h"
#include "intervals_fixture.h"
#include "paths_fixture.h"
#include "print.h"
#include "table.h"
#include "tempfile.h"
#include "windows_fixture.h"
#include "xtable.h"
#include "xtest.h"
#include "xylview_globals.h"

namespace {

const char standin[] = XYL_PRINT_STANDIN;

std::vector<std::string> files_in(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

void table_on_top(bool on)
{
    XtVaSetValues(plotShell->plotTabManager, XmNxrtGearActiveTabWidget,
                  on ? plotShell->plotTableTab : plotShell->plotScatterTab, nullptr);
    xt_pump();
}

// The viewer process: never returns; a step that fails ends it with a
// status that names the step.
[[noreturn]] void run_viewer_until_printing(const std::string &tmp, const std::string &trace,
                                            const std::string &pids, const std::string &shot)
{
    setenv("TMPDIR", tmp.c_str(), 1);
    tempfile_catch_signals();
    build_windows();
    defs_init_setup();
    XtPopup(plotShell->plotShell, XtGrabNone);
    if (!load_for_intervals(trace))
        _exit(10);
    yv_interval *iv = G_intervals;
    while (iv && !iv->probe2)
        iv = iv->next;
    if (!iv)
        _exit(11);
    collect_activity(iv);
    table_on_top(true);
    if (!table_get_filename())
        _exit(12);
    xt_screenshot(plotShell->plotShell, shot);
    table_on_top(false);
    setenv("XYL_PRINT_SLEEP", "30", 1);
    setenv("XYL_PRINT_PIDS", pids.c_str(), 1);
    xtable_print(printpShell->printpB);
    _exit(13);
}

struct Signal {
    int number;
    const char *name;
};

void PrintTo(const Signal &s, std::ostream *os)
{
    *os << s.name;
}

class EndedBySignal : public testing::TestWithParam<Signal> {};

} // namespace

TEST_P(EndedBySignal, LeavesNoReportNorPrintJobFile)
{
    const Signal sig = GetParam();
    std::string dir = paths_fixture_tmpdir();
    paths_fixture_set(dir + "/help", dir + "/man", standin);
    std::string tmp = dir + "/tmp";
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    std::string error, trace = sample_trace(&error);
    ASSERT_FALSE(trace.empty()) << error;
    std::string pids = dir + "/pids";

    pid_t viewer = fork();
    ASSERT_GE(viewer, 0);
    if (viewer == 0)
        run_viewer_until_printing(tmp, trace, pids, std::string("signal-") + sig.name + "-table");

    // The print command has started once it has written its pid: the
    // report and the graph's PostScript file are there by then.
    pid_t command = 0;
    int status = 0;
    for (int i = 0; i < 3000 && !command; i++) {
        std::istringstream(paths_fixture_read(pids)) >> command;
        if (!command) {
            if (waitpid(viewer, &status, WNOHANG) == viewer)
                FAIL() << "the viewer ended before printing, status " << status;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_GT(command, 0) << "the print command did not start";
    EXPECT_EQ(files_in(tmp).size(), 2u) << "the report and the print job's file";

    kill(viewer, sig.number);
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; i++) {
        ended = waitpid(viewer, &status, WNOHANG) == viewer;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        kill(viewer, SIGKILL);
        waitpid(viewer, &status, 0);
    }
    kill(-command, SIGKILL);
    ASSERT_TRUE(ended) << "the viewer did not end";
    EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), sig.number) << strsignal(WTERMSIG(status));
    }
    std::vector<std::string> left = files_in(tmp);
    EXPECT_TRUE(left.empty()) << left.size() << " files left, the first " << (left.empty() ? "" : left[0]);
}

INSTANTIATE_TEST_SUITE_P(Viewer, EndedBySignal,
                         testing::Values(Signal{SIGTERM, "SIGTERM"}, Signal{SIGHUP, "SIGHUP"},
                                         Signal{SIGINT, "SIGINT"}),
                         [](const testing::TestParamInfo<Signal> &i) { return std::string(i.param.name); });
