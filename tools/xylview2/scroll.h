// scroll.h: the timeline's scrollbars.
// The entry points below are those the windows call; their bodies are
// empty until the viewer logic they belong to is written.
#ifndef XYLVIEW_SCROLL_H
#define XYLVIEW_SCROLL_H

void scroll_scrollbar_changed(char axis, int reason, int value);

#endif
