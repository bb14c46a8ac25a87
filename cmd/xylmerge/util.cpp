// util: allocation and string wrappers of the trace-file writer. A failed
// allocation is not recoverable here: the wrappers name the failing function
// through perror and abort.
#include "util.h"

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

[[noreturn]] void alloc_failed(const char *what)
{
    perror(what);
    abort();
}

}  // namespace

void *safe_malloc(size_t size)
{
    void *p = malloc(size ? size : 1);
    if (!p)
        alloc_failed("malloc");
    return p;
}

void *safe_calloc(size_t count, size_t size)
{
    void *p = calloc(count ? count : 1, size ? size : 1);
    if (!p)
        alloc_failed("calloc");
    return p;
}

void *safe_zalloc(size_t size)
{
    return safe_calloc(1, size);
}

void *safe_valloc(size_t size)
{
    long page = sysconf(_SC_PAGESIZE);
    void *p = nullptr;
    int rc = posix_memalign(&p, page > 0 ? size_t(page) : 4096, size ? size : 1);
    if (rc != 0) {
        errno = rc;
        alloc_failed("valloc");
    }
    return p;
}

char *safe_strdup(const char *s)
{
    if (!s)
        return nullptr;
    char *p = strdup(s);
    if (!p)
        alloc_failed("strdup");
    return p;
}

void *safe_free(void *p)
{
    if (p)
        free(p);
    return p;
}

bool safe_streq(const char *a, const char *b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return strcmp(a, b) == 0;
}

size_t safe_strlen(const char *s)
{
    return s ? strlen(s) : 0;
}
