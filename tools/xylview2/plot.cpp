// plot.cpp: the plot window's dataset menu (PlotMenu, MenuItem), the
// drawing of scatter plots and histograms, picking and the bar statistics.
// The axis menus and tab forms are in plotaxis.cpp.
#include "plot.h"

#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xrt/Gear.h>
#include <Xrt/Graph.h>
#include <Xrt/Table.h>
#include <Xrt/Xrt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "aspec.h"
#include "dataset.h"
#include "dsu_api.h"
#include "histogram.h"
#include "load_calls.h"
#include "select.h"
#include "table.h"
#include "xmisc.h"
#include "xylview_globals.h"

// Keeps the menu of interval definitions to plot and draws the current one as a scatter plot,
// histogram or table. Choosing an entry makes it current; s_setup_plot_activity binds the plot
// button to the current entry, prepares the axis menus and calls s_do_plot, which turns menu
// positions into coordinates, builds a data set from the activities and hands it to the graph. The
// data set hangs on the definition as plot_data and is destroyed before the next is built. The
// last histogram stays in s_histo, so that a later pick can show a bar's statistics. Two pointers
// must never outlive their entry: the menu's current and last_item.
PlotMenu plotMenu;

namespace {

// The data set without points that the graph shows when there is nothing to draw;
// plot_init_plotgraph creates it, so until that has run s_set_graph_empty does nothing.
XrtData *s_emptydata = nullptr;
char s_xplotTitle[64];
char s_yplotTitle[68];
const int s_bucket_count = 30;
// The histogram last computed. A data_count of 0 marks it as unusable, and plot_hstat_show then
// refuses to open.
yv_histogram_t s_histo;
// The entry now registered as client data on the plot button, or null. XtRemoveCallback finds a
// callback by procedure and data together, so this must be exactly the pointer that was added.
MenuItem *last_item = nullptr;
// The fixed texts and column widths of the statistics table are written once, at the first
// showing.
bool s_hstat_ready = false;
// Set by ~PlotMenu: the entries' buttons are left to the display's end.
bool s_exiting = false;

void s_cb_plot_select_interval(Widget, XtPointer client, XtPointer)
{
    plotMenu.set_current_plot_menuitem(static_cast<MenuItem *>(client));
    plot_update_selected_tab_form();
}

void s_cb_plot_activity(Widget, XtPointer client, XtPointer)
{
    // Bound only to a live entry: the menu's current entry is drawn.
    MenuItem *item = static_cast<MenuItem *>(client);
    if (item && item == plotMenu.get_current_plot_menuitem())
        s_do_plot(item);
}

// Must run before the bound entry is deleted, or the plot button would keep a pointer to freed
// memory. With nothing bound it has no effect.
void s_unbind_refresh()
{
    if (last_item && plotShell && plotShell->doPlotButton)
        XtRemoveCallback(plotShell->doPlotButton, XmNactivateCallback, s_cb_plot_activity, last_item);
    last_item = nullptr;
}

void s_set_msg_label(const char *text)
{
    if (plotShell && plotShell->plotMsgLabel)
        xmisc_set_label(plotShell->plotMsgLabel, text);
}

void s_set_graph_empty()
{
    if (plotShell && plotShell->plotGraph && s_emptydata)
        XtVaSetValues(plotShell->plotGraph, XmNxrtData, s_emptydata, NULL);
}

// Nulls the pointer after destroying, so that calling it again for the same definition is
// harmless: s_setup_plot_activity does so, and s_do_plot follows with a second call.
void s_destroy_plot_data(yv_interval *iv)
{
    if (iv && iv->plot_data) {
        XrtDataDestroy(iv->plot_data);
        iv->plot_data = nullptr;
    }
}

// The label of a new or renamed entry: the name and "[1]" or "[2]".
void s_entry_label(const yv_interval *iv, char *buf, size_t size)
{
    // A definition named "read" with a second probe gives "read[2]", without one "read[1]"; a null
    // name leaves the suffix alone.
    snprintf(buf, size, "%s%s", iv->name ? iv->name : "", iv->probe2 ? "[2]" : "[1]");
}

// The menu history of an option menu and its position in its pull-down.
Widget s_history(Widget om, int *pos)
{
    Widget w = nullptr;
    *pos = 0;
    if (!om)
        return nullptr;
    XtVaGetValues(om, XmNmenuHistory, &w, NULL);
    if (w) {
        // The position resource is a short, so it is fetched into one and widened afterwards;
        // fetching it straight into the int would fill only part of it.
        short p = 0;
        XtVaGetValues(w, XmNpositionIndex, &p, NULL);
        *pos = p;
    }
    return w;
}

void s_hstat_setval(int col, int row, const char *text)
{
    // The parameters come column first, but the table's context takes the row first.
    XrtTblContext ctx = {row, col};
    XtVaSetValues(hstatShell->hstatTable, XmNxrtTblContext, &ctx, XmNxrtTblCellValueContext, text, NULL);
}
void s_hstat_setint(int col, int row, int v)
{
    char b[32];
    snprintf(b, sizeof b, "%d", v);
    s_hstat_setval(col, row, b);
}
void s_hstat_setfloat(int col, int row, double v)
{
    char b[64];
    snprintf(b, sizeof b, "%.3f", v);
    s_hstat_setval(col, row, b);
}
void s_hstat_setperc(int col, int row, int v)
{
    char b[32];
    snprintf(b, sizeof b, "%2d%%", v);
    s_hstat_setval(col, row, b);
}

void s_hstat_init()
{
    static const char *texts[] = {"Statistics for bar:",
                                  "This bar contains values",
                                  "    greater than or equal to:",
                                  "    and less than:",
                                  "Number of values in this bar:",
                                  "Number of values in all bars:",
                                  "Percent of values in this bar:",
                                  "Percent of values up to",
                                  "    and including this bar:"};
    for (int r = 0; r < 9; r++)
        s_hstat_setval(0, r, texts[r]);
    XrtTblContext c0 = {XRTTBL_ALL, 0};
    XtVaSetValues(hstatShell->hstatTable, XmNxrtTblContext, &c0, XmNxrtTblPixelWidthContext,
                  XRTTBL_VARIABLE, NULL);
    XrtTblContext c1 = {XRTTBL_ALL, 1};
    XtVaSetValues(hstatShell->hstatTable, XmNxrtTblContext, &c1, XmNxrtTblAlignmentContext, 5,
                  XmNxrtTblCharWidthContext, 5, NULL);
}

}  // namespace

// ---- MenuItem::WidgetLabel ------------------------------------------------

MenuItem::WidgetLabel::WidgetLabel(const WidgetLabel &o)
    : widget(o.widget), label(o.label ? XmStringCopy(o.label) : nullptr)
{
}
// Takes over the label and leaves the source null, so that just one of the two frees it. The
// widget is merely referred to; no WidgetLabel destroys one.
MenuItem::WidgetLabel::WidgetLabel(WidgetLabel &&o) noexcept : widget(o.widget), label(o.label)
{
    o.label = nullptr;
}
MenuItem::WidgetLabel &MenuItem::WidgetLabel::operator=(const WidgetLabel &o)
{
    if (this != &o) {
        // The copy is made before the old label is freed.
        XmString copy = o.label ? XmStringCopy(o.label) : nullptr;
        if (label)
            XmStringFree(label);
        widget = o.widget;
        label = copy;
    }
    return *this;
}
MenuItem::WidgetLabel &MenuItem::WidgetLabel::operator=(WidgetLabel &&o) noexcept
{
    if (this != &o) {
        if (label)
            XmStringFree(label);
        widget = o.widget;
        label = o.label;
        o.label = nullptr;
    }
    return *this;
}
// Changes the widget alone; the label already held stays until a string is assigned.
MenuItem::WidgetLabel &MenuItem::WidgetLabel::operator=(Widget w)
{
    widget = w;
    return *this;
}
// Takes ownership of the string without copying it, so the caller must not free it. Assigning the
// string already held is allowed and frees nothing.
MenuItem::WidgetLabel &MenuItem::WidgetLabel::operator=(XmString s)
{
    if (label && label != s)
        XmStringFree(label);
    label = s;
    return *this;
}
MenuItem::WidgetLabel::~WidgetLabel()
{
    if (label)
        XmStringFree(label);
}
// Writes the label back and makes the widget sensitive again. A pair without a label is left as it
// is, which is how widgets that were insensitive when recorded stay untouched.
void MenuItem::WidgetLabel::refresh() const
{
    if (widget && label)
        XtVaSetValues(widget, XmNlabelString, label, XmNsensitive, True, NULL);
}

// ---- MenuItem::AxisMenu, AxisArray ------------------------------------------

MenuItem::AxisMenu::AxisMenu(int c) : chunk(c > 0 ? c : 4) {}

// The assignment deletes the array held before, so labels has to be null when this body starts.
MenuItem::AxisMenu::AxisMenu(const AxisMenu &o) : chunk(o.chunk) { *this = o; }

MenuItem::AxisMenu &MenuItem::AxisMenu::operator=(const AxisMenu &o)
{
    if (this == &o)
        return *this;
    // Capacity is rounded up to a multiple of this object's own chunk, which the assignment does
    // not change: with chunk 4 and a source capacity of 6, cap goes 0, 4, 8.
    int cap = 0;
    while (cap < o.capacity)
        cap += chunk;
    // A source without capacity gives a null array. The new array is filled before the old one is
    // deleted.
    WidgetLabel *n = cap ? new WidgetLabel[(size_t)cap] : nullptr;
    for (int i = 0; i < o.count; i++)
        n[i] = o.labels[i];
    delete[] labels;
    labels = n;
    capacity = cap;
    count = o.count;
    chosen = o.chosen;
    return *this;
}

MenuItem::AxisMenu::~AxisMenu() { delete[] labels; }

void MenuItem::AxisMenu::addChunk()
{
    auto *n = new WidgetLabel[(size_t)(capacity + chunk)];
    // Moving hands each label over, so deleting the old array below frees none of the labels now
    // in the new one.
    for (int i = 0; i < count; i++)
        n[i] = std::move(labels[i]);
    delete[] labels;
    labels = n;
    capacity += chunk;
}

// Records a menu widget with its present label, for refresh to restore later. A null widget is
// ignored and takes no slot.
void MenuItem::AxisMenu::add(Widget w)
{
    if (!w)
        return;
    if (count >= capacity)
        addChunk();
    labels[count] = w;
    if (XtIsSensitive(w)) {
        XmString s = nullptr;
        XtVaGetValues(w, XmNlabelString, &s, NULL); // a copy, kept
        labels[count] = s;
    } else {
        // The cast picks the string overload, since a bare nullptr would fit the widget overload
        // as well. The null label makes refresh skip this widget.
        labels[count] = static_cast<XmString>(nullptr);
    }
    count++;
}

void MenuItem::AxisMenu::refresh() const
{
    for (int i = 0; i < count; i++)
        labels[i].refresh();
}

MenuItem::AxisArray::AxisArray() : menus{AxisMenu(4), AxisMenu(4)} {}

void MenuItem::AxisArray::refresh() const
{
    menus[0].refresh();
    menus[1].refresh();
}

// ---- MenuItem ---------------------------------------------------------------

MenuItem::MenuItem(yv_interval *iv, Widget widget) : button(widget), interval(iv)
{
    if (!iv || widget || !plotShell || !plotShell->plotIntervalMenu)
        return;
    char name[1000];
    s_entry_label(iv, name, sizeof name);
    button = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, plotShell->plotIntervalMenu, NULL);
    XtAddCallback(button, XmNactivateCallback, s_cb_plot_select_interval, this);
    // Makes the option menu show the new entry. Setting the history runs no callback, so the
    // caller has to carry out the selection itself.
    XtVaSetValues(plotShell->plotIntervalOM, XmNmenuHistory, button, NULL);
}

MenuItem::~MenuItem()
{
    if (!s_exiting)
        remove();
}

// Gives the place where s_do_plot remembers the chosen major menu button for this plot type. A
// scatter plot maps to its Y axis, as its X axis is stored separately; the table has no place and
// gives null.
Widget *MenuItem::major(xylview_plottype_t type)
{
    if (type == XYL_PLOT_SCATTER)
        return &major(XYL_PLOT_Y);
    if (type == XYL_PLOT_HISTOGRAM)
        return &major(XYL_PLOT_HISTO);
    return nullptr;
}

Widget *MenuItem::minor(xylview_plottype_t type)
{
    if (type == XYL_PLOT_SCATTER)
        return &minor(XYL_PLOT_Y);
    if (type == XYL_PLOT_HISTOGRAM)
        return &minor(XYL_PLOT_HISTO);
    return nullptr;
}

void MenuItem::refresh()
{
    for (auto &a : axes)
        a.refresh();
}

// The axis menus are set up first and the recorded labels written after, so the recorded ones are
// what remains.
void MenuItem::restore()
{
    s_setup_plot_axis_menus(this);
    refresh();
}

// The suffix comes from the definition (its second probe), not from the
// old label, so a name holding "[" keeps its whole text.
void MenuItem::update()
{
    if (!button || !interval)
        return;
    char label[256];
    s_entry_label(interval, label, sizeof label);
    xmisc_set_label(button, label);
}

// Nulling the button makes a second call, such as the one from the destructor, do nothing.
void MenuItem::remove()
{
    if (button) {
        XtDestroyWidget(button);
        button = nullptr;
    }
}

// ---- PlotMenu -----------------------------------------------------------------

PlotMenu::PlotMenu(int c) : chunk(c > 0 ? c : 10) {}

PlotMenu::~PlotMenu()
{
    // The display may be closed by now: free the entries' memory only.
    s_exiting = true;
    for (int i = 0; i < count; i++)
        delete items[i];
    free(items);
    items = nullptr;
    count = 0;
    current = nullptr;
}

void PlotMenu::addChunk()
{
    // The array comes from realloc and so is released with free, while its entries are made with
    // new. If realloc fails, the old array and capacity stay valid, and add_plot_menuitem sees the
    // unchanged capacity and returns -1.
    auto **n = static_cast<MenuItem **>(realloc(items, sizeof(MenuItem *) * (size_t)(capacity + chunk)));
    if (!n)
        return;
    items = n;
    capacity += chunk;
}

// Returns the entry's index, or -1 for a null definition or when the array cannot grow. A
// definition already in the menu gives its existing index and does not become current. The index
// holds only until an earlier entry is removed, because the later ones then move down.
int PlotMenu::add_plot_menuitem(yv_interval *iv)
{
    if (!iv)
        return -1;
    for (int i = 0; i < count; i++)
        if (items[i]->getDataSet() == iv)
            return i;
    s_make_plot_menu_sensitive();
    if (count >= capacity) {
        addChunk();
        if (count >= capacity)
            return -1;
    }
    auto *item = new MenuItem(iv);
    items[count] = item;
    int idx = count++;
    current = item;
    // Runs the selection by hand, as a click on the new button would, so that the tab form follows
    // the new entry.
    s_cb_plot_select_interval(item->button, item, nullptr);
    return idx;
}

void PlotMenu::remove_plot_menuitem(yv_interval *iv)
{
    bool removed = false;
    // The index advances only past entries that stay: after a removal the next entry has moved
    // into position i and must be looked at too.
    for (int i = 0; i < count;) {
        if (items[i]->getDataSet() != iv) {
            i++;
            continue;
        }
        if (current && current->getDataSet() == iv) {
            // The entry before takes over, or the second one when the first goes. With A, B, C,
            // removing B (i = 1) selects A, and removing A (i = 0) selects B; a lone entry leaves
            // null.
            MenuItem *n = i >= 1 ? items[i - 1] : (count >= 2 ? items[1] : nullptr);
            if (n) {
                if (plotShell && n->button)
                    XtVaSetValues(plotShell->plotIntervalOM, XmNmenuHistory, n->button, NULL);
                // The neighbour is selected while the old entry still exists, so nothing that runs
                // from here meets a deleted current entry.
                s_cb_plot_select_interval(n->button, n, nullptr);
            }
            current = n;
        }
        // Checked after the neighbour's selection and directly before the delete, so that the plot
        // button never keeps the dying entry.
        if (last_item == items[i])
            s_unbind_refresh();
        delete items[i];
        memmove(items + i, items + i + 1, sizeof(MenuItem *) * (size_t)(count - i - 1));
        count--;
        removed = true;
    }
    // The last entry is gone: the axis menus go back to the blank entry's state, and the table and
    // graph are emptied.
    if (removed && !current) {
        s_unbind_refresh();
        blank.restore();
        xtable_reset_textTable();
        s_set_graph_empty();
    }
}

void PlotMenu::update_plot_menuitem(yv_interval *iv)
{
    for (int i = 0; i < count; i++)
        if (items[i]->getDataSet() == iv)
            items[i]->update();
}

// Drops every entry but keeps the array for reuse. A null current entry is taken to mean that the
// menu is empty. Unlike the removal of the last entry, this leaves the graph and the table alone.
void PlotMenu::clear_plot_menu()
{
    if (!current)
        return;
    s_unbind_refresh();
    for (int i = 0; i < count; i++)
        delete items[i];
    count = 0;
    current = nullptr;
    blank.restore();
}

// Changes the current entry without running the selection callback, so nothing is redrawn and
// s_do_plot can call it at its end. A definition not in the menu leaves the current entry
// unchanged.
void PlotMenu::set_current_plot_menuitem(yv_interval *iv)
{
    if (current && current->getDataSet() == iv)
        return;
    for (int i = 0; i < count; i++)
        if (items[i]->getDataSet() == iv) {
            current = items[i];
            return;
        }
}

void PlotMenu::set_plot_type() { plot_type = s_get_graph_type(); }

void clear_plot_menu() { plotMenu.clear_plot_menu(); }

// ---- drawing ----------------------------------------------------------------

void plot_init_plotgraph()
{
    XrtData *old = s_emptydata;
    s_emptydata = XrtDataCreate(XRT_DATA_ARRAY, 0, 0);
    if (plotShell && plotShell->plotGraph)
        XtVaSetValues(plotShell->plotGraph, XmNxrtDataStyles, G_plot_styles, XmNxrtData, s_emptydata, NULL);
    // The old empty set may still be the one the graph shows, so it is destroyed only after the
    // graph has received the new one.
    if (old)
        XrtDataDestroy(old);
}

XrtData *plot_empty_data() { return s_emptydata; }
void plot_set_graph_empty() { s_set_graph_empty(); }
const char *plot_x_title() { return s_xplotTitle; }
const char *plot_y_title() { return s_yplotTitle; }
const yv_histogram_t &plot_last_histogram() { return s_histo; }
MenuItem *plot_refresh_item() { return last_item; }

// Scatter plot and histogram share one page and differ by the active tab, so the page alone
// decides only for the table. A page that is neither is reported on standard error and counts as
// 0, like missing widgets.
int s_get_graph_type()
{
    if (!plotShell || !plotShell->plotTabManager)
        return 0;
    Widget page = nullptr, tab = nullptr;
    XtVaGetValues(plotShell->plotTabManager, XmNxrtGearActivePageWidget, &page, XmNxrtGearActiveTabWidget,
                  &tab, NULL);
    if (page == plotShell->plotTableF)
        return 2;
    if (page == plotShell->plotScatterF)
        return tab == plotShell->plotHistoTab ? 1 : 0;
    fprintf(stderr, "Internal Error in s_get_graph_type () : Unknown tab form encountered (%p)\n",
            static_cast<void *>(page));
    return 0;
}

// Prepares and draws the current entry. The plot type is not read from the tabs here: s_do_plot
// uses plotMenu.plot_type, so set_plot_type must have run after the last tab change.
void s_setup_plot_activity()
{
    MenuItem *item = plotMenu.get_current_plot_menuitem();
    if (!item)
        return;
    s_unbind_refresh();
    if (plotShell && plotShell->doPlotButton)
        XtAddCallback(plotShell->doPlotButton, XmNactivateCallback, s_cb_plot_activity, item);
    s_destroy_plot_data(item->getDataSet());
    s_set_graph_empty();
    last_item = item;
    // The axis menus must be set up before the drawing, because s_do_plot reads its coordinates
    // from their current choices.
    s_setup_plot_axis_menus(item);
    s_do_plot(item);
}

XrtData *s_make_scatter_data(yv_interval *iv, xylview_plot_coord_t *x, xylview_plot_coord_t *y)
{
    int n = iv && iv->dataset && iv->activities ? dsu_ds_act_get_count(iv->dataset) : 0;
    if (n < 1)
        return nullptr;
    XrtData *d = XrtDataCreate(XRT_DATA_ARRAY, 1, n);
    if (!d)
        return nullptr;
    // Sorting has to come before the values are read: point i of the plot must stay activity i of
    // the definition, since plot_pick_activity uses the picked point as an index into the
    // activities.
    dataset_sort(iv, x->metric == 1 ? x : y);
    std::vector<float> xs((size_t)n), ys((size_t)n);
    for (int i = 0; i < n; i++) {
        xs[(size_t)i] = (float)dataset_iv_getval(iv, i, x);
        ys[(size_t)i] = (float)dataset_iv_getval(iv, i, y);
    }
    XrtDataSetXValues(d, 0, 0, n, xs.data());
    XrtDataSetYValues(d, 0, 0, n, ys.data());
    return d;
}

// Puts the Y coordinate's values into 30 buckets and gives one point per bucket, at its lower
// bound; the X coordinate is ignored. On no data or a failed histogram it returns null and clears
// data_count, so that no statistics of an older plot can be shown.
XrtData *s_make_histogram_data(yv_interval *iv, xylview_plot_coord_t *, xylview_plot_coord_t *y)
{
    int n = iv && iv->dataset && iv->activities ? dsu_ds_act_get_count(iv->dataset) : 0;
    if (n <= 0) {
        s_histo.data_count = 0;
        return nullptr;
    }
    std::vector<double> vals((size_t)n);
    for (int i = 0; i < n; i++)
        vals[(size_t)i] = dataset_iv_getval(iv, i, y);
    yv_histogram_t h;
    if (!histogram_make(vals.data(), n, s_bucket_count, &h, stdout)) {
        s_histo.data_count = 0;
        return nullptr;
    }
    s_histo = std::move(h);
    XrtData *d = XrtDataCreate(XRT_DATA_ARRAY, 1, s_bucket_count);
    if (!d)
        return nullptr;
    // With a minimum of 10 and a bucket size of 2, bar 3 stands at x = 10 + 2 * 3 = 16.
    for (int j = 0; j < s_bucket_count; j++)
        XrtDataSetPoint(d, 0, j, (float)(s_histo.min + s_histo.bucket_size * j), (float)s_histo.buckets[(size_t)j]);
    return d;
}

// Reads both axes from the option menus, remembers the chosen buttons in the entry, and replaces
// the definition's plot data and the graph's contents. A table plot goes to xtable_view instead,
// and only when there is at least one activity.
void s_do_plot(MenuItem *item)
{
    if (!item || !plotShell)
        return;
    yv_interval *iv = item->getDataSet();
    int n = iv && iv->dataset ? dsu_ds_act_get_count(iv->dataset) : 0;
    int type = plotMenu.plot_type;
    if (type == XYL_PLOT_TABLE) {
        if (n >= 1)
            xtable_view();
        return;
    }
    xylview_plot_coord_t x{}, y{};
    const char *cs = XmFONTLIST_DEFAULT_TAG;
    int p = 0, p2 = 0;
    Widget w = s_history(plotShell->xControlMajorOptionMenu, &p);
    if (type == XYL_PLOT_SCATTER)
        item->major(XYL_PLOT_X) = w;
    x.axis = 0;
    s_xplotTitle[0] = 0;
    if (w)
        xmisc_get_label(w, cs, s_xplotTitle, p == 0 ? " (ms)" : nullptr, 0, sizeof s_xplotTitle);
    // Major positions 0 and 1 are metrics of their own; from 2 on they choose an event, so
    // position 4 gives metric 2 with event_pos 2.
    if (p > 1) {
        x.metric = 2;
        x.event_pos = p - 2;
        Widget w2 = s_history(plotShell->xControlMinorOptionMenu, &p2);
        if (type == XYL_PLOT_SCATTER)
            item->minor(XYL_PLOT_X) = w2;
        if (w2)
            xmisc_get_label(w2, cs, s_xplotTitle, p2 == 2 ? " (ms)" : nullptr, 1, sizeof s_xplotTitle);
        // The minor menu's first position is not a slot and gives -1; position 2, the one labelled
        // in ms, gives slot 1.
        x.slot = p2 - 1;
    } else {
        x.metric = p;
        x.event_pos = 0;
    }
    w = s_history(plotShell->yControlMajorOptionMenu, &p);
    Widget *rem = item->major(static_cast<xylview_plottype_t>(type));
    if (rem)
        *rem = w;
    y.axis = 1;
    s_yplotTitle[0] = 0;
    if (w)
        xmisc_get_label(w, cs, s_yplotTitle, p == 0 ? " (ms)" : nullptr, 0, sizeof s_yplotTitle);
    if (p > 1) {
        y.metric = 2;
        y.event_pos = p - 2;
        Widget w2 = s_history(plotShell->yControlMinorOptionMenu, &p2);
        Widget *rm = item->minor(static_cast<xylview_plottype_t>(type));
        if (rm)
            *rm = w2;
        if (w2)
            xmisc_get_label(w2, cs, s_yplotTitle, p2 == 2 ? " (ms)" : nullptr, 1, sizeof s_yplotTitle);
        y.slot = p2 - 1;
    } else {
        y.metric = p;
        y.event_pos = 0;
    }
    s_set_msg_label("");
    // The old data goes only now, after the early return for the table, which therefore leaves an
    // earlier plot's data in place.
    s_destroy_plot_data(iv);
    XrtData *data;
    Arg args[6];
    int na = 0;
    if (type == XYL_PLOT_SCATTER) {
        data = s_make_scatter_data(iv, &x, &y);
        XtSetArg(args[na], XmNxrtType, XRT_TYPE_PLOT); na++;
        XtSetArg(args[na], XmNxrtXTitle, s_xplotTitle); na++;
        XtSetArg(args[na], XmNxrtYTitle, s_yplotTitle); na++;
    } else {
        data = s_make_histogram_data(iv, &x, &y);
        XtSetArg(args[na], XmNxrtType, XRT_TYPE_BAR); na++;
        // A histogram spreads the values of the Y choice along the horizontal axis, so the Y title
        // becomes the X title.
        XtSetArg(args[na], XmNxrtXTitle, s_yplotTitle); na++;
        XtSetArg(args[na], XmNxrtYTitle, "count"); na++;
    }
    // Stored even when null, so that the definition never points at the data destroyed above.
    if (iv)
        iv->plot_data = data;
    if (data) {
        XtSetArg(args[na], XmNxrtData, data); na++;
        XtSetArg(args[na], XmNxrtYTitleRotation, XRT_ROTATE_90); na++;
        XtSetValues(plotShell->plotGraph, args, (Cardinal)na);
    } else {
        s_set_graph_empty();
    }
    plotMenu.set_current_plot_menuitem(iv);
}

// ---- picking and bar statistics -------------------------------------------------

void plot_pick_activity(Widget w, XEvent *event, String *, Cardinal *)
{
    yv_interval *iv = plotMenu.get_current_dataset();
    if (!iv || !event || (event->type != ButtonRelease && event->type != ButtonPress))
        return;
    XrtPickResult r;
    if (!XrtPick(w, XRT_DATASET1, event->xbutton.x, event->xbutton.y, &r, XRT_PICK_FOCUS_XY))
        return;
    // A click more than 5 away from the nearest point, or one that hits no point, is ignored.
    if (r.distance > 5 || r.set < 0 || r.point < 0)
        return;
    int type = plotMenu.plot_type;
    if (type == XYL_PLOT_SCATTER) {
        int n = iv->dataset ? dsu_ds_act_get_count(iv->dataset) : 0;
        if (!iv->activities || r.point >= n)
            return;
        dsu_activity_s *act = iv->activities[r.point];
        // The picked activity replaces the selection: it is cleared once, then each of the
        // activity's events is added.
        select_clear_selection();
        int m = dsu_act_event_get_count(act);
        xylu_event **e = dsu_act_event_get_list(act);
        for (int j = 0; j < m; j++)
            select_event_by_evtptr(e[j]);
    } else if (type == XYL_PLOT_HISTOGRAM) {
        plot_hstat_show(r.point);
    }
}

// Shows the statistics of one bar, counted from 0. A bar outside the buckets, or a histogram
// without data, leaves the dialog as it is.
void plot_hstat_show(int bar)
{
    if (!hstatShell || bar < 0 || bar >= (int)s_histo.buckets.size() || s_histo.data_count <= 0)
        return;
    if (!s_hstat_ready) {
        s_hstat_init();
        s_hstat_ready = true;
    }
    // The sum runs up to and including this bar: for buckets 5, 3, 2 and bar 1, the count is 3 and
    // the sum 8, each set against a total of 10.
    int64_t sum = 0;
    for (int j = 0; j <= bar; j++)
        sum += s_histo.buckets[(size_t)j];
    if (XtIsManaged(hstatShell->hstatMB))
        xmisc_raise_window(hstatShell->hstatMB);
    else
        XtManageChild(hstatShell->hstatMB);
    int cnt = s_histo.buckets[(size_t)bar];
    // Rows 1 and 7 get no value, because their texts are only the first halves of longer
    // sentences.
    s_hstat_setint(1, 0, bar);
    s_hstat_setfloat(1, 2, s_histo.min + s_histo.bucket_size * bar);
    s_hstat_setfloat(1, 3, s_histo.min + s_histo.bucket_size * bar + s_histo.bucket_size);
    s_hstat_setint(1, 4, cnt);
    s_hstat_setint(1, 5, s_histo.data_count);
    s_hstat_setperc(1, 6, histogram_percent(cnt, s_histo.data_count));
    s_hstat_setperc(1, 8, histogram_percent(sum, s_histo.data_count));
}

void plot_hstat_hide()
{
    if (hstatShell && hstatShell->hstatMB)
        XtUnmanageChild(hstatShell->hstatMB);
}

// Call it after the definition's name has changed: it copies the new name into the collect list
// and relabels the menu entry.
void plot_update_interval_list(yv_interval *iv)
{
    // List positions count from 1, so 0 can mean that the definition is not listed, and any other
    // result goes to the list widget unchanged.
    int p = aspec_position_of(iv);
    if (p == 0)
        return;
    if (plotShell && plotShell->plotCollectList) {
        XmString s = XmStringCreateLocalized(iv->name ? iv->name : const_cast<char *>(""));
        XmListReplaceItemsPos(plotShell->plotCollectList, &s, 1, p);
        XmStringFree(s);
    }
    plotMenu.update_plot_menuitem(iv);
}
