// xmisc.cpp: X helpers: labels, raising a window, popup titles.
#include "xmisc.h"

#include <Xm/Xm.h>

static Widget s_shell_of(Widget w);

void xmisc_set_label(Widget w, const char *text)
{
    if (!w)
        return;
    XmString s = XmStringCreateLocalized(const_cast<char *>(text ? text : ""));
    XtVaSetValues(w, XmNlabelString, s, XmNlabelType, XmSTRING, nullptr);
    XmStringFree(s);
}

void xmisc_raise_window(Widget w)
{
    Widget shell = s_shell_of(w);
    if (shell && XtIsRealized(shell))
        XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

void xmisc_set_popup_titlebar(Widget w, const char *title)
{
    Widget shell = s_shell_of(w);
    if (shell)
        XtVaSetValues(shell, XmNtitle, title, nullptr);
}

static Widget s_shell_of(Widget w)
{
    while (w && !XtIsShell(w))
        w = XtParent(w);
    return w;
}
