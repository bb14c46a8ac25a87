// X tests of the viewer's X helpers: the status popup (centring, the probe
// points, its map and unmap as another client sees them, the forced update
// giving up), labels and titles, the watch and hourglass cursors (read back
// through XFixes with the pointer over the window).
#include <gtest/gtest.h>

#include <X11/Shell.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <Xm/Label.h>
#include <Xm/Xm.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "HourGlass.h"
#include "auto_code.h"
#include "cursor.h"
#include "probepoint_ctl.h"
#include "status.h"
#include "windows_fixture.h"
#include "xmisc.h"
#include "xtest.h"
#include "xylview_globals.h"

namespace {

// Shells of the fixtures do not wait for a window manager: the test that
// stands in for a withholding one must not add Xt's own wait to its own.
const char *k_fallback[] = {"*waitForWm: False", "*wmTimeout: 10", nullptr};

// A plain top-level shell without children (after build_windows).
Widget make_top(const char *name, int x, int y, int w, int h)
{
    return XtVaAppCreateShell(name, "XTest", topLevelShellWidgetClass, xt_app().display, XmNx, x,
                              XmNy, y, XmNwidth, w, XmNheight, h, nullptr);
}

// The viewer's windows (all sixteen, as start-up builds them), the
// timeline window shown at (100, 80) with the size 400 by 300 and the plot
// window realized.
struct Fixture {
    Widget main_w, plot_w;
};

Fixture make_windows()
{
    xt_app(k_fallback);
    build_windows();
    Fixture f;
    f.main_w = mainShell->mainShell;
    f.plot_w = plotShell->plotShell;
    XtVaSetValues(f.main_w, XmNwidth, 400, XmNheight, 300, XmNallowShellResize, False, nullptr);
    xt_show(f.main_w, 100, 80);
    XtRealizeWidget(f.plot_w);
    return f;
}

bool viewable(Display *d, Window w)
{
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// Slots of the last firing of the point of that name (empty if none).
std::vector<long> last_slots(const char *name)
{
    std::vector<long> out;
    char buf[64];
    for (int i = xyl_ppctl_count() - 1; i >= 0; i--) {
        if (strcmp(xyl_ppctl_name(i, buf, sizeof buf), name) == 0) {
            const xyl_pp_firing *f = xyl_ppctl_firing(i);
            for (int k = 0; k < f->nslots; k++)
                out.push_back((long)f->slots[k]);
            break;
        }
    }
    return out;
}

// Shows the popup over the shell and returns the result slots.
std::vector<long> show_and_hide(Widget over)
{
    status_show(over, statusShell->statusShell, "loading tracefile ... ");
    status_hide(statusShell->statusFrame);
    xt_pump();
    return last_slots("center_status_dialog_result");
}

// The cursor image shown with the pointer over (x, y) of window win.
struct CursorImage {
    int width = 0, height = 0, xhot = 0, yhot = 0;
    std::vector<unsigned long> pixels;
    bool operator==(const CursorImage &o) const
    {
        return width == o.width && height == o.height && xhot == o.xhot && yhot == o.yhot &&
               pixels == o.pixels;
    }
};

CursorImage cursor_over(Display *d, Window win)
{
    XWarpPointer(d, None, win, 0, 0, 0, 0, 10, 10);
    XSync(d, False);
    CursorImage c;
    XFixesCursorImage *img = XFixesGetCursorImage(d);
    if (!img)
        return c;
    c.width = img->width;
    c.height = img->height;
    c.xhot = img->xhot;
    c.yhot = img->yhot;
    c.pixels.assign(img->pixels, img->pixels + img->width * img->height);
    XFree(img);
    return c;
}

Status small_best_cursor(Display *, Drawable, unsigned, unsigned, unsigned *w, unsigned *h)
{
    *w = 32;
    *h = 16;
    return 1;
}

} // namespace

TEST(StatusPopup, CentresOverTheMainShellAndFiresItsProbePoints)
{
    Fixture f = make_windows();
    xyl_ppctl_attach();
    status_show(f.main_w, statusShell->statusShell, "loading tracefile ... ");
    EXPECT_EQ(status_shown(), 1);
    Display *d = XtDisplay(f.main_w);
    EXPECT_TRUE(viewable(d, XtWindow(statusShell->statusShell)));
    EXPECT_EQ(xt_get_xmstring(statusShell->statusLabel, XmNlabelString), "loading tracefile ... ");
    std::vector<long> m = last_slots("center_status_dialog_main");
    std::vector<long> dl = last_slots("center_status_dialog_dialog");
    std::vector<long> r = last_slots("center_status_dialog_result");
    ASSERT_EQ(m.size(), 4u);
    ASSERT_EQ(dl.size(), 2u);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(m, (std::vector<long>{100, 80, 400, 300}));
    const struct {
        const char *name, *slots;
    } points[] = {
        {"center_status_dialog_main", ";slots main_x,main_y,main_width,main_height;"},
        {"center_status_dialog_dialog", ";slots dialog_width,dialog_height;"},
        {"center_status_dialog_result", ";slots new_dialog_x,new_dialog_y;"},
    };
    for (const auto &p : points) {
        const xyl_probepoint *pp = xyl_pp_find(p.name);
        ASSERT_NE(pp, nullptr) << p.name;
        EXPECT_NE(strstr(pp->attrs, p.slots), nullptr) << pp->attrs;
        EXPECT_NE(strstr(pp->attrs, ";keys xylview,status;"), nullptr) << pp->attrs;
    }
    EXPECT_EQ(dl[0], xt_get_dim(statusShell->statusShell, XmNwidth));
    EXPECT_EQ(r[0], 100 + (400 - dl[0]) / 2);
    EXPECT_EQ(r[1], 80 + (300 - dl[1]) / 2);
    EXPECT_EQ(xt_get_pos(statusShell->statusShell, XmNx), r[0]);
    EXPECT_EQ(xt_get_pos(statusShell->statusShell, XmNy), r[1]);
    xt_screenshot(statusShell->statusShell, "xylview-status");
    status_hide(statusShell->statusFrame);
    EXPECT_EQ(status_shown(), 0);
    EXPECT_FALSE(XtIsManaged(statusShell->statusFrame));
    xyl_ppctl_detach();
}

TEST(StatusPopup, HalvedDifferencesTruncateTowardZero)
{
    make_windows();
    // A plain shell stands for the window centred over: its size can be
    // anything without a layout of its own.
    Widget over = make_top("over", 300, 200, 400, 300);
    xt_show(over, 300, 200);
    xyl_ppctl_attach();
    show_and_hide(over);
    std::vector<long> dl = last_slots("center_status_dialog_dialog");
    ASSERT_EQ(dl.size(), 2u);
    long dw = dl[0], dh = dl[1];
    // Cases: over shell size = dialog size + difference; the expected moves.
    // The dialog wider than the shell lands left of the shell's x.
    struct Case {
        int wdiff, xmove, hdiff, ymove;
    } cases[] = {{-5, -2, 5, 2}, {5, 2, -5, -2}, {-101, -50, 1, 0}, {0, 0, 0, 0}};
    for (const Case &c : cases) {
        XtVaSetValues(over, XmNwidth, (Dimension)(dw + c.wdiff), XmNheight, (Dimension)(dh + c.hdiff),
                      nullptr);
        xt_pump();
        std::vector<long> r = show_and_hide(over);
        std::vector<long> m = last_slots("center_status_dialog_main");
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(m[2], dw + c.wdiff) << c.wdiff;
        EXPECT_EQ(r[0], m[0] + c.xmove) << c.wdiff;
        EXPECT_EQ(r[1], m[1] + c.ymove) << c.hdiff;
    }
    xyl_ppctl_detach();
}

TEST(StatusPopup, OutsideClientSeesMapAndUnmap)
{
    Fixture f = make_windows();
    Display *d = XtDisplay(f.main_w);
    XtRealizeWidget(statusShell->statusShell);
    Window sw = XtWindow(statusShell->statusShell);
    Display *other = XOpenDisplay(DisplayString(d));
    ASSERT_NE(other, nullptr);
    XSelectInput(other, sw, StructureNotifyMask);
    XSync(other, False);
    status_show(f.main_w, statusShell->statusShell, "loading tracefile ... ");
    status_hide(statusShell->statusFrame);
    status_hide(statusShell->statusFrame);
    xt_pump();
    XSync(other, False);
    std::vector<int> seen;
    while (XPending(other)) {
        XEvent ev;
        XNextEvent(other, &ev);
        if (ev.type == MapNotify || ev.type == UnmapNotify)
            seen.push_back(ev.type);
    }
    EXPECT_EQ(seen, (std::vector<int>{MapNotify, UnmapNotify}));
    XCloseDisplay(other);
}

TEST(StatusPopup, HideWithoutShowLeavesThePopupAlone)
{
    Fixture f = make_windows();
    status_show(f.main_w, statusShell->statusShell, "x");
    status_hide(statusShell->statusFrame);
    // Managed by someone else now: a second hide follows no show.
    XtManageChild(statusShell->statusFrame);
    status_hide(statusShell->statusFrame);
    EXPECT_TRUE(XtIsManaged(statusShell->statusFrame));
}

TEST(StatusPopup, GivesUpWaitingWhenTheMainWindowIsNotViewable)
{
    Fixture f = make_windows();
    Display *d = XtDisplay(f.main_w);
    // Another client redirects the maps of top-level windows and never
    // grants them, as a window manager that withholds the popup would.
    Display *wm = XOpenDisplay(DisplayString(d));
    ASSERT_NE(wm, nullptr);
    XSelectInput(wm, DefaultRootWindow(wm), SubstructureRedirectMask);
    XSync(wm, False);

    auto t0 = std::chrono::steady_clock::now();
    status_show(f.main_w, statusShell->statusShell, "waiting");
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_FALSE(viewable(d, XtWindow(statusShell->statusShell)));
    EXPECT_GE(waited, 1.9);  // the main window is viewable: wait, but not forever
    EXPECT_LT(waited, 4.0);
    status_hide(statusShell->statusFrame);
    xt_pump();

    // The main window unmapped (as when iconified): no wait at all.
    XUnmapWindow(d, XtWindow(f.main_w));
    XSync(d, False);
    t0 = std::chrono::steady_clock::now();
    status_show(f.main_w, statusShell->statusShell, "waiting");
    waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(waited, 0.5);
    status_hide(statusShell->statusFrame);
    XCloseDisplay(wm);
}

TEST(XMisc, LabelsTitlesAndSensitivity)
{
    Fixture f = make_windows();
    Widget label = statusShell->statusLabel;
    xmisc_set_label(label, "Events");
    EXPECT_EQ(xt_get_uchar(label, XmNlabelType), XmSTRING);
    char buf[1024] = "Thread 3";
    xmisc_get_label(label, XmFONTLIST_DEFAULT_TAG, buf, " (s)", 1, sizeof buf);
    EXPECT_STREQ(buf, "Thread 3 : Events (s)");
    xmisc_get_label(label, XmFONTLIST_DEFAULT_TAG, buf, nullptr, 0, sizeof buf);
    EXPECT_STREQ(buf, "Events");
    // Cut to fit a small buffer, never past it.
    char small[8] = "abc";
    xmisc_get_label(label, XmFONTLIST_DEFAULT_TAG, small, "suffix", 1, sizeof small);
    EXPECT_STREQ(small, "abc : E");

    static char path[] = "/tmp/some dir/a.xyl";
    G_tracefile_path = path;
    xmisc_set_title(f.main_w, "XYLView 2.0 Timeline");
    EXPECT_EQ(xt_get_string(f.main_w, XmNtitle), "XYLView 2.0 Timeline - a.xyl");
    std::string long_name(2000, 'n');
    G_tracefile_path = long_name.data();
    xmisc_set_title(f.main_w, "T");
    EXPECT_EQ(xt_get_string(f.main_w, XmNtitle), ("T - " + long_name).substr(0, 1023));
    G_tracefile_path = nullptr;

    xmisc_set_popup_titlebar(statusShell->statusLabel, "Chooser");
    EXPECT_EQ(xt_get_string(statusShell->statusShell, XmNtitle), "Chooser");
    xmisc_set_sensitivity(label, 0);
    EXPECT_FALSE(xt_get_bool(label, XmNsensitive));
    xmisc_set_sensitivity(label, 1);
    EXPECT_TRUE(xt_get_bool(label, XmNsensitive));
}

TEST(XMisc, RaiseWindowRaisesTheShellOfAWidget)
{
    Fixture f = make_windows();
    Display *d = XtDisplay(f.main_w);
    Widget other = make_top("other", 100, 80, 400, 300);
    xt_show(other, 100, 80);
    auto top_of = [&]() {
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n);
        Window last = n ? kids[n - 1] : None;
        XFree(kids);
        return last;
    };
    EXPECT_EQ(top_of(), XtWindow(other));
    xmisc_raise_window(statusShell->statusLabel);  // its shell is not realized: nothing
    Widget child = XtVaCreateManagedWidget("child", xmLabelWidgetClass, f.main_w, nullptr);
    xmisc_raise_window(child);
    XSync(d, False);
    EXPECT_EQ(top_of(), XtWindow(f.main_w));
}

TEST(Cursors, WatchOnBothMainWindowsThenTheDefault)
{
    Fixture f = make_windows();
    Display *d = XtDisplay(f.main_w);
    xt_show(f.plot_w, 600, 80);
    Window ref = XCreateSimpleWindow(d, DefaultRootWindow(d), 900, 400, 50, 50, 0, 0, 0);
    XMapWindow(d, ref);
    CursorImage plain = cursor_over(d, XtWindow(f.main_w));
    Cursor watch = XCreateFontCursor(d, XC_watch);
    XDefineCursor(d, ref, watch);
    CursorImage want = cursor_over(d, ref);
    ASSERT_FALSE(want == plain);

    cursor_init();
    Cursor first = cursor_watch();
    cursor_init();
    EXPECT_EQ(cursor_watch(), first);  // created once
    cursor_wait();
    EXPECT_TRUE(cursor_over(d, XtWindow(f.main_w)) == want);
    EXPECT_TRUE(cursor_over(d, XtWindow(f.plot_w)) == want);
    cursor_reset();
    EXPECT_TRUE(cursor_over(d, XtWindow(f.main_w)) == plain);
    EXPECT_TRUE(cursor_over(d, XtWindow(f.plot_w)) == plain);
}

TEST(Cursors, HourglassOfTheDisplaysBestSize)
{
    Fixture f = make_windows();
    Display *d = XtDisplay(f.main_w);
    unsigned bw = 0, bh = 0;
    XQueryBestCursor(d, DefaultRootWindow(d), 32, 32, &bw, &bh);
    int size = bw >= 32 && bh >= 32 ? 32 : 16;
    Widget child = XtVaCreateManagedWidget("child", xmLabelWidgetClass, f.main_w, nullptr);
    TurnOnHourGlass(child);
    CursorImage c = cursor_over(d, XtWindow(f.main_w));
    EXPECT_EQ(c.width, size);
    EXPECT_EQ(c.height, size);
    EXPECT_EQ(c.xhot, size / 2 - 1);
    EXPECT_EQ(c.yhot, size / 2 - 1);
    EXPECT_EQ(GetHourGlassCursor(d), GetHourGlassCursor(d));
    TurnOffHourGlass(child);
    CursorImage plain = cursor_over(d, XtWindow(f.main_w));
    EXPECT_NE(plain.width * 1000 + plain.xhot, c.width * 1000 + c.xhot);
    // Unrealized shell: nothing happens.
    Widget loose = make_top("loose", 0, 0, 10, 10);
    TurnOnHourGlass(loose);
    TurnOffHourGlass(loose);
}

TEST(Cursors, SixteenPixelHourglassWhenTheBestSizeIsSmaller)
{
    Fixture f = make_windows();
    Display *d = XtDisplay(f.main_w);
    hourglass_query_best_cursor = small_best_cursor;
    TurnOnHourGlass(f.main_w);
    CursorImage c = cursor_over(d, XtWindow(f.main_w));
    EXPECT_EQ(c.width, 16);
    EXPECT_EQ(c.height, 16);
    EXPECT_EQ(c.xhot, 7);
    EXPECT_EQ(c.yhot, 7);
}
