// intervals_fixture.cpp: the interval tests' trace, load and list readers.
#include "intervals_fixture.h"

#include <Xm/List.h>

#include "fixture.h"
#include "load.h"
#include "xtest.h"
#include "xylu_api.h"
#include "xylview_globals.h"

// Gives the interval tests one merged trace per process, loads it through the viewer and turns
// widget contents into plain strings. The merge is tried once: its path or its failure reason is
// kept in statics, so later calls repeat the same answer. Loading replaces the global G_tfp, which
// the tests then use.
std::string sample_trace(std::string *error)
{
    static std::string path;
    static std::string why;
    if (path.empty() && why.empty()) {
        static xylu_fixture::temp_dir dir;  // removed at exit
        xylu_fixture::merged_trace m = xylu_fixture::merge_job(
            dir.path, {"--seed", "2026", "--ranks", "4", "--events", "1500", "--threads", "3", "--lwps", "2", "--idle-ns", "0"});
        if (m.ok)
            path = m.path;
        else
            why = m.error.empty() ? "merge failed" : m.error;
    }
    if (error)
        *error = why;
    return path;
}

xylu_tracefile *load_for_intervals(const std::string &path)
{
    xylu_tracefile *before = G_tfp;
    // The loader takes a writable char pointer, hence the copy.
    std::string p = path;
    load_tracefile(&p[0], nullptr, nullptr);
    xt_pump();
    // Success is judged by G_tfp having changed, not by a return value.
    return G_tfp != before ? G_tfp : nullptr;
}

std::vector<std::string> list_items(Widget list)
{
    std::vector<std::string> out;
    XmStringTable items = nullptr;
    int count = 0;
    // The item array belongs to the list and is not freed; only each unparsed text is.
    XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
    for (int i = 0; i < count; i++) {
        char *t = static_cast<char *>(XmStringUnparse(items[i], nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT,
                                                      nullptr, 0, XmOUTPUT_ALL));
        out.push_back(t ? t : "");
        XtFree(t);
    }
    return out;
}

// Positions count from 1; 0 just clears the selection. False keeps the list's selection callbacks
// from running.
void list_select(Widget list, int position)
{
    XmListDeselectAllItems(list);
    if (position > 0)
        XmListSelectPos(list, position, False);
}

std::string label_text(Widget w) { return xt_get_xmstring(w, XmNlabelString); }
