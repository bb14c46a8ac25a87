// status.h: the "Status" popup shown while a trace loads.
// The entry points below are those the windows call; their bodies are
// empty until the viewer logic they belong to is written.
#ifndef XYLVIEW_STATUS_H
#define XYLVIEW_STATUS_H

#include <X11/Intrinsic.h>

void status_hide(Widget w);

#endif
