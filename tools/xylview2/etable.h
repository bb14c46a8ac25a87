// etable.h: the event table below the timeline (mainDetailTable): its
// columns for a trace (7 fixed, then one per user data field, hidden until
// a selected event has a value there), clearing, nested suspension of
// repainting, and the select callback that makes a row's event current.
#ifndef XYLVIEW_ETABLE_H
#define XYLVIEW_ETABLE_H

#include <X11/Intrinsic.h>

// The fixed columns' labels, in order.
extern const char *const std_label_list[7];
constexpr int ETABLE_FIXED_COLUMNS = 7;

// The table widget (null before start-up).
Widget etable_widget();

void etable_init();
void etable_clear();
// Suspends repainting; returns the setting it replaced.
int etable_suspend_updates();
void etable_resume_updates(int setting);
void etable_show_userdata_cols();
void s_table_remove_userdata_cols();
// The table's select callback: reason 130 and a row of the selection make
// that row's event current.
void s_cb_select_from_tbl(Widget w, XtPointer client, XtPointer call);

#endif
