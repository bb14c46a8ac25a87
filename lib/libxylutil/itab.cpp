// itab: the integer-keyed table of chained entries that the dispatch keeps
// its handlers in.
#include "itab.h"

#include <cstdio>
#include <cstdlib>

struct itab_entry {
    int32_t key;
    intptr_t value;
    itab_entry *next;
};

struct itab {
    int32_t shift;
    int32_t mask;       // bucket count - 1
    itab_entry **buckets;
};

static itab_entry **entry_lookup(const itab *t, int32_t key);
static uint32_t next_power(int32_t size);

itab *itab_create(int32_t size, int32_t shift)
{
    // A table has at least one bucket, whatever size is asked for.
    uint32_t n = next_power(size);
    itab *t = static_cast<itab *>(malloc(sizeof(itab)));
    if (!t) {
        perror("malloc");
        return nullptr;
    }
    t->buckets = static_cast<itab_entry **>(calloc(n, sizeof(itab_entry *)));
    if (!t->buckets) {
        perror("calloc");
        free(t);
        return nullptr;
    }
    t->shift = shift & 31;
    t->mask = (int32_t)(n - 1);
    return t;
}

int itab_put(itab *t, int32_t key, intptr_t value)
{
    itab_entry **link = entry_lookup(t, key);
    if (*link) {
        (*link)->value = value;
        return 0;
    }
    itab_entry *e = static_cast<itab_entry *>(malloc(sizeof(itab_entry)));
    if (!e) {
        perror("malloc");
        return -1;
    }
    e->key = key;
    e->value = value;
    e->next = nullptr;
    *link = e;
    return 0;
}

intptr_t itab_get(const itab *t, int32_t key)
{
    itab_entry *e = *entry_lookup(t, key);
    return e ? e->value : 0;
}

intptr_t itab_rem(itab *t, int32_t key)
{
    itab_entry **link = entry_lookup(t, key);
    itab_entry *e = *link;
    if (!e)
        return 0;
    intptr_t v = e->value;
    *link = e->next;
    free(e);
    return v;
}

void itab_walk(itab *t, itab_fn fn, void *arg)
{
    for (int32_t b = 0; b <= t->mask; ++b) {
        itab_entry *e = t->buckets[b];
        while (e) {
            itab_entry *next = e->next;   // fn may remove e
            fn(e->key, e->value, arg);
            e = next;
        }
    }
}

intptr_t itab_find(const itab *t, itab_fn fn, void *arg)
{
    for (int32_t b = 0; b <= t->mask; ++b)
        for (itab_entry *e = t->buckets[b]; e; e = e->next)
            if (fn(e->key, e->value, arg))
                return e->value;
    return 0;
}

static int rem_walker(int32_t key, intptr_t, void *arg)
{
    itab_rem(static_cast<itab *>(arg), key);
    return 0;
}

void itab_clear(itab *t)
{
    itab_walk(t, rem_walker, t);
}

void itab_free(itab *t)
{
    if (!t)
        return;
    itab_clear(t);
    free(t->buckets);
    free(t);
}

int32_t itab_bucket_count(const itab *t)
{
    return t->mask + 1;
}

// The link that holds key's entry in its chain, or the null link at the
// chain's end.
static itab_entry **entry_lookup(const itab *t, int32_t key)
{
    uint32_t b = ((uint32_t)key >> t->shift) & (uint32_t)t->mask;
    itab_entry **link = &t->buckets[b];
    while (*link && (*link)->key != key)
        link = &(*link)->next;
    return link;
}

// The smallest power of two not below size, and 1 for a size below 1.
static uint32_t next_power(int32_t size)
{
    uint32_t n = 1;
    while (n < (uint32_t)(size > 0 ? size : 1) && n < (1u << 30))
        n <<= 1;
    return n;
}
