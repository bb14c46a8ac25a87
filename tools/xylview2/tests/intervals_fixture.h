// intervals_fixture.h: what the interval tests share: a merged sample job,
// a trace load through the viewer's loader, and readers of Motif lists.
#ifndef XYLVIEW_INTERVALS_FIXTURE_H
#define XYLVIEW_INTERVALS_FIXTURE_H

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

struct xylu_tracefile;

// The sample job (fixed seed) merged into a private folder once per
// process; "" when xylgen or xylmerge failed (the reason in *error).
std::string sample_trace(std::string *error);

// Loads path with the viewer's loader (which reads the registered
// configuration files, or the pairs, and sets the editor up); the new
// trace, or null when the load failed.
xylu_tracefile *load_for_intervals(const std::string &path);

// The texts of a list's items, in order; the selected positions.
std::vector<std::string> list_items(Widget list);
void list_select(Widget list, int position);

// A label's text.
std::string label_text(Widget w);

#endif
