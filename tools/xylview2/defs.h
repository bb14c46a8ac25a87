// defs.h: interval configuration files and the "Load Intervals" menu.
// The entry points below are those the windows call; their bodies are
// empty until the viewer logic they belong to is written.
#ifndef XYLVIEW_DEFS_H
#define XYLVIEW_DEFS_H

void defs_init_setup();
void defs_init_make_menu();
int defs_init_add_file(const char *path);

#endif
