// xylu_pairs: begin/end probe pairs. While a trace loads, every new probe
// whose name ends in a start suffix ("begin", "start", "enter") or an end
// suffix ("end", "exit") joins the pending pair of its base name (the name
// without the suffix); a later probe of the same base name and kind
// replaces the earlier one. At the end of a successful load the pairs that
// have both probes become the finished pairs, sorted by base name, which
// describe the trace loaded last until the next successful load.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "xylu_internal.h"

namespace {

enum { KIND_START = 1, KIND_END = 2, KIND_NONE = 3 };

struct suffix {
    const char *text;
    int kind;
    size_t length;
};

// Searched in this order; the first that ends the name wins.
const suffix k_suffixes[] = {
    {"begin", KIND_START, 5}, {"start", KIND_START, 5}, {"end", KIND_END, 3},
    {"enter", KIND_START, 5}, {"exit", KIND_END, 4},    {nullptr, 0, 0},
};

struct pair_t {
    xylu_probe *start;
    xylu_probe *end;
    int32_t hash_cached;
    uint32_t hash;
    char *basename;   // owned

    void sethash(uint32_t h)
    {
        hash_cached = 1;
        hash = h;
    }
    bool operator==(const pair_t &o) const
    {
        return this == &o || strcmp(basename, o.basename) == 0;
    }
};

constexpr size_t k_buckets = 64;

// The pending pairs of the load in progress.
std::vector<pair_t> g_pending[k_buckets];
// The finished pairs of the last successful load.
pair_t *g_table = nullptr;
int32_t g_table_size = 0;

uint32_t hashfunc(const char *s)
{
    uint32_t h = 0;
    int shift = 0;
    for (; *s; ++s) {
        h ^= (uint32_t)((int)(signed char)*s << shift);
        shift = (shift + 1) % 8;
    }
    return h;
}

// The kind of a probe name and, for a start or end, a copy of its base name.
int basename_of(const char *name, char **base)
{
    size_t len = strlen(name);
    for (const suffix *s = k_suffixes; s->text; ++s) {
        if (len >= s->length && memcmp(name + len - s->length, s->text, s->length) == 0) {
            char *b = static_cast<char *>(malloc(len - s->length + 1));
            if (!b) {
                printf("malloc failure\n");
                fflush(stdout);
                exit(99);
            }
            memcpy(b, name, len - s->length);
            b[len - s->length] = '\0';
            *base = b;
            return s->kind;
        }
    }
    *base = nullptr;
    return KIND_NONE;
}

// An ASCII letter, whatever the locale.
bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void clear_pending()
{
    for (std::vector<pair_t> &b : g_pending) {
        for (pair_t &p : b)
            free(p.basename);
        b.clear();
    }
}

}  // namespace

xylu_probe *xylui_pairs_add_probe(xylu_probe *probe)
{
    char *base = nullptr;
    int kind = basename_of(probe->name, &base);
    if (kind == KIND_NONE)
        return probe;
    pair_t key{nullptr, nullptr, 0, 0, base};
    key.sethash(hashfunc(base));
    std::vector<pair_t> &bucket = g_pending[key.hash % k_buckets];
    pair_t *pair = nullptr;
    for (pair_t &p : bucket)
        if (p == key) {
            pair = &p;
            break;
        }
    if (pair) {
        free(base);
    } else {
        bucket.push_back(key);
        pair = &bucket.back();
    }
    if (kind == KIND_START)
        pair->start = probe;
    else
        pair->end = probe;
    return probe;
}

void xylui_pairs_finalize()
{
    // Unfinished pairs go; the rest become the new table.
    size_t n = 0;
    for (std::vector<pair_t> &b : g_pending) {
        for (pair_t &p : b)
            if (!p.start || !p.end) {
                free(p.basename);
                p.basename = nullptr;
            }
        b.erase(std::remove_if(b.begin(), b.end(), [](const pair_t &p) { return !p.basename; }),
                b.end());
        n += b.size();
    }
    auto *table = static_cast<pair_t *>(malloc((n ? n : 1) * sizeof(pair_t)));
    if (!table)
        xylu::fail(1, 1, "%s", xylu::msg("malloc failed"));
    size_t k = 0;
    for (std::vector<pair_t> &b : g_pending) {
        for (pair_t &p : b) {
            // A base name that ends in a separator ("io_") loses it; an
            // empty one stays empty.
            size_t len = strlen(p.basename);
            if (len > 0 && !is_letter(p.basename[len - 1]))
                p.basename[len - 1] = '\0';
            table[k++] = p;
        }
        b.clear();   // the base names now belong to the table
    }
    std::stable_sort(table, table + n, [](const pair_t &a, const pair_t &b) {
        return strcmp(a.basename, b.basename) < 0;
    });
    for (int32_t i = 0; i < g_table_size; ++i)
        free(g_table[i].basename);
    free(g_table);
    g_table = table;
    g_table_size = (int32_t)n;
}

void xylui_pairs_discard()
{
    clear_pending();
}

void xylui_pairs_forget(const xylu_tracefile *tf)
{
    // The finished pairs point into the probe table of the trace they
    // were found in: once it is gone there are none.
    if (g_table_size == 0 || g_table[0].start->tf != tf)
        return;
    for (int32_t i = 0; i < g_table_size; ++i)
        free(g_table[i].basename);
    free(g_table);
    g_table = nullptr;
    g_table_size = 0;
}

int32_t xylu_pairs_count(void)
{
    return g_table_size;
}

xylu_probe *xylu_pairs_probe1(int32_t i)
{
    return i >= 0 && i < g_table_size ? g_table[i].start : nullptr;
}

xylu_probe *xylu_pairs_probe2(int32_t i)
{
    return i >= 0 && i < g_table_size ? g_table[i].end : nullptr;
}

const char *xylu_pairs_basename(int32_t i)
{
    return i >= 0 && i < g_table_size ? g_table[i].basename : nullptr;
}
