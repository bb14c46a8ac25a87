// Kernel symbols: the table read from the kernel symbol file (-k), the
// address lookup and the address cache used to name kernel stacks.
#ifndef XYLMERGE_KSYMS_H
#define XYLMERGE_KSYMS_H

#include <cstddef>
#include <cstdint>
#include <string>

struct event_rec;

enum { KSYM_MAX = 16384, KSYM_WORD_MAX = 255 };

struct ksym {
    uint32_t address;
    std::string name;
};

// One cached address: its symbol and the offset into it.
struct pc_entry {
    pc_entry *next;
    uint32_t address;
    const ksym *symbol;
    uint32_t offset;
};

// Reads and sorts the kernel symbol table; a failure ends the process.
void ksym_init(const char *path);
// Parses a kernel symbol file image into the table. 0 on success; -1 with
// a message naming the file and line in err (the table is then empty).
int ksym_parse(const char *data, size_t size, const char *path, std::string &err);
int ksym_count();
int ksym_compare(const ksym &a, const ksym &b);
// The symbol with the greatest address not above address (the first one for
// an address below all), or null with an empty table.
const ksym *ksym_lookup(uint32_t address, uint32_t *offset);
pc_entry *pc_lookup(uint32_t address);
// For a "thread_block" event: the stack-symbol list of its slot "stack".
void assign_stack_names(event_rec *event);
// Empties the table (tests, fuzzing); cache entries are dropped too.
void ksym_reset();

#endif
