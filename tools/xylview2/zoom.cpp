// zoom.cpp: rubber-band zoom on the timeline graph.
#include "zoom.h"

void zoom_maingraph_do_zoom(Widget, XrtModifyCallbackStruct *) {}
