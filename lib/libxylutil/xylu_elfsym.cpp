// Function names for code addresses (see xylu_elfsym.h).
//
// Every file (the executable, each object of the link map, the link map
// itself) is opened without blocking and must be a regular file: a fifo or
// a device named by a link map neither hangs nor is read. Every offset and
// index read from an ELF file is checked before use (the section-name table
// index, each section's name offset, each symbol's name offset), so that a
// damaged file gives -1 instead of a read outside its data.
#include "xylu_elfsym.h"

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xylu_internal.h"

// Longest symbol name kept, and longest link-map line read.
constexpr size_t ELFSYM_NAME_MAX = 80;
constexpr size_t LINKMAP_LINE_MAX = 1023;

static int s_open_regular(const char *path, int *err);
static int s_read_linkmap(elfsym_table *t, const char *linkmap, bool *held_executable);
static bool s_parse_linkmap_line(const char *linkmap, long lineno, char *line, size_t len,
                                 uint32_t *base, const char **path);
static int add_symbols(elfsym_table *t, elfsym_table *file);
static void sort_symbols(elfsym_table *t);

static const char *s_hook_lookup(const xylu_tracefile *tf, uint32_t address);

xylu_tracefile *xylu_elfsym_load(xylu_tracefile *tf, const char *executable, const char *linkmap)
{
    int result = xylui_elfsym_load(tf, executable, linkmap);
    if (result != 0) {
        fflush(stderr);
        printf("xylui_elfsym_load returned: %d\n", result);
        fflush(stdout);
    }
    return tf;
}

int xylui_elfsym_load(xylu_tracefile *tf, const char *executable, const char *linkmap)
{
    // The pseudo fields reach the table through the hooks from now on.
    static const xylui_funcname_hooks hooks = {s_hook_lookup, xylui_elfsym_unload};
    xylui_set_funcname_hooks(&hooks);
    elfsym_table t = {tf->func_symbol_count, tf->func_symbols};
    int result = xylui_elfsym_load_table(&t, executable, linkmap);
    tf->func_symbol_count = t.count;
    tf->func_symbols = t.entries;
    return result;
}

const char *xylui_elfsym_lookup(const xylu_tracefile *tf, uint32_t address)
{
    elfsym_table t = {tf->func_symbol_count, tf->func_symbols};
    return xylui_elfsym_lookup_table(&t, address);
}

void xylui_elfsym_unload(xylu_tracefile *tf)
{
    elfsym_table t = {tf->func_symbol_count, tf->func_symbols};
    xylui_elfsym_free_table(&t);
    tf->func_symbol_count = 0;
    tf->func_symbols = nullptr;
}

int xylui_elfsym_load_table(elfsym_table *t, const char *executable, const char *linkmap)
{
    int result = 0;
    bool held_executable = false;
    if (linkmap && *linkmap)
        result = s_read_linkmap(t, linkmap, &held_executable);
    if (result == 0 && executable && *executable && !held_executable) {
        elfsym_table file = {0, nullptr};
        bool is_exec = false;
        if (snarf_elf_symbols(executable, 0, &is_exec, &file) != 0) {
            result = -1;
        } else if (!is_exec) {
            fprintf(stderr,
                    "The file: '%s' is not an executable.\n"
                    "Shared objects are only supported as entries in a linkmap file.\n",
                    executable);
            xylui_elfsym_free_table(&file);
            result = -1;
        } else if (add_symbols(t, &file) != 0) {
            result = -1;
        }
    }
    sort_symbols(t);
    return result;
}

const char *xylui_elfsym_lookup_table(const elfsym_table *t, uint32_t address)
{
    // The last entry whose address is not above the given one.
    int lo = 0, hi = t->count - 1;
    while (hi >= lo) {
        int mid = lo + (hi - lo + 1) / 2;
        if (address < t->entries[mid].address)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    if (lo < 1)
        return "N/A";
    const elfsym_entry &c = t->entries[lo - 1];
    // In 64 bits: start + size may pass 2^32. The end itself still counts.
    if ((uint64_t)address > (uint64_t)c.address + c.size)
        return "N/A";
    return c.name;
}

void xylui_elfsym_free_table(elfsym_table *t)
{
    for (int i = 0; i < t->count; i++)
        free(t->entries[i].name);
    free(t->entries);
    t->entries = nullptr;
    t->count = 0;
}

static const char *s_hook_lookup(const xylu_tracefile *tf, uint32_t address)
{
    return xylui_elfsym_lookup(tf, address);
}

// ---------------------------------------------------------------------------
// One ELF file
// ---------------------------------------------------------------------------

// The sections the symbols come from, found by name.
struct symstr {
    size_t symsec, strsec;  // 0: not found
};

static bool locate_symstr(Elf *elf, symstr *s);
static bool load_tables(Elf *elf, const symstr &s, Elf_Data **symdata, Elf_Data **strdata);
static bool is_func(const GElf_Sym &sym);
static int s_collect(Elf_Data *symdata, Elf_Data *strdata, uint32_t base, bool dyn,
                     elfsym_table *out);

int snarf_elf_symbols(const char *path, uint32_t base, bool *is_executable, elfsym_table *out)
{
    out->count = 0;
    out->entries = nullptr;
    int err = 0;
    int fd = s_open_regular(path, &err);
    if (fd < 0) {
        fprintf(stderr, "Couldn't load %s\n", path);
        fprintf(stderr, "elf file load error: %s\n", strerror(err));
        return -1;
    }
    int result = -1;
    elf_version(EV_CURRENT);
    Elf *elf = elf_begin(fd, ELF_C_READ, nullptr);
    if (elf && elf_kind(elf) == ELF_K_ELF && gelf_getclass(elf) == ELFCLASS32) {
        Elf32_Ehdr *ehdr = elf32_getehdr(elf);
        if (ehdr && (ehdr->e_type == ET_EXEC || ehdr->e_type == ET_DYN)) {
            *is_executable = ehdr->e_type == ET_EXEC;
            symstr s = {0, 0};
            Elf_Data *symdata = nullptr, *strdata = nullptr;
            if (locate_symstr(elf, &s) && load_tables(elf, s, &symdata, &strdata))
                result = s_collect(symdata, strdata, base, ehdr->e_type == ET_DYN, out);
        }
    }
    if (elf)
        elf_end(elf);
    close(fd);
    return result;
}

// The last sections named ".symtab" and ".strtab"; both must exist.
static bool locate_symstr(Elf *elf, symstr *s)
{
    size_t nsec = 0, shstrndx = 0;
    if (elf_getshdrnum(elf, &nsec) != 0 || elf_getshdrstrndx(elf, &shstrndx) != 0)
        return false;
    if (shstrndx == SHN_UNDEF || shstrndx >= nsec)
        return false;
    Elf_Scn *namescn = elf_getscn(elf, shstrndx);
    Elf32_Shdr *nameshdr = namescn ? elf32_getshdr(namescn) : nullptr;
    if (!nameshdr || nameshdr->sh_type != SHT_STRTAB)
        return false;
    Elf_Data *names = elf_getdata(namescn, nullptr);
    if (!names || !names->d_buf || names->d_size == 0)
        return false;
    const char *text = static_cast<const char *>(names->d_buf);
    for (size_t i = 1; i < nsec; i++) {
        Elf_Scn *scn = elf_getscn(elf, i);
        Elf32_Shdr *shdr = scn ? elf32_getshdr(scn) : nullptr;
        if (!shdr)
            return false;
        size_t off = shdr->sh_name;
        if (off >= names->d_size)
            return false;
        size_t room = names->d_size - off;
        if (strnlen(text + off, room) == room)
            return false;  // no terminating NUL inside the table
        if (strcmp(text + off, ".symtab") == 0)
            s->symsec = i;
        else if (strcmp(text + off, ".strtab") == 0)
            s->strsec = i;
    }
    return s->symsec && s->strsec;
}

static bool load_tables(Elf *elf, const symstr &s, Elf_Data **symdata, Elf_Data **strdata)
{
    Elf_Scn *symscn = elf_getscn(elf, s.symsec);
    Elf_Scn *strscn = elf_getscn(elf, s.strsec);
    Elf32_Shdr *symshdr = symscn ? elf32_getshdr(symscn) : nullptr;
    Elf32_Shdr *strshdr = strscn ? elf32_getshdr(strscn) : nullptr;
    if (!symshdr || !strshdr || symshdr->sh_type != SHT_SYMTAB || strshdr->sh_type != SHT_STRTAB)
        return false;
    *symdata = elf_getdata(symscn, nullptr);
    *strdata = elf_getdata(strscn, nullptr);
    return *symdata && *strdata;
}

static bool is_func(const GElf_Sym &sym)
{
    return GELF_ST_TYPE(sym.st_info) == STT_FUNC && sym.st_shndx != SHN_UNDEF;
}

// The function symbols of the file, in symbol order.
static int s_collect(Elf_Data *symdata, Elf_Data *strdata, uint32_t base, bool dyn,
                     elfsym_table *out)
{
    if (symdata->d_size && !symdata->d_buf)
        return -1;
    size_t nsym = symdata->d_size / sizeof(Elf32_Sym);
    const char *strings = static_cast<const char *>(strdata->d_buf);
    size_t strsize = strings ? strdata->d_size : 0;
    size_t nfunc = 0;
    GElf_Sym sym;
    for (size_t i = 0; i < nsym; i++) {
        if (!gelf_getsym(symdata, (int)i, &sym))
            return -1;
        if (is_func(sym)) {
            if (sym.st_name >= strsize && sym.st_name != 0)
                return -1;  // the name lies outside the string table
            nfunc++;
        }
    }
    if (nfunc == 0)
        return 0;
    elfsym_entry *entries = static_cast<elfsym_entry *>(calloc(nfunc, sizeof *entries));
    if (!entries)
        return -1;
    size_t n = 0;
    for (size_t i = 0; i < nsym && n < nfunc; i++) {
        gelf_getsym(symdata, (int)i, &sym);
        if (!is_func(sym))
            continue;
        size_t len = 0;
        const char *name = "";
        if (sym.st_name < strsize) {
            name = strings + sym.st_name;
            len = strnlen(name, std::min(strsize - sym.st_name, ELFSYM_NAME_MAX));
        }
        elfsym_entry &e = entries[n];
        e.name = len ? strndup(name, len) : strdup("(null)");
        if (!e.name) {
            out->entries = entries;
            out->count = (int)n;
            xylui_elfsym_free_table(out);
            return -1;
        }
        e.address = (uint32_t)sym.st_value + (dyn ? base : 0);
        e.size = (uint32_t)sym.st_size;
        n++;
    }
    out->entries = entries;
    out->count = (int)n;
    return 0;
}

// ---------------------------------------------------------------------------
// The link map
// ---------------------------------------------------------------------------

// Reads every object the link map names and appends its symbols.
static int s_read_linkmap(elfsym_table *t, const char *linkmap, bool *held_executable)
{
    int err = 0;
    int fd = s_open_regular(linkmap, &err);
    FILE *f = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (!f) {
        if (fd >= 0)
            close(fd);
        fprintf(stderr, "Couldn't open file: %s\n", linkmap);
        return -1;
    }
    int result = 0;
    char *line = nullptr;
    size_t cap = 0;
    ssize_t got;
    long lineno = 0;
    while ((got = getline(&line, &cap, f)) >= 0) {
        lineno++;
        size_t len = (size_t)got;
        if (len && line[len - 1] == '\n')
            line[--len] = '\0';
        uint32_t base = 0;
        const char *path = nullptr;
        if (!s_parse_linkmap_line(linkmap, lineno, line, len, &base, &path))
            continue;
        elfsym_table file = {0, nullptr};
        bool is_exec = false;
        if (snarf_elf_symbols(path, base, &is_exec, &file) != 0) {
            fprintf(stderr, "Couldn't load symbols for : %s\n", path);
            continue;
        }
        if (is_exec)
            *held_executable = true;
        if (add_symbols(t, &file) != 0) {
            result = -1;
            break;
        }
    }
    free(line);
    fclose(f);
    return result;
}

// The base and the path of one line: the leading hexadecimal number, one
// separator character, the path. A line that gives no object is passed
// over with a message naming the file and the line.
static bool s_parse_linkmap_line(const char *linkmap, long lineno, char *line, size_t len,
                                 uint32_t *base, const char **path)
{
    const char *why = nullptr;
    char *end = nullptr;
    unsigned long long v = 0;
    if (len > LINKMAP_LINE_MAX) {
        why = "longer than 1023 characters";
    } else if (len == 0) {
        why = "empty";
    } else if (!isxdigit((unsigned char)line[0])) {
        why = "no hexadecimal base address at its start";
    } else {
        errno = 0;
        v = strtoull(line, &end, 16);
        if (errno || v > UINT32_MAX)
            why = "base address beyond 32 bits";
        else if (*end == '\0' || end[1] == '\0')
            why = "no path after the base address";
    }
    if (why) {
        fprintf(stderr, "%s: line %ld: %s; line skipped\n", linkmap, lineno, why);
        return false;
    }
    *base = (uint32_t)v;
    *path = end + 1;
    return true;
}

// Opens path for reading without blocking (a fifo must not hang the
// reader); only a regular file is kept. -1 with *err set otherwise.
static int s_open_regular(const char *path, int *err)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *err = errno;
        close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        return -1;
    }
    // Reads of a regular file do not block; clear the flag all the same.
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0)
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

// Appends the file's entries to the table (the table takes the array when
// it is empty). On a failed reallocation the file's entries are freed and
// the result is -1.
static int add_symbols(elfsym_table *t, elfsym_table *file)
{
    if (file->count == 0) {
        xylui_elfsym_free_table(file);
        return 0;
    }
    if (t->count == 0) {
        free(t->entries);
        *t = *file;
        file->count = 0;
        file->entries = nullptr;
        return 0;
    }
    size_t n = (size_t)t->count + (size_t)file->count;
    auto *grown = static_cast<elfsym_entry *>(realloc(t->entries, n * sizeof(elfsym_entry)));
    if (!grown || n > (size_t)INT32_MAX) {
        if (grown)
            t->entries = grown;
        xylui_elfsym_free_table(file);
        return -1;
    }
    memcpy(grown + t->count, file->entries, (size_t)file->count * sizeof *grown);
    t->entries = grown;
    t->count = (int)n;
    free(file->entries);
    file->entries = nullptr;
    file->count = 0;
    return 0;
}

// Ascending by address as unsigned 32-bit; entries of equal address keep
// the order in which they were read.
static void sort_symbols(elfsym_table *t)
{
    if (t->count > 1)
        std::stable_sort(t->entries, t->entries + t->count,
                         [](const elfsym_entry &a, const elfsym_entry &b) { return a.address < b.address; });
}
