// X test of the timeline's Print dialog with a print command that exits at
// once but leaves a child holding its output open (as a command that
// starts a helper may): the dialog shows the command's own output as soon
// as the command has ended, not after the time limit, and never says that
// it had not ended.
#include <gtest/gtest.h>

#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>

#include "auto_code.h"
#include "fixture.h"
#include "paths_fixture.h"
#include "print.h"
#include "select_xfixture.h"
#include "xtable.h"
#include "xtest.h"
#include "xylview_globals.h"

namespace {
const char standin[] = XYL_PRINT_STANDIN;
} // namespace

TEST(PrintChild, OutputIsShownWhenTheCommandEndsThoughItsChildHoldsThePipe)
{
    std::string dir = paths_fixture_tmpdir();
    paths_fixture_set(dir + "/help", dir + "/man", standin);
    setenv("TMPDIR", dir.c_str(), 1);
    xylu_fixture::merged_trace m =
        xylu_fixture::merge_job(dir, {"--seed", "11", "--ranks", "2", "--events", "200"});
    ASSERT_TRUE(m.ok) << m.error;
    ASSERT_TRUE(sel_load(m.path));
    // As the timeline's File menu shows the dialog.
    XtManageChild(printShell->printMB);
    xt_pump();

    // The child holds the pipe far longer than the print command may take.
    std::string pids = dir + "/pids";
    setenv("XYL_PRINT_SAY", "request id is laser2-17 (1 file(s))\n", 1);
    setenv("XYL_PRINT_FORK", "90", 1);
    setenv("XYL_PRINT_PIDS", pids.c_str(), 1);
    XmTextFieldSetString(printShell->printName, const_cast<char *>("laser2"));
    auto t0 = std::chrono::steady_clock::now();
    xtable_print(printShell->printB);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    xt_pump();
    xt_screenshot(printShell->printShell, "print_child_holds_output");

    EXPECT_EQ(xt_get_xmstring(printShell->printMsgLabel, XmNlabelString),
              "request id is laser2-17 (1 file(s)) ");
    // The command's end and the one-second pause, no more.
    EXPECT_LT(took, 5.0);
    std::istringstream in(paths_fixture_read(pids));
    pid_t command = 0, child = 0;
    in >> command >> child;
    ASSERT_GT(child, 0);
    kill(child, SIGKILL);
}
