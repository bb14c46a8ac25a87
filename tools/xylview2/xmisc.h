// xmisc.h: X helpers: labels, raising a window, popup titles.
#ifndef XYLVIEW_XMISC_H
#define XYLVIEW_XMISC_H

#include <X11/Intrinsic.h>

// Sets the label string of w to text (a string label).
void xmisc_set_label(Widget w, const char *text);
// Raises the window of the first shell at or above w.
void xmisc_raise_window(Widget w);
// Sets the title of the first shell at or above w.
void xmisc_set_popup_titlebar(Widget w, const char *title);

#endif
