// intervals_fixture.h: what the interval tests share: a merged sample job,
// a trace load as the loader does it for the interval list (unload the
// previous definitions, read the configuration, set the editor up), and
// readers of Motif lists.
#ifndef XYLVIEW_INTERVALS_FIXTURE_H
#define XYLVIEW_INTERVALS_FIXTURE_H

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

struct xylu_tracefile;

// The sample job (fixed seed) merged into a private folder once per
// process; "" when xylgen or xylmerge failed (the reason in *error).
std::string sample_trace(std::string *error);

// Loads path as the viewer's trace: the definitions of the previous trace
// leave the list and are freed, G_tfp is the new trace, the registered
// configuration files (or the pairs) are read and the editor is set up.
xylu_tracefile *load_for_intervals(const std::string &path);

// The texts of a list's items, in order; the selected positions.
std::vector<std::string> list_items(Widget list);
void list_select(Widget list, int position);

// A label's text.
std::string label_text(Widget w);

#endif
