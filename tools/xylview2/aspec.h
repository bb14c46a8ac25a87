// aspec.h: the list of interval definitions.
// The entry points below are those the windows call; their bodies are
// empty until the viewer logic they belong to is written.
#ifndef XYLVIEW_ASPEC_H
#define XYLVIEW_ASPEC_H

void aspec_add_blank_activity();

#endif
