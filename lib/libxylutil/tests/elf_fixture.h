// ELF32 files for the tests of the function-name table, made at test time:
//
//  - make_elf32: a minimal ELF32 file (header, .symtab, .strtab, .shstrtab)
//    written byte by byte, with any symbols, and with the damage a test
//    asks for (offsets and indexes out of range);
//  - build_asm_objects: real objects from the toolchain: an executable whose
//    functions lie at fixed addresses (those xylgen's func_start and
//    func_end events hold) and shared objects, assembled by gcc -m32 and
//    linked by ld -m elf_i386 from code that includes no headers.
#ifndef XYLU_TESTS_ELF_FIXTURE_H
#define XYLU_TESTS_ELF_FIXTURE_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace elffx {

struct sym {
    std::string name;
    uint32_t value = 0;
    uint32_t size = 0;
    uint8_t info = 0x12;      // global function
    uint16_t shndx = 1;       // defined (any index but SHN_UNDEF)
    uint32_t name_off = ~0u;  // the name's offset when not ~0u (damage)
};

struct elf_desc {
    uint16_t type = 2;            // ET_EXEC; 3 for ET_DYN
    std::vector<sym> syms;
    uint16_t shstrndx = 3;        // the section-name table
    uint32_t symtab_name = ~0u;   // sh_name of .symtab when not ~0u (damage)
    bool with_strtab = true;      // false: the section is called ".strtaX"
};

inline void put16(std::string &b, size_t at, uint16_t v)
{
    b[at] = (char)(v & 0xff);
    b[at + 1] = (char)(v >> 8);
}
inline void put32(std::string &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + (size_t)i] = (char)((v >> (8 * i)) & 0xff);
}

// The bytes of the file (little-endian, i386).
inline std::string make_elf32(const elf_desc &s)
{
    std::string strtab(1, '\0');
    std::vector<uint32_t> offs;
    for (const sym &y : s.syms) {
        offs.push_back(y.name.empty() ? 0 : (uint32_t)strtab.size());
        if (!y.name.empty()) {
            strtab += y.name;
            strtab.push_back('\0');
        }
    }
    std::string shstr(1, '\0');
    uint32_t n_symtab = (uint32_t)shstr.size();
    shstr += std::string(".symtab") + '\0';
    uint32_t n_strtab = (uint32_t)shstr.size();
    shstr += std::string(s.with_strtab ? ".strtab" : ".strtaX") + '\0';
    uint32_t n_shstr = (uint32_t)shstr.size();
    shstr += std::string(".shstrtab") + '\0';

    std::string symtab(16, '\0');  // the null symbol
    for (size_t i = 0; i < s.syms.size(); i++) {
        std::string e(16, '\0');
        const sym &y = s.syms[i];
        put32(e, 0, y.name_off != ~0u ? y.name_off : offs[i]);
        put32(e, 4, y.value);
        put32(e, 8, y.size);
        e[12] = (char)y.info;
        put16(e, 14, y.shndx);
        symtab += e;
    }
    std::string b(52, '\0');
    b[0] = 0x7f, b[1] = 'E', b[2] = 'L', b[3] = 'F';
    b[4] = 1, b[5] = 1, b[6] = 1;
    put16(b, 16, s.type);
    put16(b, 18, 3);
    put32(b, 20, 1);
    uint32_t sym_off = (uint32_t)b.size();
    b += symtab;
    uint32_t str_off = (uint32_t)b.size();
    b += strtab;
    uint32_t shs_off = (uint32_t)b.size();
    b += shstr;
    while (b.size() % 4)
        b.push_back('\0');
    uint32_t shoff = (uint32_t)b.size();
    put32(b, 32, shoff);
    put16(b, 40, 52);
    put16(b, 46, 40);
    put16(b, 48, 4);
    put16(b, 50, s.shstrndx);
    auto section = [&](uint32_t name, uint32_t type, uint32_t off, uint32_t size, uint32_t link,
                       uint32_t info, uint32_t entsize) {
        std::string h(40, '\0');
        put32(h, 0, name);
        put32(h, 4, type);
        put32(h, 16, off);
        put32(h, 20, size);
        put32(h, 24, link);
        put32(h, 28, info);
        put32(h, 32, 1);
        put32(h, 36, entsize);
        b += h;
    };
    section(0, 0, 0, 0, 0, 0, 0);
    section(s.symtab_name != ~0u ? s.symtab_name : n_symtab, 2, sym_off, (uint32_t)symtab.size(), 2,
            1, 16);
    section(n_strtab, 3, str_off, (uint32_t)strtab.size(), 0, 0, 0);
    section(n_shstr, 3, shs_off, (uint32_t)shstr.size(), 0, 0, 0);
    return b;
}

inline bool write_bytes(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// Runs argv (no shell); true on exit status 0.
inline bool run_quiet(const std::vector<std::string> &args)
{
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The functions of the fixture executable: where xylgen's user program
// has them (in ascending order), most 0x200 bytes long, none reaching the next;
// calls are made from up to 0x10c bytes into a function.
struct func {
    const char *name;
    uint32_t addr;
    uint32_t size;
};
inline const std::vector<func> &exe_funcs()
{
    static const std::vector<func> f = {
        {"main", 0x10a40, 0x200},         {"solve", 0x11480, 0x200},
        {"matvec", 0x11c20, 0x200},       {"dot", 0x12010, 0xe0},
        {"axpy", 0x12100, 0x200},         {"exchange_halo", 0x12400, 0x200},
        {"pack", 0x12800, 0x1f0},         {"unpack", 0x12a00, 0x1f0},
        {"reduce_norm", 0x12d00, 0x200},  {"write_checkpoint", 0x13200, 0x200},
        {"compute_flux", 0x13600, 0x200},
    };
    return f;
}

// The name the fixture executable gives an address, or "N/A".
inline std::string exe_name_of(uint32_t a)
{
    for (const func &f : exe_funcs())
        if (a >= f.addr && (uint64_t)a <= (uint64_t)f.addr + f.size)
            return f.name;
    return "N/A";
}

// Assembler text of functions {name, offset from the start of .text, size}.
struct asm_func {
    std::string name;
    uint32_t off, size;
};
inline std::string asm_funcs(const std::vector<asm_func> &funcs)
{
    std::string s = "\t.text\n";
    for (const asm_func &f : funcs) {
        char buf[512];
        snprintf(buf, sizeof buf,
                 "\t.org 0x%x\n\t.globl %s\n\t.type %s, @function\n%s:\n\tret\n"
                 "\t.org 0x%x\n\t.size %s, 0x%x\n",
                 f.off, f.name.c_str(), f.name.c_str(), f.name.c_str(), f.off + f.size,
                 f.name.c_str(), f.size);
        s += buf;
    }
    return s;
}

// The paths built into dir: the executable and two shared objects, or
// empty paths when the toolchain could not make them.
struct objects {
    std::string exe, liba, libb;
};

inline objects build_asm_objects(const std::string &dir)
{
    objects o;
    std::vector<asm_func> ef;
    for (const func &f : exe_funcs())
        ef.push_back({f.name, f.addr - exe_funcs()[0].addr, f.size});
    // One source file each; assembled, then linked without libraries.
    struct unit {
        std::string name, text;
        bool shared;
        std::string *out;
    } units[] = {
        {"fxexe", asm_funcs(ef), false, &o.exe},
        {"liba", asm_funcs({{"a_first", 0x0, 0x20}, {"a_second", 0x100, 0x20}}), true, &o.liba},
        {"libb", asm_funcs({{"b_only", 0x0, 0x10}}), true, &o.libb},
    };
    for (unit &u : units) {
        std::string src = dir + "/" + u.name + ".S", obj = dir + "/" + u.name + ".o";
        std::string out = dir + "/" + u.name + (u.shared ? ".so" : "");
        if (!write_bytes(src, u.text) || !run_quiet({"gcc", "-m32", "-c", "-o", obj, src}))
            return objects{};
        std::vector<std::string> ld = {"ld", "-m", "elf_i386", "-o", out};
        if (u.shared) {
            ld.push_back("-shared");
        } else {
            ld.push_back("-Ttext=0x10a40");
            ld.push_back("-e");
            ld.push_back("main");
        }
        ld.push_back(obj);
        if (!run_quiet(ld))
            return objects{};
        *u.out = out;
    }
    return o;
}

}  // namespace elffx

#endif
