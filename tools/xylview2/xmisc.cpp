// xmisc.cpp: X helpers of the viewer: labels, titles, raising, sensitivity
// and the forced window update.
#include "xmisc.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <Xm/Label.h>

#include <sys/select.h>
#include <time.h>

#include <cstdio>
#include <cstring>

#include "pathutil.h"
#include "xylview_globals.h"

namespace {

// Longest the forced update waits for its dialog, in milliseconds.
constexpr long k_force_update_limit_ms = 2000;

long s_now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// Waits up to ms milliseconds for input on the display connection.
void s_wait_for_input(Display *dpy, long ms)
{
    if (ms <= 0)
        return;
    int fd = ConnectionNumber(dpy);
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    select(fd + 1, &fds, nullptr, nullptr, &tv);
}

// Appends text to buf (size bytes), cut to fit.
void s_append(char *buf, size_t size, const char *text)
{
    size_t used = strnlen(buf, size - 1);
    snprintf(buf + used, size - used, "%s", text);
}

} // namespace

XmString xmisc_xmstring(const char *text)
{
    return XmStringCreate(const_cast<char *>(text ? text : ""),
                          const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
}

void xmisc_set_label(Widget w, const char *text)
{
    XmString s = xmisc_xmstring(text);
    XtVaSetValues(w, XmNlabelString, s, XmNlabelType, XmSTRING, nullptr);
    XmStringFree(s);
}

void xmisc_get_label(Widget w, const char *charset, char *buf, const char *suffix, int append,
                     size_t size)
{
    if (!buf || size == 0)
        return;
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    char *text = nullptr;
    if (s) {
        XmStringGetLtoR(s, const_cast<char *>(charset ? charset : XmFONTLIST_DEFAULT_TAG), &text);
        XmStringFree(s);  // the label hands out a copy
    }
    if (append) {
        s_append(buf, size, " : ");
        s_append(buf, size, text ? text : "");
    } else {
        snprintf(buf, size, "%s", text ? text : "");
    }
    if (suffix)
        s_append(buf, size, suffix);
    XtFree(text);
}

Widget xmisc_shell_of(Widget w)
{
    while (w && !XtIsShell(w))
        w = XtParent(w);
    return w;
}

void xmisc_raise_window(Widget w)
{
    Widget shell = xmisc_shell_of(w);
    if (shell && XtIsRealized(shell))
        XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

void xmisc_set_sensitivity(Widget w, int on)
{
    XtVaSetValues(w, XmNsensitive, on ? True : False, nullptr);
}

void xmisc_set_title(Widget shell, const char *text)
{
    char title[1024];
    const char *base = G_tracefile_path ? pathutil_get_basename(G_tracefile_path) : nullptr;
    if (base)
        snprintf(title, sizeof title, "%s - %s", text, base);
    else
        snprintf(title, sizeof title, "%s", text);
    XtVaSetValues(shell, XmNtitle, title, nullptr);
}

void xmisc_set_popup_titlebar(Widget w, const char *title)
{
    Widget shell = xmisc_shell_of(w);
    if (shell)
        XtVaSetValues(shell, XmNtitle, title, nullptr);
}

void xmisc_force_window_update(Widget w)
{
    XtAppContext app = XtWidgetToApplicationContext(w);
    Widget dialog = xmisc_shell_of(w);
    Widget top = dialog;
    while (top && !XtIsTopLevelShell(top))
        top = XtParent(top);
    if (!top)
        top = dialog;
    if (!dialog)
        return;
    Window dwin = XtWindow(dialog);
    Window twin = XtWindow(top);
    if (dwin && twin) {
        Display *dpy = XtDisplay(dialog);
        long deadline = s_now_ms() + k_force_update_limit_ms;
        for (;;) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(dpy, dwin, &a) || a.map_state == IsViewable)
                break;
            if (XGetWindowAttributes(dpy, twin, &a) && a.map_state != IsViewable)
                break;
            // Wait for the next X event, but never past the deadline: a
            // window manager that never maps the dialog must not hang the
            // viewer. Only X events are taken here (no timers, no work
            // procedures), as the main loop would take them.
            while (!(XtAppPending(app) & XtIMXEvent)) {
                long left = deadline - s_now_ms();
                if (left <= 0)
                    break;
                s_wait_for_input(dpy, left);
            }
            if (!(XtAppPending(app) & XtIMXEvent))
                break;
            XtAppProcessEvent(app, XtIMXEvent);
        }
    }
    XmUpdateDisplay(top);
}
