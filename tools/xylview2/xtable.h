// xtable.h: printing from the two Print dialogs: the entry point their
// Print buttons call (the body is in print.cpp).
#ifndef XYLVIEW_XTABLE_H
#define XYLVIEW_XTABLE_H

#include <X11/Intrinsic.h>

void xtable_print(Widget w);

#endif
