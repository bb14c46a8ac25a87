// xtable.cpp: printing from the two Print dialogs.
#include "xtable.h"

void xtable_print(Widget) {}
