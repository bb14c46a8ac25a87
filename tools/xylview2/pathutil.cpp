// The viewer's path entry points, over the expansion and canonicalisation
// of SysUtil with a link cache of their own.
#include "pathutil.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "SysUtil.h"

namespace {

dotdot_cache g_pathutil_cache;

}  // namespace

const char *pathutil_get_basename(const char *path)
{
    return ZuGetBaseName(path);
}

int pathutil_get_path(const char *src, char *dst)
{
    char expanded[ZU_PATH_MAX];
    char canonical[ZU_PATH_MAX];
    dst[0] = '\0';
    if (ZuExpandPath(src, expanded, sizeof expanded) != 0) {
        std::fputs("ZuGetPath: insufficent space\n", stderr);
        return -1;
    }
    zu_canonicalize_in(&g_pathutil_cache, expanded, canonical);
    if (canonical[0] == '/') {
        std::memcpy(dst, canonical, std::strlen(canonical) + 1);
        return 0;
    }
    char cwd[ZU_PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) {
        if (errno == ERANGE)
            std::fputs("ZuGetPath: insufficent space\n", stderr);
        else
            std::fprintf(stderr, "ZuGetPath: cannot get the current directory: %s\n", std::strerror(errno));
        return -1;
    }
    // "." is the current directory itself, and "/" takes no second "/".
    const char *fmt = canonical[0] == '\0' ? "%s" : std::strcmp(cwd, "/") == 0 ? "%s%s" : "%s/%s";
    int n = std::snprintf(dst, ZU_PATH_MAX, fmt, cwd, canonical);
    if (n < 0 || n >= ZU_PATH_MAX) {
        dst[0] = '\0';
        std::fputs("ZuGetPath: insufficent space\n", stderr);
        return -1;
    }
    return 0;
}
