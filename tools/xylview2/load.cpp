// load.cpp: trace loading and the timeline data model.
#include "load.h"

void load_tracefile(char *, const char *, const char *) {}
