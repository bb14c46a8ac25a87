// load.h: trace loading and the timeline data model.
// The entry points below are those the windows call; their bodies are
// empty until the viewer logic they belong to is written.
#ifndef XYLVIEW_LOAD_H
#define XYLVIEW_LOAD_H

void load_tracefile(char *path, const char *executable, const char *linkmap);

#endif
