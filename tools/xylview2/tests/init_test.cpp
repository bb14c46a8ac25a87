// In-process tests of the set-up after realizing and of the first load's
// work procedure (which the test's own loop runs: the harness's pump runs
// no work procedures).
#include <gtest/gtest.h>

#include <Xm/Xm.h>
#include <Xrt/Graph.h>

#include <cstring>
#include <string>
#include <vector>

#include "init.h"
#include "probepoint_ctl.h"
#include "status.h"
#include "windows_fixture.h"
#include "xtest.h"
#include "xylview_globals.h"

namespace {

// Builds the windows, parses argv, realizes the two top-level windows and
// runs init_deferred, as main does.
void start(std::vector<const char *> args)
{
    // The parser keeps pointers into the vector: it lives for the process.
    static std::vector<std::string> text;
    static std::vector<char *> argv;
    text.assign(args.begin(), args.end());
    argv.clear();
    for (std::string &a : text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = (int)args.size();
    build_windows();
    G_app_context = xt_app().context;
    init_xylview(G_app_context, argc, argv.data());
    XtRealizeWidget(mainShell->mainShell);
    XtRealizeWidget(plotShell->plotShell);
    init_deferred(G_app_context, argc, argv.data());
}

// Runs the toolkit's loop for ms milliseconds: events, and work procedures
// whenever no event waits.
void run_loop(unsigned long ms)
{
    bool done = false;
    XtAppAddTimeOut(G_app_context, ms, [](XtPointer p, XtIntervalId *) { *(bool *)p = true; }, &done);
    while (!done)
        XtAppProcessEvent(G_app_context, XtIMAll);
}

} // namespace

TEST(InitDeferred, WithATraceTheFirstLoadRunsOnceUnderTheStatusPopup)
{
    xyl_ppctl_attach();
    start({"/opt/tools/xylview", "-z", "-w", "executable=/bin/exe,link_map=/tmp/lm", "t.xyl"});
    EXPECT_EQ(G_start_vid, 1);
    EXPECT_STREQ(init_tracefile(), "t.xyl");
    EXPECT_STREQ(init_executable(), "/bin/exe");
    EXPECT_STREQ(init_linkmap(), "/tmp/lm");

    // The about box, the load-error dialog's buttons, the grid style.
    EXPECT_EQ(xt_get_xmstring(aboutShell->aboutDT, XmNdialogTitle), "About xylview");
    EXPECT_EQ(xt_get_xmstring(aboutShell->aboutLabel, XmNlabelString), "XYLView 2.0");
    EXPECT_FALSE(XtIsManaged(fileMsgShell->fileMB_help_button));
    EXPECT_FALSE(XtIsManaged(fileMsgShell->fileMB_ok_button));
    EXPECT_TRUE(XtIsManaged(fileMsgShell->fileMB_cancel_button));
    EXPECT_EQ(xt_get_xmstring(fileMsgShell->fileMB_cancel_button, XmNlabelString), "OK");
    EXPECT_TRUE(XtIsManaged(fileMsgShell->fileMB_message_label));
    XrtDataStyle *grid = nullptr;
    XtVaGetValues(mainShell->mainTimelineGraph, XmNxrtYGridDataStyle, &grid, nullptr);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->lpat, XRT_LPAT_SOLID);
    EXPECT_EQ(grid->fpat, XRT_FPAT_SOLID);
    EXPECT_STREQ(grid->color, "grey");
    EXPECT_EQ(grid->width, 1);
    EXPECT_EQ(grid->point, XRT_POINT_NONE);
    EXPECT_STREQ(grid->pcolor, "white");
    EXPECT_EQ(grid->psize, 7);
    EXPECT_FALSE(XtIsManaged(openFileShell->openFileFSB));

    XtPopup(mainShell->mainShell, XtGrabNone);
    EXPECT_EQ(xyl_ppctl_count_named("center_status_dialog_result"), 0);
    run_loop(300);
    // Shown once over the timeline window, and gone again.
    EXPECT_EQ(xyl_ppctl_count_named("center_status_dialog_result"), 1);
    EXPECT_EQ(status_shown(), 0);
    EXPECT_FALSE(XtIsManaged(statusShell->statusFrame));
    EXPECT_EQ(xt_get_xmstring(statusShell->statusLabel, XmNlabelString), "loading tracefile ... ");
    xyl_ppctl_detach();
}

TEST(InitDeferred, WithoutATraceTheOpenFileDialogShowsAndNoLoadIsQueued)
{
    xyl_ppctl_attach();
    start({"xylview"});
    EXPECT_EQ(G_start_vid, 0);
    EXPECT_EQ(init_tracefile(), nullptr);
    EXPECT_TRUE(XtIsManaged(openFileShell->openFileFSB));
    XtPopup(mainShell->mainShell, XtGrabNone);
    run_loop(300);
    EXPECT_EQ(xyl_ppctl_count_named("center_status_dialog_result"), 0);
    EXPECT_TRUE(xt_mapped(openFileShell->openFileShell));
    xt_screenshot(openFileShell->openFileShell, "xylview-open-file-at-start");
    xyl_ppctl_detach();
}
