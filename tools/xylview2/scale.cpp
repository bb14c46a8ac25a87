// scale.cpp: the timeline's zoom scales.
#include "scale.h"

void scale_scalebar_changed(char, int, int) {}
