// print.cpp: the Print button of the timeline's and the plot window's Print
// dialogs. A graph is written as PostScript into a private temporary file
// (tempfile: also removed when the viewer is ended by a signal) that is
// removed once the print command has ended (CUPS lp has handed the data to
// the scheduler by then); the latency report is printed from the
// file its table wrote, which stays. The print command's output is shown
// in the dialog's message line.
#include "print.h"

#include "plot.h"
#include "printrun.h"
#include "table.h"
#include "tempfile.h"
#include "xmisc.h"
#include "xtable.h"
#include "xylview_globals.h"
#include "xylview_paths.h"

#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xrt/Graph.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

const char *(*print_report_file)() = table_get_filename;

namespace {

const char wait_text[] = "Printing... Please wait";
const char no_file_text[] = "can't open output file";

// The plot dialog prints the latency report while the Table page is the
// plot type (the page on top).
bool s_table_on_top()
{
    return plotMenu.plot_type == XYL_PLOT_TABLE;
}

std::string s_text_field(Widget w)
{
    if (!w)
        return std::string();
    char *s = XmIsTextField(w) ? XmTextFieldGetString(w) : XmTextGetString(w);
    std::string r = s ? s : "";
    XtFree(s);
    return r;
}

} // namespace

void s_setLabel(Widget w, const char *text)
{
    if (w)
        xmisc_set_label(w, text);
}

int ps_draw(FILE *file, Widget graph, void *, short, int flag, double scale)
{
    char errbuf[XRT_PS_ERRBUF_SIZE] = "";
    if (scale <= 0)
        scale = 1.0;
    return XrtDrawPS(graph, file, errbuf, 1, 8.5, 11.0, 0.25, flag, 0.0, scale, 0.0, 0.0, 0,
                     0, 0, 0, 0, 0, 0, 0, 0, 1, 1);
}

void xtable_print(Widget w)
{
    bool timeline = printShell && w == printShell->printB;
    if (!timeline && !printpShell)
        return;
    Widget label = timeline ? printShell->printMsgLabel : printpShell->printpMsgLabel;
    Widget name = timeline ? printShell->printName : printpShell->printpName;
    int mode = timeline ? 0 : (s_table_on_top() ? 2 : 1);

    s_setLabel(label, wait_text);
    XFlush(XtDisplay(label));
    XmUpdateDisplay(label);

    std::string printer = s_text_field(name);
    std::string file;
    std::string temp;
    if (mode == 2) {
        const char *report = print_report_file ? print_report_file() : nullptr;
        if (!report || !*report || access(report, R_OK) != 0) {
            s_setLabel(label, no_file_text);
            return;
        }
        file = report;
    } else {
        int fd = tempfile_make(temp);
        FILE *fp = fd < 0 ? nullptr : fdopen(fd, "w");
        if (!fp) {
            if (fd >= 0) {
                close(fd);
                tempfile_remove(temp);
            }
            s_setLabel(label, no_file_text);
            return;
        }
        Widget graph = mode == 0 ? G_graph : plotShell->plotGraph;
        bool ok = graph && ps_draw(fp, graph, nullptr, (short)mode, 1, mode == 0 ? -1.0 : 0.5);
        if (std::fclose(fp) != 0 || !ok) {
            tempfile_remove(temp);
            s_setLabel(label, no_file_text);
            return;
        }
        file = temp;
    }
    std::string out = printrun_run(xylview_print_command, printer.c_str(), file.c_str());
    sleep(1);
    if (!temp.empty())
        tempfile_remove(temp);
    s_setLabel(label, out.c_str());
}
