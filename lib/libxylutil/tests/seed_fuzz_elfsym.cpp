// Writes the seed corpus of fuzz_elfsym into the folder given: minimal ELF32
// executables and shared objects with link maps naming them.
#include <string>

#include "elf_fixture.h"

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    std::string dir = argv[1];
    elffx::elf_desc exe;
    exe.syms = {{"main", 0x10a40, 0x200}, {"solve", 0x11480, 0x200}, {"", 0x12000, 0x10},
                {std::string(100, 'n'), 0x13000, 0x10}, {"obj", 0x14000, 4, 0x11}};
    elffx::elf_desc so = exe;
    so.type = 3;
    struct seed {
        const char *name;
        char mode;
        std::string map;
        std::string elf;
    } seeds[] = {
        {"exe-alone", 1, "", elffx::make_elf32(exe)},
        {"exe-in-map", 0, "0 @\n", elffx::make_elf32(exe)},
        {"so-in-map", 0, "40000000 @\n50000000\t@\n\nzz @\n7000\n60000000  @", elffx::make_elf32(so)},
        {"so-alone", 1, "", elffx::make_elf32(so)},
    };
    for (const seed &s : seeds) {
        std::string bytes(1, s.mode);
        bytes += s.map;
        bytes.push_back('\0');
        bytes += s.elf;
        if (!elffx::write_bytes(dir + "/" + s.name, bytes))
            return 1;
    }
    return 0;
}
