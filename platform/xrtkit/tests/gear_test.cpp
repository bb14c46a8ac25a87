// The combo box and the tab manager under X: choosing an item of the
// popped-up list with XTest, settings from code that call nothing, and the
// page callbacks of tab presses and of changes from code, with the plot
// window's three tabs over two pages.
#include <gtest/gtest.h>

#include <Xrt/GearCombo.h>
#include <Xrt/PushButton.h>
#include <Xrt/TabButton.h>
#include <Xrt/TabManager.h>

#include <Xm/ComboBox.h>
#include <Xm/Form.h>
#include <Xm/List.h>

#include "xtest.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace {

Widget form()
{
    static Widget f;
    if (!f) {
        XtApp &app = xt_app();
        XrtPushButtonInitialize();
        f = XmCreateForm(app.shell, (char *)"form", nullptr, 0);
        XtManageChild(f);
        XtVaSetValues(app.shell, XmNwidth, 500, XmNheight, 360, nullptr);
    }
    return f;
}

struct Menu {
    std::vector<XrtGearMenuCallbackStruct> calls;
};

void on_menu(Widget, XtPointer client, XtPointer call)
{
    ((Menu *)client)->calls.push_back(*(XrtGearMenuCallbackStruct *)call);
}

const char *navby[] = {"current probe", "time", "current tid", "current lwpid",
                       "current cpu",   "current pid", "current vid", nullptr};

Widget make_combo(Menu *m)
{
    Widget combo = XtVaCreateWidget("mainNavComboBox", xmXrtGearComboWidgetClass, form(), XmNxrtGearArrowType,
                                    XRTGEAR_ARROW_WITH_UNDERBAR, XmNxrtGearPickListIndex, XRTGEAR_NONE, XmNeditable,
                                    False, XmNcursorPositionVisible, False, XmNtopAttachment, XmATTACH_FORM,
                                    XmNleftAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(combo);
    // Registered before the list is set, so that settings from code would
    // show up.
    XtAddCallback(combo, XmNxrtGearMenuCallback, on_menu, m);
    XtVaSetValues(combo, XmNxrtGearPickList, navby, XmNxrtGearPickListIndex, 1, XmNvalue, "time", nullptr);
    xt_show(xt_app().shell);
    return combo;
}

// Pops the list up with a click on the combo box's arrow and chooses the
// item at a 1-based position with a click on it.
bool choose(Widget combo, int position)
{
    // Two clicks on the list closer than the multi-click time are a double
    // click to Motif's list, which then reports no choice: a person's
    // choices are farther apart.
    usleep((XtGetMultiClickTime(xt_app().display) + 50) * 1000);
    Widget cb = XrtGearComboGetComboBox(combo);
    if (!xt_click(cb, (int)xt_get_dim(cb, XmNwidth) - 8, (int)xt_get_dim(cb, XmNheight) / 2))
        return false;
    Widget list = xt_find(cb, "List");
    if (!list)
        return false;
    // The list pops up in its own shell: wait until it is on the screen.
    XWindowAttributes wa = {};
    for (int i = 0; i < 100; i++) {
        xt_pump();
        if (XtIsRealized(list) && XGetWindowAttributes(XtDisplay(list), XtWindow(list), &wa) &&
            wa.map_state == IsViewable)
            break;
        usleep(5000);
    }
    if (wa.map_state != IsViewable)
        return false;
    Position x, y;
    Dimension w, h;
    if (!XmListPosToBounds(list, position, &x, &y, &w, &h))
        return false;
    bool ok = xt_click(list, x + w / 2, y + h / 2);
    xt_pump();
    return ok;
}

TEST(Combo, ChoosingTheThirdItemFiresTheMenuCallback)
{
    Menu &m = *new Menu;   // the widgets outlive the test when several run in one process
    Widget combo = make_combo(&m);
    EXPECT_TRUE(m.calls.empty());   // the settings from code called nothing
    EXPECT_EQ(xt_get_int(combo, XmNxrtGearPickListIndex), 1);
    ASSERT_TRUE(choose(combo, 3));
    xt_screenshot(combo, "combo-chosen");
    ASSERT_EQ(m.calls.size(), 1u);
    EXPECT_EQ(m.calls[0].reason, XRTGEAR_REASON_MENU);
    EXPECT_EQ(m.calls[0].position, 3);   // from 1
    ASSERT_NE(m.calls[0].event, nullptr);
    EXPECT_EQ(xt_get_int(combo, XmNxrtGearPickListIndex), 2);   // from 0
    EXPECT_EQ(xt_get_string(combo, XmNvalue), "current tid");
}

TEST(Combo, SettingsFromCodeCallNothing)
{
    Menu &m = *new Menu;   // the widgets outlive the test when several run in one process
    Widget combo = make_combo(&m);
    XtVaSetValues(combo, XmNxrtGearPickListIndex, 4, nullptr);
    EXPECT_EQ(xt_get_string(combo, XmNvalue), "current cpu");
    XtVaSetValues(combo, XmNvalue, "current pid", nullptr);
    EXPECT_EQ(xt_get_int(combo, XmNxrtGearPickListIndex), 5);
    XtVaSetValues(combo, XmNxrtGearPickList, navby, nullptr);
    xt_pump();
    EXPECT_TRUE(m.calls.empty());
    EXPECT_FALSE(xt_get_bool(combo, XmNeditable));
    unsigned char type = 0;
    XtVaGetValues(XrtGearComboGetComboBox(combo), XmNcomboBoxType, &type, nullptr);
    EXPECT_EQ(type, XmDROP_DOWN_LIST);
}

TEST(Combo, RemoveAllCallbacksWorks)
{
    Menu &m = *new Menu;   // the widgets outlive the test when several run in one process
    Widget combo = make_combo(&m);
    XtRemoveAllCallbacks(combo, XmNxrtGearMenuCallback);
    ASSERT_TRUE(choose(combo, 3));
    EXPECT_TRUE(m.calls.empty());
    EXPECT_EQ(xt_get_int(combo, XmNxrtGearPickListIndex), 2);
    // Registered again, as at the next load.
    XtAddCallback(combo, XmNxrtGearMenuCallback, on_menu, &m);
    ASSERT_TRUE(choose(combo, 7));
    ASSERT_EQ(m.calls.size(), 1u);
    EXPECT_EQ(m.calls[0].position, 7);
    EXPECT_EQ(xt_get_int(combo, XmNxrtGearPickListIndex), 6);
}

TEST(Combo, ChoosingTwiceFromTheStart)
{
    Menu &m = *new Menu;
    Widget combo = make_combo(&m);
    ASSERT_TRUE(choose(combo, 1));
    ASSERT_EQ(m.calls.size(), 1u);
    EXPECT_EQ(m.calls[0].position, 1);
    EXPECT_EQ(xt_get_int(combo, XmNxrtGearPickListIndex), 0);
    ASSERT_TRUE(choose(combo, 2));
    ASSERT_EQ(m.calls.size(), 2u);
    EXPECT_EQ(m.calls[1].position, 2);
    EXPECT_EQ(xt_get_string(combo, XmNvalue), "time");
}

// The plot window's tab manager: "Plot" and "Histogram" share the plot
// page, "Table" has its own.
struct Plot {
    Widget tabs, scatter, table, plot_tab, table_tab, histo_tab;
    struct Call {
        int reason;
        Widget active_tab, active_page, cb_tab, cb_prev_tab;
        bool scatter_mapped;
    };
    std::vector<Call> calls;
};

void on_page(Widget w, XtPointer client, XtPointer call)
{
    Plot *p = (Plot *)client;
    auto *cb = (XrtGearPageCallbackStruct *)call;
    p->calls.push_back({cb->reason, (Widget)xt_get_ptr(w, XmNxrtGearActiveTabWidget),
                        (Widget)xt_get_ptr(w, XmNxrtGearActivePageWidget), cb->tab, cb->prev_tab,
                        xt_mapped(p->scatter)});
}

Widget tab(Widget tabs, const char *name, const char *label, Widget page, int number)
{
    XmString s = XmStringCreateLocalized((char *)label);
    Widget t = XtVaCreateWidget(name, xmXrtTabButtonWidgetClass, tabs, XmNxrtGearPageWidget, page,
                                XmNxrtGearPageNumber, number, XmNsensitive, False, XmNlabelString, s, nullptr);
    XmStringFree(s);
    return t;
}

Plot &plot()
{
    static Plot *p;
    if (p)
        return *p;
    p = new Plot;
    p->tabs = XtVaCreateWidget("plotTabManager", xmXrtTabManagerWidgetClass, form(), XmNxrtGearPageAttachPolicy,
                               XRTGEAR_ATTACH_NONE, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                               XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                               XmATTACH_FORM, nullptr);
    p->scatter = XmCreateForm(p->tabs, (char *)"plotScatterF", nullptr, 0);
    p->table = XmCreateForm(p->tabs, (char *)"plotTableF", nullptr, 0);
    p->plot_tab = tab(p->tabs, "plotScatterTab", "Plot", p->scatter, 0);
    p->table_tab = tab(p->tabs, "plotTableTab", "Table", p->table, 1);
    p->histo_tab = tab(p->tabs, "plotHistoTab", "Histogram", p->scatter, 0);
    XtAddCallback(p->tabs, XmNxrtGearPageCallback, on_page, p);
    Widget kids[] = {p->scatter, p->table, p->plot_tab, p->table_tab, p->histo_tab};
    XtManageChildren(kids, 5);
    XtManageChild(p->tabs);
    xt_show(xt_app().shell);
    return *p;
}

void make_sensitive(Plot &p)
{
    for (Widget t : {p.plot_tab, p.table_tab, p.histo_tab})
        XtSetSensitive(t, True);
    xt_pump();
}

TEST(Tabs, FirstTabActiveWhileInsensitiveAndOnlyItsPageMapped)
{
    Plot &p = plot();
    EXPECT_FALSE(XtIsSensitive(p.plot_tab));
    EXPECT_EQ((Widget)xt_get_ptr(p.tabs, XmNxrtGearActiveTabWidget), p.plot_tab);
    EXPECT_EQ((Widget)xt_get_ptr(p.tabs, XmNxrtGearActivePageWidget), p.scatter);
    EXPECT_EQ(xt_get_int(p.tabs, XmNxrtGearPageAttachPolicy), XRTGEAR_ATTACH_NONE);
    EXPECT_TRUE(xt_mapped(p.scatter));
    EXPECT_FALSE(xt_mapped(p.table));
    // Insensitive tabs ignore presses.
    xt_click(p.table_tab);
    xt_pump();
    EXPECT_TRUE(p.calls.empty());
    EXPECT_EQ((Widget)xt_get_ptr(p.tabs, XmNxrtGearActiveTabWidget), p.plot_tab);
    xt_screenshot(p.tabs, "tabs-insensitive");
}

TEST(Tabs, PressOnAnotherTabGivesBothReasons)
{
    Plot &p = plot();
    make_sensitive(p);
    ASSERT_TRUE(xt_click(p.table_tab));
    xt_pump();
    ASSERT_EQ(p.calls.size(), 2u);
    // Before: the old tab and page are still the active ones.
    EXPECT_EQ(p.calls[0].reason, XRTGEAR_REASON_PAGE_CHANGING);
    EXPECT_EQ(p.calls[0].active_tab, p.plot_tab);
    EXPECT_EQ(p.calls[0].active_page, p.scatter);
    EXPECT_EQ(p.calls[0].cb_tab, p.table_tab);
    EXPECT_EQ(p.calls[0].cb_prev_tab, p.plot_tab);
    // After: the new ones.
    EXPECT_EQ(p.calls[1].reason, XRTGEAR_REASON_PAGE_CHANGED);
    EXPECT_EQ(p.calls[1].active_tab, p.table_tab);
    EXPECT_EQ(p.calls[1].active_page, p.table);
    EXPECT_TRUE(xt_mapped(p.table));
    EXPECT_FALSE(xt_mapped(p.scatter));
    xt_screenshot(p.tabs, "tabs-table");
    // A press on the active tab gives nothing.
    ASSERT_TRUE(xt_click(p.table_tab));
    xt_pump();
    EXPECT_EQ(p.calls.size(), 2u);
}

TEST(Tabs, PlotToHistogramKeepsTheSharedPageMapped)
{
    Plot &p = plot();
    make_sensitive(p);
    ASSERT_TRUE(xt_click(p.histo_tab));
    xt_pump();
    ASSERT_EQ(p.calls.size(), 2u);
    EXPECT_EQ(p.calls[0].reason, XRTGEAR_REASON_PAGE_CHANGING);
    EXPECT_EQ(p.calls[0].active_tab, p.plot_tab);
    EXPECT_EQ(p.calls[1].reason, XRTGEAR_REASON_PAGE_CHANGED);
    EXPECT_EQ(p.calls[1].active_tab, p.histo_tab);
    EXPECT_EQ(p.calls[1].active_page, p.scatter);
    EXPECT_TRUE(p.calls[0].scatter_mapped);
    EXPECT_TRUE(p.calls[1].scatter_mapped);
    EXPECT_TRUE(xt_mapped(p.scatter));
    EXPECT_FALSE(xt_mapped(p.table));
    xt_screenshot(p.tabs, "tabs-histogram");
    ASSERT_TRUE(xt_click(p.plot_tab));
    xt_pump();
    ASSERT_EQ(p.calls.size(), 4u);
    EXPECT_EQ(p.calls[3].active_tab, p.plot_tab);
    EXPECT_TRUE(xt_mapped(p.scatter));
}

TEST(Tabs, ChangeFromCodeGivesBothReasons)
{
    Plot &p = plot();
    make_sensitive(p);
    XtVaSetValues(p.tabs, XmNxrtGearActiveTabWidget, p.table_tab, nullptr);
    ASSERT_EQ(p.calls.size(), 2u);
    EXPECT_EQ(p.calls[0].reason, XRTGEAR_REASON_PAGE_CHANGING);
    EXPECT_EQ(p.calls[0].active_tab, p.plot_tab);
    EXPECT_EQ(p.calls[1].reason, XRTGEAR_REASON_PAGE_CHANGED);
    EXPECT_EQ(p.calls[1].active_tab, p.table_tab);
    EXPECT_EQ(p.calls[1].cb_tab, p.table_tab);
    xt_pump();
    EXPECT_TRUE(xt_mapped(p.table));
    EXPECT_FALSE(xt_mapped(p.scatter));
    // As a load does: back to "Plot"; then the same again calls nothing.
    XtVaSetValues(p.tabs, XmNxrtGearActiveTabWidget, p.plot_tab, nullptr);
    EXPECT_EQ(p.calls.size(), 4u);
    XtVaSetValues(p.tabs, XmNxrtGearActiveTabWidget, p.plot_tab, nullptr);
    EXPECT_EQ(p.calls.size(), 4u);
    xt_pump();
    EXPECT_TRUE(xt_mapped(p.scatter));
    EXPECT_FALSE(xt_mapped(p.table));
    EXPECT_EQ((Widget)xt_get_ptr(p.tabs, XmNxrtGearActivePageWidget), p.scatter);
}

TEST(Tabs, AttachPolicyIsStoredOnly)
{
    Widget tabs = XtVaCreateWidget("tabs", xmXrtTabManagerWidgetClass, form(), XmNtopAttachment, XmATTACH_FORM,
                                   XmNleftAttachment, XmATTACH_FORM, nullptr);
    EXPECT_EQ(xt_get_int(tabs, XmNxrtGearPageAttachPolicy), XRTGEAR_ATTACH_ALL);
    Widget page = XtVaCreateWidget("page", xmFormWidgetClass, tabs, XmNwidth, 100, XmNheight, 50, nullptr);
    Widget t = tab(tabs, "tab", "Tab", page, 0);
    Widget kids[] = {page, t};
    XtManageChildren(kids, 2);
    XtManageChild(tabs);
    xt_show(xt_app().shell);
    Dimension w0 = xt_get_dim(tabs, XmNwidth), h0 = xt_get_dim(tabs, XmNheight);
    EXPECT_GE(w0, 100);
    // A page that grows leaves the tab manager as it is, and fills it.
    XtVaSetValues(page, XmNwidth, 400, XmNheight, 200, nullptr);
    xt_pump();
    EXPECT_EQ(xt_get_dim(tabs, XmNwidth), w0);
    EXPECT_EQ(xt_get_dim(tabs, XmNheight), h0);
    EXPECT_LT(xt_get_dim(page, XmNwidth), w0);
    XtVaSetValues(tabs, XmNxrtGearPageAttachPolicy, XRTGEAR_ATTACH_NONE, nullptr);
    EXPECT_EQ(xt_get_int(tabs, XmNxrtGearPageAttachPolicy), XRTGEAR_ATTACH_NONE);
    EXPECT_EQ(xt_get_dim(tabs, XmNwidth), w0);
}

} // namespace
