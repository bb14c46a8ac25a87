// scale.h: the timeline's zoom scales.
// The entry points below are those the windows call; their bodies are
// empty until the viewer logic they belong to is written.
#ifndef XYLVIEW_SCALE_H
#define XYLVIEW_SCALE_H

void scale_scalebar_changed(char axis, int reason, int value);

#endif
