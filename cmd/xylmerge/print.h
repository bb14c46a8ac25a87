// Output of the merged trace: the merged XYL file, the -p text dump, and the
// printers of single values of an XYL record that the dump uses.
//
// The merged file is written to a temporary file in the output's folder and
// renamed over the -o path only once every write, the flush to disk and the
// close have succeeded; a failure before that removes the temporary file,
// leaves whatever was at the -o path as it was, and ends the run through
// fail() with status 1.
#ifndef XYLMERGE_PRINT_H
#define XYLMERGE_PRINT_H

#include <cstdint>
#include <cstdio>

#include "table.h"
#include "tag.h"
#include "xyl.h"
#include "xylw.h"

// ---------------------------------------------------------------------------
// Merged-file generation
// ---------------------------------------------------------------------------

// Writes the merged trace file and, with -p, dumps it as text. Called only
// when the event table is not empty.
void print_merged_output();
// The -p text dump on standard output: probes, threads, then every event.
// A failed write ends the run through fail().
void print_dump();

// Removes the input trace files that were loaded (g_loaded_tracefiles), a
// size-0 file excepted. Called once the merged file is in place, or when no
// event was loaded and there is no merged file to write.
void remove_loaded_tracefiles();

// The whole merged file at g_outfilename (tags, attributes and
// merge-information records, directory, every event).
void generate_output_file();

// The tags of the merged file: time delta, xyl_vid, the schedule copies,
// xyl_trace_attrs and xyl_merge_info.
void gen_misc_tags();
// The output tag of one probe (none for a replaced or nameless probe).
int gen_probe_tags(probe_rec *probe, void *arg);
// The attributes record, then the merge-information record.
void put_merge_data(xylw_t *writer);
// Adds 1 to *(int *)counter for an output probe.
int count_probes(probe_rec *probe, void *counter);
// An output probe has a name and no replacing probe.
bool is_output_probe(const probe_rec *probe);

// The number of the last block that n records of the sizes size_of gives
// take when they are laid out one after the other from block first on, as
// the writer lays them out (a record that does not fit in what is left of
// a block goes to the next one). Records put between them can only move
// the end further.
uint64_t records_last_block(uint64_t first, size_t n, uint32_t (*size_of)(size_t, const void *),
                            const void *arg);

// One event record with its schedule record and values.
void gen_event(event_rec *event, xylw_t *writer);
// The schedule record for an event, reused or new: its offset from the event
// record; *delta gets the event's time minus its time base.
int32_t get_sched_ptr(xylw_t *writer, event_rec *event, const xylw_rec_t *record,
                      uint32_t *delta);
// A new schedule record for the event, after the event record.
void schedule_write(xylw_t *writer, event_rec *event, xylw_rec_t *record);

// Most names a stack-symbol array holds: the array payload limit over the
// 4-byte references to its strings. Deeper stacks keep their first names.
constexpr int STACK_SYMBOLS_MAX = ARRAYLIM / 4;
void put_symbol_array(xylw_t *writer, tag_t *array_tag, pc_entry *const *symbols,
                      xylw_rec_t *record);
void set_symbol_array(xylw_t *writer, xylw_rec_t *record, uint32_t slot_off,
                      tag_t *array_tag, pc_entry *const *symbols);

// The packed tag word of an event record: the probe tag's id and the 16-bit
// offset of its schedule record (a multiple of 4 in -32767 to 32766).
uint32_t event_tag_word(uint16_t tag_id, int32_t sched_offset);

// The merge_time of the attributes record: seconds since 1970, as a signed
// 32-bit number.
int32_t merge_time_now();

// ---------------------------------------------------------------------------
// Text dump
// ---------------------------------------------------------------------------

int print_probe(probe_rec *probe, void *arg);
void print_probe_data(const probe_rec *probe);
int print_thread(thread_rec *thread, void *arg);
void print_header();
void print_events();
void print_event(const event_rec *event);

// Formats ns as milliseconds with six decimals, right-aligned in width, as
// "%*.6f" of ns / 1e6 prints it; returns the length. buf holds width + 24.
int print_format_ms(char *buf, int width, int64_t ns);

// ---------------------------------------------------------------------------
// Value printers
// ---------------------------------------------------------------------------

// Where the value printers write, and what they do with a value they cannot
// print: fail gets the (untranslated) reason and must not return.
struct value_printer {
    FILE *out;
    void (*fail)(const char *reason);
};

// A scalar value by its kind ("not a scalar" for a kind outside 1 to 12).
void print_scalar(const value_printer &vp, xyl_handle_t value);
// Any slot or element value: null, scalar, string, struct, type or other
// record ("inline aggregate slots/elements unhandled" for anything else).
void print_target(const value_printer &vp, xyl_handle_t value);
// As print_target, but a struct shows only its type name.
void print_brief(const value_printer &vp, xyl_handle_t value);
// The slots of a struct record: its type, then every other slot by name.
void print_struct(const value_printer &vp, xyl_handle_t value);

#endif
