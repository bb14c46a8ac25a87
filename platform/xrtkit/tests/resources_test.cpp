// Resources of every class as the viewer's windows give them at creation:
// XtGetValues returns each value (floats by their bits), unset floats read
// the default mark, the two style converters read the viewer's texts and
// refuse bad ones, fonts the server lacks fall back with Motif's warning,
// and XtRemoveAllCallbacks works on every callback list of the kit.
#include <gtest/gtest.h>

#include <Xrt/GearCombo.h>
#include <Xrt/Graph.h>
#include <Xrt/PushButton.h>
#include <Xrt/TabButton.h>
#include <Xrt/TabManager.h>
#include <Xrt/Table.h>
#include <Xrt/Toolbar.h>

#include <Xm/Form.h>
#include <Xm/PushB.h>

#include "xtest.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Reinterprets the float's four bytes as an integer, so comparisons see the exact pattern and not
// a rounded decimal. memcpy is the well-defined way to do it; reading the float through a uint32_t
// pointer would break the aliasing rules.
uint32_t bits_of(float f)
{
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

// Converts a text resource value the way the window builders do: in the
// context of the new widget's parent; false when the converter refuses.
template <class T> bool convert(Widget parent, const char *type, const char *text, T *out)
{
    // The size counts the terminating null, as Xt expects of XtRString values: "()" goes in with
    // size 3, and an empty text with size 1.
    XrmValue from, to;
    from.addr = (XPointer)text;
    from.size = strlen(text) + 1;
    // Pointing addr at the caller's variable makes Xt store the result there instead of in
    // converter-owned memory. The size must match what the converter produces: the pointer itself
    // for styles and font lists, an int for the enum types.
    to.addr = (XPointer)out;
    to.size = sizeof(T);
    return XtConvertAndStore(parent, XtRString, &from, (char *)type, &to);
}

// Builds the one form that the tests share as parent, on the first call, and hands back the same
// widget afterwards. Since it outlives each test, a test that creates children destroys them
// before it ends.
Widget form()
{
    static Widget f;
    if (!f) {
        XtApp &app = xt_app();
        // These run before the first conversion and the first widget: TimelineGraph, for one,
        // converts its grid style before it creates any graph.
        XrtGraphInitialize();
        XrtPushButtonInitialize();
        f = XmCreateForm(app.shell, (char *)"form", nullptr, 0);
        XtManageChild(f);
        // The shell gets a size of its own because the form is still empty and offers none. Once
        // the shell is realized, a child created later gets a window only when it is managed.
        XtVaSetValues(app.shell, XmNwidth, 700, XmNheight, 500, nullptr);
        XtRealizeWidget(app.shell);
    }
    return f;
}

// One expected resource value. The kind picks the getter that reads it. Str rows compare text and
// leave value at 0; the other kinds use value and leave text null.
struct Expect {
    const char *name;
    // The kind has to match the resource's real type, because XtGetValues writes as many bytes as
    // the resource has: a Boolean or a Dimension is narrower than an int.
    enum Kind { Int, Flag, Bits, Str, Dim } kind;
    // Wide enough for both a float's bit pattern such as 0x7F7FFFFF and a negative setting such as
    // -999.
    long value;
    const char *text = nullptr;
};

// Reads each listed resource back from the widget and compares it. The checks are EXPECTs, so one
// wrong value does not hide the rows after it.
void check(Widget w, const std::vector<Expect> &list)
{
    for (const Expect &e : list) {
        // Without the trace a failure would show only the expression e.name, not which resource
        // was wrong.
        SCOPED_TRACE(e.name);
        switch (e.kind) {
        case Expect::Int: EXPECT_EQ(xt_get_int(w, e.name), e.value); break;
        case Expect::Flag: EXPECT_EQ(xt_get_bool(w, e.name), e.value != 0); break;
        // Compared as bits, so two floats that print alike still differ, such as the near-maximum
        // 0x7F7FFFEE and the default mark 0x7F7FFFFF.
        case Expect::Bits: EXPECT_EQ(xt_get_float_bits(w, e.name), (uint32_t)e.value); break;
        case Expect::Str: EXPECT_EQ(xt_get_string(w, e.name), e.text); break;
        case Expect::Dim: EXPECT_EQ(xt_get_dim(w, e.name), e.value); break;
        }
    }
}

// The value lies only 17 representable steps below the largest float: 0x7F7FFFFF minus 0x7F7FFFEE
// is 0x11. A test for the mark that allowed a tolerance would take it for unset.
const float k_near_max = 3.40282e38f;   // the spacing the timeline gives: set, not the mark

TEST(Resources, NearMaxFloatIsNotTheMark)
{
    EXPECT_EQ(bits_of(k_near_max), 0x7F7FFFEEu);
    EXPECT_EQ(bits_of(XRT_FLOAT_DEFAULT), XRT_FLOAT_DEFAULT_BITS);
    // The argument value carries the float's bits, not its number: 1.0 becomes 0x3F800000 and not
    // the integer 1.
    EXPECT_EQ((uint32_t)XrtFloatToArgVal(1.0), 0x3F800000u);
    EXPECT_FALSE(XrtFloatIsDefault(k_near_max));
    EXPECT_TRUE(XrtFloatIsDefault(XRT_FLOAT_DEFAULT));
}

// Creates the graph with the window's full argument list, reads everything back, then changes a
// float and a style on the live widget. It covers set values, unset floats, the use-default flags
// and ownership of the style.
TEST(Resources, TimelineGraph)
{
    Widget parent = form();
    XrtDataStyle *grid = nullptr;
    // An ASSERT, because grid goes into the argument list below. The seven fields come back
    // further down as lpat, fpat, color, width, point, pcolor and psize.
    ASSERT_TRUE(convert(parent, XmRXrtDataStyle, "(LpatSolid FpatSolid \"grey\" 1 PointNone \"white\" 0)", &grid));
    // Room for 24 arguments, of which 21 are filled; a longer list needs a larger array. The n++
    // stands outside XtSetArg because the macro may evaluate its first argument more than once.
    Arg a[24];
    int n = 0;
    XtSetArg(a[n], XmNxrtAxisBoundingBox, True), n++;
    XtSetArg(a[n], XmNxrtBorder, XRT_BORDER_3D_OUT), n++;
    XtSetArg(a[n], XmNxrtDoubleBuffer, True), n++;
    XtSetArg(a[n], XmNxrtFrontDataset, XRT_DATASET2), n++;
    XtSetArg(a[n], XmNxrtGraphBorder, XRT_BORDER_ETCHED_IN), n++;
    XtSetArg(a[n], XmNxrtGraphX, 0), n++;
    XtSetArg(a[n], XmNxrtGraphY, 0), n++;
    XtSetArg(a[n], XmNxrtType2, XRT_TYPE_PLOT), n++;
    // Arguments travel as integers, so a plain float would be converted to a whole number on
    // assignment. The helper passes its bits instead.
    XtSetArg(a[n], XmNxrtXGrid, XrtFloatToArgVal(k_near_max)), n++;
    XtSetArg(a[n], XmNxrtXTitle, "time (milliseconds)"), n++;
    XtSetArg(a[n], XmNxrtY2Num, XrtFloatToArgVal(k_near_max)), n++;
    XtSetArg(a[n], XmNxrtY2Precision, 0), n++;
    XtSetArg(a[n], XmNxrtYAxisMult, XrtFloatToArgVal(1.0)), n++;
    XtSetArg(a[n], XmNxrtYGridDataStyle, grid), n++;
    XtSetArg(a[n], XmNxrtYPrecision, 0), n++;
    XtSetArg(a[n], XmNxrtYTitle, "virtual threads (vid)"), n++;
    XtSetArg(a[n], XmNxrtYTitleRotation, XRT_ROTATE_90), n++;
    XtSetArg(a[n], XmNx, 0), n++;
    XtSetArg(a[n], XmNy, 0), n++;
    XtSetArg(a[n], XmNwidth, 412), n++;
    XtSetArg(a[n], XmNheight, 353), n++;
    // Created but not managed, so the form does not lay it out and the width 412 and height 353
    // read back as given.
    Widget g = XtCreateWidget("mainTimelineGraph", xtXrtGraphWidgetClass, parent, a, n);
    // Many expected values are plain numbers and not the constants used above, which pins the
    // constants too: XRT_DATASET2 must be 2, XRT_BORDER_ETCHED_IN 5 and XRT_ROTATE_90 2. The rows
    // for GraphX, YPrecision and Y2Precision show that setting a value turns its use-default flag
    // off, although the list never sets the flag; YNum, left alone, keeps its flag at 1.
    check(g, {{XmNxrtAxisBoundingBox, Expect::Flag, 1},
              {XmNxrtBorder, Expect::Int, 1},
              {XmNxrtDoubleBuffer, Expect::Flag, 1},
              {XmNxrtFrontDataset, Expect::Int, 2},
              {XmNxrtGraphBorder, Expect::Int, 5},
              {XmNxrtGraphX, Expect::Int, 0},
              {XmNxrtGraphY, Expect::Int, 0},
              {XmNxrtGraphXUseDefault, Expect::Flag, 0},
              {XmNxrtType2, Expect::Int, 1},
              {XmNxrtXGrid, Expect::Bits, 0x7F7FFFEE},
              {XmNxrtXTitle, Expect::Str, 0, "time (milliseconds)"},
              {XmNxrtY2Num, Expect::Bits, 0x7F7FFFEE},
              {XmNxrtY2Precision, Expect::Int, 0},
              {XmNxrtY2PrecisionUseDefault, Expect::Flag, 0},   // set: followed
              {XmNxrtYAxisMult, Expect::Bits, 0x3F800000},
              {XmNxrtYPrecision, Expect::Int, 0},
              {XmNxrtYPrecisionUseDefault, Expect::Flag, 0},
              {XmNxrtYTitle, Expect::Str, 0, "virtual threads (vid)"},
              {XmNxrtYTitleRotation, Expect::Int, 2},
              {XmNwidth, Expect::Dim, 412},
              {XmNheight, Expect::Dim, 353},
              // Floats the window leaves unset read the mark.
              {XmNxrtXAxisMin, Expect::Bits, 0x7F7FFFFF},
              {XmNxrtXAxisMax, Expect::Bits, 0x7F7FFFFF},
              {XmNxrtYAxisMin, Expect::Bits, 0x7F7FFFFF},
              {XmNxrtY2AxisMax, Expect::Bits, 0x7F7FFFFF},
              {XmNxrtYAxisConst, Expect::Bits, 0x7F7FFFFF},
              {XmNxrtXMarker, Expect::Bits, 0x7F7FFFFF},
              {XmNxrtYTick, Expect::Bits, 0x7F7FFFFF},
              {XmNxrtY2Tick, Expect::Bits, 0x7F7FFFFF},
              {XmNxrtYNumUseDefault, Expect::Flag, 1}});
    // The grid style is the widget's copy of the converted one.
    XrtDataStyle *got = (XrtDataStyle *)xt_get_ptr(g, XmNxrtYGridDataStyle);
    // Stops here on null, since the lines below read through the pointer.
    ASSERT_NE(got, nullptr);
    EXPECT_NE(got, grid);
    EXPECT_EQ(got->lpat, XRT_LPAT_SOLID);
    EXPECT_EQ(got->fpat, XRT_FPAT_SOLID);
    EXPECT_STREQ(got->color, "grey");
    EXPECT_EQ(got->width, 1);
    EXPECT_EQ(got->point, XRT_POINT_NONE);
    EXPECT_STREQ(got->pcolor, "white");
    EXPECT_EQ(got->psize, 0);
    // A float set later arrives by its bits too; the style's replacement is
    // copied, so the caller's may go.
    XrtDataStyle mine = {XRT_LPAT_SOLID, XRT_FPAT_SOLID, "grey", 1, XRT_POINT_NONE, "white", 7, 0, nullptr};
    // In a variable argument list a bare float would be promoted to double and misread by Xt, so
    // the helper is needed here too. The style is a local variable, which makes the widget's own
    // copy essential.
    XtVaSetValues(g, XmNxrtXAxisMin, XrtFloatToArgVal(-2.5), XmNxrtYGridDataStyle, &mine, nullptr);
    // Changing the caller's struct after the call exposes a shared pointer: the widget must still
    // report 7, not 99.
    mine.psize = 99;
    // An exact comparison is fine, as -2.5 has an exact binary form.
    EXPECT_EQ(xt_get_float(g, XmNxrtXAxisMin), -2.5f);
    EXPECT_EQ(((XrtDataStyle *)xt_get_ptr(g, XmNxrtYGridDataStyle))->psize, 7);
    // Outside event dispatch Xt destroys the widget at once, so the next test finds the shared
    // form without it.
    XtDestroyWidget(g);
}

// Covers the graph settings that the timeline does not: a font list, a list of data styles, and
// margins and positions of zero, some with their use-default flag cleared explicitly and some
// without.
TEST(Resources, PannerGraph)
{
    Widget parent = form();
    XmFontList font = nullptr;
    ASSERT_TRUE(convert(parent, XmRFontList, "-adobe-times-medium-r-normal--10-100-75-75-p-54-iso8859-1", &font));
    XrtDataStyle **styles2 = nullptr;
    // The outer parentheses make a list and the inner ones a style, so this text gives a list of
    // exactly one.
    ASSERT_TRUE(convert(parent, XmRXrtDataStyles, "((LpatSolid FpatSolid \"black\" 3 PointBox \"black\" 3))", &styles2));
    Arg a[24];
    int n = 0;
    XtSetArg(a[n], XmNxrtAxisFont, font), n++;
    XtSetArg(a[n], XmNxrtDataStyles2, styles2), n++;
    XtSetArg(a[n], XmNxrtDoubleBuffer, True), n++;
    XtSetArg(a[n], XmNxrtFooterBorder, XRT_BORDER_NONE), n++;
    XtSetArg(a[n], XmNxrtFooterBorderWidth, 0), n++;
    XtSetArg(a[n], XmNxrtFooterX, 0), n++;
    XtSetArg(a[n], XmNxrtFooterY, 0), n++;
    XtSetArg(a[n], XmNxrtFooterXUseDefault, False), n++;
    XtSetArg(a[n], XmNxrtFooterYUseDefault, False), n++;
    XtSetArg(a[n], XmNxrtFrontDataset, XRT_DATASET2), n++;
    XtSetArg(a[n], XmNxrtGraphMarginBottom, 0), n++;
    XtSetArg(a[n], XmNxrtGraphMarginLeft, 0), n++;
    XtSetArg(a[n], XmNxrtGraphMarginRight, 0), n++;
    XtSetArg(a[n], XmNxrtGraphMarginTop, 0), n++;
    XtSetArg(a[n], XmNxrtGraphMarginBottomUseDefault, False), n++;
    XtSetArg(a[n], XmNxrtHeaderX, 0), n++;
    XtSetArg(a[n], XmNxrtHeaderY, 0), n++;
    XtSetArg(a[n], XmNxrtType2, XRT_TYPE_PLOT), n++;
    // Zero is a real setting: it must read back as 0x00000000, while the XGrid left unset below
    // reads 0x7F7FFFFF.
    XtSetArg(a[n], XmNxrtYAxisConst, XrtFloatToArgVal(0.0)), n++;
    XtSetArg(a[n], XmNxrtYAxisMult, XrtFloatToArgVal(1.0)), n++;
    Widget g = XtCreateWidget("mainPannerGraph", xtXrtGraphWidgetClass, parent, a, n);
    check(g, {{XmNxrtDoubleBuffer, Expect::Flag, 1},
              {XmNxrtFooterBorder, Expect::Int, 0},
              {XmNxrtFooterBorderWidth, Expect::Int, 0},
              {XmNxrtFooterX, Expect::Int, 0},
              {XmNxrtFooterY, Expect::Int, 0},
              {XmNxrtFooterXUseDefault, Expect::Flag, 0},
              {XmNxrtFooterYUseDefault, Expect::Flag, 0},
              {XmNxrtFrontDataset, Expect::Int, 2},
              {XmNxrtGraphMarginBottom, Expect::Int, 0},
              {XmNxrtGraphMarginLeft, Expect::Int, 0},
              {XmNxrtGraphMarginRight, Expect::Int, 0},
              {XmNxrtGraphMarginTop, Expect::Int, 0},
              {XmNxrtGraphMarginBottomUseDefault, Expect::Flag, 0},
              // Margins given without their flag are used as given.
              {XmNxrtGraphMarginLeftUseDefault, Expect::Flag, 0},
              {XmNxrtHeaderX, Expect::Int, 0},
              {XmNxrtHeaderY, Expect::Int, 0},
              {XmNxrtType2, Expect::Int, 1},
              {XmNxrtYAxisConst, Expect::Bits, 0x00000000},
              {XmNxrtYAxisMult, Expect::Bits, 0x3F800000},
              {XmNxrtXGrid, Expect::Bits, 0x7F7FFFFF}});
    // Checks only that there is a font list, not that it is the pointer passed in.
    EXPECT_NE(xt_get_ptr(g, XmNxrtAxisFont), nullptr);
    XrtDataStyle **got = (XrtDataStyle **)xt_get_ptr(g, XmNxrtDataStyles2);
    ASSERT_NE(got, nullptr);
    // The count must be right before got[0] is used. The list ends with a null pointer, which is
    // why got[1] may be read below and must be null.
    ASSERT_EQ(XrtDataStylesCount(got), 1);
    EXPECT_EQ(got[0]->lpat, XRT_LPAT_SOLID);
    EXPECT_EQ(got[0]->fpat, XRT_FPAT_SOLID);
    EXPECT_STREQ(got[0]->color, "black");
    EXPECT_EQ(got[0]->width, 3);
    EXPECT_EQ(got[0]->point, XRT_POINT_BOX);
    EXPECT_STREQ(got[0]->pcolor, "black");
    EXPECT_EQ(got[0]->psize, 3);
    EXPECT_EQ(got[1], nullptr);
    XtDestroyWidget(g);
}

// Sets little at creation, so it also checks defaults: the type is XRT_TYPE_PLOT without being
// given, and both precision flags stay on. It then switches the same widget to bars.
TEST(Resources, PlotGraph)
{
    Widget g = XtVaCreateWidget("plotGraph", xtXrtGraphWidgetClass, form(), XmNxrtBarClusterWidth, 80, XmNwidth, 601,
                                XmNheight, 352, nullptr);
    check(g, {{XmNxrtBarClusterWidth, Expect::Int, 80},
              {XmNwidth, Expect::Dim, 601},
              {XmNheight, Expect::Dim, 352},
              {XmNxrtType, Expect::Int, XRT_TYPE_PLOT},
              // Left unset: the digits come from the spacing.
              {XmNxrtYPrecisionUseDefault, Expect::Flag, 1},
              {XmNxrtY2PrecisionUseDefault, Expect::Flag, 1}});
    // The settings the plot gets when it draws a histogram.
    XtVaSetValues(g, XmNxrtType, XRT_TYPE_BAR, XmNxrtYTitleRotation, XRT_ROTATE_90, XmNxrtYTitle, "count", nullptr);
    // XRT_TYPE_BAR and XRT_ROTATE_90 both read back as 2; they belong to different resources.
    check(g, {{XmNxrtType, Expect::Int, 2}, {XmNxrtYTitleRotation, Expect::Int, 2}, {XmNxrtYTitle, Expect::Str, 0, "count"}});
    XtDestroyWidget(g);
}

TEST(Resources, EventTableFontFallsBackWithWarning)
{
    Widget parent = form();
    XmFontList font = nullptr;
    // Only the conversion runs under capture, so a warning found in err comes from it. Googletest
    // allows one stderr capture at a time, so GetCapturedStderr has to follow before another
    // starts.
    testing::internal::CaptureStderr();
    bool ok = convert(parent, XmRFontList, "-dt-interface user-medium-r-normal-xs sans-10-100-72-72-m-60-iso8859-1", &font);
    std::string err = testing::internal::GetCapturedStderr();
    // Motif warns that it cannot load the font and still yields a list.
    EXPECT_TRUE(ok);
    EXPECT_NE(font, nullptr);
    // Looks for the word that Xt's default handler puts before its warnings, not the message
    // itself; the captured text is printed if the word is missing.
    EXPECT_NE(err.find("Warning"), std::string::npos) << err;
    Widget t = XtVaCreateWidget("mainDetailTable", xtXrtTableWidgetClass, parent, XmNxrtTblAllowCellResize, False,
                                XmNxrtTblEditableContext, False, XmNxrtTblFontListContext, font, XmNxrtTblMode,
                                XRTTBL_MODE_LIST, XmNxrtTblSelectionPolicy, XRTTBL_SELECT_SINGLE,
                                XmNxrtTblTrackCursor, False, XmNxrtTblTraversableContext, False, nullptr);
    check(t, {{XmNxrtTblAllowCellResize, Expect::Flag, 0},
              {XmNxrtTblEditableContext, Expect::Flag, 0},
              {XmNxrtTblMode, Expect::Int, 0},
              {XmNxrtTblSelectionPolicy, Expect::Int, 1},
              {XmNxrtTblTrackCursor, Expect::Flag, 0},
              {XmNxrtTblTraversableContext, Expect::Flag, 0}});
    EXPECT_NE(xt_get_ptr(t, XmNxrtTblFontListContext), nullptr);
    // Managing the table under the realized form gives it a window, and pumping the events lets it
    // draw. No check follows: the step passes if drawing with the fallback font does not bring the
    // program down.
    XtManageChild(t);
    xt_pump();   // drawn with whatever font list it got
    XtDestroyWidget(t);
}

// First the plain creation values, then settings made through a context. The second half shows
// which cells a setting reaches and what a read returns for the current context.
TEST(Resources, StatisticsTable)
{
    Widget t = XtVaCreateWidget("hstatTable", xtXrtTableWidgetClass, form(), XmNxrtTblAllowCellResize, False,
                                XmNxrtTblAllowResize, False, XmNxrtTblBorderTypeContext, XRTTBL_BORDER_NONE,
                                XmNxrtTblDisplayHorizScrollBar, XRTTBL_DISPSB_NEVER, XmNxrtTblDisplayVertScrollBar,
                                XRTTBL_DISPSB_NEVER, XmNxrtTblEditableContext, False, XmNxrtTblTrackCursor, False,
                                XmNxrtTblTraversableContext, False, XmNxrtTblVisibleColumns, 2,
                                XmNxrtTblVisibleRows, 9, nullptr);
    check(t, {{XmNxrtTblAllowCellResize, Expect::Flag, 0},
              {XmNxrtTblAllowResize, Expect::Flag, 0},
              {XmNxrtTblBorderTypeContext, Expect::Int, 0},
              {XmNxrtTblDisplayHorizScrollBar, Expect::Int, 2},
              {XmNxrtTblDisplayVertScrollBar, Expect::Int, 2},
              {XmNxrtTblEditableContext, Expect::Flag, 0},
              {XmNxrtTblTrackCursor, Expect::Flag, 0},
              {XmNxrtTblTraversableContext, Expect::Flag, 0},
              {XmNxrtTblVisibleColumns, Expect::Int, 2},
              {XmNxrtTblVisibleRows, Expect::Int, 9}});
    // Cell settings through a context, in argument order: the column
    // layout and one value of the bar statistics.
    XtVaSetValues(t, XmNxrtTblNumRows, 9, XmNxrtTblNumColumns, 2, nullptr);
    // A context is a row and a column. XRTTBL_ALL as the row covers the whole column, so col0 and
    // col1 each name a column, while cell is row 4, column 1 of the 9 by 2 table.
    XrtTblContext col0 = {XRTTBL_ALL, 0}, col1 = {XRTTBL_ALL, 1}, cell = {4, 1};
    // Each context applies to the settings after it, up to the next context. The pixel width goes
    // to column 0, the alignment and character width to column 1, and "50" to cell (4, 1) alone.
    // Reordering the arguments would move the settings to other cells.
    XtVaSetValues(t, XmNxrtTblContext, &col0, XmNxrtTblPixelWidthContext, XRTTBL_VARIABLE, XmNxrtTblContext, &col1,
                  XmNxrtTblAlignmentContext, XRTTBL_ALIGN_MIDDLE_END, XmNxrtTblCharWidthContext, 5, XmNxrtTblContext,
                  &cell, XmNxrtTblCellValueContext, "50", nullptr);
    EXPECT_STREQ(XrtTblGetCellValue(t, 4, 1), "50");
    // The neighbour in the same row has no value, so the text did not spread past its cell.
    EXPECT_EQ(XrtTblGetCellValue(t, 4, 0), nullptr);
    // Reads use the last context set, here cell (4, 1). That cell was given no alignment or width
    // of its own, so the values found are those of column 1.
    EXPECT_EQ(xt_get_int(t, XmNxrtTblAlignmentContext), XRTTBL_ALIGN_MIDDLE_END);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblCharWidthContext), 5);
    EXPECT_EQ(xt_get_string(t, XmNxrtTblCellValueContext), "50");
    // Moves the context back to column 0 without changing any cell. The reads that follow must
    // give column 0's own pixel width, and an alignment untouched by the one set for column 1.
    XtVaSetValues(t, XmNxrtTblContext, &col0, nullptr);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblPixelWidthContext), XRTTBL_VARIABLE);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblAlignmentContext), XRTTBL_ALIGN_MIDDLE_BEGIN);
    XrtTblContext *ctx = (XrtTblContext *)xt_get_ptr(t, XmNxrtTblContext);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->row, XRTTBL_ALL);
    EXPECT_EQ(ctx->column, 0);
    XtDestroyWidget(t);
}

// Creates a toolbar, a combo box and a tab manager as the windows do and reads their settings
// back, including those that a child carries on behalf of its parent.
TEST(Resources, GearClasses)
{
    Widget parent = form();
    Widget bar = XtVaCreateWidget("mainToolbar", xmXrtToolbarWidgetClass, parent, XmNheight, 15, nullptr);
    EXPECT_EQ(xt_get_dim(bar, XmNheight), 15);
    // The button is a plain Motif push button, which has no such resource itself. The position is
    // a constraint that the toolbar gives its children, so it works only under a toolbar parent.
    Widget prev = XtVaCreateWidget("mainToolbarPrevB", xmPushButtonWidgetClass, bar, XmNxrtGearPosition, 0, nullptr);
    EXPECT_EQ(xt_get_int(prev, XmNxrtGearPosition), 0);

    Widget combo = XtVaCreateWidget("mainNavComboBox", xmXrtGearComboWidgetClass, parent, XmNxrtGearArrowType,
                                    XRTGEAR_ARROW_WITH_UNDERBAR, XmNxrtGearPickListIndex, XRTGEAR_NONE, XmNeditable,
                                    False, XmNcursorPositionVisible, False, nullptr);
    // Pins the constants as numbers: the arrow type with underbar is 2 and XRTGEAR_NONE is -999.
    check(combo, {{XmNxrtGearArrowType, Expect::Int, 2},
                  {XmNxrtGearPickListIndex, Expect::Int, -999},
                  {XmNeditable, Expect::Flag, 0},
                  {XmNcursorPositionVisible, Expect::Flag, 0}});
    // The navigation list set at a load: list, index 1 and value "time".
    static const char *navby[] = {"current probe", "time", "current tid", "current lwpid",
                                  "current cpu", "current pid", "current vid", nullptr};
    // The index counts from 0, so 1 names "time", the same entry as the value given with it. The
    // list carries no count and ends with a null pointer.
    XtVaSetValues(combo, XmNxrtGearPickList, navby, XmNxrtGearPickListIndex, 1, XmNvalue, "time", nullptr);
    EXPECT_EQ(xt_get_int(combo, XmNxrtGearPickListIndex), 1);
    EXPECT_EQ(xt_get_string(combo, XmNvalue), "time");

    Widget tabs = XtVaCreateWidget("plotTabManager", xmXrtTabManagerWidgetClass, parent, XmNxrtGearPageAttachPolicy,
                                   XRTGEAR_ATTACH_NONE, nullptr);
    EXPECT_EQ(xt_get_int(tabs, XmNxrtGearPageAttachPolicy), 1);
    Widget scatter = XmCreateForm(tabs, (char *)"plotScatterF", nullptr, 0);
    Widget table = XmCreateForm(tabs, (char *)"plotTableF", nullptr, 0);
    // The pages are created before the tab buttons because each button takes its page widget as an
    // argument.
    Widget t0 = XtVaCreateWidget("plotScatterTab", xmXrtTabButtonWidgetClass, tabs, XmNxrtGearPageWidget, scatter,
                                 XmNxrtGearPageNumber, 0, XmNsensitive, False, nullptr);
    Widget t1 = XtVaCreateWidget("plotTableTab", xmXrtTabButtonWidgetClass, tabs, XmNxrtGearPageWidget, table,
                                 XmNxrtGearPageNumber, 1, XmNsensitive, False, nullptr);
    EXPECT_EQ((Widget)xt_get_ptr(t0, XmNxrtGearPageWidget), scatter);
    EXPECT_EQ(xt_get_int(t0, XmNxrtGearPageNumber), 0);
    EXPECT_EQ((Widget)xt_get_ptr(t1, XmNxrtGearPageWidget), table);
    EXPECT_EQ(xt_get_int(t1, XmNxrtGearPageNumber), 1);
    EXPECT_FALSE(xt_get_bool(t1, XmNsensitive));
    // The first tab is active although insensitive and added after pages.
    EXPECT_EQ((Widget)xt_get_ptr(tabs, XmNxrtGearActiveTabWidget), t0);
    // Destroying the manager takes its children along, both the page forms and the tab buttons.
    XtDestroyWidget(tabs);
    XtDestroyWidget(combo);
    XtDestroyWidget(bar);
}

TEST(Resources, ToolbarOrderFollowsPositions)
{
    Widget bar = XtCreateWidget("bar", xmXrtToolbarWidgetClass, form(), nullptr, 0);
    // P appended, Q past the end appended, R before index 1, S before index 0.
    struct {
        const char *name;
        int position;
    } kids[] = {{"P", -1}, {"Q", 5}, {"R", 1}, {"S", 0}};
    Widget w[4];
    // Creation order matters, as each position refers to the children already there. P gives "P",
    // Q at 5 is past the end and gives "PQ", R at 1 gives "PRQ", and S at 0 gives "SPRQ".
    for (int i = 0; i < 4; i++)
        w[i] = XtVaCreateManagedWidget(kids[i].name, xmPushButtonWidgetClass, bar, XmNxrtGearPosition,
                                       kids[i].position, nullptr);
    XtManageChild(bar);
    // Works out the order from what is on screen: it pairs each child's x with its name, sorts by
    // x and joins the names from left to right. It is called again after the move, so it reads
    // fresh geometry.
    auto order = [&] {
        std::vector<std::pair<int, std::string>> v;
        for (Widget c : w)
            v.push_back({xt_geometry(c).x, XtName(c)});
        std::sort(v.begin(), v.end());
        std::string s;
        for (auto &p : v)
            s += p.second;
        return s;
    };
    EXPECT_EQ(order(), "SPRQ");
    // A new position moves the child the same way.
    XtVaSetValues(w[1], XmNxrtGearPosition, 0, nullptr);
    // w is indexed by creation, so w[1] is Q. Taken out of "SPRQ" it leaves "SPR", and put back at
    // 0 it gives "QSPR".
    EXPECT_EQ(order(), "QSPR");
    XtDestroyWidget(bar);
}

// Feeds both style converters texts that each break one rule, then one unusual text that must
// pass, so the limits are checked from both sides.
TEST(Resources, StyleConvertersRefuseBadText)
{
    Widget parent = form();
    const char *bad_style[] = {
        "(LpatSolid FpatSolid \"grey\" 1 PointNone \"white\")",        // a field short
        "(LpatSolid FpatSolid \"grey\" 1 PointNone \"white\" 0 9)",    // one too many
        "(LpatWavy FpatSolid \"grey\" 1 PointNone \"white\" 0)",       // no such pattern
        "(LpatSolid FpatSolid \"grey\" -1 PointNone \"white\" 0)",     // negative width
        "(LpatSolid FpatSolid \"grey 1 PointNone \"white\" 0)",        // unbalanced quote
        "LpatSolid FpatSolid \"grey\" 1 PointNone \"white\" 0",        // no parentheses
        "((LpatSolid FpatSolid \"grey\" 1 PointNone \"white\" 0))",    // a list, not a style
        "",
    };
    // One capture spans both loops, which keeps the converters' complaints out of the test output
    // and lets them be checked together afterwards.
    testing::internal::CaptureStderr();
    for (const char *text : bad_style) {
        // A fresh pointer for every text, so no result carries over from one round to the next.
        XrtDataStyle *s = nullptr;
        EXPECT_FALSE(convert(parent, XmRXrtDataStyle, text, &s)) << text;
    }
    // In order: a list with no style in it, a missing closing parenthesis, text after the end, and
    // a single style without the outer parentheses.
    const char *bad_styles[] = {
        "()",
        "((LpatSolid FpatSolid \"black\" 3 PointBox \"black\" 3)",
        "((LpatSolid FpatSolid \"black\" 3 PointBox \"black\" 3)) extra",
        "(LpatSolid FpatSolid \"black\" 3 PointBox \"black\" 3)",
    };
    for (const char *text : bad_styles) {
        XrtDataStyle **s = nullptr;
        EXPECT_FALSE(convert(parent, XmRXrtDataStyles, text, &s)) << text;
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("XrtDataStyle"), std::string::npos);
    // Names by number and two styles in a list.
    XrtDataStyle **two = nullptr;
    // This text uses what the converters tolerate: extra blanks, numbers for names, colours
    // without quotes and a line width of 0, where -1 was refused above. The point given as 3 must
    // come out as XRT_POINT_BOX.
    ASSERT_TRUE(convert(parent, XmRXrtDataStyles,
                        " ( (2 2 red 1 3 blue 4) (LpatNone FpatNone \"green\" 0 PointStar \"green\" 7) ) ", &two));
    ASSERT_EQ(XrtDataStylesCount(two), 2);
    EXPECT_EQ(two[0]->point, XRT_POINT_BOX);
    EXPECT_STREQ(two[0]->pcolor, "blue");
    EXPECT_EQ(two[1]->lpat, XRT_LPAT_NONE);
    EXPECT_EQ(two[1]->point, XRT_POINT_STAR);
}

TEST(Resources, EnumConvertersTakeNamesAndNumbers)
{
    Widget parent = form();
    // Initializes the classes without creating widgets, so the table and gear conversions below do
    // not depend on another test having run first. Xt ignores the call for a class that is already
    // initialized.
    XtInitializeWidgetClass(xtXrtTableWidgetClass);
    XtInitializeWidgetClass(xmXrtGearComboWidgetClass);
    XtInitializeWidgetClass(xmXrtTabManagerWidgetClass);
    // The rows vary the spelling on purpose: mixed and lower case, a number with blanks around it,
    // and names with or without their group's prefix.
    struct {
        const char *rep, *text;
        int want;
    } good[] = {{XmRXrtBorder, "Border3dOut", XRT_BORDER_3D_OUT},
                {XmRXrtBorder, "borderetchedin", XRT_BORDER_ETCHED_IN},
                {XmRXrtBorder, " 5 ", 5},
                {XmRXrtType, "TypePlot", XRT_TYPE_PLOT},
                {XmRXrtDataset, "Dataset2", XRT_DATASET2},
                {XmRXrtRotate, "Rotate90", XRT_ROTATE_90},
                {XmRXrtOrigin, "OriginMin", XRT_ORIGIN_MIN},
                {XmRXrtTblMode, "mode_list", XRTTBL_MODE_LIST},
                {XmRXrtTblSelectPolicy, "select_single", XRTTBL_SELECT_SINGLE},
                {XmRXrtTblDispSb, "dispsb_never", XRTTBL_DISPSB_NEVER},
                {XmRXrtTblBorder, "border_none", XRTTBL_BORDER_NONE},
                {XmRXrtTblAlignment, "middle_end", XRTTBL_ALIGN_MIDDLE_END},
                {XmRXrtGearArrowType, "arrow_with_underbar", XRTGEAR_ARROW_WITH_UNDERBAR},
                {XmRXrtGearAttachPolicy, "attach_none", XRTGEAR_ATTACH_NONE}};
    for (const auto &c : good) {
        SCOPED_TRACE(c.text);
        // A start value that no row expects, so a converter that reports success without storing
        // anything is caught.
        int v = -12345;
        ASSERT_TRUE(convert(parent, c.rep, c.text, &v));
        EXPECT_EQ(v, c.want);
    }
    testing::internal::CaptureStderr();
    int v = -12345;
    // An unknown name, a number with text after it, and an empty text must all be refused.
    EXPECT_FALSE(convert(parent, XmRXrtBorder, "BorderWavy", &v));
    EXPECT_FALSE(convert(parent, XmRXrtRotate, "12abc", &v));
    EXPECT_FALSE(convert(parent, XmRXrtRotate, "", &v));
    // The text is not needed, but the call is: it ends the capture and restores stderr.
    testing::internal::GetCapturedStderr();
    // A refused conversion leaves the caller's variable as it was.
    EXPECT_EQ(v, -12345);
}

// Gives the callback lists something to hold; the test looks only at whether a list has entries.
void nop(Widget, XtPointer, XtPointer) {}

// Ghostscript's exit status for a file, output discarded.
int run_gs(const char *path)
{
    // The child's standard output and error go to /dev/null through these actions, leaving the
    // test's own streams alone.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // The batch and no-pause options keep Ghostscript from waiting for input after a page or at
    // the end of the file, which would hang the test. The nullpage device interprets the page
    // without producing an image.
    const char *argv[] = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage", "--", path, nullptr};
    pid_t pid;
    // posix_spawnp searches PATH and returns an error number directly. The pid is usable only when
    // it returns 0, so the failure check comes before waitpid.
    int rc = posix_spawnp(&pid, "gs", &fa, nullptr, (char *const *)argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return -1;
    int status;
    waitpid(pid, &status, 0);
    // A child ended by a signal also gives -1, which cannot be confused with an exit status of 0
    // to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Resources, RemoveAllCallbacksOnEveryList)
{
    Widget parent = form();
    Widget graph = XtCreateWidget("g", xtXrtGraphWidgetClass, parent, nullptr, 0);
    Widget table = XtCreateWidget("t", xtXrtTableWidgetClass, parent, nullptr, 0);
    Widget combo = XtCreateWidget("c", xmXrtGearComboWidgetClass, parent, nullptr, 0);
    Widget tabs = XtCreateWidget("m", xmXrtTabManagerWidgetClass, parent, nullptr, 0);
    Widget tab = XtCreateWidget("b", xmXrtTabButtonWidgetClass, tabs, nullptr, 0);
    struct {
        Widget w;
        const char *list;
    } lists[] = {{graph, XmNxrtModifyCallback},  {graph, XmNxrtResizeCallback}, {graph, XmNxrtTransformCallback},
                 {table, XmNxrtTblSelectCallback}, {combo, XmNxrtGearMenuCallback}, {tabs, XmNxrtGearPageCallback},
                 {tab, XmNactivateCallback}};
    for (const auto &l : lists) {
        SCOPED_TRACE(l.list);
        // This also proves that the list exists: for a name that is not a callback list of the
        // widget, Xt answers XtCallbackNoList and not XtCallbackHasNone.
        EXPECT_EQ(XtHasCallbacks(l.w, l.list), XtCallbackHasNone);
        XtAddCallback(l.w, l.list, nop, nullptr);
        // The same function with other client data is a separate entry in Xt, so the list holds
        // two and a removal that took only one would leave XtCallbackHasSome.
        XtAddCallback(l.w, l.list, nop, (XtPointer)1);
        EXPECT_EQ(XtHasCallbacks(l.w, l.list), XtCallbackHasSome);
        XtRemoveAllCallbacks(l.w, l.list);
        EXPECT_EQ(XtHasCallbacks(l.w, l.list), XtCallbackHasNone);
    }
    XtDestroyWidget(tabs);
    XtDestroyWidget(combo);
    XtDestroyWidget(table);
    XtDestroyWidget(graph);
}

// Prints a small managed graph to a temporary file, checks the text and has Ghostscript run it,
// then repeats the call with a page that must be refused.
TEST(Resources, PostScriptOfAGraph)
{
    Widget parent = form();
    XrtData *d = XrtDataCreate(XRT_DATA_ARRAY, 1, 4);
    const float xs[] = {1, 2, 3, 4}, ys[] = {3, 1, 4, 1};
    XrtDataSetXValues(d, 0, 0, 4, xs);
    XrtDataSetYValues(d, 0, 0, 4, ys);
    Widget g = XtVaCreateManagedWidget("psGraph", xtXrtGraphWidgetClass, parent, XmNxrtData, d, XmNxrtXTitle,
                                       "x (ms)", XmNwidth, 300, XmNheight, 200, nullptr);
    // A writable array, because mkstemp replaces the six X characters in place with the name it
    // chose; the later fopen, run_gs and unlink calls rely on that name.
    char path[] = "/tmp/xrtkit-psXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The stream takes over the descriptor, so fclose closes both and fd needs no close of its
    // own.
    FILE *fp = fdopen(fd, "w");
    char buf[XRT_PS_ERRBUF_SIZE] = "";
    EXPECT_TRUE(XrtDrawPS(g, fp, buf, 1, 8.5, 11.0, 0.25, 1, 0.0, 0.5, 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1)) << buf;
    // Closing flushes the buffered output; read before that, the file could be incomplete.
    fclose(fp);
    FILE *in = fopen(path, "r");
    std::string ps;
    for (int c; (c = fgetc(in)) != EOF;)
        ps += (char)c;
    fclose(in);
    // Searching backwards from position 0 can match only at the start, so the header must be the
    // very first text in the file.
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0", 0), 0u);
    // Parentheses delimit strings in PostScript, so those in the title "x (ms)" must be written
    // with a backslash before each.
    EXPECT_NE(ps.find("(x \\(ms\\)) show"), std::string::npos);
    EXPECT_NE(ps.find("showpage"), std::string::npos);
    // Ghostscript reads the page without complaint.
    EXPECT_EQ(run_gs(path), 0);
    // A bad page is refused; the caller's buffer is never written.
    fp = fopen(path, "w");
    // Differs from the accepted call in two numbers, 5.0 where that had 0.25 and 1.0 where it had
    // 0.5. The buffer started empty and must still be empty after both calls.
    EXPECT_FALSE(XrtDrawPS(g, fp, buf, 1, 8.5, 11.0, 5.0, 1, 0.0, 1.0, 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1));
    EXPECT_STREQ(buf, "");
    fclose(fp);
    unlink(path);
    XtDestroyWidget(g);
    // The test created the data and frees it itself, after the graph that was given the pointer is
    // gone.
    XrtDataDestroy(d);
}

} // namespace
