// xmisc.h: X helpers of the viewer: compound-string labels, window titles,
// raising and sensitivity, and forcing a freshly managed dialog onto the
// screen before a long operation.
#ifndef XYLVIEW_XMISC_H
#define XYLVIEW_XMISC_H

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include <cstddef>

// A new compound string of text in the default character set; the caller
// frees it.
XmString xmisc_xmstring(const char *text);

// Sets w's labelString to text and its labelType to string, in one call.
void xmisc_set_label(Widget w, const char *text);

// Reads w's labelString as text of the character-set tag charset into buf
// (size bytes): with append non-zero " : " and the text follow what buf
// already holds, otherwise the text replaces it; then suffix, when not
// null. The result is cut to fit buf.
void xmisc_get_label(Widget w, const char *charset, char *buf, const char *suffix, int append,
                     size_t size);

// Raises the window of the nearest shell at or above w; nothing without one.
void xmisc_raise_window(Widget w);

// Sets w's sensitive resource to on.
void xmisc_set_sensitivity(Widget w, int on);

// Sets shell's title to text, " - " and the base name of the loaded trace
// (G_tracefile_path); text alone while no trace is loaded.
void xmisc_set_title(Widget shell, const char *text);

// Sets the title of the nearest shell at or above w; nothing without one.
void xmisc_set_popup_titlebar(Widget w, const char *title);

// Returns once the dialog that holds w is viewable, or as soon as its
// top-level window is known not to be (iconified, not yet mapped), or after
// two seconds without it; then draws pending exposures (XmUpdateDisplay).
void xmisc_force_window_update(Widget w);

// The nearest shell at or above w, or null.
Widget xmisc_shell_of(Widget w);

#endif
