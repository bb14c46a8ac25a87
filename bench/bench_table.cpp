// bench_table: what a user of the viewer's tables feels. Under its own
// virtual X server (the program starts itself again through the X test
// wrapper), best of 3:
//   - XrtTblAddRows filling a table of R rows x 12 columns, in calls of
//     1 000 rows: cells per second;
//   - the same table filled cell by cell the way the viewer fills one row
//     at a time (repaint read and suspended, a context and a value setting
//     per cell, a cell past the table growing it, repaint restored, the row
//     made visible): the time of one cell setting, beside a bare
//     two-argument XtSetValues on a trivial XmManager subclass measured in
//     the same run, and the time of a whole row;
//   - a page scroll by an XTest click in the vertical scroll bar's trough,
//     from the press to the page drawn at the server, at 1 000 and at R
//     rows.
// Options: --rows R (100000), --pages P (20 clicks per run).
#include <Xrt/Table.h>

#include <Xm/Form.h>
#include <Xm/ManagerP.h>
#include <Xm/ScrollBar.h>
#include <X11/extensions/XTest.h>

#include "xtest.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double now_s()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- a trivial manager subclass with two resources of its own ----

struct TrivialPart {
    XtPointer row;
    String value;
};
struct TrivialRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    TrivialPart trivial;
};
struct TrivialClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
};

XtResource trivial_resources[] = {
    {(String) "benchRow", (String) "BenchRow", (String)XtRPointer, sizeof(XtPointer),
     XtOffsetOf(TrivialRec, trivial.row), (String)XtRImmediate, nullptr},
    {(String) "benchValue", (String) "BenchValue", (String)XtRString, sizeof(String),
     XtOffsetOf(TrivialRec, trivial.value), (String)XtRImmediate, nullptr},
};

TrivialClassRec trivialClassRec = {
    {(WidgetClass)&xmManagerClassRec, (String) "BenchTrivial", sizeof(TrivialRec), nullptr, nullptr, False, nullptr,
     nullptr, XtInheritRealize, nullptr, 0, trivial_resources, XtNumber(trivial_resources), NULLQUARK, True,
     XtExposeCompressMaximal, True, False, nullptr, nullptr, nullptr, nullptr, nullptr, XtInheritSetValuesAlmost,
     nullptr, nullptr, XtVersion, nullptr, XtInheritTranslations, nullptr, nullptr, nullptr},
    {XtInheritGeometryManager, XtInheritChangeManaged, XtInheritInsertChild, XtInheritDeleteChild, nullptr},
    {nullptr, 0, sizeof(XmManagerConstraintRec), nullptr, nullptr, nullptr, nullptr},
    {XtInheritTranslations, nullptr, 0, nullptr, 0, XmInheritParentProcess, nullptr},
};

// ---- the table ----

const int k_columns = 12;
String k_labels[] = {(String) "name", (String) "time", (String) "tid", (String) "lwpid", (String) "cpu",
                     (String) "pid",  (String) "vid",  (String) "f0",  (String) "f1",    (String) "f2",
                     (String) "f3",   (String) "f4",   nullptr};

// The texts of row r, as the event table shows an event.
void row_texts(int r, std::vector<std::string> &out)
{
    char buf[64];
    out.clear();
    out.push_back(r % 3 ? "read" : "write");
    snprintf(buf, sizeof buf, "%f", r * 0.0123);
    out.push_back(buf);
    for (int c = 2; c < k_columns; c++) {
        snprintf(buf, sizeof buf, "%d", (r * 7 + c * 13) % 100000);
        out.push_back(buf);
    }
}

Widget new_table(Widget form, const char *name)
{
    Widget t = XtVaCreateWidget(name, xtXrtTableWidgetClass, form, XmNxrtTblNumColumns, k_columns, XmNxrtTblNumRows,
                                0, XmNxrtTblColumnLabels, k_labels, XmNxrtTblPixelWidthContext, XRTTBL_VARIABLE,
                                XmNxrtTblPixelHeightContext, XRTTBL_VARIABLE, XmNxrtTblMode, XRTTBL_MODE_LIST,
                                XmNxrtTblSelectionPolicy, XRTTBL_SELECT_SINGLE, XmNtopAttachment, XmATTACH_FORM,
                                XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(t);
    xt_pump();
    return t;
}

void fill_addrows(Widget t, const std::vector<std::vector<std::string>> &rows)
{
    const int batch = 1000;
    std::vector<String> texts;
    for (size_t r0 = 0; r0 < rows.size(); r0 += batch) {
        texts.clear();
        size_t r1 = std::min(rows.size(), r0 + batch);
        for (size_t r = r0; r < r1; r++)
            for (const auto &s : rows[r])
                texts.push_back((String)s.c_str());
        XrtTblAddRows(t, (int)r0, (int)(r1 - r0), texts.data(), (int)texts.size());
    }
}

struct ViewerFill {
    double total_s = 0, cells_s = 0;
};

ViewerFill fill_viewer_way(Widget t, const std::vector<std::vector<std::string>> &rows)
{
    ViewerFill f;
    double t0 = now_s();
    for (size_t r = 0; r < rows.size(); r++) {
        int saved = 0;
        XtVaGetValues(t, XmNxrtTblRepaint, &saved, nullptr);
        XtVaSetValues(t, XmNxrtTblRepaint, XRTTBL_REPAINT_OFF, nullptr);
        double c0 = now_s();
        for (int c = 0; c < k_columns; c++) {
            XrtTblContext ctx = {(int)r, c};
            Arg a[2];
            XtSetArg(a[0], XmNxrtTblContext, &ctx);
            XtSetArg(a[1], XmNxrtTblCellValueContext, rows[r][c].c_str());
            XtSetValues(t, a, 2);
        }
        f.cells_s += now_s() - c0;
        XtVaSetValues(t, XmNxrtTblRepaint, saved, nullptr);
        XrtTblMakeCellVisible(t, (int)r, XRTTBL_ALL);
    }
    f.total_s = now_s() - t0;
    return f;
}

double bare_setvalues(Widget w, const std::vector<std::vector<std::string>> &rows)
{
    double t0 = now_s();
    int n = 0;
    for (size_t r = 0; r < rows.size(); r++)
        for (int c = 0; c < k_columns; c++, n++) {
            XrtTblContext ctx = {(int)r, c};
            Arg a[2];
            XtSetArg(a[0], (String) "benchRow", &ctx);
            XtSetArg(a[1], (String) "benchValue", rows[r][c].c_str());
            XtSetValues(w, a, 2);
        }
    return (now_s() - t0) / n;
}

// One run of page scrolls: each a press in the trough near the bottom, timed
// until the table has drawn the next page at the server, then the release.
double page_scrolls(Widget t, int pages)
{
    Display *d = XtDisplay(t);
    Widget vsb = XtNameToWidget(t, "vertScrollBar");
    if (!vsb || !XtIsManaged(vsb))
        return -1;
    XrtTblMakeCellVisible(t, 0, XRTTBL_ALL);
    xt_pump();
    Dimension w = 0, h = 0;
    XtVaGetValues(vsb, XmNwidth, &w, &h, nullptr);
    XtVaGetValues(vsb, XmNheight, &h, nullptr);
    int rx, ry;
    Window child;
    XTranslateCoordinates(d, XtWindow(vsb), DefaultRootWindow(d), w / 2, h - w - 4, &rx, &ry, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
    xt_pump();
    double sum = 0;
    int done = 0;
    for (int i = 0; i < pages; i++) {
        int before = 0, after = 0;
        XtVaGetValues(vsb, XmNvalue, &before, nullptr);
        double t0 = now_s();
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XFlush(d);
        for (int spin = 0; spin < 100000; spin++) {
            XtAppProcessEvent(XtWidgetToApplicationContext(t), XtIMXEvent);
            XtVaGetValues(vsb, XmNvalue, &after, nullptr);
            if (after != before)
                break;
        }
        XSync(d, False);
        double t1 = now_s();
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        xt_pump();
        if (after == before)
            break;
        sum += t1 - t0;
        done++;
    }
    return done ? sum / done : -1;
}

} // namespace

int main(int argc, char **argv)
{
    // Under a virtual X server of its own, so that figures do not depend on
    // the desktop's server.
    if (!getenv("XYL_BENCH_XVFB")) {
        setenv("XYL_BENCH_XVFB", "1", 1);
        std::vector<char *> args;
        args.push_back((char *)XYL_XVFB_TEST);
        for (int i = 0; i < argc; i++)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execv(XYL_XVFB_TEST, args.data());
        perror("bench_table: " XYL_XVFB_TEST);
    }
    int nrows = 100000, pages = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--rows"))
            nrows = std::max(1000, atoi(argv[i + 1]));
        else if (!strcmp(argv[i], "--pages"))
            pages = std::max(1, atoi(argv[i + 1]));
    }
    XtApp &app = xt_app();
    Widget form = XmCreateForm(app.shell, (char *)"form", nullptr, 0);
    XtManageChild(form);
    XtVaSetValues(app.shell, XmNwidth, 900, XmNheight, 400, nullptr);
    xt_show(app.shell);

    std::vector<std::vector<std::string>> rows(nrows);
    for (int r = 0; r < nrows; r++)
        row_texts(r, rows[r]);
    std::vector<std::vector<std::string>> small(rows.begin(), rows.begin() + 1000);

    double best_add = 1e30, best_cell = 1e30, best_row = 1e30, best_bare = 1e30;
    double best_page_small = 1e30, best_page_large = 1e30;
    Widget trivial = XtCreateManagedWidget("trivial", (WidgetClass)&trivialClassRec, form, nullptr, 0);
    for (int run = 0; run < 3; run++) {
        Widget t = new_table(form, "addRowsTable");
        double t0 = now_s();
        fill_addrows(t, rows);
        XSync(XtDisplay(t), False);
        best_add = std::min(best_add, now_s() - t0);
        xt_pump();
        double page = page_scrolls(t, pages);
        if (page >= 0)
            best_page_large = std::min(best_page_large, page);
        XtDestroyWidget(t);
        xt_pump();

        Widget s = new_table(form, "smallTable");
        fill_addrows(s, small);
        xt_pump();
        page = page_scrolls(s, pages);
        if (page >= 0)
            best_page_small = std::min(best_page_small, page);
        XtDestroyWidget(s);
        xt_pump();

        Widget v = new_table(form, "viewerTable");
        ViewerFill f = fill_viewer_way(v, rows);
        XSync(XtDisplay(v), False);
        best_cell = std::min(best_cell, f.cells_s / ((double)nrows * k_columns));
        best_row = std::min(best_row, f.total_s / nrows);
        xt_pump();
        XtDestroyWidget(v);
        xt_pump();

        best_bare = std::min(best_bare, bare_setvalues(trivial, rows));
    }
    printf("table_rows: %d rows\n", nrows);
    printf("table_addrows_cells_per_s: %.0f cells/s\n", (double)nrows * k_columns / best_add);
    printf("table_cell_setting: %.0f ns\n", best_cell * 1e9);
    printf("table_bare_setvalues: %.0f ns\n", best_bare * 1e9);
    printf("table_cell_setting_ratio: %.2f x\n", best_cell / best_bare);
    printf("table_viewer_row: %.1f us\n", best_row * 1e6);
    printf("table_page_scroll_1000_rows: %.3f ms\n", best_page_small * 1e3);
    printf("table_page_scroll_%d_rows: %.3f ms\n", nrows, best_page_large * 1e3);
    printf("table_page_scroll_ratio: %.2f x\n", best_page_large / best_page_small);
    return 0;
}
