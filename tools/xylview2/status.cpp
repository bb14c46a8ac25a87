// status.cpp: the "Status" popup shown while a trace loads: the message,
// the popup centred over the timeline window, and its hiding.
#include "status.h"

#include <Xm/Xm.h>

#include "probepoint.h"
#include "xmisc.h"
#include "xylview_globals.h"

#define STATUS_STR2(x) #x
#define STATUS_STR(x) STATUS_STR2(x)
#define STATUS_PP_ATTRS(name, slots) \
    "name " name ";slots " slots ";keys xylview,status;file status.cpp;line " STATUS_STR(__LINE__)

XYL_PROBEPOINT(pp_center_main,
               STATUS_PP_ATTRS("center_status_dialog_main", "main_x,main_y,main_width,main_height"),
               XYL_PP_INT XYL_PP_INT XYL_PP_UINT XYL_PP_UINT);
XYL_PROBEPOINT(pp_center_dialog,
               STATUS_PP_ATTRS("center_status_dialog_dialog", "dialog_width,dialog_height"),
               XYL_PP_UINT XYL_PP_UINT);
XYL_PROBEPOINT(pp_center_result,
               STATUS_PP_ATTRS("center_status_dialog_result", "new_dialog_x,new_dialog_y"),
               XYL_PP_INT XYL_PP_INT);

namespace {

// 1 while the popup is shown by status_show.
int status = 0;

void s_center_dialog(Widget over, Widget dialog);

} // namespace

void status_show(Widget over, Widget popup_shell, const char *message)
{
    status = 1;
    xmisc_set_label(statusShell->statusLabel, message);
    XtManageChild(statusShell->statusFrame);
    s_center_dialog(over, popup_shell);
    xmisc_force_window_update(popup_shell);
}

void status_hide(Widget w)
{
    if (!status)
        return;
    status = 0;
    XtUnmanageChild(w);
}

int status_shown()
{
    return status;
}

namespace {

// Places the shell of dialog so that its centre is over the centre of the
// shell of over. The halved differences truncate toward zero and the
// results are 16-bit positions, as the shells keep them.
void s_center_dialog(Widget over, Widget dialog)
{
    over = xmisc_shell_of(over);
    dialog = xmisc_shell_of(dialog);
    if (!over || !dialog)
        return;
    Position main_x = 0, main_y = 0;
    Dimension main_width = 0, main_height = 0;
    XtVaGetValues(over, XmNx, &main_x, XmNy, &main_y, XmNwidth, &main_width, XmNheight,
                  &main_height, nullptr);
    XYL_PP_FIRE(pp_center_main, XYL_PP_WORD((long)main_x), XYL_PP_WORD((long)main_y),
                XYL_PP_WORD(main_width), XYL_PP_WORD(main_height));
    Dimension dialog_width = 0, dialog_height = 0;
    XtVaGetValues(dialog, XmNwidth, &dialog_width, XmNheight, &dialog_height, nullptr);
    XYL_PP_FIRE(pp_center_dialog, XYL_PP_WORD(dialog_width), XYL_PP_WORD(dialog_height));
    int dx = (int)main_width - (int)dialog_width;
    int dy = (int)main_height - (int)dialog_height;
    Position new_dialog_x = (Position)(main_x + dx / 2);
    Position new_dialog_y = (Position)(main_y + dy / 2);
    XYL_PP_FIRE(pp_center_result, XYL_PP_WORD((long)new_dialog_x), XYL_PP_WORD((long)new_dialog_y));
    XtVaSetValues(dialog, XmNx, new_dialog_x, XmNy, new_dialog_y, nullptr);
}

} // namespace
