// plot.h: the plot window's dataset menu, drawing, picking and tab forms.
#ifndef XYLVIEW_PLOT_H
#define XYLVIEW_PLOT_H

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

struct yv_interval;
struct XrtData;
struct xylview_plot_coord_t;

// Axis numbers of an entry's remembered choices.
enum xylview_plot_whichaxis_t { XYL_PLOT_X = 0, XYL_PLOT_Y = 1, XYL_PLOT_HISTO = 2 };
// The page shown: scatter plot, histogram, latency table.
enum xylview_plottype_t { XYL_PLOT_SCATTER = 0, XYL_PLOT_HISTOGRAM = 1, XYL_PLOT_TABLE = 2 };

// One entry of the dataset menu: its button, its definition and, per
// axis, the axis-menu buttons recorded for it and the entries chosen.
class MenuItem {
public:
    // A menu button with the label it had when recorded (owned; null when
    // the button was insensitive then).
    class WidgetLabel {
    public:
        WidgetLabel() = default;
        WidgetLabel(const WidgetLabel &o);
        WidgetLabel(WidgetLabel &&o) noexcept;
        WidgetLabel &operator=(const WidgetLabel &o);
        WidgetLabel &operator=(WidgetLabel &&o) noexcept;
        WidgetLabel &operator=(Widget w);
        WidgetLabel &operator=(XmString s); // takes the string over
        ~WidgetLabel();
        void refresh() const;
        Widget widget = nullptr;
        XmString label = nullptr;
    };
    class AxisMenu {
    public:
        explicit AxisMenu(int chunk = 4);
        AxisMenu(const AxisMenu &o);
        AxisMenu &operator=(const AxisMenu &o);
        ~AxisMenu();
        void add(Widget w);
        void addChunk();
        void refresh() const;
        WidgetLabel *labels = nullptr;
        int capacity = 0;
        int count = 0;
        int chunk = 4;
        Widget chosen = nullptr;
    };
    class AxisArray {
    public:
        AxisArray();
        AxisMenu &operator[](int i) { return menus[i]; }
        void refresh() const;
        AxisMenu menus[2];
        int count = 2;
    };

    explicit MenuItem(yv_interval *iv = nullptr, Widget widget = nullptr);
    MenuItem(const MenuItem &) = delete;
    MenuItem &operator=(const MenuItem &) = delete;
    ~MenuItem();

    yv_interval *getDataSet() const { return interval; }
    void addMajor(Widget w, int whichaxis) { axes[whichaxis][0].add(w); }
    void addMinor(Widget w, int whichaxis) { axes[whichaxis][1].add(w); }
    Widget &major(int whichaxis) { return axes[whichaxis][0].chosen; }
    Widget &minor(int whichaxis) { return axes[whichaxis][1].chosen; }
    // The y axis of the scatter plot or the histogram's metric axis; null
    // for the latency table.
    Widget *major(xylview_plottype_t type);
    Widget *minor(xylview_plottype_t type);
    void refresh();
    void restore();
    void update();
    void remove();

    Widget button = nullptr;
    yv_interval *interval = nullptr;
    AxisArray axes[3];
};

class PlotMenu {
public:
    explicit PlotMenu(int chunk = 10);
    PlotMenu(const PlotMenu &) = delete;
    PlotMenu &operator=(const PlotMenu &) = delete;
    // At process exit: frees memory only (the display may be gone).
    ~PlotMenu();

    int add_plot_menuitem(yv_interval *iv);
    void remove_plot_menuitem(yv_interval *iv);
    void update_plot_menuitem(yv_interval *iv);
    void clear_plot_menu();
    void addChunk();
    MenuItem *get_current_plot_menuitem() const { return current; }
    yv_interval *get_current_dataset() const { return current ? current->getDataSet() : nullptr; }
    void set_current_plot_menuitem(yv_interval *iv);
    void set_current_plot_menuitem(MenuItem *item) { current = item; }
    // Takes the plot type from the tab on top.
    void set_plot_type();

    int count = 0;
    int capacity = 0;
    int chunk = 10;
    MenuItem **items = nullptr;
    MenuItem *current = nullptr;
    MenuItem blank;
    int plot_type = 0;
};

extern PlotMenu plotMenu;

void plot_pick_activity(Widget w, XEvent *event, String *params, Cardinal *num_params);
void plot_hstat_show(int bar);
void plot_hstat_hide();
void plot_show_tab_form();
void plot_update_selected_tab_form();
// After iv's name changed: its entry of the interval list (at iv's
// position in G_intervals) shows the new name, and its plot menu entries
// are relabelled. Nothing when iv is not in G_intervals.
void plot_update_interval_list(yv_interval *iv);

// Drawing (also for the tests): the current entry, one entry, the data.
void s_setup_plot_activity();
void s_do_plot(MenuItem *item);
int s_get_graph_type();
XrtData *s_make_scatter_data(yv_interval *iv, xylview_plot_coord_t *x, xylview_plot_coord_t *y);
XrtData *s_make_histogram_data(yv_interval *iv, xylview_plot_coord_t *x, xylview_plot_coord_t *y);
// The empty data shown when nothing is to be drawn, and the titles and
// histogram of the last drawing.
XrtData *plot_empty_data();
// Sets the plot graph's data to the empty data.
void plot_set_graph_empty();
const char *plot_x_title();
const char *plot_y_title();
struct yv_histogram_t;
const yv_histogram_t &plot_last_histogram();
// The item "Refresh" is bound to, null when none.
MenuItem *plot_refresh_item();

// Axis menus and tab forms.
MenuItem *s_setup_plot_axis_menus(MenuItem *item);
void s_cb_setup_axis_slot_menu(int axis, const char *probe_name);
void s_make_plot_menu_sensitive();

#endif
