// X tests of the viewer's windows, built as start-up builds them: trees
// against hand-written goldens, the records' fields, resource paths,
// resources, the timeline's geometry, -xrm, keys and clicks on the menus,
// the dialogs' behaviour, and a screenshot of each window.
#include <gtest/gtest.h>

#include "auto_code.h"
#include "xylview_globals.h"
#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include "windows_fixture.h"
#include "xtest.h"
#include "xylview_globals.h"

#include <Xm/FileSB.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xrt/Gear.h>
#include <Xrt/Graph.h>
#include <Xrt/PushButton.h>
#include <Xrt/Table.h>
#include <Xrt/Toolbar.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "record_fields.inc"

namespace {

// XtVaGetValues writes as many bytes as the resource has, so the variable must be a Pixel and not
// an int. A widget without the resource leaves it at 0.
Pixel get_pixel(Widget w, const char *resource)
{
    Pixel p = 0;
    XtVaGetValues(w, resource, &p, nullptr);
    return p;
}

// Each name serves twice: as the key for window_shell and as the base name of the golden tree
// file. A new window needs an entry here and a golden of the same name.
const char *const kWindows[] = {"mainShell",   "printShell",      "aboutShell", "openFileShell", "plotShell",
                                "iveditShell", "streditShell",    "selectShell", "threadlistShell", "listShell",
                                "quitShell",   "statusShell",     "helpShell",  "fileMsgShell",  "printpShell",
                                "hstatShell"};

TEST(WindowTrees, MatchTheirGoldens)
{
    for (const char *name : kWindows) {
        Widget shell = window_shell(name);
        ASSERT_NE(shell, nullptr) << name;
        std::string golden = read_source_file(std::string("tools/xylview2/tests/golden/") + name + ".tree");
        // read_source_file gives "" for a file it can't read, so a missing golden is reported as
        // such and not as a difference in the tree.
        ASSERT_FALSE(golden.empty()) << name;
        EXPECT_EQ(own_tree(shell), golden) << name;
    }
}

// One record field: its names for messages, its byte offset in the struct, and the name that the
// widget stored there must have.
struct FieldCase {
    const char *record;
    const char *field;
    size_t offset;
    const char *widget;
};

// The compiler supplies the offset, so moving a field in the struct changes the value here without
// any edit to the list. The trailing comma lets a run of these expansions form a braced
// initialiser.
#define FIELD_CASE(rec, f, name) {#rec, #f, offsetof(rec, f), name},

// Treats a record as a plain array of widget pointers. Field i must lie at i * sizeof(Widget), so
// with 8-byte pointers the third field is at 16. A failed ASSERT returns from this function only,
// and the caller goes on with its next record.
template <typename R> void check_fields(const R *r, const std::vector<FieldCase> &cases, size_t count)
{
    ASSERT_NE(r, nullptr);
    // count is written by hand, apart from the field list, so a field added to or dropped from the
    // struct is noticed even when the list wasn't touched.
    EXPECT_EQ(sizeof(R), count * sizeof(Widget));
    for (size_t i = 0; i < cases.size(); i++) {
        const FieldCase &c = cases[i];
        EXPECT_EQ(c.offset, i * sizeof(Widget)) << c.record << "." << c.field << " is not field " << i + 1;
        // Reads the field through its offset, as a loop can't use the fields' names. This relies
        // on the fields being plain Widget pointers.
        Widget w = *(const Widget *)((const char *)r + c.offset);
        // A null field has to stop the check here, since XtName would read through it.
        ASSERT_NE(w, nullptr) << c.record << "." << c.field;
        EXPECT_STREQ(XtName(w), c.widget) << c.record << "." << c.field;
    }
}

// REC is pasted into the name of a list macro, such as MAINSHELL_FIELDS, which is given FIELD_CASE
// to apply to its fields. n is the number of pointers that the struct must hold.
#define CHECK_RECORD(global, REC, n)                                                                                   \
    check_fields(global, std::vector<FieldCase>{REC##_FIELDS(FIELD_CASE)}, n)

TEST(Records, FieldsHoldTheirWidgetsInOrder)
{
    build_windows();
    // The last argument is a count of fields, not of bytes: 32 fields make 256 bytes where
    // pointers have 8.
    CHECK_RECORD(mainShell, MAINSHELL, 32);
    CHECK_RECORD(openFileShell, OPENFILESHELL, 16);
    CHECK_RECORD(quitShell, QUITSHELL, 7);
    CHECK_RECORD(printShell, PRINTSHELL, 7);
    CHECK_RECORD(aboutShell, ABOUTSHELL, 4);
    CHECK_RECORD(fileMsgShell, FILEMSGSHELL, 7);
    CHECK_RECORD(helpShell, HELPSHELL, 10);
    CHECK_RECORD(statusShell, STATUSSHELL, 4);
    CHECK_RECORD(listShell, LISTSHELL, 7);
    CHECK_RECORD(threadlistShell, THREADLISTSHELL, 7);
    CHECK_RECORD(plotShell, PLOTSHELL, 54);
    CHECK_RECORD(iveditShell, IVEDITSHELL, 23);
    CHECK_RECORD(streditShell, STREDITSHELL, 8);
    CHECK_RECORD(selectShell, SELECTSHELL, 6);
    CHECK_RECORD(printpShell, PRINTPSHELL, 7);
    CHECK_RECORD(hstatShell, HSTATSHELL, 4);
    // The Edit Interval box has no field: it is the global iveditMB.
    EXPECT_EQ(iveditMB, XtParent(XtParent(XtParent(iveditShell->namelabel))));
    EXPECT_STREQ(XtName(iveditMB), "iveditMB");
}

TEST(Records, OptionMenuGadgetsBelongToTheirMenus)
{
    build_windows();
    // Motif makes the label and button gadgets of an option menu by itself. The record must hold
    // those very gadgets, because setting a label on another widget would not show in the menu.
    EXPECT_EQ(plotShell->plotIntervalOM_label, XmOptionLabelGadget(plotShell->plotIntervalOM));
    EXPECT_EQ(plotShell->xControlMinorOptionMenu_button, XmOptionButtonGadget(plotShell->xControlMinorOptionMenu));
    EXPECT_EQ(plotShell->yControlMajorM, xt_find(plotShell->yControlMajorOptionMenu, "yControlMajorM"));
    // A scrolled list is a child of its scrolled window. Attachments belong on the outer widget,
    // so the record keeps both.
    EXPECT_EQ(XtParent(plotShell->plotCollectList), plotShell->plotCollectList_sw);
}

// On a one-bit screen no colour is set, the icons' colour symbols all map
// to pixel 0, and every window still builds with the same widgets.
TEST(DepthOne, NoColoursAndTheSameWindows)
{
    // The override must come before the build. The windows are built once per process, so this
    // test and the colour test below can't share one: they expect opposite results from the same
    // widgets.
    xd_set_depth_override(1);
    build_windows();
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(xd_pixel(i), 0u);
    for (int i = 0; i < XD_ICON_COUNT; i++)
        EXPECT_NE(xd_icon_pixmap(i), (Pixmap)XmUNSPECIFIED_PIXMAP) << xd_icon_name(i);
    // label18 has the coloured border and label37 is the one to compare it with. Here they must
    // agree; the colour test uses the same pair and asks for a difference.
    Widget label18 = xt_find(plotShell->plotForm, "label18"), label37 = xt_find(plotShell->plotForm, "label37");
    EXPECT_EQ(get_pixel(label18, XmNborderColor), get_pixel(label37, XmNborderColor));
    EXPECT_EQ(get_pixel(xt_find(plotShell->plotForm, "form29"), XmNbackground),
              get_pixel(xt_find(plotShell->plotForm, "form25"), XmNbackground));
    // The goldens are the ones used at full depth, so the widget trees may not depend on the depth
    // of the screen.
    for (const char *name : kWindows)
        EXPECT_EQ(own_tree(window_shell(name)),
                  read_source_file(std::string("tools/xylview2/tests/golden/") + name + ".tree"))
            << name;
    xd_set_depth_override(0);
}

TEST(Colours, GreyBordersAndStripOnAColourScreen)
{
    build_windows();
    Widget label18 = xt_find(plotShell->plotForm, "label18"), label37 = xt_find(plotShell->plotForm, "label37");
    EXPECT_NE(get_pixel(label18, XmNborderColor), get_pixel(label37, XmNborderColor));
    // form29 is the strip between form25 and form20; on a colour screen it must stand out from its
    // neighbour's background.
    EXPECT_NE(get_pixel(xt_find(plotShell->plotForm, "form29"), XmNbackground),
              get_pixel(xt_find(plotShell->plotForm, "form25"), XmNbackground));
    EXPECT_EQ(xt_get_dim(label18, XmNborderWidth), 10);
    XColor c;
    // Only the pixel value is known at this point, so the server is asked which colour it stands
    // for in the default colormap.
    c.pixel = xd_pixel(0);
    XQueryColor(xt_app().display, DefaultColormap(xt_app().display, DefaultScreen(xt_app().display)), &c);
    // X gives 16 bits for a channel and the shift keeps the upper 8. The margin of 0x10 accepts
    // red from 0xa0 to 0xc0, as a server may allocate a near colour instead of the exact one.
    EXPECT_NEAR(c.red >> 8, 0xb0, 0x10);
    EXPECT_NEAR(c.blue >> 8, 0xde, 0x10);
}

// Building the windows prints nothing on standard error but the two
// warnings of the fonts that no package has (the event table's and the
// thread list's); the tree it builds is the golden one.
TEST(Process, OnlyTheTwoFontWarnings)
{
    // mkstemp only reserves a unique name. The descriptor is closed at once because the shell
    // opens the file again for the redirection.
    char err[] = "/tmp/xylview-dump-err-XXXXXX";
    int fd = mkstemp(err);
    ASSERT_GE(fd, 0);
    close(fd);
    // The windows are built in another process, so that its complete standard error can be
    // examined. popen catches standard output alone, hence the file for the other stream.
    std::string cmd = std::string(XYLVIEW_DUMP_TREES) + " mainShell 2>" + err;
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    size_t n;
    // fread may return less than a full buffer, so just the n bytes read are appended; 0 ends the
    // loop at end of file or on an error.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    // pclose waits for the command, so the error file is complete before it is read below. 0 means
    // a normal exit with status 0.
    EXPECT_EQ(pclose(p), 0);
    std::ifstream in(err);
    std::string line, rest;
    int warnings = 0;
    // The warnings are matched as whole lines. Whatever else appears goes into rest, and the
    // failed comparison then prints it.
    while (std::getline(in, line)) {
        if (line == "Warning: Cannot convert string \"-dt-interface user-medium-r-normal-xs "
                    "sans-10-100-72-72-m-60-iso8859-1\" to type FontStruct" ||
            line == "Warning: Cannot convert string \"lucidasanstypewriter\" to type FontStruct")
            warnings++;
        else
            rest += line + "\n";
    }
    unlink(err);
    EXPECT_EQ(warnings, 2);
    EXPECT_EQ(rest, "");
    EXPECT_EQ(out, read_source_file("tools/xylview2/tests/golden/mainShell.tree"));
}

TEST(Paths, NameToWidgetResolves)
{
    build_windows();
    // A path starts below root, whose own name is not part of it, and the dots are tight bindings:
    // leaving out a level finds nothing. Pop-up shells count as levels too, as in
    // "popup_mainFileM.mainFileM".
    struct Case {
        Widget root;
        const char *path;
        Widget expected;
    } const cases[] = {
        {mainShell->mainShell, "mainF.mainTimelineF.mainGraphForm.mainTimelineGraph", mainShell->mainTimelineGraph},
        {mainShell->mainShell, "mainF.mainTimelineF.mainGraphForm.form7.mainYScrollbar", mainShell->mainYScrollbar},
        {mainShell->mainShell, "mainF.mainTimelineF.form5.form24.mainXScale", mainShell->mainXScale},
        {mainShell->mainShell, "mainF.mainMenuBar.popup_mainFileM.mainFileM.mainQuitB", mainShell->mainQuitB},
        {mainShell->mainShell, "mainF.mainToolbar.mainToolbarNavForm.mainNavComboBox", mainShell->mainNavComboBox},
        {mainShell->mainShell, "mainF.mainPannerFrame.mainPannerGraph", mainShell->mainPannerGraph},
        {mainShell->mainShell, "mainF.mainDetailFrame.mainDetailTable", mainShell->mainDetailTable},
        {mainShell->mainShell, "quitShell.quitMB", quitShell->quitMB},
        {mainShell->mainShell, "openFileShell.openFileFSB.ItemsListSW.ItemsList", openFileShell->openFileFSB_list},
        {mainShell->mainShell, "helpShell.helpForm.helpSearchForm.helpTopicLabel", helpShell->helpTopicLabel},
        {mainShell->mainShell, "statusShell.statusFrame.statusForm.statusLabel", statusShell->statusLabel},
        {mainShell->mainShell, "threadlistShell.tl_form.form11.tl_prev_button", threadlistShell->tl_prev_button},
        {mainShell->mainShell, "plotShell.plotForm.form20.plotTabManager.plotScatterF.plotGraph", plotShell->plotGraph},
        {mainShell->mainShell,
         "plotShell.plotForm.form20.plotTabManager.plotScatterF.form15.frame11.xControlsForm.xControlMajorOptionMenu."
         "popup_xControlMajorOptionMenu.xControlMajorOptionMenu.xEvent2MenuItem",
         plotShell->xEvent2MenuItem},
        {plotShell->plotShell, "printpShell.printpMB.form1.printpMsgLabel", printpShell->printpMsgLabel},
        {plotShell->plotShell, "iveditShell.iveditMB.form3.rowcol6.form22.iveditM2ChangeB", iveditShell->iveditM2ChangeB},
        {plotShell->plotShell, "hstatShell.hstatMB.hstatTable", hstatShell->hstatTable},
        {plotShell->plotShell, "selectShell.selectMB.selectListSW.selectList", selectShell->selectList},
        {plotShell->plotShell, "streditShell.streditSB.Text", streditShell->streditSB_text},
    };
    // Compares pointers, so a second widget of the same name elsewhere in the tree would not pass.
    // XtNameToWidget returns null for a path that doesn't resolve.
    for (const Case &c : cases)
        EXPECT_EQ(XtNameToWidget(c.root, c.path), c.expected) << c.path;
}

TEST(MainShell, ShellResources)
{
    build_windows();
    Widget s = mainShell->mainShell;
    EXPECT_EQ(xt_get_dim(s, XmNwidth), 800);
    EXPECT_EQ(xt_get_dim(s, XmNheight), 600);
    EXPECT_EQ(xt_get_string(s, XmNtitle), "XYLView Timeline");
    // The base size is separate from the 800 by 600 at which the window opens.
    EXPECT_EQ(xt_get_int(s, XmNbaseWidth), 600);
    EXPECT_EQ(xt_get_int(s, XmNbaseHeight), 400);
    EXPECT_TRUE(xt_get_bool(s, XmNallowShellResize));
    EXPECT_STREQ(XtName(s), "xylview");
    // The shell's class is no resource that could be fetched, so it is read from the private
    // instance record; the private Xt headers are included for this.
    EXPECT_STREQ(XrmQuarkToString(((ApplicationShellWidget)s)->application.xrm_class), "XylView");
    EXPECT_EQ(xt_get_int(s, XmNargc), 1);
}

// The start-up display: application "xylview" of class "XYLView", with
// -xrm resources. The timeline shell's class is "XylView": resources reach
// its widgets by their names and classes under "xylview" or "XylView",
// never under the application class "XYLView".
TEST(MainShell, XrmResourcesReachWidgetsByNameAndClass)
{
    // Opens a display connection of its own and builds another timeline window on it. The checks
    // therefore go through m and not through the global mainShell.
    XtApp &app = xt_app();
    XrtGraphInitialize();
    XrtPushButtonInitialize();
    // The options are writable arrays because Xt takes a char ** and edits the argument vector.
    // The first resource addresses a widget by name, the second by class, and the third uses the
    // application class.
    char a0[] = "xylview", x1[] = "-xrm", v1[] = "xylview*mainQuitB.labelString: Leave", x2[] = "-xrm",
         v2[] = "XylView*XmScale.minimum: 5", x3[] = "-xrm", v3[] = "XYLView*mainOpenB.labelString: Wrong",
         op[] = "trace.xyl";
    char *argv[] = {a0, x1, v1, x2, v2, x3, v3, op, nullptr};
    // Counts the program name, three pairs of -xrm and value, and the operand: 1 + 6 + 1. The
    // closing null is not counted.
    int argc = 8;
    Display *d = XtOpenDisplay(app.context, nullptr, "xylview", "XYLView", nullptr, 0, &argc, argv);
    ASSERT_NE(d, nullptr);
    // Xt takes out the options it has used: of the 8 arguments 6 go, and the trace name moves down
    // to argv[1].
    EXPECT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "trace.xyl");
    String name, cls;
    // The application class differs from the shell's class by letter case alone. Resource names
    // are case-sensitive, so this is enough to keep the third resource away from the widgets.
    XtGetApplicationNameAndClass(d, &name, &cls);
    EXPECT_STREQ(name, "xylview");
    EXPECT_STREQ(cls, "XYLView");
    mainShell_s *m = create_mainShell(d, a0, argc, argv);
    EXPECT_STREQ(XrmQuarkToString(((ApplicationShellWidget)m->mainShell)->application.xrm_class), "XylView");
    // The builder's own label wins over a resource file's, as for every
    // resource given at creation; a resource the builder leaves alone comes
    // from -xrm.
    EXPECT_EQ(xt_get_xmstring(m->mainQuitB, XmNlabelString), "Exit");
    EXPECT_EQ(xt_get_int(m->mainYScale, XmNminimum), 1);
    XrmDatabase db = XtDatabase(d);
    char *type = nullptr;
    XrmValue v;
    // Names and classes are given level by level, seven of each. Finding "Leave" shows that the
    // -xrm entry did reach the database, so the "Exit" above is due to the builder's own argument
    // and not to a lost option.
    EXPECT_TRUE(XrmGetResource(db, "xylview.mainF.mainMenuBar.popup_mainFileM.mainFileM.mainQuitB.labelString",
                               "XylView.XmForm.XmRowColumn.XmMenuShell.XmRowColumn.XmPushButton.LabelString", &type,
                               &v));
    EXPECT_STREQ((char *)v.addr, "Leave");
    // Neither the name path nor the class path holds "XYLView", so the third entry can't match and
    // the query must fail.
    EXPECT_FALSE(XrmGetResource(db, "xylview.mainF.mainMenuBar.popup_mainFileM.mainFileM.mainOpenB.labelString",
                                "XylView.XmForm.XmRowColumn.XmMenuShell.XmRowColumn.XmPushButton.LabelString", &type,
                                &v));
}

TEST(MainShell, XrmReachesAResourceTheBuilderLeavesAlone)
{
    XtApp &app = xt_app();
    XrtGraphInitialize();
    XrtPushButtonInitialize();
    // The counterpart of the test above: the builder gives no value for these resources, so the
    // database decides. The third entry again uses the application class, which must have no
    // effect.
    char a0[] = "xylview", x1[] = "-xrm", v1[] = "xylview*mainYScale.scaleMultiple: 7", x2[] = "-xrm",
         v2[] = "XylView*XmScrollBar.increment: 3", x3[] = "-xrm", v3[] = "XYLView*mainXScale.scaleMultiple: 9";
    char *argv[] = {a0, x1, v1, x2, v2, x3, v3, nullptr};
    // The program name and three option pairs, with no operand this time.
    int argc = 7;
    Display *d = XtOpenDisplay(app.context, nullptr, "xylview", "XYLView", nullptr, 0, &argc, argv);
    ASSERT_NE(d, nullptr);
    mainShell_s *m = create_mainShell(d, a0, argc, argv);
    EXPECT_EQ(xt_get_int(m->mainYScale, XmNscaleMultiple), 7);
    // This scroll bar is not named in any entry; it gets its 3 through the class XmScrollBar.
    EXPECT_EQ(xt_get_int(m->mainXScrollbar, XmNincrement), 3);
    // 9 could come only from the entry under "XYLView", so any other value shows that the entry
    // was passed over.
    EXPECT_NE(xt_get_int(m->mainXScale, XmNscaleMultiple), 9);
}

TEST(MainShell, LabelsMnemonicsAndAccelerators)
{
    build_windows();
    mainShell_s *m = mainShell;
    EXPECT_EQ(xt_get_xmstring(m->mainFileCB, XmNlabelString), "File");
    EXPECT_EQ(xt_get_xmstring(m->mainOpenB, XmNlabelString), "Open Tracefile...");
    EXPECT_EQ(xt_get_xmstring(m->mainQuitB, XmNlabelString), "Exit");
    EXPECT_EQ(xt_get_xmstring(m->mainQuitB, XmNacceleratorText), "Ctrl+E");
    // "Ctrl+E" is only text in the menu entry. With an empty accelerator no key is bound to it,
    // which the keyboard test below confirms.
    EXPECT_EQ(xt_get_string(m->mainQuitB, XmNaccelerator), "");
    EXPECT_EQ(xt_get_xmstring(m->mainBookmarkCB, XmNlabelString), "Bookmarks");
    EXPECT_EQ(xt_get_xmstring(m->mainHelpVersionB, XmNlabelString), "On Version...");
    EXPECT_EQ(xt_get_xmstring(m->mainHelpB, XmNlabelString), "Help...");
    // XK_VoidSymbol is the value of a label without a mnemonic, as for Bookmarks. H appears twice
    // without a clash: once in the menu bar and once inside the Help menu.
    struct {
        Widget w;
        KeySym k;
    } const mnemonics[] = {{m->mainFileCB, XK_F}, {m->mainQuitB, XK_E}, {m->mainHelpCB, XK_H},
                           {m->mainHelpVersionB, XK_O}, {m->mainHelpB, XK_H}, {m->mainBookmarkCB, XK_VoidSymbol}};
    for (auto &c : mnemonics) {
        // The variable must be a KeySym, as XtVaGetValues stores a value of the resource's own
        // size.
        KeySym k = 0;
        XtVaGetValues(c.w, XmNmnemonic, &k, nullptr);
        EXPECT_EQ(k, c.k) << XtName(c.w);
    }
    // These labels have no field in the record, so they are looked up by widget name below the
    // main form.
    EXPECT_EQ(xt_get_xmstring(xt_find(m->mainF, "label35"), XmNlabelString), "Zoom Out (");
    EXPECT_EQ(xt_get_xmstring(xt_find(m->mainF, "label36"), XmNlabelString), ") Zoom In");
    EXPECT_EQ(xt_get_xmstring(xt_find(m->mainF, "label3"), XmNlabelString), "Navigate by...");
    // Motif puts the menu bar's help widget at the far end of the bar; the geometry test depends
    // on this setting.
    EXPECT_EQ(xt_get_ptr(m->mainMenuBar, XmNmenuHelpWidget), (XtPointer)m->mainHelpCB);
    EXPECT_EQ(xt_get_ptr(m->mainFileCB, XmNsubMenuId), (XtPointer)m->mainFileM);
    EXPECT_EQ(xt_get_ptr(m->mainBookmarkCB, XmNsubMenuId), (XtPointer)m->mainBookmarkM);
    EXPECT_EQ(xt_get_ptr(m->mainHelpCB, XmNsubMenuId), (XtPointer)m->mainHelpM);
}

TEST(MainShell, Attachments)
{
    build_windows();
    mainShell_s *m = mainShell;
    // In the expected text a number after form or widget is an offset in pixels, while after
    // position it is a place on the form's scale. "top=form 77" is 77 pixels down; "top=position
    // 81" is 81 percent, or 486 of 600.
    struct {
        Widget w;
        const char *expected;
    } const cases[] = {
        {m->mainMenuBar, "top=form left=form right=form"},
        {m->mainTimelineF, "top=form 77 bottom=widget:mainDetailFrame left=form right=form"},
        {m->mainPannerFrame, "top=position 81 bottom=form left=form right=position 20"},
        {m->mainDetailFrame, "top=position 81 bottom=form left=position 21 right=form"},
        {m->mainToolbar, "top=widget:mainMenuBar bottom=widget:mainTimelineF left=form"},
        {m->mainGraphForm, "top=form bottom=widget:form5 left=form right=form"},
        {xt_find(m->mainF, "form5"), "bottom=form left=form right=form 33"},
        {m->mainTimelineGraph, "top=form bottom=form left=form right=widget:form7"},
        {xt_find(m->mainF, "form7"), "top=form bottom=form right=form"},
        {m->mainYScale, "top=form bottom=form left=widget:mainYScrollbar"},
        {m->mainYScrollbar, "top=form bottom=form left=form"},
        {m->mainXScrollbar, "top=form bottom=widget:form24 left=form right=form"},
        {xt_find(m->mainF, "form24"), "bottom=form left=form right=form"},
        {m->mainXScale, "top=form bottom=form left=widget:label35 right=widget:label36"},
        {xt_find(m->mainF, "label35"), "top=form bottom=form left=form"},
        {xt_find(m->mainF, "label36"), "top=form bottom=form right=form"},
        {xt_find(m->mainF, "label3"), "top=form left=form right=form"},
        {m->mainNavComboBox, "top=widget:label3 left=form"},
    };
    // A failure names the widget, as the expected strings alone would not tell which entry went
    // wrong.
    for (auto &c : cases)
        EXPECT_EQ(xt_attachments(c.w), c.expected) << XtName(c.w);
}

TEST(MainShell, ScalesAndScrollbars)
{
    build_windows();
    mainShell_s *m = mainShell;
    EXPECT_EQ(xt_get_int(m->mainYScale, XmNminimum), 1);
    EXPECT_EQ(xt_get_int(m->mainYScale, XmNmaximum), 100);
    EXPECT_EQ(xt_get_int(m->mainYScale, XmNvalue), 100);
    EXPECT_EQ(xt_get_uchar(m->mainYScale, XmNorientation), XmVERTICAL);
    // The value grows upwards, so the initial 100 in a range of 1 to 100 puts the slider at the
    // top. The scroll bar beside it must have the same direction, or the two would move against
    // each other.
    EXPECT_EQ(xt_get_uchar(m->mainYScale, XmNprocessingDirection), XmMAX_ON_TOP);
    EXPECT_EQ(xt_get_uchar(m->mainYScrollbar, XmNprocessingDirection), XmMAX_ON_TOP);
    EXPECT_EQ(xt_get_uchar(m->mainXScrollbar, XmNorientation), XmHORIZONTAL);
    EXPECT_EQ(xt_get_int(m->mainXScale, XmNminimum), 10);
    EXPECT_EQ(xt_get_int(m->mainXScale, XmNmaximum), 70);
    // Starts at the lower end of the range from 10 to 70.
    EXPECT_EQ(xt_get_int(m->mainXScale, XmNvalue), 10);
    EXPECT_FALSE(xt_get_bool(m->mainXScale, XmNshowValue));
    // With XmRESIZE_NONE the form ignores size wishes of its children, so the timeline area keeps
    // the size that its attachments give it.
    EXPECT_EQ(xt_get_uchar(m->mainTimelineF, XmNresizePolicy), XmRESIZE_NONE);
}

TEST(MainShell, GraphAndTableResources)
{
    build_windows();
    Widget g = mainShell->mainTimelineGraph, p = mainShell->mainPannerGraph, t = mainShell->mainDetailTable;
    EXPECT_TRUE(xt_get_bool(g, XmNxrtAxisBoundingBox));
    EXPECT_EQ(xt_get_int(g, XmNxrtBorder), XRT_BORDER_3D_OUT);
    EXPECT_TRUE(xt_get_bool(g, XmNxrtDoubleBuffer));
    EXPECT_EQ(xt_get_int(g, XmNxrtFrontDataset), XRT_DATASET2);
    EXPECT_EQ(xt_get_int(g, XmNxrtGraphBorder), XRT_BORDER_ETCHED_IN);
    EXPECT_EQ(xt_get_int(g, XmNxrtType2), XRT_TYPE_PLOT);
    // Compared as raw bits, which asks for exactly this float and needs neither a decimal spelling
    // nor a tolerance.
    EXPECT_EQ(xt_get_float_bits(g, XmNxrtXGrid), 0x7F7FFFEEu);
    EXPECT_EQ(xt_get_float_bits(g, XmNxrtY2Num), 0x7F7FFFEEu);
    EXPECT_EQ(xt_get_float(g, XmNxrtYAxisMult), 1.0f);
    EXPECT_EQ(xt_get_string(g, XmNxrtXTitle), "time (milliseconds)");
    EXPECT_EQ(xt_get_string(g, XmNxrtYTitle), "virtual threads (vid)");
    EXPECT_EQ(xt_get_int(g, XmNxrtYTitleRotation), XRT_ROTATE_90);
    EXPECT_EQ(xt_get_int(g, XmNxrtYPrecision), 0);
    EXPECT_EQ(xt_get_int(g, XmNxrtY2Precision), 0);
    // The resource is a pointer to a structure, so the members are checked one at a time. Its
    // colours are names, hence the string comparisons.
    XrtDataStyle *grid = (XrtDataStyle *)xt_get_ptr(g, XmNxrtYGridDataStyle);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->lpat, XRT_LPAT_SOLID);
    EXPECT_EQ(grid->fpat, XRT_FPAT_SOLID);
    EXPECT_STREQ(grid->color, "grey");
    EXPECT_EQ(grid->width, 1);
    EXPECT_EQ(grid->point, XRT_POINT_NONE);
    EXPECT_STREQ(grid->pcolor, "white");
    EXPECT_EQ(grid->psize, 0);

    XrtDataStyle **styles = (XrtDataStyle **)xt_get_ptr(p, XmNxrtDataStyles2);
    ASSERT_NE(styles, nullptr);
    // There must be exactly one style, and this has to hold before styles[0] is read.
    ASSERT_EQ(XrtDataStylesCount(styles), 1);
    EXPECT_STREQ(styles[0]->color, "black");
    EXPECT_EQ(styles[0]->width, 3);
    EXPECT_EQ(styles[0]->point, XRT_POINT_BOX);
    EXPECT_STREQ(styles[0]->pcolor, "black");
    EXPECT_EQ(styles[0]->psize, 3);
    EXPECT_NE(xt_get_ptr(p, XmNxrtAxisFont), nullptr);
    // All bits zero means positive zero. A comparison with 0.0f would let negative zero through as
    // well.
    EXPECT_EQ(xt_get_float_bits(p, XmNxrtYAxisConst), 0u);
    EXPECT_EQ(xt_get_float(p, XmNxrtYAxisMult), 1.0f);
    EXPECT_FALSE(xt_get_bool(p, XmNxrtFooterXUseDefault));
    EXPECT_FALSE(xt_get_bool(p, XmNxrtFooterYUseDefault));
    EXPECT_FALSE(xt_get_bool(p, XmNxrtGraphMarginBottomUseDefault));
    EXPECT_EQ(xt_get_int(p, XmNxrtGraphMarginTop), 0);
    EXPECT_EQ(xt_get_int(p, XmNxrtFrontDataset), XRT_DATASET2);

    EXPECT_FALSE(xt_get_bool(t, XmNxrtTblAllowCellResize));
    EXPECT_EQ(xt_get_int(t, XmNxrtTblMode), XRTTBL_MODE_LIST);
    EXPECT_EQ(xt_get_int(t, XmNxrtTblSelectionPolicy), XRTTBL_SELECT_SINGLE);
    EXPECT_FALSE(xt_get_bool(t, XmNxrtTblTrackCursor));

    Widget combo = mainShell->mainNavComboBox;
    EXPECT_EQ(xt_get_int(combo, XmNxrtGearArrowType), XRTGEAR_ARROW_WITH_UNDERBAR);
    // No entry of the combo box is chosen before the user picks one.
    EXPECT_EQ(xt_get_int(combo, XmNxrtGearPickListIndex), XRTGEAR_NONE);
    EXPECT_EQ(xt_get_int(mainShell->mainToolbarPrevB, XmNxrtGearPosition), 0);
}

TEST(MainShell, ToolbarIconsAndOrder)
{
    build_windows();
    mainShell_s *m = mainShell;
    // A Pixmap is an integer id and not an address, so the pointer-sized value is cast back by way
    // of uintptr_t before it is compared.
    EXPECT_EQ((Pixmap)(uintptr_t)xt_get_ptr(m->mainToolbarPrevB, XmNlabelPixmap), xd_icon_pixmap(XD_ICON_ARROW_LEFT));
    // The armed picture is the same as the normal one, so pressing the button doesn't change its
    // icon.
    EXPECT_EQ((Pixmap)(uintptr_t)xt_get_ptr(m->mainToolbarPrevB, XmNarmPixmap), xd_icon_pixmap(XD_ICON_ARROW_LEFT));
    EXPECT_EQ((Pixmap)(uintptr_t)xt_get_ptr(m->mainToolbarNextB, XmNlabelInsensitivePixmap),
              xd_icon_pixmap(XD_ICON_ARROW_RIGHT));
    EXPECT_EQ((Pixmap)(uintptr_t)xt_get_ptr(m->mainToolbarPlotB, XmNlabelPixmap), xd_icon_pixmap(XD_ICON_GRAPH));
    EXPECT_EQ((Pixmap)(uintptr_t)xt_get_ptr(m->mainToolbarPrintB, XmNlabelPixmap), xd_icon_pixmap(XD_ICON_PRINTER));
    // The window has to be shown first: the toolbar's layout gives its children their final places
    // only then.
    xt_show(m->mainShell);
    Widget order[] = {m->mainToolbarPrevB, m->mainToolbarNavForm, m->mainToolbarNextB, m->mainToolbarPlotB,
                      m->mainToolbarPrintB};
    // Starts at 1 to compare each widget with its left neighbour, four pairs for five widgets.
    // Equal positions fail too, so the widgets can't lie on top of each other.
    for (int i = 1; i < 5; i++)
        EXPECT_LT(xt_geometry(order[i - 1]).x, xt_geometry(order[i]).x) << XtName(order[i]);
}

TEST(Icons, SizesAndOnce)
{
    build_windows();
    // The index is part of what is tested: callers fetch icons by number, so an icon inserted in
    // the middle would shift the later ones and show up here as a wrong name.
    const struct {
        int index;
        const char *name;
        unsigned size;
    } icons[] = {{0, "printer_icon", 34},          {1, "folder_node_icon", 24},      {2, "filePrintIPixmap_icon", 16},
                 {8, "editPastePixmap_icon", 16},  {17, "editPasteIPixmap_icon", 16}, {18, "arrowLeftPixmap_icon", 32},
                 {19, "arrowRightPixmap_icon", 32}, {20, "graph_icon", 34}};
    for (auto &c : icons) {
        EXPECT_STREQ(xd_icon_name(c.index), c.name);
        Pixmap p = xd_icon_pixmap(c.index);
        // Must stop before XGetGeometry. An id that names no pixmap would raise an X error, and
        // the default handler ends the process.
        ASSERT_NE(p, (Pixmap)XmUNSPECIFIED_PIXMAP) << c.name;
        Window root;
        int x, y;
        unsigned w, h, bw, depth;
        ASSERT_TRUE(XGetGeometry(xt_app().display, p, &root, &x, &y, &w, &h, &bw, &depth));
        EXPECT_EQ(w, c.size) << c.name;
        EXPECT_EQ(h, c.size) << c.name;
        // A label's pixmap is copied to its window, and X requires equal depths for that.
        EXPECT_EQ((int)depth, xt_depth());
    }
    for (int i = 0; i < XD_ICON_COUNT; i++)
        EXPECT_NE(xd_icon_pixmap(i), (Pixmap)XmUNSPECIFIED_PIXMAP) << xd_icon_name(i);
    // The index just past the last icon gives null, so a caller can use the name to find the end.
    EXPECT_EQ(xd_icon_name(XD_ICON_COUNT), nullptr);
    // The three pixels are those of their colours.
    XColor c;
    c.pixel = xd_pixel(1);
    XQueryColor(xt_app().display, DefaultColormap(xt_app().display, DefaultScreen(xt_app().display)), &c);
    EXPECT_EQ(c.red >> 8, 0xff);
    // A second call changes nothing: no new pixmaps.
    Pixmap before = xd_icon_pixmap(0);
    // Called a second time on purpose; an unchanged id shows that the icon was kept and not
    // created again.
    initialise_objects(mainShell->mainShell);
    EXPECT_EQ(xd_icon_pixmap(0), before);
}

TEST(MainShell, GeometryAt800x600)
{
    build_windows();
    mainShell_s *m = mainShell;
    xt_show(m->mainShell);
    XtRect f = xt_geometry(m->mainF);
    // The expected positions below are worked out from 800 by 600, so another size makes them
    // meaningless and the test stops here.
    ASSERT_EQ(f.width, 800);
    ASSERT_EQ(f.height, 600);
    // Places given in percent are rounded to whole pixels, and different edges may round
    // differently, so one pixel either way is accepted.
    auto near = [](int a, double b) { return std::fabs(a - b) <= 1.0; };
    XtRect tl = xt_geometry(m->mainTimelineF), pf = xt_geometry(m->mainPannerFrame), df = xt_geometry(m->mainDetailFrame);
    EXPECT_TRUE(near(tl.y, 77)) << tl.y;
    // Position 81 of a 600 pixel form is y = 486.
    EXPECT_TRUE(near(pf.y, 0.81 * 600)) << pf.y;
    EXPECT_TRUE(near(pf.y + pf.height, 600)) << pf.height;
    EXPECT_TRUE(near(pf.x, 0));
    // The panner ends at 20 percent, x = 160, and the detail frame starts at 21 percent, x = 168.
    // That leaves a gap of 8 pixels between them.
    EXPECT_TRUE(near(pf.x + pf.width, 0.20 * 800)) << pf.width;
    EXPECT_TRUE(near(df.x, 0.21 * 800)) << df.x;
    EXPECT_TRUE(near(df.x + df.width, 800));
    // The timeline's bottom is attached to the detail frame's top. From 77 down to 486 this makes
    // a height of about 409.
    EXPECT_TRUE(near(tl.y + tl.height, df.y)) << tl.height;
    EXPECT_TRUE(near(tl.width, 800));
    XtRect mb = xt_geometry(m->mainMenuBar), tb = xt_geometry(m->mainToolbar);
    EXPECT_TRUE(near(mb.y, 0) && near(mb.width, 800));
    EXPECT_TRUE(near(tb.y, mb.y + mb.height));
    // The toolbar fills the band between the menu bar and the timeline area, whatever height the
    // font gives the menu bar.
    EXPECT_TRUE(near(tb.y + tb.height, 77));
    // Inside the timeline area: the time controls stop 33 pixels short of its
    // right edge; the vid controls sit right of the graph.
    XtRect form5 = xt_geometry(xt_find(m->mainF, "form5")), g = xt_geometry(m->mainTimelineGraph);
    XtRect ys = xt_geometry(m->mainYScale), yb = xt_geometry(m->mainYScrollbar);
    // With the timeline area at x = 0 the right edge lies near 800 - 33 = 767.
    EXPECT_TRUE(near(form5.x + form5.width, tl.x + 800 - 33)) << form5.width;
    EXPECT_TRUE(near(form5.y + form5.height, tl.y + tl.height));
    // The 2 pixels allow for a slight overlap at the border between graph and scroll bar.
    EXPECT_LT(g.x + g.width, yb.x + 2);
    EXPECT_LT(yb.x, ys.x);
    // Help sits at the right end of the menu bar.
    XtRect help = xt_geometry(m->mainHelpCB), bm = xt_geometry(m->mainBookmarkCB);
    // A gap of over 100 pixels shows that Help was really moved to the end of the bar and doesn't
    // simply follow Bookmarks.
    EXPECT_GT(help.x, bm.x + bm.width + 100);
    // Up to 20 pixels may remain at the right for the menu bar's own margin and shadow.
    EXPECT_TRUE(std::abs(help.x + help.width - (mb.x + mb.width)) < 20) << help.x << "+" << help.width;
}

// The timeline window is built before its dialogs: the links read their
// slots when pressed. Keys need the focus set first (no window manager).
TEST(Menus, AltFThenEShowsTheQuitDialogAndCtrlEDoesNothing)
{
    build_windows();
    mainShell_s *m = mainShell;
    xt_show(m->mainShell);
    XSetInputFocus(XtDisplay(m->mainShell), XtWindow(m->mainShell), RevertToParent, CurrentTime);
    xt_pump();
    // Control+E is tried first, while no menu is open. The E sent later without Control must act,
    // but only as a mnemonic in the open menu.
    ASSERT_TRUE(xt_key(m->mainTimelineGraph, "e", XT_CONTROL));
    xt_pump();
    EXPECT_FALSE(XtIsManaged(quitShell->quitMB));
    ASSERT_TRUE(xt_key(m->mainTimelineGraph, "f", XT_ALT));
    xt_pump();
    // The pull-down must be up before E is sent; otherwise a failure at the end would not tell
    // which of the two keys was lost.
    ASSERT_TRUE(XtIsManaged(m->mainFileM));
    XSetInputFocus(XtDisplay(m->mainShell), PointerRoot, RevertToParent, CurrentTime);
    xt_pump();
    // The File menu is open and has the keyboard: E chooses "Exit".
    Display *d = XtDisplay(m->mainShell);
    (void)d;
    ASSERT_TRUE(xt_key(m->mainQuitB, "e"));
    xt_pump();
    EXPECT_TRUE(XtIsManaged(quitShell->quitMB));
}

TEST(Dialogs, TitlesModalityAndLabels)
{
    build_windows();
    // The open-file box is not in this list. Its title is checked below through the box's own
    // XmNdialogTitle.
    struct {
        Widget shell;
        const char *title;
    } const titles[] = {{quitShell->quitShell, "Quit"},
                        {printShell->printShell, "Print"},
                        {aboutShell->aboutShell, "About <AppName>"},
                        {fileMsgShell->fileMsgShell, "Message"},
                        {helpShell->helpShell, "Help"},
                        {statusShell->statusShell, "Status"},
                        {listShell->listShell, "List Chooser"},
                        {plotShell->plotShell, "XYLView Plot Window"},
                        {iveditShell->iveditShell, "Edit Interval"},
                        {streditShell->streditShell, "Edit Name"},
                        {selectShell->selectShell, "List Chooser"},
                        {printpShell->printpShell, "Print"},
                        {hstatShell->hstatShell, "Histogram Bar Statistics"}};
    for (auto &t : titles) {
        EXPECT_EQ(xt_get_string(t.shell, XmNtitle), t.title) << XtName(t.shell);
        EXPECT_TRUE(xt_get_bool(t.shell, XmNallowShellResize)) << XtName(t.shell);
    }
    EXPECT_EQ(xt_get_uchar(openFileShell->openFileFSB, XmNdialogStyle), XmDIALOG_FULL_APPLICATION_MODAL);
    EXPECT_EQ(xt_get_uchar(quitShell->quitMB, XmNdialogStyle), XmDIALOG_FULL_APPLICATION_MODAL);
    EXPECT_EQ(xt_get_uchar(fileMsgShell->fileMB, XmNdialogStyle), XmDIALOG_FULL_APPLICATION_MODAL);
    // The main print dialog leaves the other windows usable, unlike the three boxes checked just
    // before.
    EXPECT_NE(xt_get_uchar(printShell->printMB, XmNdialogStyle), XmDIALOG_FULL_APPLICATION_MODAL);
    EXPECT_EQ(xt_get_uchar(quitShell->quitMB, XmNdialogType), XmDIALOG_QUESTION);
    EXPECT_EQ(xt_get_uchar(fileMsgShell->fileMB, XmNdialogType), XmDIALOG_MESSAGE);
    EXPECT_EQ(xt_get_uchar(streditShell->streditSB, XmNdialogType), XmDIALOG_PROMPT);
    // XmUNMAP makes the window manager's close button hide the window only. If it were destroyed,
    // the global record would be left with dead widgets and the window couldn't be shown again.
    EXPECT_EQ(xt_get_uchar(helpShell->helpShell, XmNdeleteResponse), XmUNMAP);
    EXPECT_EQ(xt_get_uchar(plotShell->plotShell, XmNdeleteResponse), XmUNMAP);
    // The box doesn't close by itself when a button is pressed, so the callbacks decide when it
    // goes.
    EXPECT_FALSE(xt_get_bool(openFileShell->openFileFSB, XmNautoUnmanage));
    EXPECT_EQ(xt_get_xmstring(openFileShell->openFileFSB, XmNdialogTitle), "Open File");
    EXPECT_EQ(xt_get_xmstring(openFileShell->openFileFSB, XmNpattern), "*.xyl");
    // The scroll bar stays visible even when the files fit, so the list doesn't change its layout
    // from folder to folder.
    EXPECT_EQ(xt_get_uchar(openFileShell->openFileFSB_list, XmNscrollBarDisplayPolicy), XmSTATIC);
    EXPECT_EQ(xt_get_xmstring(quitShell->quitMB_message_label, XmNlabelString), "Quit XYLView ?");
    EXPECT_EQ(xt_get_xmstring(quitShell->quitMB_ok_button, XmNlabelString), "OK");
    // The message box shows its Cancel button under the label "OK". Code and tests that mean this
    // button must use the cancel button's field.
    EXPECT_EQ(xt_get_xmstring(fileMsgShell->fileMB_cancel_button, XmNlabelString), "OK");
    EXPECT_EQ(xt_get_xmstring(fileMsgShell->fileMB_message_label, XmNlabelString),
              "Can not load file, check and reload");
    EXPECT_EQ(xt_get_xmstring(aboutShell->aboutLabel, XmNlabelString), "XYLView 2.0");
    EXPECT_EQ(xt_get_xmstring(aboutShell->aboutDT, XmNdialogTitle), "About <AppName>");
    EXPECT_EQ(xt_get_xmstring(printShell->printLabel, XmNlabelString), "Printer: ");
    EXPECT_EQ(xt_get_xmstring(printShell->printMsgLabel, XmNlabelString), " ");
    EXPECT_EQ(xt_get_xmstring(printpShell->printpB, XmNlabelString), "Print");
    EXPECT_EQ(xt_get_xmstring(streditShell->streditSB_selection_label, XmNlabelString), "Interval Name");
    EXPECT_EQ(xt_get_xmstring(helpShell->helpLabel, XmNlabelString), "Welcome to XYLView Help");
    EXPECT_EQ(xt_get_xmstring(helpShell->helpTopicLabel, XmNlabelString), "Overview");
    EXPECT_EQ(xt_get_xmstring(threadlistShell->tl_next_button, XmNlabelString), "Next event on this thread");
    // The filter field takes no input in the state in which the window is built.
    EXPECT_FALSE(XtIsSensitive(threadlistShell->tl_filter_tf));
    EXPECT_EQ(xt_attachments(printShell->printName), "top=form 10 left=widget:printLabel 10 right=form 10");
    EXPECT_EQ(xt_attachments(printpShell->printpMsgLabel), "top=widget:separator8 10 left=form 10 right=form 10");
    EXPECT_EQ(xt_attachments(statusShell->statusLabel), "top=form 40 bottom=form 40 left=form 40 right=form 40");
    EXPECT_EQ(xt_attachments(helpShell->helpTopicLabel), "top=widget:label2 left=form 20");
    EXPECT_EQ(xt_get_int(hstatShell->hstatTable, XmNxrtTblVisibleRows), 9);
    EXPECT_EQ(xt_get_int(hstatShell->hstatTable, XmNxrtTblVisibleColumns), 2);
    EXPECT_EQ(xt_get_int(hstatShell->hstatTable, XmNxrtTblDisplayVertScrollBar), XRTTBL_DISPSB_NEVER);
    EXPECT_EQ(xt_get_int(hstatShell->hstatTable, XmNxrtTblBorderTypeContext), XRTTBL_BORDER_NONE);
    // Every dialog starts hidden.
    for (Widget box : {openFileShell->openFileFSB, quitShell->quitMB, printShell->printMB, aboutShell->aboutDT,
                       fileMsgShell->fileMB, statusShell->statusFrame, listShell->listMB, threadlistShell->tl_form,
                       iveditMB, streditShell->streditSB, selectShell->selectMB, printpShell->printpMB,
                       hstatShell->hstatMB})
        EXPECT_FALSE(XtIsManaged(box)) << XtName(box);
}

// While a full-application-modal dialog shows, the other windows take no
// input: the toolbar's print button (with a trace loaded) does nothing
// until the quit dialog is gone.
TEST(Dialogs, QuitDialogIsModal)
{
    build_windows();
    // Only the address is used, as a non-null trace pointer for code that tests whether a trace is
    // loaded. Nothing on the path of this test may read through it, since there is just one byte
    // behind it.
    static char fake_trace;
    G_tfp = (xylu_tracefile *)&fake_trace;
    xt_show(mainShell->mainShell);
    XtManageChild(quitShell->quitMB);
    xt_pump();
    // The result of the click is left unchecked, because the modal dialog is expected to swallow
    // it; what counts is that the print box stays hidden.
    xt_click(mainShell->mainToolbarPrintB);
    xt_pump();
    EXPECT_FALSE(XtIsManaged(printShell->printMB));
    ASSERT_TRUE(xt_click(quitShell->quitMB_cancel_button));
    xt_pump();
    // The same click again, now with the quit dialog gone. Without this step the first check would
    // also pass if the button never worked at all.
    ASSERT_TRUE(xt_click(mainShell->mainToolbarPrintB));
    xt_pump();
    EXPECT_TRUE(XtIsManaged(printShell->printMB));
    // The global must not go on pointing to the one-byte object after the test.
    G_tfp = nullptr;
}

TEST(Dialogs, OpenFileListsOnlyXylFiles)
{
    build_windows();
    char dir[] = "/tmp/xylview-open-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // "c.xyl.bak" contains ".xyl" but doesn't end in it, so it is listed only if the pattern is
    // not applied to the whole name.
    for (const char *f : {"a.xyl", "b.txt", "c.xyl.bak", "d.xyl"})
        std::ofstream(std::string(dir) + "/" + f) << "x";
    XmString d = XmStringCreateLocalized(dir);
    // Setting the directory makes the selection box search at once with the pattern it already
    // has, so the list can be read straight after.
    XtVaSetValues(openFileShell->openFileFSB, XmNdirectory, d, nullptr);
    // Motif widgets copy the compound strings they are given, so the caller frees its own.
    XmStringFree(d);
    XmString *items = nullptr;
    int count = 0;
    // The array returned belongs to the list widget. It must not be freed, and it is valid only
    // until the items change.
    XtVaGetValues(openFileShell->openFileFSB_list, XmNitems, &items, XmNitemCount, &count, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < count; i++) {
        // XmStringUnparse allocates its result; it is copied into a std::string so that it can be
        // freed straight away.
        char *t = (char *)XmStringUnparse(items[i], nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL);
        std::string s = t;
        XtFree(t);
        // Keeps what follows the last slash: "/tmp/x/a.xyl" becomes "a.xyl". Without a slash rfind
        // gives npos, and npos + 1 wraps to 0, which keeps the whole text.
        names.push_back(s.substr(s.rfind('/') + 1));
    }
    // The order counts as well: the names must come out sorted.
    EXPECT_EQ(names, (std::vector<std::string>{"a.xyl", "d.xyl"}));
    for (const char *f : {"a.xyl", "b.txt", "c.xyl.bak", "d.xyl"})
        unlink((std::string(dir) + "/" + f).c_str());
    // rmdir removes empty folders only, so it comes after the files are unlinked.
    rmdir(dir);
}

TEST(Dialogs, QuitCancelHidesAndOkExitsZero)
{
    build_windows();
    xt_show(mainShell->mainShell);
    XtManageChild(quitShell->quitMB);
    xt_pump();
    // Help is clicked first, as it must leave the dialog open for the Cancel that follows.
    ASSERT_TRUE(xt_click(quitShell->quitMB_help_button));
    xt_pump();
    EXPECT_TRUE(XtIsManaged(quitShell->quitMB));
    ASSERT_TRUE(xt_click(quitShell->quitMB_cancel_button));
    xt_pump();
    EXPECT_FALSE(XtIsManaged(quitShell->quitMB));
    // Cancel has hidden the box, so it is shown again for the OK button.
    XtManageChild(quitShell->quitMB);
    xt_pump();
    // The block runs in a child process, so the viewer's exit doesn't end the tests. exit(3) is
    // reached only if OK returns without leaving, and that status fails the expected 0. The empty
    // pattern matches whatever is written to standard error.
    EXPECT_EXIT(
        {
            xt_click(quitShell->quitMB_ok_button);
            xt_pump();
            exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Dialogs, LoadErrorOkBringsBackTheFileDialog)
{
    build_windows();
    xt_show(mainShell->mainShell);
    // Takes away the box's real OK and Help buttons, which leaves the Cancel button that is
    // labelled "OK".
    XtUnmanageChild(fileMsgShell->fileMB_ok_button);
    XtUnmanageChild(fileMsgShell->fileMB_help_button);
    XtManageChild(fileMsgShell->fileMB);
    xt_pump();
    // The file dialog must be hidden beforehand, or its being visible at the end would prove
    // nothing.
    ASSERT_FALSE(XtIsManaged(openFileShell->openFileFSB));
    ASSERT_TRUE(xt_click(fileMsgShell->fileMB_cancel_button));
    xt_pump();
    EXPECT_FALSE(XtIsManaged(fileMsgShell->fileMB));
    EXPECT_TRUE(XtIsManaged(openFileShell->openFileFSB));
}

TEST(Dialogs, AboutOkAndHelpPopdown)
{
    build_windows();
    xt_show(mainShell->mainShell);
    // Calls the menu entry's callbacks directly without opening the menu. The call data is null,
    // so a callback reached this way can't rely on it.
    XtCallCallbacks(mainShell->mainHelpVersionB, XmNactivateCallback, nullptr);
    xt_pump();
    ASSERT_TRUE(XtIsManaged(aboutShell->aboutDT));
    ASSERT_TRUE(xt_click(aboutShell->aboutOkButton));
    xt_pump();
    EXPECT_FALSE(XtIsManaged(aboutShell->aboutDT));
    XtCallCallbacks(mainShell->mainHelpB, XmNactivateCallback, nullptr);
    xt_pump();
    // The help window is popped up and down as a shell and its form stays managed throughout, so
    // the test asks whether it is mapped and not whether it is managed.
    EXPECT_TRUE(xt_mapped(helpShell->helpForm));
    // The closing entry has no field in the record and is found by its widget name below the help
    // window's menu bar.
    XtCallCallbacks(xt_find(helpShell->helpMenuBar, "button8"), XmNactivateCallback, nullptr);
    xt_pump();
    EXPECT_FALSE(xt_mapped(helpShell->helpShell));
}

TEST(PlotShell, InsensitiveAtBuildAndMenuHistories)
{
    build_windows();
    plotShell_s *p = plotShell;
    // These need a dataset to work on. They are greyed out at build time so that the plotting code
    // isn't started without one.
    for (Widget w : {p->doPlotButton, p->printButton, p->plotScatterTab, p->plotTableTab, p->plotHistoTab,
                     p->xControlMajorOptionMenu_label, p->xControlMajorOptionMenu_button,
                     p->xControlMinorOptionMenu_label, p->xControlMinorOptionMenu_button,
                     p->yControlMajorOptionMenu_label, p->yControlMajorOptionMenu_button,
                     p->yControlMinorOptionMenu_label, p->yControlMinorOptionMenu_button, p->xNoSlotButton,
                     p->yNoSlotButton, p->intervalButton})
        EXPECT_FALSE(XtIsSensitive(w)) << XtName(w);
    // What is needed to define an interval and make the first dataset must be usable from the
    // start.
    for (Widget w : {p->printTButton, p->plotCollectList, p->plotNewAct, p->plotEdActButton, p->plotDoCollectButton,
                     p->plotSingletonB})
        EXPECT_TRUE(XtIsSensitive(w)) << XtName(w);
    EXPECT_EQ(xt_get_ptr(p->xControlMajorOptionMenu, XmNmenuHistory), (XtPointer)p->xEvent2MenuItem);
    // The y metric menu keeps Motif's default: it shows its first entry.
    xt_show(p->plotShell);
    // Read only after the window is shown, because the option button takes its label from the
    // chosen entry. The x menu was given "Second Event", while the y menu falls back to its first
    // entry.
    EXPECT_EQ(xt_get_xmstring(p->xControlMajorOptionMenu_button, XmNlabelString), "Second Event");
    EXPECT_EQ(xt_get_xmstring(p->yControlMajorOptionMenu_button, XmNlabelString), "Latency");
    // Entries are read by position.
    auto children = [](Widget menu) {
        WidgetList list;
        Cardinal n;
        // Returns a pointer to the menu's own child array, which is copied into a vector so that
        // later changes to the menu don't affect the comparison.
        XtVaGetValues(menu, XmNchildren, &list, XmNnumChildren, &n, nullptr);
        return std::vector<Widget>(list, list + n);
    };
    // Reordering these entries would change their meaning for code that goes by position, although
    // the menu would still look right.
    EXPECT_EQ(children(p->xControlMajorM), (std::vector<Widget>{p->xLatencyMenuItem, p->xPositionMenuItem,
                                                                p->xEvent1MenuItem, p->xEvent2MenuItem}));
    EXPECT_EQ(children(p->yControlMajorM), (std::vector<Widget>{p->yLatencyMenuItem, p->yPositionMenuItem,
                                                                p->yEvent1MenuItem, p->yEvent2MenuItem}));
    // at(0) throws on an empty menu, where an index would read past the end.
    EXPECT_EQ(children(p->xControlMinorMenu).at(0), p->xNoSlotButton);
    EXPECT_EQ(children(p->yControlMinorMenu).at(0), p->yNoSlotButton);
    // The two menus spell this entry differently, with a small "o" for x and a capital for y; both
    // spellings are expected.
    EXPECT_EQ(xt_get_xmstring(p->xPositionMenuItem, XmNlabelString), "Time order");
    EXPECT_EQ(xt_get_xmstring(p->yPositionMenuItem, XmNlabelString), "Time Order");
    // The two blanks at the end belong to the label.
    EXPECT_EQ(xt_get_xmstring(p->intervalButton, XmNlabelString), "(data set)  ");
    EXPECT_EQ(xt_get_xmstring(p->plotDoCollectButton, XmNlabelString), "Create a dataset from this\ninterval definition");
    EXPECT_EQ(xt_get_uchar(p->plotCollectList, XmNselectionPolicy), XmSINGLE_SELECT);
    EXPECT_EQ(xt_get_int(p->plotGraph, XmNxrtBarClusterWidth), 80);
    EXPECT_FALSE(xt_get_bool(p->textTable, XmNeditable));
}

// Every option menu under w (its normal and pop-up children walked).
void option_menus(Widget w, std::vector<Widget> *out)
{
    // Pull-down panes and menu bars are row-columns as well, so the type is checked in addition to
    // the class. An option menu is added before its children are walked, and the walk goes on
    // below it.
    if (XmIsRowColumn(w) && xt_get_uchar(w, XmNrowColumnType) == XmMENU_OPTION)
        out->push_back(w);
    // Only composites have a child list. Buttons and gadgets would be read through the wrong
    // structure after this cast.
    if (XtIsComposite(w)) {
        CompositeWidget c = (CompositeWidget)w;
        for (Cardinal i = 0; i < c->composite.num_children; i++)
            option_menus(c->composite.children[i], out);
    }
    // Pop-up children are kept apart from normal ones, and dialogs and pull-downs hang there.
    // Gadgets have no such list, hence the check for a real widget.
    if (XtIsWidget(w))
        for (Cardinal i = 0; i < w->core.num_popups; i++)
            option_menus(w->core.popup_list[i], out);
}

// An option menu whose pull-down has no usable default entry shows its
// cascade gadget's own widget name: before any dataset, the plot window's
// field menus show their "(Minor Menu)" placeholders and the dataset menu
// its "(data set)  " entry instead.
TEST(PlotShell, OptionMenusShowTheirPlaceholdersNotAWidgetName)
{
    build_windows();
    std::vector<Widget> menus;
    for (const char *name : kWindows) {
        XtRealizeWidget(window_shell(name));
        option_menus(window_shell(name), &menus);
    }
    xt_pump();
    // Dialog shells hang below the timeline's or the plot window's shell, so walking from each
    // window meets the same menu more than once. unique drops only neighbouring repeats, so the
    // pointers are sorted first.
    std::sort(menus.begin(), menus.end());
    menus.erase(std::unique(menus.begin(), menus.end()), menus.end());
    ASSERT_EQ(menus.size(), 7u);  // the plot window's six and the thread list's
    for (Widget om : menus) {
        // The group-by menu has no entries until the table page is first
        // shown for a dataset (its tab is insensitive until then).
        Widget sub = (Widget)xt_get_ptr(om, XmNsubMenuId);
        ASSERT_TRUE(sub) << XtName(om);
        if (om == plotShell->groupByOMenu) {
            // With no entries there is no label to compare, so the emptiness is checked and the
            // loop moves on.
            EXPECT_EQ(xt_get_int(sub, XmNnumChildren), 0);
            continue;
        }
        Widget cascade = XmOptionButtonGadget(om);
        ASSERT_TRUE(cascade) << XtName(om);
        // A label equal to the gadget's widget name means that no entry has supplied its text.
        // "OptionButton" is ruled out separately, in case the gadget goes by another name.
        EXPECT_NE(xt_get_xmstring(cascade, XmNlabelString), XtName(cascade)) << XtName(om);
        EXPECT_NE(xt_get_xmstring(cascade, XmNlabelString), "OptionButton") << XtName(om);
    }
    plotShell_s *p = plotShell;
    EXPECT_EQ(xt_get_ptr(p->xControlMinorOptionMenu, XmNmenuHistory), (XtPointer)p->xNoSlotButton);
    EXPECT_EQ(xt_get_ptr(p->yControlMinorOptionMenu, XmNmenuHistory), (XtPointer)p->yNoSlotButton);
    EXPECT_EQ(xt_get_ptr(p->plotIntervalOM, XmNmenuHistory), (XtPointer)p->intervalButton);
    xt_show(p->plotShell, 0, 0);
    // The button in the menu shows a copy of the chosen entry's label, so these lines test what
    // the user sees, while the menu history above tests what is selected.
    EXPECT_EQ(xt_get_xmstring(p->xControlMinorOptionMenu_button, XmNlabelString), "(Minor Menu)");
    EXPECT_EQ(xt_get_xmstring(p->yControlMinorOptionMenu_button, XmNlabelString), "(Minor Menu)");
    EXPECT_EQ(xt_get_xmstring(p->plotIntervalOM_button, XmNlabelString), "(data set)  ");
    // The placeholders stay insensitive.
    for (Widget w : {p->xNoSlotButton, p->yNoSlotButton, p->intervalButton})
        EXPECT_FALSE(XtIsSensitive(w)) << XtName(w);
    xt_pump();
    xt_screenshot(p->plotShell, "plotShell-before-a-dataset");
}

TEST(PlotShell, TabsAndPages)
{
    build_windows();
    plotShell_s *p = plotShell;
    EXPECT_EQ(xt_get_ptr(p->plotScatterTab, XmNxrtGearPageWidget), (XtPointer)p->plotScatterF);
    // Scatter and histogram share one page widget and page number 0, so changing between these
    // tabs keeps the same page in front. Only the table tab has a page of its own, number 1.
    EXPECT_EQ(xt_get_ptr(p->plotHistoTab, XmNxrtGearPageWidget), (XtPointer)p->plotScatterF);
    EXPECT_EQ(xt_get_ptr(p->plotTableTab, XmNxrtGearPageWidget), (XtPointer)p->plotTableF);
    EXPECT_EQ(xt_get_int(p->plotScatterTab, XmNxrtGearPageNumber), 0);
    EXPECT_EQ(xt_get_int(p->plotHistoTab, XmNxrtGearPageNumber), 0);
    EXPECT_EQ(xt_get_int(p->plotTableTab, XmNxrtGearPageNumber), 1);
    EXPECT_EQ(xt_get_int(p->plotTabManager, XmNxrtGearPageAttachPolicy), XRTGEAR_ATTACH_NONE);
    EXPECT_EQ(xt_get_xmstring(p->plotHistoTab, XmNlabelString), "Histogram");
}

TEST(PlotShell, Attachments)
{
    build_windows();
    plotShell_s *p = plotShell;
    // Offsets may be negative: the graph's "top=form -4" places its upper edge 4 pixels above that
    // of its form.
    struct {
        Widget w;
        const char *expected;
    } const cases[] = {
        {xt_find(p->plotForm, "form25"), "top=form 10 bottom=form 10 left=form 10"},
        {xt_find(p->plotForm, "form20"), "top=form 10 bottom=form 10 left=widget:form29 10 right=form 10"},
        {xt_find(p->plotForm, "form29"), "top=form 20 bottom=form 20 left=widget:form25 10"},
        {p->plotCollectList_sw, "top=widget:label38 10 bottom=widget:plotNewAct 10 left=form 5 right=form 5"},
        {p->plotTabManager, "top=widget:label31 10 bottom=form 5 left=form 5 right=form 5"},
        {p->plotIntervalOM, "top=form 15 left=widget:label31 50"},
        {p->plotGraph, "top=form -4 bottom=widget:form15 left=form right=form"},
        {p->printButton, "top=form bottom=form right=widget:doPlotButton 10"},
        {p->xControlMinorOptionMenu, "top=form bottom=form left=form 300"},
        {XtParent(p->textTable), "top=form bottom=widget:form23 left=form right=form"},
        {p->printTButton, "top=form 8 right=form 5"},
    };
    for (auto &c : cases)
        EXPECT_EQ(xt_attachments(c.w), c.expected) << XtName(c.w);
}

// The plot window's "Print..." buttons are wired to slot 0 before the plot
// print dialog fills it.
TEST(PlotShell, PrintButtonsReachTheLaterDialog)
{
    build_windows();
    xt_show(plotShell->plotShell);
    // The tabs stay insensitive until a dataset exists, so the table page is
    // put on top the way the viewer does it; its "Print..." is sensitive.
    XtVaSetValues(plotShell->plotTabManager, XmNxrtGearActiveTabWidget, plotShell->plotTableTab, nullptr);
    // The tab manager changes pages while events are handled, so the button is mapped only after
    // this.
    xt_pump();
    ASSERT_TRUE(xt_mapped(plotShell->printTButton));
    ASSERT_TRUE(xt_click(plotShell->printTButton));
    xt_pump();
    EXPECT_TRUE(XtIsManaged(printpShell->printpMB));
    // Cancel is clicked to show that the dialog closes again, which also leaves it hidden for
    // later tests.
    ASSERT_TRUE(xt_click(printpShell->cancelButton));
    xt_pump();
    EXPECT_FALSE(XtIsManaged(printpShell->printpMB));
}

TEST(IveditShell, SevenRowsOfThreeCells)
{
    build_windows();
    Widget rc = XtParent(iveditShell->namelabel);
    // For a horizontal row-column with XmPACK_COLUMN, XmNnumColumns counts rows. 7 therefore means
    // seven rows, and 21 children make three cells in each.
    EXPECT_EQ(xt_get_int(rc, XmNnumColumns), 7);
    EXPECT_EQ(xt_get_uchar(rc, XmNpacking), XmPACK_COLUMN);
    EXPECT_EQ(xt_get_uchar(rc, XmNorientation), XmHORIZONTAL);
    EXPECT_EQ(iveditMB, XtParent(XtParent(rc)));
    xt_show(plotShell->plotShell);
    // The Edit Interval box is a dialog below the plot window's shell, so that shell is shown
    // first and the box is then managed to bring it up.
    XtManageChild(iveditMB);
    xt_pump();
    WidgetList list;
    Cardinal n;
    XtVaGetValues(rc, XmNchildren, &list, XmNnumChildren, &n, nullptr);
    // The indexing below needs exactly 7 * 3 children; fewer would make it read past the end of
    // the list.
    ASSERT_EQ(n, 21u);
    for (int row = 0; row < 7; row++)
        for (int col = 0; col < 3; col++) {
            // Children run row by row, so the cell in row 2, column 1 is number 2 * 3 + 1 = 7. It
            // must share its y with number 6 and its x with number 1.
            XtRect c = xt_geometry(list[row * 3 + col]);
            XtRect first = xt_geometry(list[row * 3]);
            XtRect top = xt_geometry(list[col]);
            EXPECT_EQ(c.y, first.y) << "row " << row << " col " << col;
            EXPECT_EQ(c.x, top.x) << "row " << row << " col " << col;
            // The top row has nothing above it to compare with.
            if (row > 0) {
                EXPECT_GT(c.y, xt_geometry(list[(row - 1) * 3 + col]).y);
            }
        }
    EXPECT_EQ(xt_get_xmstring(iveditShell->p1cont, XmNlabelString), "p1content blah blah");
    EXPECT_EQ(xt_get_xmstring(iveditShell->tmatchcont, XmNlabelString), "(same thread)");
    EXPECT_EQ(xt_get_uchar(iveditShell->namelabel, XmNalignment), XmALIGNMENT_END);
    EXPECT_EQ(xt_get_dim(iveditShell->namelabel, XmNmarginRight), 10);
    EXPECT_EQ(xt_get_uchar(iveditShell->tmatchtoggle, XmNalignment), XmALIGNMENT_BEGINNING);
    xt_screenshot(iveditShell->iveditShell, "iveditShell");
    // Hides the box again, because the windows are shared by the tests that run in this process.
    XtUnmanageChild(iveditMB);
}

// One screenshot of every window, shown the way the viewer shows it.
TEST(Screenshots, EveryWindow)
{
    build_windows();
    xt_show(mainShell->mainShell);
    // An empty result counts as a failed screenshot.
    EXPECT_NE(xt_screenshot(mainShell->mainShell, "mainShell"), "");
    xt_show(plotShell->plotShell, 0, 0);
    EXPECT_NE(xt_screenshot(plotShell->plotShell, "plotShell"), "");
    // The help window is a shell that is popped up directly, not a box managed inside a dialog
    // shell, so it is handled apart from the loop below.
    XtPopup(helpShell->helpShell, XtGrabNone);
    xt_show(helpShell->helpShell);
    EXPECT_NE(xt_screenshot(helpShell->helpShell, "helpShell"), "");
    XtPopdown(helpShell->helpShell);
    // Gives the status popup a typical loading text for its picture. The cast is needed because
    // the Motif function takes a plain char *.
    XmString s = XmStringCreateLocalized((char *)"loading tracefile ... ");
    XtVaSetValues(statusShell->statusLabel, XmNlabelString, s, nullptr);
    XmStringFree(s);
    // box is the child to manage, which brings up the dialog shell around it; the picture is taken
    // of that shell, XtParent(box).
    struct {
        Widget box;
        const char *name;
    } const boxes[] = {{openFileShell->openFileFSB, "openFileShell"}, {quitShell->quitMB, "quitShell"},
                       {printShell->printMB, "printShell"},          {aboutShell->aboutDT, "aboutShell"},
                       {fileMsgShell->fileMB, "fileMsgShell"},       {statusShell->statusFrame, "statusShell"},
                       {listShell->listMB, "listShell"},             {threadlistShell->tl_form, "threadlistShell"},
                       {streditShell->streditSB, "streditShell"},    {selectShell->selectMB, "selectShell"},
                       {printpShell->printpMB, "printpShell"},       {hstatShell->hstatMB, "hstatShell"}};
    for (auto &b : boxes) {
        XtManageChild(b.box);
        xt_pump();
        xt_show(XtParent(b.box));
        EXPECT_NE(xt_screenshot(XtParent(b.box), b.name), "") << b.name;
        // Each box is hidden before the next is shown. The open-file, quit and message boxes are
        // modal for the whole application and would otherwise block the ones after them.
        XtUnmanageChild(b.box);
        xt_pump();
    }
}

} // namespace
