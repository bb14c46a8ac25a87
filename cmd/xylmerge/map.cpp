// Names of microstates, fault and access types and buffer flags.
#include "map.h"

#include <string>
#include <unordered_map>

namespace {

const char *const s_ustates[] = {"USER",   "SYSTEM",    "TRAP",  "TFAULT",   "DFAULT",
                                 "KFAULT", "USER_LOCK", "SLEEP", "WAIT_CPU", "STOPPED"};
const char *const s_faults[] = {"INVAL", "PROT", "SOFTLOCK", "SOFTUNLOCK"};
const char *const s_accesses[] = {"OTHER", "READ", "WRITE", "EXEC", "CREATE"};
// Buffer flags by bit, from bit 0.
const char *const s_flags[] = {
    "B_BUSY",  "B_DONE",   "B_ERROR",   "B_KERNBUF",  "B_PAGEIO",   "B_PHYS",  "B_READ",
    "B_WANTED", "B_WRITE", "B_AGE",     "B_ASYNC",    "B_DELWRI",   "B_STALE", "B_DONTNEED",
    "B_REMAPPED", "B_FREE", "B_INVAL",  "B_FORCE",    "B_HEAD",     "B_NOCACHE", "B_TRUNC"};
const int FLAG_BITS = (int)(sizeof s_flags / sizeof s_flags[0]);

// Flag texts made so far, by the value of the named bits. Many events share
// few values; each text is made once and kept for the rest of the run.
std::unordered_map<uint32_t, std::string> s_flag_texts;

template <size_t N> const char *s_name(const char *const (&table)[N], int n)
{
    return n >= 0 && (size_t)n < N ? table[n] : "UNDEFINED";
}

}  // namespace

const char *get_ustate_name(int n)
{
    return s_name(s_ustates, n);
}

const char *get_fault_name(int n)
{
    return s_name(s_faults, n);
}

const char *get_seg_access_name(int n)
{
    return s_name(s_accesses, n);
}

const char *get_flags_name(uint32_t flags)
{
    uint32_t named = flags & ((1u << FLAG_BITS) - 1);
    auto it = s_flag_texts.find(named);
    if (it != s_flag_texts.end())
        return it->second.c_str();
    std::string text;
    for (int bit = 0; bit < FLAG_BITS; bit++) {
        if (!(named & (1u << bit)))
            continue;
        if (!text.empty())
            text += " | ";
        text += s_flags[bit];
    }
    return s_flag_texts.emplace(named, std::move(text)).first->second.c_str();
}
