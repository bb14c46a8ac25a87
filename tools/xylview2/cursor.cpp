// cursor.cpp: the watch cursor on the timeline and plot windows around a
// long operation.
#include "cursor.h"

#include <X11/Intrinsic.h>
#include <X11/cursorfont.h>

#include "xylview_globals.h"

namespace {

Cursor s_wait_cursor = None;

// Calls f with the display and the window of each of the two main shells
// that has one, timeline first.
template <class F>
void s_each_main_window(F f)
{
    Widget shells[2] = {mainShell ? mainShell->mainShell : nullptr,
                        plotShell ? plotShell->plotShell : nullptr};
    for (Widget s : shells)
        if (s && XtIsRealized(s))
            f(XtDisplay(s), XtWindow(s));
}

} // namespace

void cursor_init()
{
    // One cursor serves every load: a new one at each load would leak a
    // server resource per trace.
    if (s_wait_cursor != None || !mainShell || !mainShell->mainShell)
        return;
    s_wait_cursor = XCreateFontCursor(XtDisplay(mainShell->mainShell), XC_watch);
}

void cursor_wait()
{
    if (s_wait_cursor == None)
        return;
    s_each_main_window([](Display *dpy, Window win) { XDefineCursor(dpy, win, s_wait_cursor); });
}

void cursor_reset()
{
    s_each_main_window([](Display *dpy, Window win) { XUndefineCursor(dpy, win); });
}

Cursor cursor_watch()
{
    return s_wait_cursor;
}
