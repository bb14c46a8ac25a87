// ivedit.h: the interval editor ("Edit Interval"), its name prompt ("Edit
// Name") and the "List Chooser" of probes and data fields.
//
// The editor works on a copy of the definition selected in the plot
// window's interval list; nothing reaches the definition before Done or
// Apply. A change to the probes, match fields, same-thread flag or keys
// drops the definition's dataset; a change to the name only relabels it.
#ifndef XYLVIEW_IVEDIT_H
#define XYLVIEW_IVEDIT_H

struct xylu_probe;

// The function ivedit_select_singleton calls with the chosen probe (null
// for no choice).
typedef void (*ivedit_singleton_fn)(xylu_probe *probe);

// Edit Interval.
void ivedit_show();
void ivedit_hide();
void ivedit_update();
void ivedit_change_thread_match();
void ivedit_done();
void ivedit_apply();
void ivedit_reset();
void ivedit_cancel();
void ivedit_set_from_interval_list();
void ivedit_store_back_to_interval_list();
void ivedit_clear_data();
// At every trace load: forgets the definition being edited and the
// working copy (their probes belong to the trace released), the probe
// order and the chooser's contents; refreshes what is showing.
void ivedit_init();

// Edit Name.
void ivedit_change_name();
void ivedit_change_show();
void ivedit_change_hide();
void ivedit_change_clear();
void ivedit_change_done();
void ivedit_change_cancel();

// List Chooser.
void ivedit_select_probe1();
void ivedit_select_probe2();
void ivedit_select_match1();
void ivedit_select_match2();
void ivedit_select_singleton(ivedit_singleton_fn callback);
void ivedit_select_done();
void ivedit_select_apply();
void ivedit_select_cancel();
void select_show();
void select_hide();
void select_load_probes();
void select_load_matchbys(xylu_probe *probe);

// Display texts: the probe's name or "<none>"; the name of data field
// index of probe, or "<none>" without a probe, for -1 or for an index
// beyond its fields; the text or "<null>".
const char *probe_name(const xylu_probe *probe);
const char *slot_name(const xylu_probe *probe, int index);
const char *atoxs(const char *text);

#endif
