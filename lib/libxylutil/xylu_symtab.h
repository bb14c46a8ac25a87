// Value-to-name tables: a named table records, for the unsigned 32-bit key
// word of one data field of a probe's events, a name found in a string
// field of the same events (the first name seen for a value wins). Tables
// are registered by name and by the probe fields that use them, for the
// life of the process; a table made under a registered name shares the
// registered table's contents.
//
// Also the older form: a plain value-to-name dictionary filled from the
// probes that a name and a keys pattern select.
#ifndef XYLU_SYMTAB_H
#define XYLU_SYMTAB_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "xylu_api.h"

// A pair of names: in an input source (name field, value field), or in the
// registry of uses (probe name, field name). The key keeps the two names
// apart: ("ab", "c") and ("a", "bc") are different pairs.
struct xylu_pair {
    std::string first;
    std::string second;
    int32_t first_index = -1;
    int32_t second_index = -1;
    int32_t matched = 0;
    std::string key;

    xylu_pair(const char *a, const char *b);
    bool operator==(const xylu_pair &o) const { return key == o.key; }
};

// One input source: the pairs read from the events of one probe name, each
// added once, in the order added.
struct xylu_symtab_probe {
    std::string probe_name;
    std::vector<xylu_pair> pairs;
    std::unordered_set<std::string> keys;

    xylu_symtab_probe(const char *probe_name, const char *first, const char *second);
    // Adds the pair unless the source holds it; 1 when added.
    int addPair(const char *first, const char *second);
};

// The contents that the tables of one name share.
struct xylu_symtab_contents;

class xylu_symtab {
public:
    // A table of that name (the registered one's sharer when the name is
    // registered, else registered itself), then add_input_source when probe
    // is given.
    explicit xylu_symtab(const char *name, const char *probe = nullptr, const char *first = nullptr,
                         const char *second = nullptr);
    xylu_symtab(const xylu_symtab &) = default;
    xylu_symtab &operator=(const xylu_symtab &) = default;

    const char *name() const;
    // Adds the pair (name_field, value_field) to the input source of that
    // probe name, made on first use. 1.
    int add_input_source(const char *probe, const char *name_field, const char *value_field);
    // Registers this table for the probe field: 1, or 0 when the field has a
    // table already (the first registration stays).
    int add_lookup(const char *probe, const char *field);
    // Fills the table from the trace: the probes whose names have an input
    // source, then their events in index order; values already named keep
    // their names.
    void populate(xylu_tracefile *tf);
    // The name recorded for the value, or "N/A"; the table's.
    const char *lookup(uint32_t value) const;
    // Number of values named.
    size_t size() const;
    // Number of pairs in the input source of the probe name (0 without one).
    size_t input_pair_count(const char *probe) const;

    // The table registered for the probe field, or null.
    static xylu_symtab *find_symtab_for(const char *probe, const char *field);
    // Always null: no table names thread ids.
    static xylu_symtab *get_thread_id_symtab();

private:
    xylu_symtab_contents *contents_;
};

// ---- The older form ---------------------------------------------------------------

// A value-to-name dictionary.
struct xylu_symdict;

// A new, empty dictionary, the caller's.
xylu_symdict *xylu_symtab_new();
// Frees the dictionary and its names.
void xylu_symtab_free(xylu_symdict *table);
// Fills the dictionary from tf: the probes selected by probe_name (null:
// any), keys_pattern (null: any; else it must occur in the probe's keys), a
// string field name_field and a field value_field of another kind; then
// their events in index order. Values already named keep their names.
void xylu_symtab_add(xylu_symdict *table, xylu_tracefile *tf, const char *probe_name,
                     const char *keys_pattern, const char *value_field, const char *name_field);
// The name recorded for the value, or "N/A"; the dictionary's.
const char *xylu_symtab_lookup(const xylu_symdict *table, uint32_t value);

#endif
