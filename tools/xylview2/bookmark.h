// bookmark.h: bookmarks of timeline views.
// The entry points below are those the windows call; their bodies are
// empty until the viewer logic they belong to is written.
#ifndef XYLVIEW_BOOKMARK_H
#define XYLVIEW_BOOKMARK_H

void bookmark_add();

#endif
