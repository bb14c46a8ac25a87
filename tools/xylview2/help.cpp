// help.cpp: the help viewer.
#include "help.h"

void help_init(Widget, Widget, Widget) {}
