// status.cpp: the "Status" popup shown while a trace loads.
#include "status.h"

void status_hide(Widget) {}
