// The table widget under X: rows added and deleted, hidden and fitted
// columns, the context rules, nested suspending of repaints, selection by
// XTest clicks, making a cell visible, and a bar-statistics table that
// widens in its dialog. Each test writes a screenshot.
#include <gtest/gtest.h>

#include <Xrt/Table.h>

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/MessageB.h>
#include <Xm/ScrollBar.h>

#include "xtest.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

Widget form()
{
    static Widget f;
    if (!f) {
        XtApp &app = xt_app();
        f = XmCreateForm(app.shell, (char *)"form", nullptr, 0);
        XtManageChild(f);
        XtVaSetValues(app.shell, XmNwidth, 600, XmNheight, 400, nullptr);
    }
    return f;
}

// A table filling the test window.
Widget make_table(const char *name, ArgList args = nullptr, Cardinal n = 0)
{
    Widget t = XtCreateWidget(name, xtXrtTableWidgetClass, form(), args, n);
    XtVaSetValues(t, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(t);
    xt_show(xt_app().shell);
    return t;
}

void set_context(Widget t, int row, int column)
{
    XrtTblContext c = {row, column};
    XtVaSetValues(t, XmNxrtTblContext, &c, nullptr);
}

XRectangle cell(Widget t, int row, int column)
{
    XRectangle r = {-1, -1, 0, 0};
    EXPECT_TRUE(XrtTblGetCellRect(t, row, column, &r)) << row << "," << column;
    return r;
}

// Width of a text in the font the table draws its cells with.
int text_width(Widget t, const char *s)
{
    set_context(t, XRTTBL_ALL, XRTTBL_ALL);
    XmFontList fl = (XmFontList)xt_get_ptr(t, XmNxrtTblFontListContext);
    EXPECT_NE(fl, nullptr);
    XmString x = XmStringCreateLocalized((char *)s);
    int w = XmStringWidth(fl, x);
    XmStringFree(x);
    return w;
}

String labels3[] = {(String) "name", (String) "time", (String) "tid", nullptr};

struct Select {
    std::vector<XrtTblSelectCallbackStruct> calls;
    std::vector<int> event_types;
};

void on_select(Widget, XtPointer client, XtPointer call)
{
    Select *s = (Select *)client;
    auto *cb = (XrtTblSelectCallbackStruct *)call;
    s->calls.push_back(*cb);
    s->event_types.push_back(cb->event ? cb->event->type : 0);
}

int g_exposures;

void count_exposures(Widget, XtPointer, XEvent *ev, Boolean *)
{
    if (ev->type == Expose && ev->xexpose.count == 0)
        g_exposures++;
}

TEST(Table, RowsAddedWithTextsAndDeleted)
{
    Widget t = make_table("rows");
    XtVaSetValues(t, XmNxrtTblNumColumns, 3, XmNxrtTblNumRows, 0, XmNxrtTblColumnLabels, labels3, nullptr);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumRows), 0);
    // Five texts for two rows of three: row by row, the last cell empty.
    const char *texts[] = {"open", "1.5", "7", "close", "2.5"};
    ASSERT_TRUE(XrtTblAddRows(t, 0, 2, (String *)texts, 5));
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumRows), 2);
    EXPECT_STREQ(XrtTblGetCellValue(t, 0, 2), "7");
    EXPECT_STREQ(XrtTblGetCellValue(t, 1, 0), "close");
    EXPECT_EQ(XrtTblGetCellValue(t, 1, 2), nullptr);
    // The texts are copies.
    char mine[] = "read";
    String one[] = {mine, (String) "0.5", (String) "9"};
    ASSERT_TRUE(XrtTblAddRows(t, 1, 1, one, 3));
    mine[0] = 'X';
    EXPECT_STREQ(XrtTblGetCellValue(t, 1, 0), "read");
    EXPECT_STREQ(XrtTblGetCellValue(t, 2, 0), "close");
    ASSERT_TRUE(XrtTblAddRows(t, 3, 1, nullptr, 0));   // appended, empty
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumRows), 4);
    EXPECT_FALSE(XrtTblAddRows(t, 9, 1, one, 3));
    EXPECT_FALSE(XrtTblAddRows(t, -1, 1, one, 3));
    xt_pump();
    xt_screenshot(t, "table-rows");
    // Deleting: count 0 does nothing, a bad position is refused, a count
    // past the end stops at the last row.
    EXPECT_TRUE(XrtTblDeleteRows(t, 0, 0));
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumRows), 4);
    EXPECT_FALSE(XrtTblDeleteRows(t, 4, 1));
    ASSERT_TRUE(XrtTblDeleteRows(t, 0, 1));
    EXPECT_STREQ(XrtTblGetCellValue(t, 0, 0), "read");
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumRows), 3);
    // As the viewer clears its table: read the count, delete that many.
    ASSERT_TRUE(XrtTblDeleteRows(t, 0, xt_get_int(t, XmNxrtTblNumRows)));
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumRows), 0);
    xt_pump();
}

TEST(Table, HiddenAndFittedColumns)
{
    Widget t = make_table("columns");
    XtVaSetValues(t, XmNxrtTblNumColumns, 3, XmNxrtTblNumRows, 0, XmNxrtTblColumnLabels, labels3,
                  XmNxrtTblPixelWidthContext, XRTTBL_VARIABLE, XmNxrtTblPixelHeightContext, XRTTBL_VARIABLE, nullptr);
    const char *texts[] = {"a", "b", "c"};
    ASSERT_TRUE(XrtTblAddRows(t, 0, 1, (String *)texts, 3));
    xt_pump();
    XRectangle c0 = cell(t, 0, 0), c1 = cell(t, 0, 1), c2 = cell(t, 0, 2);
    EXPECT_EQ(c1.x, c0.x + c0.width);
    EXPECT_EQ(c2.x, c1.x + c1.width);
    // A fitted column is as wide as its label when the label is the
    // longest text, and grows with a longer value by the difference.
    int label_w = text_width(t, "time");
    int pad = c1.width - label_w;
    EXPECT_GT(pad, 0);
    const char *longer[] = {"x", "1234.567890", "y"};
    ASSERT_TRUE(XrtTblAddRows(t, 1, 1, (String *)longer, 3));
    xt_pump();
    EXPECT_EQ(cell(t, 0, 1).width, text_width(t, "1234.567890") + pad);
    XRectangle label1 = cell(t, XRTTBL_LABEL, 1);
    EXPECT_EQ(label1.width, cell(t, 0, 1).width);
    // Width 0 through an all-rows context hides column 1: column 2 moves
    // to where it was.
    c1 = cell(t, 0, 1);
    set_context(t, XRTTBL_ALL, 1);
    XtVaSetValues(t, XmNxrtTblPixelWidthContext, XRTTBL_HIDDEN, nullptr);
    xt_pump();
    XRectangle r;
    EXPECT_FALSE(XrtTblGetCellRect(t, 0, 1, &r));
    EXPECT_EQ(cell(t, 0, 2).x, c1.x);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblPixelWidthContext), 0);
    xt_screenshot(t, "table-hidden-column");
    // Shown again, fitted.
    XtVaSetValues(t, XmNxrtTblPixelWidthContext, XRTTBL_VARIABLE, nullptr);
    EXPECT_EQ(cell(t, 0, 1).width, text_width(t, "1234.567890") + pad);
}

TEST(Table, ContextRules)
{
    // A default from the resource database applies to all cells before
    // the argument list, which applies in order: a context given there
    // applies to the context resources after it.
    XrmDatabase db = XtDatabase(xt_app().display);
    XrmPutLineResource(&db, "*ctxTable.xrtTblAlignmentContext: 5");
    XrtTblContext col1 = {XRTTBL_ALL, 1};
    Arg a[5];
    XtSetArg(a[0], XmNxrtTblNumColumns, 3);
    XtSetArg(a[1], XmNxrtTblNumRows, 3);
    XtSetArg(a[2], XmNxrtTblCharWidthContext, 4);
    XtSetArg(a[3], XmNxrtTblContext, &col1);
    XtSetArg(a[4], XmNxrtTblAlignmentContext, XRTTBL_ALIGN_TOP_END);
    Widget t = make_table("ctxTable", a, 5);
    set_context(t, 0, 0);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblAlignmentContext), XRTTBL_ALIGN_MIDDLE_END);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblCharWidthContext), 4);
    set_context(t, 2, 1);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblAlignmentContext), XRTTBL_ALIGN_TOP_END);

    // The context persists across calls until set again.
    set_context(t, XRTTBL_ALL, 1);
    XtVaSetValues(t, XmNxrtTblPixelWidthContext, 50, nullptr);
    XtVaSetValues(t, XmNxrtTblNumRows, 3, nullptr);
    auto *ctx = (XrtTblContext *)xt_get_ptr(t, XmNxrtTblContext);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->row, XRTTBL_ALL);
    EXPECT_EQ(ctx->column, 1);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblPixelWidthContext), 50);
    // An all-rows width applies to rows added later.
    ASSERT_TRUE(XrtTblAddRows(t, 3, 5, nullptr, 0));
    xt_pump();
    EXPECT_EQ(cell(t, 7, 1).width, 50);

    // A wider context replaces narrower settings; of overlapping ones the
    // latest holds.
    set_context(t, 2, 1);
    XtVaSetValues(t, XmNxrtTblBorderTypeContext, XRTTBL_BORDER_PLAIN, nullptr);
    set_context(t, XRTTBL_ALL, XRTTBL_ALL);
    XtVaSetValues(t, XmNxrtTblBorderTypeContext, XRTTBL_BORDER_IN, nullptr);
    set_context(t, 2, 1);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblBorderTypeContext), XRTTBL_BORDER_IN);
    XrtTblContext c1 = {XRTTBL_ALL, 1}, r2 = {2, XRTTBL_ALL}, c21 = {2, 1};
    XtVaSetValues(t, XmNxrtTblContext, &r2, XmNxrtTblBorderTypeContext, XRTTBL_BORDER_OUT, XmNxrtTblContext, &c1,
                  XmNxrtTblBorderTypeContext, XRTTBL_BORDER_NONE, XmNxrtTblContext, &c21, nullptr);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblBorderTypeContext), XRTTBL_BORDER_NONE);
    XtVaSetValues(t, XmNxrtTblContext, &r2, XmNxrtTblBorderTypeContext, XRTTBL_BORDER_OUT, XmNxrtTblContext, &c21,
                  nullptr);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblBorderTypeContext), XRTTBL_BORDER_OUT);

    // A width for a column past the table adds no column, and holds once
    // the column exists: the context left by one load at the next.
    set_context(t, XRTTBL_ALL, 6);
    XtVaSetValues(t, XmNxrtTblPixelWidthContext, XRTTBL_HIDDEN, XmNxrtTblPixelHeightContext, 40,
                  XmNxrtTblAlignmentContext, XRTTBL_ALIGN_BOTTOM_END, nullptr);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumColumns), 3);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumRows), 8);
    XtVaSetValues(t, XmNxrtTblNumColumns, 7, nullptr);
    set_context(t, 0, 6);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblPixelWidthContext), 0);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblAlignmentContext), XRTTBL_ALIGN_BOTTOM_END);

    // Only a cell value past the table grows it.
    XrtTblContext far = {10, 8};
    XtVaSetValues(t, XmNxrtTblContext, &far, XmNxrtTblCellValueContext, "far", nullptr);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumRows), 11);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumColumns), 9);
    EXPECT_EQ(xt_get_string(t, XmNxrtTblCellValueContext), "far");
    EXPECT_STREQ(XrtTblGetCellValue(t, 10, 8), "far");
    xt_pump();
    xt_screenshot(t, "table-contexts");
}

TEST(Table, NestedSuspendRepaintsOnce)
{
    Widget t = make_table("repaint");
    XtVaSetValues(t, XmNxrtTblNumColumns, 2, XmNxrtTblNumRows, 0, nullptr);
    xt_pump();
    XtAddEventHandler(t, ExposureMask, False, count_exposures, nullptr);
    g_exposures = 0;
    int outer = xt_get_int(t, XmNxrtTblRepaint);
    XtVaSetValues(t, XmNxrtTblRepaint, XRTTBL_REPAINT_OFF, nullptr);
    int inner = xt_get_int(t, XmNxrtTblRepaint);
    EXPECT_EQ(inner, XRTTBL_REPAINT_OFF);
    XtVaSetValues(t, XmNxrtTblRepaint, XRTTBL_REPAINT_OFF, nullptr);
    const char *texts[] = {"a", "b"};
    for (int i = 0; i < 20; i++)
        ASSERT_TRUE(XrtTblAddRows(t, i, 1, (String *)texts, 2));
    ASSERT_TRUE(XrtTblMakeCellVisible(t, 19, XRTTBL_ALL));
    XtVaSetValues(t, XmNxrtTblRepaint, inner, nullptr);
    xt_pump();
    EXPECT_EQ(g_exposures, 0);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblRepaint), XRTTBL_REPAINT_OFF);
    // Scroll bars moved while nothing was drawn.
    Widget vsb = xt_find(t, "vertScrollBar");
    ASSERT_NE(vsb, nullptr);
    EXPECT_GT(xt_get_int(vsb, XmNvalue), 0);
    XtVaSetValues(t, XmNxrtTblRepaint, outer, nullptr);
    xt_pump();
    EXPECT_EQ(g_exposures, 1);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblRepaint), outer);
    // Setting it on again while on paints nothing more.
    XtVaSetValues(t, XmNxrtTblRepaint, XRTTBL_REPAINT_ON, nullptr);
    xt_pump();
    EXPECT_EQ(g_exposures, 1);
    xt_screenshot(t, "table-after-resume");
}

TEST(Table, ClickCallsSelectOnce)
{
    Widget t = make_table("select");
    XtVaSetValues(t, XmNxrtTblNumColumns, 3, XmNxrtTblNumRows, 0, XmNxrtTblColumnLabels, labels3, XmNxrtTblMode,
                  XRTTBL_MODE_LIST, XmNxrtTblSelectionPolicy, XRTTBL_SELECT_SINGLE, nullptr);
    const char *texts[] = {"r0", "0", "0", "r1", "1", "1", "r2", "2", "2", "r3", "3", "3"};
    ASSERT_TRUE(XrtTblAddRows(t, 0, 4, (String *)texts, 12));
    Select s;
    XtAddCallback(t, XmNxrtTblSelectCallback, on_select, &s);
    xt_pump();
    XRectangle r = cell(t, 2, 1);
    ASSERT_TRUE(xt_click(t, r.x + r.width / 2, r.y + r.height / 2));
    ASSERT_EQ(s.calls.size(), 1u);
    EXPECT_EQ(s.calls[0].reason, XRTTBL_REASON_SELECT);
    EXPECT_EQ(s.calls[0].row, 2);
    EXPECT_EQ(s.calls[0].column, 1);
    EXPECT_EQ(s.event_types[0], ButtonRelease);
    // The row is highlighted: its cells are drawn in the foreground colour.
    Pixel fg = 0;
    XtVaGetValues(t, XmNforeground, &fg, nullptr);
    XColor c = {};
    c.pixel = fg;
    XQueryColor(xt_app().display, DefaultColormapOfScreen(XtScreen(t)), &c);
    uint32_t fg_rgb = ((c.red >> 8) << 16) | ((c.green >> 8) << 8) | (c.blue >> 8);
    XRectangle r0 = cell(t, 2, 0);
    EXPECT_EQ(xt_pixel(t, r0.x + r0.width - 3, r0.y + r0.height - 3), fg_rgb);
    XRectangle r1 = cell(t, 1, 0);
    EXPECT_NE(xt_pixel(t, r1.x + r1.width - 3, r1.y + r1.height - 3), fg_rgb);
    xt_screenshot(t, "table-selected-row");
    XRectangle label = cell(t, XRTTBL_LABEL, 0);
    ASSERT_TRUE(xt_click(t, label.x + label.width / 2, label.y + label.height / 2));
    ASSERT_EQ(s.calls.size(), 2u);
    EXPECT_EQ(s.calls[1].row, -1);
    EXPECT_EQ(s.calls[1].column, 0);
}

TEST(Table, MakeCellVisibleMovesTheScrollBar)
{
    Widget t = make_table("scroll");
    XtVaSetValues(t, XmNxrtTblNumColumns, 2, XmNxrtTblNumRows, 0, XmNxrtTblColumnLabels, labels3, nullptr);
    std::vector<std::string> texts;
    for (int i = 0; i < 200; i++)
        texts.push_back("row " + std::to_string(i));
    std::vector<String> ptrs;
    for (auto &s : texts) {
        ptrs.push_back((String)s.c_str());
        ptrs.push_back((String) "x");
    }
    ASSERT_TRUE(XrtTblAddRows(t, 0, 200, ptrs.data(), (int)ptrs.size()));
    xt_pump();
    Widget vsb = xt_find(t, "vertScrollBar");
    ASSERT_NE(vsb, nullptr);
    EXPECT_TRUE(XtIsManaged(vsb));
    EXPECT_FALSE(XtIsManaged(xt_find(t, "horizScrollBar")));
    EXPECT_EQ(xt_get_int(vsb, XmNvalue), 0);
    ASSERT_TRUE(XrtTblMakeCellVisible(t, 150, XRTTBL_ALL));
    xt_pump();
    int top = xt_get_int(vsb, XmNvalue);
    EXPECT_GT(top, 100);
    EXPECT_LE(top, 150);
    XRectangle r = cell(t, 150, 0);
    EXPECT_LE(r.y + r.height, (int)xt_get_dim(t, XmNheight));
    XRectangle gone;
    EXPECT_FALSE(XrtTblGetCellRect(t, 0, 0, &gone));
    // The row just above is made visible by scrolling up to it.
    ASSERT_TRUE(XrtTblMakeCellVisible(t, top - 1, XRTTBL_ALL));
    EXPECT_EQ(xt_get_int(vsb, XmNvalue), top - 1);
    EXPECT_FALSE(XrtTblMakeCellVisible(t, 200, XRTTBL_ALL));
    xt_pump();
    xt_screenshot(t, "table-made-visible");
}

// The event table across two loads, with the calls the viewer makes: the
// context left by the first load's last column setting must not add a
// column at the second, which has one data field less.
void etable_init(Widget t, int columns)
{
    static String labels[] = {(String) "name", (String) "time", (String) "tid", (String) "lwpid", (String) "cpu",
                              (String) "pid",  (String) "vid",  (String) "size", (String) "fd", nullptr};
    String *copy = new String[columns + 1];
    for (int i = 0; i < columns; i++)
        copy[i] = labels[i];
    copy[columns] = nullptr;
    XtVaSetValues(t, XmNxrtTblNumRows, 1, XmNxrtTblNumColumns, columns, XmNxrtTblColumnLabels, copy,
                  XmNxrtTblPixelWidthContext, XRTTBL_VARIABLE, XmNxrtTblPixelHeightContext, XRTTBL_VARIABLE, nullptr);
    delete[] copy;
}

int suspend(Widget t)
{
    int saved = xt_get_int(t, XmNxrtTblRepaint);
    XtVaSetValues(t, XmNxrtTblRepaint, XRTTBL_REPAINT_OFF, nullptr);
    return saved;
}

void user_columns(Widget t, int columns, int width)
{
    int saved = suspend(t);
    for (int c = 7; c < columns; c++) {
        XrtTblContext ctx = {XRTTBL_ALL, c};
        XtVaSetValues(t, XmNxrtTblContext, &ctx, XmNxrtTblPixelWidthContext, width, nullptr);
    }
    XtVaSetValues(t, XmNxrtTblRepaint, saved, nullptr);
}

void etable_clear(Widget t, int columns)
{
    ASSERT_TRUE(XrtTblDeleteRows(t, 0, xt_get_int(t, XmNxrtTblNumRows)));
    user_columns(t, columns, XRTTBL_HIDDEN);
}

// One selected event more; `shown`: some selected event has a value in the
// data-field columns.
void add_event_row(Widget t, int columns, const char *user, bool shown)
{
    int saved = suspend(t);
    user_columns(t, columns, shown ? XRTTBL_VARIABLE : XRTTBL_HIDDEN);
    const char *texts[] = {"write", "1.250000", "3", "3", "0", "1200", "1", user, user};
    int row = xt_get_int(t, XmNxrtTblNumRows);
    ASSERT_TRUE(XrtTblAddRows(t, row, 1, (String *)texts, columns));
    XtVaSetValues(t, XmNxrtTblRepaint, saved, nullptr);
    ASSERT_TRUE(XrtTblMakeCellVisible(t, row, XRTTBL_ALL));
}

TEST(Table, EventTableAcrossTwoLoads)
{
    Arg a[3];
    XtSetArg(a[0], XmNxrtTblMode, XRTTBL_MODE_LIST);
    XtSetArg(a[1], XmNxrtTblSelectionPolicy, XRTTBL_SELECT_SINGLE);
    XtSetArg(a[2], XmNxrtTblEditableContext, False);
    Widget t = make_table("mainDetailTable", a, 3);
    etable_init(t, 9);
    etable_clear(t, 9);
    add_event_row(t, 9, "64", true);
    add_event_row(t, 9, nullptr, true);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumRows), 2);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumColumns), 9);
    xt_pump();
    EXPECT_EQ(cell(t, 0, 8).width, cell(t, XRTTBL_LABEL, 8).width);
    // The second load: one data field less.
    etable_init(t, 8);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumColumns), 8);
    etable_clear(t, 8);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumRows), 0);
    add_event_row(t, 8, nullptr, false);
    xt_pump();
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumColumns), 8);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumRows), 1);
    XRectangle r;
    EXPECT_FALSE(XrtTblGetCellRect(t, 0, 7, &r));   // hidden: no value in it
    XRectangle name = cell(t, 0, 0), vid = cell(t, 0, 6);
    int pad = cell(t, XRTTBL_LABEL, 6).width - std::max(text_width(t, "vid"), text_width(t, "1"));
    EXPECT_EQ(name.width, std::max(text_width(t, "write"), text_width(t, "name")) + pad);
    EXPECT_GT(vid.x, name.x);
    EXPECT_STREQ(XrtTblGetCellValue(t, 0, 1), "1.250000");
    xt_screenshot(t, "table-event-table");
}

// The bar statistics dialog: a template message box in a dialog shell
// with a table of nine rows of two cells, no scroll bars or borders.
TEST(Table, StatisticsTableWidensInItsDialog)
{
    XtApp &app = xt_app();
    form();
    xt_show(app.shell);
    Arg sa[1];
    XtSetArg(sa[0], XmNallowShellResize, True);
    Widget shell = XmCreateDialogShell(app.shell, (char *)"hstatShell", sa, 1);
    Arg ma[2];
    XtSetArg(ma[0], XmNdialogType, XmDIALOG_TEMPLATE);
    XtSetArg(ma[1], XmNautoUnmanage, False);
    Widget mb = XmCreateMessageBox(shell, (char *)"hstatMB", ma, 2);
    Widget t = XtVaCreateWidget("hstatTable", xtXrtTableWidgetClass, mb, XmNxrtTblAllowCellResize, False,
                                XmNxrtTblAllowResize, False, XmNxrtTblBorderTypeContext, XRTTBL_BORDER_NONE,
                                XmNxrtTblDisplayHorizScrollBar, XRTTBL_DISPSB_NEVER, XmNxrtTblDisplayVertScrollBar,
                                XRTTBL_DISPSB_NEVER, XmNxrtTblEditableContext, False, XmNxrtTblTrackCursor, False,
                                XmNxrtTblTraversableContext, False, XmNxrtTblVisibleColumns, 2,
                                XmNxrtTblVisibleRows, 9, nullptr);
    XtManageChild(t);
    XtManageChild(mb);
    xt_pump();
    int table_w0 = xt_get_dim(t, XmNwidth), shell_w0 = xt_get_dim(shell, XmNwidth);
    // The fixed texts and the column layout, then the values: cells past
    // the table grow it; the table is never sized.
    const char *fixed[] = {"Statistics for bar:",           "This bar contains values",
                           "    greater than or equal to:", "    and less than:",
                           "Number of values in this bar:", "Number of values in all bars:",
                           "Percent of values in this bar:", "Percent of values up to",
                           "    and including this bar:"};
    for (int r = 0; r < 9; r++) {
        XrtTblContext c = {r, 0};
        XtVaSetValues(t, XmNxrtTblContext, &c, XmNxrtTblCellValueContext, fixed[r], nullptr);
    }
    XrtTblContext col0 = {XRTTBL_ALL, 0}, col1 = {XRTTBL_ALL, 1};
    XtVaSetValues(t, XmNxrtTblContext, &col0, XmNxrtTblPixelWidthContext, XRTTBL_VARIABLE, nullptr);
    XtVaSetValues(t, XmNxrtTblContext, &col1, XmNxrtTblAlignmentContext, XRTTBL_ALIGN_MIDDLE_END,
                  XmNxrtTblCharWidthContext, 5, nullptr);
    const char *values[] = {"0", nullptr, "2.000", "2.003", "50", "200", "25%", nullptr, "25%"};
    for (int r = 0; r < 9; r++)
        if (values[r]) {
            XrtTblContext c = {r, 1};
            XtVaSetValues(t, XmNxrtTblContext, &c, XmNxrtTblCellValueContext, values[r], nullptr);
        }
    xt_pump();
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumRows), 9);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblNumColumns), 2);
    EXPECT_FALSE(XtIsManaged(xt_find(t, "vertScrollBar")));
    EXPECT_FALSE(XtIsManaged(xt_find(t, "horizScrollBar")));
    int widest = text_width(t, "Percent of values in this bar:");
    XRectangle c0 = cell(t, 8, 0), c1 = cell(t, 8, 1);
    EXPECT_GT(c0.width, widest);
    EXPECT_LT(c0.width, widest + 20);
    // Every row and both columns are in the table's window.
    EXPECT_LE(c1.x + c1.width, (int)xt_get_dim(t, XmNwidth));
    EXPECT_LE(c1.y + c1.height, (int)xt_get_dim(t, XmNheight));
    EXPECT_GT((int)xt_get_dim(t, XmNwidth), table_w0);
    EXPECT_GT((int)xt_get_dim(shell, XmNwidth), shell_w0);
    EXPECT_STREQ(XrtTblGetCellValue(t, 6, 1), "25%");
    xt_screenshot(t, "table-bar-statistics");
}

} // namespace
