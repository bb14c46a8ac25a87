// help.h: the help viewer.
// The entry points below are those the windows call; their bodies are
// empty until the viewer logic they belong to is written.
#ifndef XYLVIEW_HELP_H
#define XYLVIEW_HELP_H

#include <X11/Intrinsic.h>

void help_init(Widget menu, Widget toplevel, Widget topiclabel);

#endif
