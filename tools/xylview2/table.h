// table.h: the latency report of the current dataset, written to a
// report file, and its group-by labels.
#ifndef XYLVIEW_TABLE_H
#define XYLVIEW_TABLE_H

#include <string>

struct yv_interval;
struct dsu_summary_entry;
class xylu_symtab;

// "1:thread-id" for which -1, else "%d:%s" with which + 1 and the name of
// data field slot of probe1 (which 0) or probe2 (which 1).
const char *table_get_groupby_string(yv_interval *iv, int which, int slot);
// The report text for rows (sorted here by latency sum, largest first,
// ties in their order), grouped by which, with names through tab when set.
std::string table_report_text(const char *label, dsu_summary_entry *rows, int n, int which,
                              const xylu_symtab *tab);
// The text shown for a dataset of single events.
const char *table_single_event_text();
// Writes the current dataset's report into the report file and returns
// its text (empty with no report) and the file's path (null with none).
const char *table_make_table(std::string *text);
const char *table_get_filename();
// Removes the report file and forgets it (unload, last entry gone, exit).
void table_forget_file();
// The group-by menu is rebuilt for the next report.
void table_forget_groupby_definition();

// A record per begin/end probe pair of the loaded trace: the defaults -1,
// 0, -1, -1, newest first. table_init_default pushes one per pair at a
// load; table_release_default frees them with the trace.
struct yv_table {
    int v[4];
    yv_table *next;
};
extern int yv_table_count;
void table_init_default();
void table_release_default();

// Table page (xtable): the view and the group-by menu.
void xtable_view();
void xtable_reset_textTable();
void xtable_clear_groupby();
void xtable_add_groupby_item(const char *label, int probe, int slot);
void xtable_set_groupby(int probe, int slot);
int xtable_get_current_groupby_probe();
int xtable_get_current_groupby_slot();

#endif
