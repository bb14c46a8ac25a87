// Symbol lookup, load base and memory reads, as a debugger does them.
#include "elfsym.h"

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <sys/uio.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Opens path with libelf; the caller ends it and closes fd.
Elf *elf_open(const std::string &path, int *fd)
{
    // libelf needs elf_version called before elf_begin, so each open starts with it.
    if (elf_version(EV_CURRENT) == EV_NONE)
        return nullptr;
    *fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (*fd < 0)
        return nullptr;
    Elf *e = elf_begin(*fd, ELF_C_READ, nullptr);
    // elf_begin also gives a handle for a file that is not ELF, so the kind is tested too. On
    // failure the handle and descriptor are released here, and a caller that gets null has nothing
    // to close.
    if (!e || elf_kind(e) != ELF_K_ELF) {
        if (e)
            elf_end(e);
        close(*fd);
        return nullptr;
    }
    return e;
}

// The lowest page-aligned address of a loaded segment.
bool min_load_vaddr(const std::string &path, uint64_t *out)
{
    int fd;
    Elf *e = elf_open(path, &fd);
    if (!e)
        return false;
    size_t n = 0;
    bool found = false;
    uint64_t lo = UINT64_MAX;
    if (elf_getphdrnum(e, &n) == 0) {
        for (size_t i = 0; i < n; ++i) {
            GElf_Phdr ph;
            if (gelf_getphdr(e, static_cast<int>(i), &ph) && ph.p_type == PT_LOAD) {
                // The kernel maps whole pages, so the address is rounded down to compare with a
                // start in /proc/PID/maps: with 4096-byte pages 0x3e10 becomes 0x3000.
                uint64_t v = ph.p_vaddr & ~(static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) - 1);
                if (v < lo)
                    lo = v;
                found = true;
            }
        }
    }
    elf_end(e);
    close(fd);
    *out = lo;
    return found;
}

}  // namespace

bool elf_find_symbol(const std::string &path, const std::string &name, elf_symbol *out)
{
    int fd;
    Elf *e = elf_open(path, &fd);
    if (!e)
        return false;
    bool found = false;
    // The break below leaves just the inner loop; !found ends the walk over sections, so the first
    // defined match wins.
    for (Elf_Scn *scn = elf_nextscn(e, nullptr); scn && !found; scn = elf_nextscn(e, scn)) {
        GElf_Shdr sh;
        // Dynamic symbol tables are not searched, so a stripped program gives false. The zero test
        // keeps the division below defined.
        if (!gelf_getshdr(scn, &sh) || sh.sh_type != SHT_SYMTAB || sh.sh_entsize == 0)
            continue;
        Elf_Data *data = elf_getdata(scn, nullptr);
        size_t count = sh.sh_size / sh.sh_entsize;
        for (size_t i = 0; data && i < count; ++i) {
            GElf_Sym sym;
            if (!gelf_getsym(data, static_cast<int>(i), &sym))
                continue;
            // For a symbol table, sh_link is the section index of its string table.
            const char *s = elf_strptr(e, sh.sh_link, sym.st_name);
            if (s && name == s && sym.st_shndx != SHN_UNDEF) {
                out->value = sym.st_value;
                out->binding = GELF_ST_BIND(sym.st_info);
                out->type = GELF_ST_TYPE(sym.st_info);
                found = true;
                break;
            }
        }
    }
    elf_end(e);
    close(fd);
    return found;
}

bool elf_file_kind(const std::string &path, int *type, bool *has_interp)
{
    int fd;
    Elf *e = elf_open(path, &fd);
    if (!e)
        return false;
    GElf_Ehdr eh;
    bool ok = gelf_getehdr(e, &eh) != nullptr;
    *type = ok ? eh.e_type : -1;
    *has_interp = false;
    size_t n = 0;
    if (ok && elf_getphdrnum(e, &n) == 0)
        for (size_t i = 0; i < n; ++i) {
            GElf_Phdr ph;
            if (gelf_getphdr(e, static_cast<int>(i), &ph) && ph.p_type == PT_INTERP)
                *has_interp = true;
        }
    elf_end(e);
    close(fd);
    return ok;
}

uint64_t elf_load_bias(pid_t pid, bool *ok)
{
    *ok = false;
    std::string proc = "/proc/" + std::to_string(pid);
    char exe[PATH_MAX] = {};
    // readlink writes no terminating NUL; the zeroed array and the byte held back supply it.
    ssize_t n = readlink((proc + "/exe").c_str(), exe, sizeof exe - 1);
    if (n <= 0)
        return 0;
    uint64_t lo_vaddr;
    if (!min_load_vaddr(proc + "/exe", &lo_vaddr))
        return 0;
    std::ifstream maps(proc + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // start-end perms offset dev inode path
        std::istringstream ls(line);
        std::string range, perms, offset, dev, inode, path;
        ls >> range >> perms >> offset >> dev >> inode;
        // The rest of the line is taken whole, so a path with spaces survives; an anonymous
        // mapping leaves it empty and cannot match exe.
        std::getline(ls >> std::ws, path);
        if (path != exe || std::stoull(offset, nullptr, 16) != 0)
            continue;
        uint64_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        *ok = true;
        // A program linked at 0 and mapped at 0x555555554000 gives that address; one linked and
        // mapped at 0x400000 gives 0, so ok and not the result tells success.
        return start - lo_vaddr;
    }
    return 0;
}

bool read_process(pid_t pid, uint64_t addr, void *buf, size_t n)
{
    iovec local = {buf, n};
    iovec remote = {reinterpret_cast<void *>(addr), n};
    // A partial transfer gives a smaller count and an error gives -1; both compare unequal.
    return process_vm_readv(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(n);
}
