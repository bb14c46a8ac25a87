// help.h: the help viewer: the help text with its Topics menu, and the
// source of the viewer's manual page, in the help window.
#ifndef XYLVIEW_HELP_H
#define XYLVIEW_HELP_H

#include <X11/Intrinsic.h>

// First-time set-up at the first Help>"Help...": reads the help file and
// fills the Topics pane menu with one entry per topic (or "XYLView Help"),
// a separator and "Man Page". Does nothing once done. toplevel is unused.
void help_init(Widget menu, Widget toplevel, Widget topiclabel);

// Loads the help text (which 0) or the manual page source (which 1) into
// the help window's text, making Topics entries while set-up is under way.
void help_display_text(int which);

// The number of newline characters before the character at position of
// text's current value: the line that character is on, counted from 0 (0
// for an empty text). A match at the start of a line under an empty line
// is thus on its own line, not one line up.
int help_text_line_num(Widget text, long position);

#endif
