// Fuzz target: the trace list file parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tracelist list;
    std::string err;
    int rc = parse_tracefile_list(reinterpret_cast<const char *>(data), size, "fuzz", list, err);
    if (rc == 0) {
        // Every rank has its entry, each with its colon.
        for (const std::string &e : list.entries)
            if (e.find(':') == std::string::npos)
                __builtin_trap();
        if (list.entries.size() != list.hosts.size())
            __builtin_trap();
    } else if (err.empty() || !list.entries.empty() || !list.hosts.empty()) {
        __builtin_trap();
    }
    return 0;
}
