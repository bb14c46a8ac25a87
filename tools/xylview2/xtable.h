// xtable.h: printing from the two Print dialogs.
// The entry points below are those the windows call; their bodies are
// empty until the viewer logic they belong to is written.
#ifndef XYLVIEW_XTABLE_H
#define XYLVIEW_XTABLE_H

#include <X11/Intrinsic.h>

void xtable_print(Widget w);

#endif
