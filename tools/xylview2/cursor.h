// cursor.h: the watch cursor on the two main windows while the viewer is
// busy.
#ifndef XYLVIEW_CURSOR_H
#define XYLVIEW_CURSOR_H

#include <X11/Xlib.h>

// Creates the watch cursor on the timeline window's display; once for the
// process, later calls keep it.
void cursor_init();

// Defines the watch cursor on the timeline window, then on the plot window.
void cursor_wait();

// Removes the cursor definition from the same two windows, in that order.
void cursor_reset();

// The watch cursor (None before cursor_init), for tests.
Cursor cursor_watch();

#endif
