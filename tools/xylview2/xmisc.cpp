// xmisc.cpp: X helpers: raising a window (the other helpers come with their own work).
#include "xmisc.h"

void xmisc_raise_window(Widget) {}
