// table.cpp: the latency report of the current dataset and its file.
#include "table.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "aspec.h"
#include "dsu_api.h"
#include "plot.h"
#include "tempfile.h"
#include "xylu_api.h"
#include "xylu_symtab.h"

// Turns the current plot dataset into a text report of latency per thread or per probe field
// value, and keeps it in one temporary file that is rewritten for each report. table_make_table
// drives the work: it refills the group-by menu when the interval differs from the last one, reads
// the choice back, has the dataset summarised, formats the rows with table_report_text and stores
// the result. The file's path and descriptor, and the interval the menu was built for, persist
// between calls until the two forget functions reset them. The list of per-pair records is kept
// apart from all this.
int yv_table_count = 0;

namespace {

char *table_out_file = nullptr;
int table_fd = -1;
yv_interval *s_menu_built_for = nullptr;
// Shared by every call of table_get_groupby_string, so a label lasts only until the next call;
// longer names are cut to 99 characters.
char s_groupby_label[100];
// The records of the loaded trace's begin/end pairs (table_init_default).
yv_table *s_table = nullptr;

// A format string: its one %-23s takes the group-by label, so "1:thread-id = " (14 characters) is
// padded to 23.
const char s_header[] =
    "                     Latency Table\n\nInterval     Latency       Latency   Intervals with            \n"
    " Count      Summation      Average   %-23s\n--------    ---------      -------   -----------------------   \n";

void s_appendf(std::string &out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void s_appendf(std::string &out, const char *fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    // vsnprintf returns the full length without the terminator, so 511 characters fit here while
    // 512 need the second pass.
    if ((size_t)n < sizeof buf) {
        out.append(buf, (size_t)n);
        return;
    }
    std::vector<char> big((size_t)n + 1);
    // The first pass used up ap, so it has to be started again before the arguments are read a
    // second time.
    va_start(ap, fmt);
    vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    out.append(big.data(), (size_t)n);
}

// Orders by descending total, the largest summation first.
int s_sortSum(const dsu_summary_entry &a, const dsu_summary_entry &b)
{
    if (a.total > b.total)
        return -1;
    return a.total != b.total ? 1 : 0;
}

// The report file: made once, private, in TMPDIR when that is an absolute
// path, else /tmp (tempfile: removed too when the viewer is ended by a
// signal).
bool s_open_report_file()
{
    if (table_fd >= 0)
        return true;
    std::string path;
    int fd = tempfile_make(path);
    if (fd < 0) {
        fprintf(stderr, "### File %s open failed\n", path.c_str());
        return false;
    }
    table_fd = fd;
    table_out_file = strdup(path.c_str());
    return true;
}

bool s_write_report(const std::string &text)
{
    if (!s_open_report_file())
        return false;
    // Both calls are needed because the descriptor is reused: truncating leaves the offset alone,
    // so after a 900-byte report a 400-byte one would otherwise start at byte 900, behind a gap of
    // zeros.
    if (ftruncate(table_fd, 0) != 0 || lseek(table_fd, 0, SEEK_SET) != 0) {
        fprintf(stderr, "### File %s open failed\n", table_out_file);
        return false;
    }
    size_t off = 0;
    while (off < text.size()) {
        ssize_t w = write(table_fd, text.data() + off, text.size() - off);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            fprintf(stderr, "### File %s open failed\n", table_out_file);
            return false;
        }
        // write may take only part of the text; the loop resumes at the first byte not yet
        // written.
        off += (size_t)w;
    }
    return true;
}

struct s_cleanup {
    ~s_cleanup() { table_forget_file(); }
} s_at_exit;

}  // namespace

const char *table_get_groupby_string(yv_interval *iv, int which, int slot)
{
    if (which == -1) {
        snprintf(s_groupby_label, sizeof s_groupby_label, "1:thread-id");
        return s_groupby_label;
    }
    xylu_probe *p = !iv ? nullptr : which == 0 ? iv->probe1 : iv->probe2;
    const char *name = p ? xylu_probe_data_name_by_index(p, slot) : nullptr;
    // The number shown is the probe's position counted from 1: which 0 with a field "fd" gives
    // "1:fd".
    snprintf(s_groupby_label, sizeof s_groupby_label, "%d:%s", which + 1, name ? name : "");
    return s_groupby_label;
}

std::string table_report_text(const char *label, dsu_summary_entry *rows, int n, int which,
                              const xylu_symtab *tab)
{
    std::vector<dsu_summary_entry> sorted(rows, rows + (n > 0 ? n : 0));
    // Rows with equal totals keep the order in which the summary delivered them.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const dsu_summary_entry &a, const dsu_summary_entry &b) { return s_sortSum(a, b) < 0; });
    std::string out;
    std::string head = std::string(label ? label : "") + " = ";
    s_appendf(out, s_header, head.c_str());
    for (const dsu_summary_entry &r : sorted) {
        double avg = r.count ? r.total / r.count : 0.0;
        // A symbol table wins over the plain forms: the key is shown by name plus hex value.
        // Without one, thread keys are decimal and field keys hex.
        if (tab) {
            const char *nm = tab->lookup(r.key);
            s_appendf(out, "   %5d   %10.4f    %9.4f   %10s (0x%08x)\n", r.count, r.total, avg, nm ? nm : "",
                      r.key);
        } else if (which == -1) {
            s_appendf(out, "   %5d   %10.4f    %9.4f   %8d\n", r.count, r.total, avg, (int)r.key);
        } else {
            s_appendf(out, "   %5d   %10.4f    %9.4f   %08x\n", r.count, r.total, avg, r.key);
        }
    }
    return out;
}

const char *table_single_event_text()
{
    return "The table display shows interval latencies.\nNothing is displayed for single event datasets.\n";
}

const char *table_make_table(std::string *text)
{
    text->clear();
    MenuItem *item = plotMenu.get_current_plot_menuitem();
    yv_interval *iv = item ? item->getDataSet() : nullptr;
    if (!iv || !iv->dataset)
        return nullptr;
    // The menu is rebuilt only for another interval, so the user's choice survives repeated
    // reports on the same one.
    if (iv != s_menu_built_for) {
        xtable_clear_groupby();
        xtable_add_groupby_item("thread", -1, 0);
        if (iv->probe1) {
            int n1 = xylu_probe_data_field_count(iv->probe1);
            for (int i = 1; i <= n1; i++)
                xtable_add_groupby_item(table_get_groupby_string(iv, 0, i), 0, i);
            if (iv->probe2) {
                int n2 = xylu_probe_data_field_count(iv->probe2);
                for (int j = 1; j <= n2; j++)
                    xtable_add_groupby_item(table_get_groupby_string(iv, 1, j), 1, j);
            }
        }
        // -2 marks an interval with no grouping chosen yet: it starts with the first probe's field
        // match1, or with the thread when match1 is -1.
        if (iv->groupby_event == -2) {
            iv->groupby_event = iv->match1 == -1 ? -1 : 0;
            iv->groupby_field = iv->match1 == -1 ? 0 : iv->match1;
        }
        xtable_set_groupby(iv->groupby_event, iv->groupby_field);
        s_menu_built_for = iv;
    }
    int which = xtable_get_current_groupby_probe();
    int slot = xtable_get_current_groupby_slot();
    // Stored in the interval so that its grouping is restored when the menu is next rebuilt for
    // it.
    iv->groupby_event = which;
    iv->groupby_field = slot;
    xylu_probe *probe = which == 0 ? iv->probe1 : which == 1 ? iv->probe2 : nullptr;
    const xylu_symtab *tab = nullptr;
    if (probe) {
        const char *fname = xylu_probe_data_name_by_index(probe, slot);
        if (fname)
            tab = xylu_symtab::find_symtab_for(xylu_probe_name(probe), fname);
    }
    dsu_activity_s *first = dsu_ds_act_get_first(iv->dataset);
    std::string report;
    if (first && dsu_act_event_get_count(first) == 1) {
        report = table_single_event_text();
    } else {
        dsu_summary_entry *rows = nullptr;
        int nrows = 0;
        // A failure here returns before the write, leaving the previous report in the file and
        // text empty.
        if (dsu_make_interval_dataset_summary(iv->dataset, &rows, &nrows, which, slot) != 0)
            return nullptr;
        std::string label = table_get_groupby_string(iv, which, slot);
        report = table_report_text(label.c_str(), rows, nrows, which, tab);
        free(rows);
    }
    if (!s_write_report(report))
        return nullptr;
    *text = std::move(report);
    return table_out_file;
}

const char *table_get_filename() { return table_out_file; }

void table_forget_file()
{
    if (table_fd >= 0)
        close(table_fd);
    table_fd = -1;
    if (table_out_file) {
        tempfile_remove(table_out_file);
        free(table_out_file);
    }
    table_out_file = nullptr;
}

// The interval is compared by address only, so without this reset a new interval at a reused
// address would keep the old menu.
void table_forget_groupby_definition() { s_menu_built_for = nullptr; }

// One record per begin/end probe pair of the loaded trace, pushed at each
// load onto the list; nothing reads them yet. The list goes with the trace.
void table_init_default()
{
    int pairs = xylu_pairs_count();
    for (int i = 0; i < pairs; i++) {
        auto *t = static_cast<yv_table *>(malloc(sizeof(yv_table)));
        if (!t)
            return;
        *t = yv_table{-1, 0, -1, -1, s_table};
        // Records are pushed at the front, so the last pair comes first.
        s_table = t;
        yv_table_count++;
    }
}

void table_release_default()
{
    while (s_table) {
        yv_table *next = s_table->next;
        free(s_table);
        s_table = next;
    }
    yv_table_count = 0;
}
