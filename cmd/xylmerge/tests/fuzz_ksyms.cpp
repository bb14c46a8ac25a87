// Fuzz target: the kernel symbol file parser, the lookup and the cache.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ksyms.h"

// Input that parses is used twice, as the symbol file and then as addresses to look up; a broken
// invariant traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string err;
    if (ksym_parse(reinterpret_cast<const char *>(data), size, "fuzz", err) == 0) {
        if (ksym_count() < 1 || ksym_count() > KSYM_MAX)
            __builtin_trap();
        // At most 16 addresses are tried; a tail under 4 bytes is skipped.
        for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
            uint32_t a;
            memcpy(&a, data + i, 4);
            uint32_t off;
            const ksym *k = ksym_lookup(a, &off);
            if (!k || pc_lookup(a)->symbol != k || k->address + off != a)
                __builtin_trap();
        }
    } else if (err.empty() || ksym_count() != 0) {
        // A refused file must leave a message and no symbols.
        __builtin_trap();
    }
    ksym_reset();
    return 0;
}
