// intervals_fixture.cpp: the interval tests' trace, load and list readers.
#include "intervals_fixture.h"

#include <cstdlib>

#include <Xm/List.h>

#include "fixture.h"
#include "ivedit.h"
#include "defs.h"
#include "xtest.h"
#include "xylu_api.h"
#include "xylview_globals.h"
#include "aspec.h"

std::string sample_trace(std::string *error)
{
    static std::string path;
    static std::string why;
    static xylu_fixture::temp_dir *dir = nullptr;
    if (path.empty() && why.empty()) {
        dir = new xylu_fixture::temp_dir();
        xylu_fixture::merged_trace m = xylu_fixture::merge_job(
            dir->path, {"--seed", "2026", "--ranks", "4", "--events", "1500", "--threads", "3", "--lwps", "2", "--idle-ns", "0"});
        if (m.ok)
            path = m.path;
        else
            why = m.error.empty() ? "merge failed" : m.error;
    }
    if (error)
        *error = why;
    return path;
}

static void s_free_definitions(yv_interval *iv)
{
    while (iv) {
        yv_interval *next = iv->next;
        free(iv->name);
        free(iv->keys1);
        free(iv->keys2);
        free(iv->activities);
        free(iv);
        iv = next;
    }
}

xylu_tracefile *load_for_intervals(const std::string &path)
{
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(path.c_str()));
    if (!tf)
        return nullptr;
    if (G_interval_count > 0) {
        XmListDeleteItemsPos(plotShell->plotCollectList, G_interval_count, 1);
        G_interval_count = 0;
    }
    s_free_definitions(G_intervals);
    G_intervals = nullptr;
    G_tfp = tf;
    defs_scan_config_files();
    ivedit_init();
    xt_pump();
    return tf;
}

std::vector<std::string> list_items(Widget list)
{
    std::vector<std::string> out;
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
    for (int i = 0; i < count; i++) {
        char *t = static_cast<char *>(XmStringUnparse(items[i], nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT,
                                                      nullptr, 0, XmOUTPUT_ALL));
        out.push_back(t ? t : "");
        XtFree(t);
    }
    return out;
}

void list_select(Widget list, int position)
{
    XmListDeselectAllItems(list);
    if (position > 0)
        XmListSelectPos(list, position, False);
}

std::string label_text(Widget w) { return xt_get_xmstring(w, XmNlabelString); }
