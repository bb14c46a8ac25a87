// auto_icons.h: the built-in icons' XPM data (auto_icons.cpp), in index
// order, and their names.
#ifndef XYLVIEW_AUTO_ICONS_H
#define XYLVIEW_AUTO_ICONS_H

enum { XD_ICON_DATA_COUNT = 21 };
extern const char *const *const xd_icon_data[XD_ICON_DATA_COUNT];
extern const char *const xd_icon_names[XD_ICON_DATA_COUNT];

#endif
