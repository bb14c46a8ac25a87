// Kernel symbols: the table read from the kernel symbol file (-k), sorted by
// address; the lookup of the symbol that holds an address; and the address
// cache through which kernel stacks of "thread_block" events are named.
//
// The file has one symbol a line: address (hex), a second hex number, a
// word, and the symbol name. Only the address and the name are kept.
#include "ksyms.h"

#include <libintl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "main.h"
#include "table.h"
#include "xyl.h"

namespace {

const int PC_BUCKETS = 1024;
const size_t LIST_CHUNK = 65536;

std::vector<ksym> s_ksyms;
pc_entry *s_pcs[PC_BUCKETS];
std::deque<pc_entry> s_pc_store;  // cache entries; never move, never freed

// Stack-symbol lists of events, kept for the rest of the run.
std::vector<std::unique_ptr<pc_entry *[]>> s_list_chunks;
size_t s_list_used = LIST_CHUNK;
std::vector<std::unique_ptr<pc_entry *[]>> s_big_lists;

std::string s_line_error(const char *base, const char *path, int line);
bool s_hex(const char *&s, uint64_t &value);
pc_entry **s_list_alloc(size_t n);

}  // namespace

void ksym_init(const char *path)
{
    std::string data;
    int rc = read_whole_file(path, data);
    if (rc == -1)
        fail(1, gettext("cannot open ksym file %s"), path);
    if (rc == -2)
        fail(1, gettext("error in closing ksym file %s"), path);
    if (rc == -3)
        fail(0, gettext("kernel symbol file %s is not a regular file"), path);
    std::string err;
    if (ksym_parse(data.data(), data.size(), path, err) != 0)
        fail(0, "%s", err.c_str());
}

int ksym_parse(const char *data, size_t size, const char *path, std::string &err)
{
    ksym_reset();
    const char *p = data, *end = data + size;
    int line = 0;
    std::string text;
    while (p < end) {
        const char *nl = static_cast<const char *>(memchr(p, '\n', (size_t)(end - p)));
        const char *stop = nl ? nl : end;
        text.assign(p, (size_t)(stop - p));
        p = nl ? nl + 1 : end;
        line++;
        if (memchr(text.data(), '\0', text.size())) {
            err = s_line_error(gettext("error in format of ksym file %s"), path, line);
            ksym_reset();
            return -1;
        }
        const char *s = text.c_str();
        std::string word, name, extra;
        if (!scan_word(s, word))
            continue;  // a blank line
        s = text.c_str();
        uint64_t address, second;
        if (!s_hex(s, address) || !s_hex(s, second) || !scan_word(s, word) ||
            !scan_word(s, name) || scan_word(s, extra) || address > UINT32_MAX ||
            word.size() > KSYM_WORD_MAX || name.size() > KSYM_WORD_MAX) {
            err = s_line_error(gettext("error in format of ksym file %s"), path, line);
            ksym_reset();
            return -1;
        }
        if (s_ksyms.size() >= KSYM_MAX) {
            err = s_line_error(gettext("too many symbols in ksym file %s"), path, line);
            ksym_reset();
            return -1;
        }
        s_ksyms.push_back(ksym{(uint32_t)address, name});
    }
    if (s_ksyms.empty()) {
        char msg[1400];
        snprintf(msg, sizeof msg, gettext("no symbols in ksym file %s"), path);
        err = msg;
        return -1;
    }
    std::stable_sort(s_ksyms.begin(), s_ksyms.end(),
                     [](const ksym &a, const ksym &b) { return ksym_compare(a, b) < 0; });
    return 0;
}

int ksym_count()
{
    return (int)s_ksyms.size();
}

int ksym_compare(const ksym &a, const ksym &b)
{
    if (a.address < b.address)
        return -1;
    return a.address == b.address ? 0 : 1;
}

const ksym *ksym_lookup(uint32_t address, uint32_t *offset)
{
    if (s_ksyms.empty())
        return nullptr;
    // The first entry above the address; the one before it holds it.
    auto it = std::upper_bound(s_ksyms.begin(), s_ksyms.end(), address,
                               [](uint32_t a, const ksym &k) { return a < k.address; });
    const ksym *sym = it == s_ksyms.begin() ? &s_ksyms.front() : &*(it - 1);
    if (offset)
        *offset = address - sym->address;  // modulo 2^32 below the first symbol
    return sym;
}

pc_entry *pc_lookup(uint32_t address)
{
    pc_entry *&bucket = s_pcs[(address >> 4) & (PC_BUCKETS - 1)];
    for (pc_entry *e = bucket; e; e = e->next)
        if (e->address == address)
            return e;
    uint32_t offset = 0;
    const ksym *sym = ksym_lookup(address, &offset);
    if (!sym)
        fail(0, gettext("internal error: ksym_lookup: %x"), address);
    s_pc_store.push_back(pc_entry{bucket, address, sym, offset});
    bucket = &s_pc_store.back();
    return bucket;
}

void assign_stack_names(event_rec *event)
{
    const char *type = xyl_get_type_name(event->record);
    if (!type || strcmp(type, "thread_block") != 0)
        return;
    xyl_handle_t stack = xyl_get_slot_named(event->record, "stack");
    if (!stack)
        return;
    int n = xyl_get_element_count(stack);
    size_t count = n > 2 ? (size_t)(n - 2) : 0;
    pc_entry **list = s_list_alloc(count + 1);
    for (size_t i = 0; i < count; i++)
        list[i] = pc_lookup((uint32_t)xyl_get_int32(xyl_get_element(stack, (int)i + 2)));
    list[count] = nullptr;
    event->stack_symbols = list;
    event->filtered = 1;
}

void ksym_reset()
{
    std::vector<ksym>().swap(s_ksyms);
    for (pc_entry *&b : s_pcs)
        b = nullptr;
    std::deque<pc_entry>().swap(s_pc_store);
}

namespace {

// base names the file with one %s; the line number follows.
std::string s_line_error(const char *base, const char *path, int line)
{
    char msg[1400], where[64];
    snprintf(msg, sizeof msg, base, path);
    snprintf(where, sizeof where, gettext(", line %d"), line);
    return std::string(msg) + where;
}

// A hexadecimal number with an optional 0x prefix, as "%lx" reads it.
bool s_hex(const char *&s, uint64_t &value)
{
    while (is_blank(*s))
        s++;
    const char *q = s;
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && isxdigit((unsigned char)q[2]))
        q += 2;
    if (!isxdigit((unsigned char)*q))
        return false;
    uint64_t v = 0;
    for (; isxdigit((unsigned char)*q); q++) {
        if (v >> 60)
            return false;
        int d = *q <= '9' ? *q - '0' : (*q | 0x20) - 'a' + 10;
        v = v << 4 | (uint64_t)d;
    }
    if (*q && !is_blank(*q))
        return false;
    value = v;
    s = q;
    return true;
}

pc_entry **s_list_alloc(size_t n)
{
    if (n > LIST_CHUNK) {
        s_big_lists.emplace_back(new pc_entry *[n]);
        return s_big_lists.back().get();
    }
    if (s_list_used + n > LIST_CHUNK) {
        s_list_chunks.emplace_back(new pc_entry *[LIST_CHUNK]);
        s_list_used = 0;
    }
    pc_entry **list = s_list_chunks.back().get() + s_list_used;
    s_list_used += n;
    return list;
}

}  // namespace
