// aspec.cpp: the interval definitions of the loaded trace and the plot
// window's interval list. Definitions come from the configuration reader's
// callback, from the begin/end probe pairs of the trace, or blank from the
// plot window's button; each is put at the head of G_intervals and given an
// entry at position 1 of the interval list, however many there are, so that
// a list position always names the definition it shows.
#include "aspec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <Xm/List.h>

#include "xylu_api.h"
#include "xylview_globals.h"

static yv_interval *s_add_activity_spec(const char *name, xylu_probe *probe1, xylu_probe *probe2,
                                        int match1, int match2, int same_thread);
static void s_insert_activity_spec(yv_interval *iv);
static void s_add_activity_menuitem(yv_interval *iv);

void aspec_add_activity_spec_strings(const char *name, const char *start_probe,
                                     const char *end_probe, const char *start_field,
                                     const char *end_field, int32_t same_thread)
{
    if (!G_tfp || !start_probe)
        return;
    xylu_probe *p1 = xylu_probe_by_name(G_tfp, start_probe);
    if (!p1)
        return;  // a start probe not in this trace: the entry is passed over
    xylu_probe *p2 = end_probe ? xylu_probe_by_name(G_tfp, end_probe) : nullptr;
    int m1 = start_field ? xylu_probe_data_index_by_name(p1, start_field) : -1;
    int m2 = (p2 && end_field) ? xylu_probe_data_index_by_name(p2, end_field) : -1;
    s_add_activity_spec(name ? name : "", p1, p2, m1, m2, same_thread);
}

void aspec_init_default_activities()
{
    int32_t n = xylu_pairs_count();
    for (int32_t i = 0; i < n; i++) {
        const char *base = xylu_pairs_basename(i);
        s_add_activity_spec(base ? base : "", xylu_pairs_probe1(i), xylu_pairs_probe2(i), -1, -1, 1);
    }
}

void aspec_add_blank_activity()
{
    s_add_activity_spec("new_activity", nullptr, nullptr, -1, -1, 1);
}

yv_interval *aspec_nth_interval(int p)
{
    if (p < 1)
        return nullptr;
    yv_interval *iv = G_intervals;
    for (int i = 1; iv && i < p; i++)
        iv = iv->next;
    return iv;
}

int aspec_position_of(const yv_interval *iv)
{
    int p = 1;
    for (yv_interval *t = G_intervals; t; t = t->next, p++)
        if (t == iv)
            return p;
    return 0;
}

const char *aspec_match_field_name(const xylu_probe *probe, int match)
{
    if (!probe || match == -1)
        return "";
    const char *name = xylu_probe_data_name_by_index(probe, match);
    return name ? name : "";
}

// ---- file-local helpers ----------------------------------------------------

static yv_interval *s_add_activity_spec(const char *name, xylu_probe *probe1, xylu_probe *probe2,
                                        int match1, int match2, int same_thread)
{
    yv_interval *iv = static_cast<yv_interval *>(calloc(1, sizeof(yv_interval)));
    char *copy = strdup(name);
    if (!iv || !copy) {
        fputs("malloc failed\n", stderr);
        free(iv);
        free(copy);
        return nullptr;
    }
    iv->name = copy;
    iv->probe1 = probe1;
    iv->probe2 = probe2;
    iv->match1 = match1;
    iv->match2 = match2;
    iv->is_singleton = 0;
    iv->groupby_event = -2;
    iv->groupby_field = 0;
    iv->same_thread = same_thread;
    s_insert_activity_spec(iv);
    s_add_activity_menuitem(iv);
    return iv;
}

static void s_insert_activity_spec(yv_interval *iv)
{
    iv->next = G_intervals;
    G_intervals = iv;
    G_interval_count++;
}

// Every definition is listed: position 1 is the newest, as in G_intervals.
static void s_add_activity_menuitem(yv_interval *iv)
{
    if (!plotShell || !plotShell->plotCollectList)
        return;
    XmString s = XmStringCreateLocalized(iv->name);
    XmListAddItem(plotShell->plotCollectList, s, 1);
    XmStringFree(s);
}
