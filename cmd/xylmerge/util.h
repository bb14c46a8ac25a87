// util: allocation and string wrappers of the trace-file writer.
//
// The allocating wrappers never return null for a non-zero request: when the
// system refuses, they print the failing function's name through perror
// ("malloc", "calloc", "valloc", "strdup") and abort the process.
#ifndef XYLMERGE_UTIL_H
#define XYLMERGE_UTIL_H

#include <cstddef>

void *safe_malloc(size_t size);
void *safe_calloc(size_t count, size_t size);
// safe_calloc(1, size).
void *safe_zalloc(size_t size);
// Page-aligned; release with safe_free.
void *safe_valloc(size_t size);
// A copy of s that the caller owns; a null s gives null.
char *safe_strdup(const char *s);
// Frees p unless it is null; returns p (now dangling, for "p = nullptr" idioms
// only its null-ness is meaningful).
void *safe_free(void *p);
// True when a and b are the same pointer (two nulls included) or both are
// non-null and hold equal strings.
bool safe_streq(const char *a, const char *b);
// Length of s, 0 for null.
size_t safe_strlen(const char *s);

#endif
