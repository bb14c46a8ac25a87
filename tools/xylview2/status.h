// status.h: the "Status" popup, centred over a window, that shows a message
// such as "loading tracefile ... " while the viewer is busy.
#ifndef XYLVIEW_STATUS_H
#define XYLVIEW_STATUS_H

#include <X11/Intrinsic.h>

// Shows the status popup (the record statusShell) with message, centred
// over the shell of over, and returns once it is on the screen (or cannot
// get there, xmisc_force_window_update).
void status_show(Widget over, Widget popup_shell, const char *message);

// Unmanages w (the popup's statusFrame) when status_show had shown it.
void status_hide(Widget w);

// 1 while the popup is shown by status_show, 0 otherwise.
int status_shown();

#endif
