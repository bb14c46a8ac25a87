// bookmark.h: bookmarks of timeline views: Bookmarks -> "Add Bookmark"
// records both view windows, the current event and the selection under a
// name; the name's button in the Bookmarks menu brings them back.
#ifndef XYLVIEW_BOOKMARK_H
#define XYLVIEW_BOOKMARK_H

#include <X11/Intrinsic.h>

#include "axis.h"
#include "select.h"

struct xylview_bookmark_t {
    yv_axis_t *x_axis;
    yv_axis_t *y_axis;
    xylu_event *cur_evt;
    xylview_selectionset_t *selection;
};

// The name last taken from the prompt (null after Cancel); XtMalloc'ed.
extern char *bookmark_name;

void bookmark_add();
// The prompt dialog (null until the first bookmark_add).
Widget bookmark_prompt();
Widget s_create_nameBookmarkShell(Widget parent);
void s_cb_name_bookmark(Widget dialog, XtPointer client, XtPointer call);
void s_cb_cancel_bookmark(Widget dialog, XtPointer client, XtPointer call);
xylview_bookmark_t *s_create_bookmark();
void s_copy_axis(const yv_axis_t *source, yv_axis_t *destination);
void s_restore_bookmark(const xylview_bookmark_t *bookmark);
void s_cb_restore_bookmark(Widget w, XtPointer bookmark, XtPointer call);
// Frees a bookmark and what it holds (its button's destroy callback).
void s_free_bookmark(xylview_bookmark_t *bookmark);

#endif
