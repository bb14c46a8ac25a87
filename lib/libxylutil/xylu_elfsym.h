// Function names for code addresses: the function symbols of ELF32
// executables and shared objects (through libelf), gathered from an
// executable and a link-map file into one table sorted by address.
#ifndef XYLU_ELFSYM_H
#define XYLU_ELFSYM_H

#include <cstdint>

#include "xylu_api.h"

// ---- Public: called by the viewer after a successful load ----------------------

// Reads the function symbols of the executable and of the objects the link
// map names (either may be null or empty) into tf's table; a failure prints
// "xylui_elfsym_load returned: -1" on standard output (the messages saying
// why are on standard error) and keeps what was read. Returns tf.
xylu_tracefile *xylu_elfsym_load(xylu_tracefile *tf, const char *executable, const char *linkmap);

// ---- Inside the library ----------------------------------------------------------

// 0, or -1 after a failure.
int xylui_elfsym_load(xylu_tracefile *tf, const char *executable, const char *linkmap);
// The name of the function whose range covers address (its end included),
// else "N/A"; the name is the trace's.
const char *xylui_elfsym_lookup(const xylu_tracefile *tf, uint32_t address);
// Frees the trace's names and table.
void xylui_elfsym_unload(xylu_tracefile *tf);

// One function symbol.
struct xylu_elfsym_entry {
    char *name;        // owned; at most 80 characters, "(null)" for an empty name
    uint32_t address;  // symbol value, plus the base address for a shared object
    uint32_t size;
};
using elfsym_entry = xylu_elfsym_entry;

// The address-to-name table of a loaded trace: sorted by address once filled.
struct elfsym_table {
    int count;
    elfsym_entry *entries;
};

// Reads the executable's and the link map's objects into t (either path may
// be null or empty), then sorts t. 0, or -1 after a failure (its message is
// on standard error); what was read before a failure stays in t.
int xylui_elfsym_load_table(elfsym_table *t, const char *executable, const char *linkmap);
// The name of the function whose range covers address, else "N/A".
const char *xylui_elfsym_lookup_table(const elfsym_table *t, uint32_t address);
// Frees the names and the entries; t becomes empty.
void xylui_elfsym_free_table(elfsym_table *t);

// Reads the function symbols of one ELF32 file: on success 0 with the
// entries (owned by the caller, base added for a shared object) in *out and
// *is_executable telling ET_EXEC from ET_DYN; -1 for a file that cannot be
// opened or is no sound ELF32 executable or shared object with a symbol and
// a string table.
int snarf_elf_symbols(const char *path, uint32_t base, bool *is_executable, elfsym_table *out);

#endif
