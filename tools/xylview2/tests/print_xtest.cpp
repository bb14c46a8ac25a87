// X tests of printing from the two Print dialogs, on a trace loaded as the
// viewer loads it: the timeline (scale 1.0) and the plot graph (scale 0.5)
// as PostScript that renders and fits the letter page within its margins,
// the argument vector and the temporary file (removed after the job), the
// latency report printed from its own file, lp's own messages, a print
// command that cannot run; and each mode end to end through lp and a
// private CUPS scheduler.
#include <gtest/gtest.h>

#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <Xrt/Gear.h>
#include <Xrt/TabManager.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "auto_code.h"
#include "table.h"
#include "cups_fixture.h"
#include "fixture.h"
#include "paths_fixture.h"
#include "print.h"
#include "select_xfixture.h"
#include "xtable.h"
#include "xtest.h"
#include "xylview_globals.h"

using namespace xylu_fixture;

// The latency report as the test writes it, in place of the table unit's.
static std::string s_report;
static const char *s_report_file()
{
    return s_report.empty() ? nullptr : s_report.c_str();
}

namespace {

const char standin[] = XYL_PRINT_STANDIN;

struct Printing {
    std::string dir;
};

// Loads a merged xylgen job onto the timeline; the print command is cmd.
Printing setup(const std::string &cmd)
{
    Printing p;
    print_report_file = s_report_file;
    p.dir = paths_fixture_tmpdir();
    paths_fixture_set(p.dir + "/help", p.dir + "/man", cmd);
    merged_trace m = merge_job(p.dir, {"--seed", "11", "--ranks", "2", "--events", "200"});
    EXPECT_TRUE(m.ok) << m.error;
    EXPECT_TRUE(sel_load(m.path));
    XtPopup(plotShell->plotShell, XtGrabNone);
    xt_pump();
    return p;
}

std::string label(Widget w)
{
    return xt_get_xmstring(w, XmNlabelString);
}

void set_name(Widget field, const char *name)
{
    XmTextFieldSetString(field, const_cast<char *>(name));
}

void table_on_top(bool on)
{
    XtVaSetValues(plotShell->plotTabManager, XmNxrtGearActiveTabWidget,
                  on ? plotShell->plotTableTab : plotShell->plotScatterTab, nullptr);
    xt_pump();
}

// The stand-in copies what it is asked to print to copy and logs its argv.
void standin_to(const std::string &copy, const std::string &log)
{
    setenv("XYL_PRINT_COPY", copy.c_str(), 1);
    setenv("XYL_PRINT_LOG", log.c_str(), 1);
    unlink(log.c_str());
}

// gs renders the file without complaint, and its ink lies within the page
// less the 0.25-inch margins: [18, 18, 594, 774] in points. The bbox
// device clips at its origin, so the page is large and offset.
void expect_renders_on_the_page(const std::string &ps)
{
    const char *render[] = {"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                            "-sDEVICE=nullpage", ps.c_str(), nullptr};
    std::string out;
    EXPECT_EQ(run_program(render, &out), 0) << out;
    EXPECT_EQ(out, "");
    const char *bbox[] = {"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox",
                          "-dDEVICEWIDTHPOINTS=2000", "-dDEVICEHEIGHTPOINTS=2000", "-c",
                          "<</PageOffset [500 500]>> setpagedevice", "-f", ps.c_str(), nullptr};
    ASSERT_EQ(run_program(bbox, &out), 0) << out;
    double x0, y0, x1, y1;
    size_t at = out.find("%%HiResBoundingBox:");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &x0, &y0, &x1, &y1), 4) << out;
    x0 -= 500, y0 -= 500, x1 -= 500, y1 -= 500;
    EXPECT_GE(x0, 18);
    EXPECT_GE(y0, 18);
    EXPECT_LE(x1, 594);
    EXPECT_LE(y1, 774);
    EXPECT_GT(x1 - x0, 100) << "something was drawn";
}

// The graph's widget pixels become page points at its size's fit into the
// printable area less a point on each side (never enlarged), times the
// print scale: the factor of the job's "k k scale" and the width and height
// of its bounding box.
void expect_printed_at_scale(const std::string &ps, Widget graph, double scale)
{
    double gw = xt_get_dim(graph, XmNwidth), gh = xt_get_dim(graph, XmNheight);
    double fit = std::min({1.0, (576.0 - 2) / gw, (756.0 - 2) / gh});
    double k = fit * scale;
    std::istringstream in(paths_fixture_read(ps));
    std::string line;
    double kx = 0, ky = 0, flip = 0;
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    bool have_scale = false, have_box = false;
    while (std::getline(in, line)) {
        if (!have_box && std::sscanf(line.c_str(), "%%%%BoundingBox: %d %d %d %d", &bx0, &by0, &bx1, &by1) == 4)
            have_box = true;
        if (!have_scale && std::sscanf(line.c_str(), "%lf %lf scale 0 %lf translate", &kx, &ky, &flip) == 3)
            have_scale = true;
    }
    ASSERT_TRUE(have_box) << ps;
    ASSERT_TRUE(have_scale) << ps;
    EXPECT_NEAR(kx, k, 1e-5) << ps;
    EXPECT_NEAR(ky, k, 1e-5) << ps;
    EXPECT_NEAR(bx1 - bx0, gw * k, 1.5) << ps;
    EXPECT_NEAR(by1 - by0, gh * k, 1.5) << ps;
}

std::string temp_of(const std::string &log)
{
    std::string t = paths_fixture_read(log);
    size_t end = t.find("]\n");
    size_t begin = t.rfind('[', end);
    return t.substr(begin + 1, end - begin - 1);
}

} // namespace

TEST(Print, GraphsArePostScriptOnTheLetterPageAndTheTempFileGoes)
{
    Printing p = setup(standin);
    setenv("TMPDIR", p.dir.c_str(), 1);
    const std::string nothing = std::string(standin) + " printed nothing (exit status 0)";

    standin_to(p.dir + "/timeline.ps", p.dir + "/log");
    set_name(printShell->printName, "laser2");
    xtable_print(printShell->printB);
    EXPECT_EQ(label(printShell->printMsgLabel), nothing);
    std::string temp = temp_of(p.dir + "/log");
    EXPECT_EQ(paths_fixture_read(p.dir + "/log"),
              "argv: [" + std::string(standin) + "] [-d] [laser2] [" + temp + "]\nfds: 0 1 2\n");
    EXPECT_EQ(temp.rfind(p.dir + "/xylview", 0), 0u) << temp;
    EXPECT_NE(access(temp.c_str(), F_OK), 0) << "the temporary file is removed";
    expect_renders_on_the_page(p.dir + "/timeline.ps");
    expect_printed_at_scale(p.dir + "/timeline.ps", mainShell->mainTimelineGraph, 1.0);

    standin_to(p.dir + "/plot.ps", p.dir + "/log");
    table_on_top(false);
    xtable_print(printpShell->printpB);
    EXPECT_EQ(label(printpShell->printpMsgLabel), nothing);
    EXPECT_EQ(paths_fixture_read(p.dir + "/log"),
              "argv: [" + std::string(standin) + "] [" + temp_of(p.dir + "/log") + "]\nfds: 0 1 2\n");
    expect_renders_on_the_page(p.dir + "/plot.ps");
    // The plot graph is printed at half the timeline's scale.
    expect_printed_at_scale(p.dir + "/plot.ps", plotShell->plotGraph, 0.5);
}

TEST(Print, TablePrintsTheReportFileOrSaysThereIsNone)
{
    Printing p = setup(standin);
    table_on_top(true);
    standin_to(p.dir + "/copy", p.dir + "/log");
    xtable_print(printpShell->printpB);
    EXPECT_EQ(label(printpShell->printpMsgLabel), "can't open output file");
    EXPECT_NE(access((p.dir + "/log").c_str(), F_OK), 0) << "nothing was run";

    s_report = p.dir + "/report.txt";
    paths_fixture_write(s_report, "thread  count  sum  average\n");
    xtable_print(printpShell->printpB);
    EXPECT_EQ(paths_fixture_read(p.dir + "/log"),
              "argv: [" + std::string(standin) + "] [" + s_report + "]\nfds: 0 1 2\n");
    EXPECT_EQ(paths_fixture_read(s_report), "thread  count  sum  average\n") << "the report stays";
}

TEST(Print, LpMessagesAndACommandThatCannotRun)
{
    Printing p = setup("/usr/bin/lp");
    setenv("CUPS_SERVER", (p.dir + "/no-such-socket").c_str(), 1);
    set_name(printShell->printName, "");
    xtable_print(printShell->printB);
    EXPECT_EQ(label(printShell->printMsgLabel), "/usr/bin/lp: Error - No default destination. ");
    set_name(printShell->printName, "nosuch");
    xtable_print(printShell->printB);
    EXPECT_EQ(label(printShell->printMsgLabel),
              "/usr/bin/lp: Error - The printer or class does not exist. ");

    paths_fixture_set(p.dir + "/help", p.dir + "/man", "/nonexistent/lp");
    xtable_print(printShell->printB);
    EXPECT_EQ(label(printShell->printMsgLabel), "cannot run /nonexistent/lp: No such file or directory");

    setenv("TMPDIR", (p.dir + "/no-such-dir").c_str(), 1);
    xtable_print(printShell->printB);
    EXPECT_EQ(label(printShell->printMsgLabel), "can't open output file");
}

TEST(Print, EachModeThroughLpAndAPrivateScheduler)
{
    CupsScheduler s = cups_start();
    if (!s.skip_reason.empty()) {
        cups_stop(s);
        GTEST_SKIP() << s.skip_reason;
    }
    Printing p = setup(standin);
    // What the stand-in copied for the same graph state is what lp must
    // hand to the scheduler (the kit's PostScript carries no date).
    standin_to(p.dir + "/timeline.ps", p.dir + "/log");
    xtable_print(printShell->printB);
    table_on_top(false);
    standin_to(p.dir + "/plot.ps", p.dir + "/log");
    xtable_print(printpShell->printpB);

    paths_fixture_set(p.dir + "/help", p.dir + "/man", "/usr/bin/lp");
    s_report = p.dir + "/report.txt";
    paths_fixture_write(s_report, "thread  count  sum  average\n1  4  2.000  0.500\n");
    set_name(printShell->printName, "");
    xtable_print(printShell->printB);
    EXPECT_EQ(label(printShell->printMsgLabel), "request id is cap-1 (1 file(s)) ");
    set_name(printpShell->printpName, "cap");
    xtable_print(printpShell->printpB);
    EXPECT_EQ(label(printpShell->printpMsgLabel), "request id is cap-2 (1 file(s)) ");
    table_on_top(true);
    xtable_print(printpShell->printpB);
    EXPECT_EQ(label(printpShell->printpMsgLabel), "request id is cap-3 (1 file(s)) ");

    const std::string expected[] = {paths_fixture_read(p.dir + "/timeline.ps"),
                                    paths_fixture_read(p.dir + "/plot.ps"),
                                    paths_fixture_read(s_report)};
    for (int n = 1; n <= 3; n++) {
        std::string job, reason;
        bool got = cups_wait_job(s, n, job, reason);
        if (!got && !reason.empty()) {
            cups_stop(s);
            GTEST_SKIP() << reason;
        }
        ASSERT_TRUE(got) << "job " << n;
        EXPECT_TRUE(job == expected[n - 1]) << "job " << n << " differs from what was printed";
    }
    cups_stop(s);
}
