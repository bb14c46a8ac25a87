// select.cpp: the current event and the selection set.
#include "select.h"

void select_pick_event(Widget, XEvent *, String *, Cardinal *) {}
void select_picktoggle_event(Widget, XEvent *, String *, Cardinal *) {}
