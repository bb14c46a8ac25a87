// pan.cpp: the panner: its rubber band and the drag of its view rectangle.
#include "pan.h"

void pan_panner_do_zoom(Widget, XrtModifyCallbackStruct *) {}
void pan_move_pan_begin(Widget, XEvent *, String *, Cardinal *) {}
void pan_move_pan_update(Widget, XEvent *, String *, Cardinal *) {}
void pan_move_pan_end(Widget, XEvent *, String *, Cardinal *) {}
