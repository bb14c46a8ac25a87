// help.cpp: the help viewer. The help file is plain text split into topics
// by lines that begin with "&&" (the rest of the line is the title); the
// Topics menu gets one entry per topic, a separator and "Man Page", which
// shows the manual page's troff source in place of the help text.
#include "help.h"

#include "HourGlass.h"
#include "StrUtil.h"
#include "xmisc.h"
#include "xylview_globals.h"
#include "xylview_paths.h"

#include <Xm/PushB.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char topic_delimiter[] = "&&";
int topic_delimiter_len = 2;
const char no_docs_text[] = "Help docs does not exist. Check the doc install";
const char default_topic[] = "XYLView Help";
const char man_page_label[] = "Man Page";

Widget menu = nullptr;
Widget topiclabel = nullptr;
int current_topic = 0;
bool button_setup = false;
bool topic_setup = false;

Widget s_text()
{
    return helpShell ? helpShell->helpTextWindow : nullptr;
}

void s_set_text(const char *text)
{
    if (Widget t = s_text())
        XmTextSetString(t, const_cast<char *>(text));
}

void s_set_topic_label(const char *text)
{
    if (topiclabel)
        xmisc_set_label(topiclabel, text);
}

// A new copy of the title of a topic line ("&&" and the title, without
// surrounding white space) for the caller to free; null for any other line.
char *s_find_topic(const char *line)
{
    if (std::strncmp(line, topic_delimiter, topic_delimiter_len) != 0)
        return nullptr;
    return NewStrNoWhite(line + topic_delimiter_len);
}

void s_move_to_topic(Widget button);

void s_topic_button_cb(Widget w, XtPointer, XtPointer)
{
    TurnOnHourGlass(menu);
    if (current_topic == 1)
        help_display_text(0);
    if (button_setup)
        s_move_to_topic(w);
    else
        s_set_topic_label(default_topic);
    TurnOffHourGlass(menu);
}

void s_load_man_cb(Widget, XtPointer, XtPointer)
{
    if (current_topic == 1)
        return;
    TurnOnHourGlass(menu);
    help_display_text(1);
    TurnOffHourGlass(menu);
}

void s_make_topic_pulldown_buttons(const char *title)
{
    if (!menu)
        return;
    Widget b = XmCreatePushButton(menu, const_cast<char *>(title), nullptr, 0);
    XtAddCallback(b, XmNactivateCallback, s_topic_button_cb, nullptr);
    XtManageChild(b);
}

void s_make_topic_man_page()
{
    if (!menu)
        return;
    Widget kids[2];
    kids[0] = XmCreateSeparator(menu, const_cast<char *>("sep"), nullptr, 0);
    kids[1] = XmCreatePushButton(menu, const_cast<char *>(man_page_label), nullptr, 0);
    XtAddCallback(kids[1], XmNactivateCallback, s_load_man_cb, nullptr);
    XtManageChildren(kids, 2);
}

// A topic line found while loading: its Topics entry during set-up.
void s_topic_line(const char *title)
{
    button_setup = true;
    if (!topic_setup)
        s_make_topic_pulldown_buttons(title);
}

void s_move_to_topic(Widget button)
{
    Widget t = s_text();
    if (!t)
        return;
    char *text = XmTextGetString(t);
    if (!text || !*text) {
        XtFree(text);
        return;
    }
    char label[1024] = "";
    xmisc_get_label(button, XmFONTLIST_DEFAULT_TAG, label, nullptr, 0, sizeof label);
    const char *hit = label[0] ? std::strstr(text, label) : nullptr;
    if (hit) {
        int line = help_text_line_num(t, hit - text);
        int top = help_text_line_num(t, XmTextGetTopCharacter(t));
        XmTextScroll(t, line - top);
        s_set_topic_label(label);
    }
    XtFree(text);
}

} // namespace

int help_text_line_num(Widget text, long position)
{
    char *s = XmTextGetString(text);
    if (!s)
        return 0;
    int n = 0;
    // The characters before position: a match at the start of a line is on
    // the line after position's newlines, and an empty first line counts.
    long len = (long)std::strlen(s);
    for (long i = 0; i < position && i < len; i++)
        if (s[i] == '\n')
            n++;
    XtFree(s);
    return n;
}

void help_display_text(int which)
{
    current_topic = which;
    const char *path = which == 0 ? xylview_help_file_name : xylview_manpage_file_name;
    FILE *fp = std::fopen(path, "r");
    if (!fp) {
        s_set_text(no_docs_text);
        return;
    }
    std::string text;
    bool first = true;
    char buf[1024];
    while (std::fgets(buf, sizeof buf, fp)) {
        char *title = s_find_topic(buf);
        if (title) {
            s_topic_line(title);
            if (first)
                s_set_topic_label(title);
            text += buf + topic_delimiter_len;
            std::free(title);
        } else {
            if (first && which == 1)
                s_set_topic_label(man_page_label);
            text += buf;
        }
        first = false;
    }
    std::fclose(fp);
    if (!text.empty())
        s_set_text(text.c_str());
}

void help_init(Widget m, Widget, Widget label)
{
    if (topic_setup)
        return;
    menu = m;
    topiclabel = label;
    topic_delimiter_len = (int)std::strlen(topic_delimiter);
    help_display_text(0);
    if (!button_setup) {
        s_make_topic_pulldown_buttons(default_topic);
        s_set_topic_label(default_topic);
    }
    s_make_topic_man_page();
    topic_setup = true;
}
