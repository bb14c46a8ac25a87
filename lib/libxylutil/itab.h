/*
 * itab: a small table from int32 keys to pointer-sized values, with chained
 * buckets. The bucket of key k is ((unsigned)k >> shift) & (buckets - 1); the
 * bucket count is the smallest power of two not below the size asked for
 * (at least 1). Chains keep their entries in the order they were put.
 *
 * xylu_dispatch keeps its handlers in one, keyed by probe index.
 *
 * Plain C so that C programs can link it.
 */
#ifndef XYLU_ITAB_H
#define XYLU_ITAB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct itab itab;

/* A new empty table; null (after perror) when the memory is refused. */
itab *itab_create(int32_t size, int32_t shift);
/* Sets the value of key: replaced when present, else a new entry at the end
 * of the key's chain. 0 on success, -1 (after perror) when the memory is
 * refused. */
int itab_put(itab *t, int32_t key, intptr_t value);
/* The key's value, or 0. */
intptr_t itab_get(const itab *t, int32_t key);
/* Removes the key's entry; its value, or 0 when absent. */
intptr_t itab_rem(itab *t, int32_t key);
/* fn(key, value, arg) for every entry, buckets in order, each chain in
 * order; fn may remove the entry it is given. */
typedef int (*itab_fn)(int32_t key, intptr_t value, void *arg);
void itab_walk(itab *t, itab_fn fn, void *arg);
/* The value of the first entry (walk order) for which fn gives non-zero,
 * else 0. */
intptr_t itab_find(const itab *t, itab_fn fn, void *arg);
/* Removes every entry. */
void itab_clear(itab *t);
/* Clears and frees the table; null is allowed. */
void itab_free(itab *t);
/* The number of buckets. */
int32_t itab_bucket_count(const itab *t);

#ifdef __cplusplus
}
#endif

#endif
