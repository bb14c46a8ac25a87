// Fuzz target: the ELF32 symbol reader with a link map, and the lookup.
//
// Input: one mode byte, the link-map text up to the first NUL, then the
// bytes of an ELF file. Every "@" of the link map stands for that file's
// path; with bit 0 of the mode the file is also given as the executable.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_quiet.h"
#include "xylu_elfsym.h"

static std::string s_temp(const char *name)
{
    const char *dir = getenv("TMPDIR");
    std::string t = std::string(dir && *dir ? dir : "/tmp") + "/" + name + ".XXXXXX";
    int fd = mkstemp(t.data());
    if (fd >= 0)
        close(fd);
    return t;
}

static bool s_write(const std::string &path, const uint8_t *data, size_t n)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, n, f) == n;
    return fclose(f) == 0 && ok;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string elf_path = s_temp("fuzz_elfsym_elf");
    static const std::string map_path = s_temp("fuzz_elfsym_map");
    if (size < 1)
        return 0;
    uint8_t mode = data[0];
    const uint8_t *rest = data + 1;
    size_t n = size - 1;
    const uint8_t *nul = static_cast<const uint8_t *>(memchr(rest, 0, n));
    size_t map_len = nul ? (size_t)(nul - rest) : n;
    std::string map;
    for (size_t i = 0; i < map_len; i++) {
        if (rest[i] == '@')
            map += elf_path;
        else
            map.push_back((char)rest[i]);
    }
    const uint8_t *elf = nul ? nul + 1 : rest + n;
    size_t elf_len = (size_t)(rest + n - elf);
    if (!s_write(elf_path, elf, elf_len) || !s_write(map_path, (const uint8_t *)map.data(), map.size()))
        return 0;
    elfsym_table t = {0, nullptr};
    {
        quiet_stderr q;
        xylui_elfsym_load_table(&t, (mode & 1) ? elf_path.c_str() : nullptr, map_path.c_str());
    }
    for (int i = 1; i < t.count; i++)
        if (t.entries[i - 1].address > t.entries[i].address)
            __builtin_trap();
    for (int i = 0; i < t.count; i++) {
        if (!t.entries[i].name || strlen(t.entries[i].name) > 80)
            __builtin_trap();
        const char *name = xylui_elfsym_lookup_table(&t, t.entries[i].address);
        if (!name || strcmp(name, "N/A") == 0)
            __builtin_trap();  // the first byte of a function always has a name
    }
    for (size_t i = 0; i + 4 <= elf_len && i < 64; i += 4) {
        uint32_t a;
        memcpy(&a, elf + i, 4);
        if (!xylui_elfsym_lookup_table(&t, a))
            __builtin_trap();
    }
    xylui_elfsym_free_table(&t);
    return 0;
}
