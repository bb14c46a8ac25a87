// X test of printing the latency report that the table unit wrote for a
// dataset of the sample job: the report's own file is handed to the print
// command and stays.
#include <gtest/gtest.h>

#include <Xm/Xm.h>
#include <Xrt/Gear.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "aspec.h"
#include "auto_code.h"
#include "collect.h"
#include "defs.h"
#include "intervals_fixture.h"
#include "paths_fixture.h"
#include "print.h"
#include "table.h"
#include "windows_fixture.h"
#include "xtable.h"
#include "xtest.h"
#include "xylview_globals.h"

namespace {
// The build supplies this path as a string literal; the log assertion expects it again as argv[0].
const char standin[] = XYL_PRINT_STANDIN;

// The tab in front decides what the plot dialog's Print sends: the report with the table tab, the
// graph with the scatter tab. Events are pumped before returning so that the switch has been
// processed when the caller prints.
void table_on_top(bool on)
{
    XtVaSetValues(plotShell->plotTabManager, XmNxrtGearActiveTabWidget,
                  on ? plotShell->plotTableTab : plotShell->plotScatterTab, nullptr);
    xt_pump();
}

void standin_to(const std::string &copy, const std::string &log)
{
    setenv("XYL_PRINT_COPY", copy.c_str(), 1);
    setenv("XYL_PRINT_LOG", log.c_str(), 1);
    unlink(log.c_str());
}
} // namespace

TEST(Print, TheTableUnitsReportIsPrintedFromItsFileAndStays)
{
    std::string dir = paths_fixture_tmpdir();
    paths_fixture_set(dir + "/help", dir + "/man", standin);
    build_windows();
    defs_init_setup();
    std::string error, trace = sample_trace(&error);
    ASSERT_FALSE(trace.empty()) << error;
    XtPopup(plotShell->plotShell, XtGrabNone);
    ASSERT_TRUE(load_for_intervals(trace));
    yv_interval *iv = G_intervals;
    // Stops at the first interval with a probe2, or at null if there is none, which the assertion
    // catches before the interval is used.
    while (iv && !iv->probe2)
        iv = iv->next;
    ASSERT_NE(iv, nullptr);
    collect_activity(iv);
    table_on_top(true);
    const char *report = table_get_filename();
    ASSERT_NE(report, nullptr);
    // Read before printing, as the reference for both the copy and the file left behind.
    std::string text = paths_fixture_read(report);
    ASSERT_NE(text.find("Latency Table"), std::string::npos) << text;

    standin_to(dir + "/copy", dir + "/log");
    xtable_print(printpShell->printpB);
    EXPECT_EQ(paths_fixture_read(dir + "/log"),
              "argv: [" + std::string(standin) + "] [" + report + "]\nfds: 0 1 2\n");
    EXPECT_EQ(paths_fixture_read(dir + "/copy"), text);
    EXPECT_EQ(paths_fixture_read(report), text) << "the report stays";
}
