// xmisc.h: X helpers: raising a window (the other helpers come with their own work).
// The entry points below are those the windows call; their bodies are
// empty until the viewer logic they belong to is written.
#ifndef XYLVIEW_XMISC_H
#define XYLVIEW_XMISC_H

#include <X11/Intrinsic.h>

void xmisc_raise_window(Widget w);

#endif
