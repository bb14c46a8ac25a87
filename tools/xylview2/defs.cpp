// defs.cpp: interval configuration files and the "Load Intervals" menu.
#include "defs.h"

void defs_init_setup() {}
void defs_init_make_menu() {}
int defs_init_add_file(const char *) { return 0; }
