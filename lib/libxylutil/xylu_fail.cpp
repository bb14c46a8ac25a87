// xylu_fail: the library's reporter and its allocation wrappers. Messages
// pass through the message catalogue; refused memory ends the process with
// status 1 (the library cannot go on without its tables).
#include <libintl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xylu_internal.h"

namespace xylu {

int fail(int errno_flag, int fatal, const char *format, ...)
{
    int saved = errno;
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
    if (errno_flag)
        fprintf(stderr, ": %s", strerror(saved));
    fputc('\n', stderr);
    if (fatal)
        exit(1);
    return 0;
}

// Ends the process for refused memory: what (such as "malloc:") and the
// system's reason.
[[noreturn]] static void out_of_memory(const char *what)
{
    const char *text = msg(what);
    size_t len = strlen(text);
    if (len > 0 && text[len - 1] == ':')
        --len;   // the reason follows after ": "
    fail(1, 1, "%.*s", (int)len, text);
    exit(1);
}

const char *msg(const char *text)
{
    return dgettext("libxylutil", text);
}

void *must_malloc(size_t size, const char *what)
{
    void *p = malloc(size ? size : 1);
    if (!p)
        out_of_memory(what);
    return p;
}

void *must_calloc(size_t count, size_t size, const char *what)
{
    void *p = calloc(count ? count : 1, size ? size : 1);
    if (!p)
        out_of_memory(what);
    return p;
}

void *must_realloc(void *old, size_t size, const char *what)
{
    void *p = realloc(old, size ? size : 1);
    if (!p)
        out_of_memory(what);
    return p;
}

char *must_strdup(const char *s, const char *what)
{
    char *p = strdup(s ? s : "");
    if (!p)
        out_of_memory(what);
    return p;
}

}  // namespace xylu
