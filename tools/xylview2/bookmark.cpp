// bookmark.cpp: bookmarks of timeline views.
#include "bookmark.h"

void bookmark_add() {}
