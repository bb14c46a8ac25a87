// Names of microstates, fault and access types and buffer flags.
#ifndef XYLMERGE_MAP_H
#define XYLMERGE_MAP_H

#include <cstdint>

const char *get_ustate_name(int n);       // "UNDEFINED" when unnamed
const char *get_fault_name(int n);        // "UNDEFINED" when unnamed
const char *get_seg_access_name(int n);   // "UNDEFINED" when unnamed
// The names of the set bits, joined by " | " (at most 300 bytes). The text
// is kept by this unit for the rest of the run: equal values share it.
const char *get_flags_name(uint32_t flags);

#endif
