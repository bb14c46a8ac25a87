// scroll.h: the timeline's scrollbars.
#ifndef XYLVIEW_SCROLL_H
#define XYLVIEW_SCROLL_H

struct yv_axis_t;

// The scrollbar of axis 'x' (time) or any other letter (the current pane's
// thread axis) moved: value-changed (reason 2) always applies, a drag
// (reason 9) only with smooth scrolling. Nothing without a trace.
void scroll_scrollbar_changed(char axis, int reason, int value);
// Brings the axis's scrollbar in line with its view window (the widget is
// written only when what it shows changes).
void scroll_update_scrollbar(yv_axis_t *a);

#endif
