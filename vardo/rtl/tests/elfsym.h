// What a debugger does to find a variable of another process: its symbol in
// the program file (libelf), the program's load base (/proc/PID/maps), and
// reads of its memory (process_vm_readv).
#ifndef VARDO_RTL_TESTS_ELFSYM_H
#define VARDO_RTL_TESTS_ELFSYM_H

#include <sys/types.h>

#include <cstdint>
#include <string>

struct elf_symbol {
    uint64_t value = 0;  // its address as linked
    int binding = -1;    // STB_LOCAL, STB_GLOBAL, ...
    int type = -1;       // STT_OBJECT, STT_FUNC, ...
};

// The object symbol named name in the symbol table of the ELF file at path;
// false when there is none.
bool elf_find_symbol(const std::string &path, const std::string &name, elf_symbol *out);

// The ELF file type (ET_EXEC, ET_DYN) and whether it asks for an interpreter
// (a program rather than a library); false when the file is no ELF file.
bool elf_file_kind(const std::string &path, int *type, bool *has_interp);

// What to add to a linked address of the program of pid to get its address
// in that process: the start of the mapping of the program file at offset 0
// less the program's lowest loaded address. 0 with ok false when not found.
uint64_t elf_load_bias(pid_t pid, bool *ok);

// Reads n bytes at addr in process pid; false unless all were read.
bool read_process(pid_t pid, uint64_t addr, void *buf, size_t n);

#endif
