// The window finding and reading of the viewer's outside clients
// (xylview_snap, xylview_plotshot) while the viewer's windows come and go:
// a window that is gone when the walk or the read reaches it is passed
// over, never the end of the client.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "xshot.h"

namespace {

Window make_window(Display *d, Window parent, const char *name, bool map)
{
    Window w = XCreateSimpleWindow(d, parent, 0, 0, 40, 30, 0, 0, WhitePixel(d, DefaultScreen(d)));
    XStoreName(d, w, name);
    if (map) {
        XMapWindow(d, w);
        XSync(d, False);
        // Mapped and exposed before anything reads it.
        XEvent e;
        XSelectInput(d, w, ExposureMask);
        XSync(d, False);
        while (XCheckWindowEvent(d, w, ExposureMask, &e)) {
        }
    }
    XSync(d, False);
    return w;
}

TEST(XShot, WindowsThatAreGoneArePassedOver)
{
    Display *d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Window root = DefaultRootWindow(d);
    Window shown = make_window(d, root, "xshot shown", true);
    EXPECT_EQ(xshot_find_window(d, root, "xshot shown", true), shown);

    // A window destroyed by its own client before the walk or the read
    // gets to it: what another client meets when a menu or dialog of the
    // viewer goes away in between.
    Display *other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    Window gone = make_window(other, DefaultRootWindow(other), "xshot gone", true);
    XDestroyWindow(other, gone);
    XSync(other, False);
    EXPECT_EQ(xshot_find_window(d, gone, "xshot", false), 0u);
    xshot_image im;
    EXPECT_FALSE(xshot_grab(d, gone, &im));

    // The client goes on: its own window is still found and read.
    EXPECT_EQ(xshot_find_window(d, root, "xshot shown", true), shown);
    EXPECT_TRUE(xshot_grab(d, shown, &im));
    EXPECT_EQ(im.w, 40);
    EXPECT_EQ(im.h, 30);
    XCloseDisplay(other);
    XCloseDisplay(d);
}

} // namespace
