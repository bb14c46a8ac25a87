// bookmark.cpp: bookmarks of timeline views (see bookmark.h).
#include "bookmark.h"

#include <Xm/PushB.h>
#include <Xm/SelectioB.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <cstring>

#include "etable.h"
#include "probepoint.h"
#include "pan.h"
#include "scale.h"
#include "scroll.h"
#include "zoom.h"
#include "xylview_globals.h"

// Two levels are needed because # does not expand its operand: a single macro would yield the text
// __LINE__ instead of the number.
#define BOOKMARK_STR2(x) #x
#define BOOKMARK_STR(x) BOOKMARK_STR2(x)
#define BOOKMARK_PP(name) \
    "name " name ";slots ;keys xylview,bookmark;file bookmark.cpp;line " BOOKMARK_STR(__LINE__)

XYL_PROBEPOINT(pp_add_bookmark_start, BOOKMARK_PP("add_bookmark_start"), "");
XYL_PROBEPOINT(pp_add_bookmark_end, BOOKMARK_PP("add_bookmark_end"), "");

char *bookmark_name = nullptr;

namespace {

// Created by the first bookmark_add that finds a timeline window, then kept and shown again by
// later calls.
Widget nameBookmarkShell = nullptr;

// Recording and restoring both choose the thread axis here, so a bookmark is restored into the
// pane that is current at that time, which need not be the one it was taken from.
yv_axis_t *s_cur_y_axis()
{
    if (G_cur_pane && G_cur_pane->y_axis)
        return G_cur_pane->y_axis;
    return G_y_axis;
}

// The menu button owns its bookmark: destroying the button releases the record, so nothing else
// may free it while the button exists.
void s_cb_destroy_bookmark(Widget, XtPointer bookmark, XtPointer)
{
    s_free_bookmark((xylview_bookmark_t *)bookmark);
}

} // namespace

Widget bookmark_prompt()
{
    return nameBookmarkShell;
}

void bookmark_add()
{
    XYL_PP_FIRE(pp_add_bookmark_start);
    if (!nameBookmarkShell && mainShell)
        nameBookmarkShell = s_create_nameBookmarkShell(mainShell->mainShell);
    if (nameBookmarkShell)
        XtManageChild(nameBookmarkShell);
    XYL_PP_FIRE(pp_add_bookmark_end);
}

Widget s_create_nameBookmarkShell(Widget parent)
{
    XmString label = XmStringCreateLocalized((char *)"Bookmark Name");
    XmString title = XmStringCreateLocalized((char *)"New Bookmark");
    // The array has exactly one slot for each resource set below; another resource needs a larger
    // array.
    Arg args[3];
    int n = 0;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    n++;
    XtSetArg(args[n], XmNselectionLabelString, label);
    n++;
    XtSetArg(args[n], XmNdialogTitle, title);
    n++;
    Widget dialog = XmCreatePromptDialog(parent, (char *)"nameBookmarkShell", args, n);
    // The dialog keeps its own copies of the strings, so these are released once it exists.
    XmStringFree(label);
    XmStringFree(title);
    XtAddCallback(dialog, XmNokCallback, s_cb_name_bookmark, nullptr);
    XtAddCallback(dialog, XmNcancelCallback, s_cb_cancel_bookmark, nullptr);
    return dialog;
}

void s_cb_name_bookmark(Widget dialog, XtPointer, XtPointer call)
{
    auto *cbs = (XmSelectionBoxCallbackStruct *)call;
    // The previous name is dropped first. XtFree accepts the null of a first use or of a cancelled
    // prompt.
    XtFree(bookmark_name);
    bookmark_name = nullptr;
    XmString value = cbs ? cbs->value : nullptr;
    if (!value)
        XtVaGetValues(dialog, XmNtextString, &value, nullptr);  // a copy
    // The name is converted to plain text in memory from the toolkit's allocator, which is why it
    // is released with XtFree and not free.
    if (value)
        bookmark_name = (char *)XmStringUnparse(value, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT,
                                                nullptr, 0, XmOUTPUT_ALL);
    // Only the string fetched from the widget is ours to free; one that came in the callback
    // structure belongs to Motif.
    if (value && (!cbs || !cbs->value))
        XmStringFree(value);
    // This return and the one after a failed s_create_bookmark leave the prompt on screen, since
    // it is unmanaged only at the end.
    if (!bookmark_name || !mainShell)
        return;
    // The record is made before the button, so that no menu entry can exist without a view behind
    // it.
    xylview_bookmark_t *b = s_create_bookmark();
    if (!b)
        return;
    const char *name = bookmark_name[0] ? bookmark_name : "Bookmark";
    Widget button = XmCreatePushButton(mainShell->mainBookmarkM, (char *)name, nullptr, 0);
    XtManageChild(button);
    // Both callbacks get the same pointer: one reads the record each time the entry is chosen, the
    // other frees it with the button.
    XtAddCallback(button, XmNactivateCallback, s_cb_restore_bookmark, b);
    XtAddCallback(button, XmNdestroyCallback, s_cb_destroy_bookmark, b);
    XtUnmanageChild(dialog);
}

void s_cb_cancel_bookmark(Widget dialog, XtPointer, XtPointer)
{
    XtFree(bookmark_name);
    bookmark_name = nullptr;
    XtUnmanageChild(dialog);
}

xylview_bookmark_t *s_create_bookmark()
{
    yv_axis_t *y = s_cur_y_axis();
    if (!G_x_axis || !y)
        return nullptr;
    // Zeroed memory leaves each member null until it is filled, which lets s_free_bookmark take a
    // half-built record.
    auto *b = (xylview_bookmark_t *)calloc(1, sizeof(xylview_bookmark_t));
    if (!b)
        return nullptr;
    b->x_axis = (yv_axis_t *)calloc(1, sizeof(yv_axis_t));
    b->y_axis = (yv_axis_t *)calloc(1, sizeof(yv_axis_t));
    b->selection = select_sset_dup(G_selected_events);
    // A null selection copy counts as a failure only when there was a selection to copy.
    if (!b->x_axis || !b->y_axis || (G_selected_events && !b->selection)) {
        s_free_bookmark(b);
        return nullptr;
    }
    s_copy_axis(G_x_axis, b->x_axis);
    s_copy_axis(y, b->y_axis);
    b->cur_evt = G_cur_evt;
    return b;
}

// The whole record is copied, widget handles, extent and scale bounds included. The cached widget
// settings then get -1; axis_scrollbar_for_view never yields a negative value, so
// axis_scrollbar_store is sure to report a change.
void s_copy_axis(const yv_axis_t *source, yv_axis_t *destination)
{
    if (!source || !destination)
        return;
    *destination = *source;
    // The next updates push their values whatever the widgets show.
    destination->sb_value = -1;
    destination->scale_value = -1;
}

void s_restore_bookmark(const xylview_bookmark_t *b)
{
    yv_axis_t *y = s_cur_y_axis();
    if (!b || !G_tfp || !G_x_axis || !y)
        return;
    // The old selection is cleared first, so the bookmark's events replace it instead of joining
    // it.
    select_clear_selection();
    // Table updates are held back while the events are selected one at a time; the earlier setting
    // is handed back afterwards.
    int setting = etable_suspend_updates();
    if (b->selection)
        for (int i = 0; i < b->selection->count; i++)
            select_event_by_evtptr(b->selection->items[i]);
    G_cur_evt = b->cur_evt;
    select_mark_current_event();
    etable_resume_updates(setting);

    // Both axes are put back before the first update call, so that no update works from one
    // restored window and one old one.
    s_copy_axis(b->x_axis, G_x_axis);
    s_copy_axis(b->y_axis, y);
    zoom_update_zoom();
    scroll_update_scrollbar(G_x_axis);
    scroll_update_scrollbar(y);
    scale_update_scalebar(G_x_axis);
    scale_update_scalebar(y);
    pan_panner_update();
}

void s_cb_restore_bookmark(Widget, XtPointer bookmark, XtPointer)
{
    s_restore_bookmark((const xylview_bookmark_t *)bookmark);
}

void s_free_bookmark(xylview_bookmark_t *b)
{
    if (!b)
        return;
    // The two axis copies and the selection set belong to the bookmark. cur_evt is only a
    // reference and is left alone.
    free(b->x_axis);
    free(b->y_axis);
    select_sset_free(b->selection);
    free(b);
}
