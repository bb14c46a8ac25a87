// zoom.h: rubber-band zoom on the timeline graph.
// The entry points below are those the windows call; their bodies are
// empty until the viewer logic they belong to is written.
#ifndef XYLVIEW_ZOOM_H
#define XYLVIEW_ZOOM_H

#include <X11/Intrinsic.h>
#include <Xrt/Graph.h>

void zoom_maingraph_do_zoom(Widget w, XrtModifyCallbackStruct *cbs);

#endif
