// scroll.cpp: the timeline's scrollbars.
#include "scroll.h"

void scroll_scrollbar_changed(char, int, int) {}
