// The run directory: where the program file is, found the way the shell
// found it (an absolute name, a name relative to the current directory, or
// the PATH search), with its symbolic links followed.
#include "ZuFindYourself.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SysUtil.h"

namespace {

constexpr int kMaxLinks = 20;

// State kept for the life of the process.
char runpath[ZU_PATH_MAX];
bool initialised = false;
char prelinkvalidationpath[ZU_PATH_MAX];  // the program file as found
char temppath[ZU_PATH_MAX];               // the link text last read
char dirname_[ZU_PATH_MAX];               // the PATH entry being tried
char file[ZU_PATH_MAX];                   // the candidate file

// dst = dir "/" name (no second "/" after a dir of "/" alone); false, with dst
// empty, when it does not fit in ZU_PATH_MAX.
bool join(char *dst, const char *dir, const char *name)
{
    const char *fmt = std::strcmp(dir, "/") == 0 ? "%s%s" : "%s/%s";
    int n = std::snprintf(dst, ZU_PATH_MAX, fmt, dir, name);
    if (n < 0 || n >= ZU_PATH_MAX) {
        dst[0] = '\0';
        return false;
    }
    return true;
}

bool copy_path(char *dst, const char *src)
{
    size_t n = std::strlen(src);
    if (n >= static_cast<size_t>(ZU_PATH_MAX)) {
        dst[0] = '\0';
        return false;
    }
    std::memcpy(dst, src, n + 1);
    return true;
}

}  // namespace

const char *ZuGetRunDirectory(const char *name)
{
    if (initialised)
        return runpath;
    initialised = true;
    char cwd[ZU_PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) {
        runpath[0] = '\0';
        return runpath;
    }
    if (!name || !*name) {
        copy_path(runpath, cwd);
        return runpath;
    }
    char path[ZU_PATH_MAX] = "";
    if (name[0] == '/') {
        copy_path(path, name);
    } else if (std::strncmp(name, "./", 2) == 0) {
        join(path, cwd, name + 2);
    } else if (std::strchr(name, '/')) {
        join(path, cwd, name);
    } else if (const char *env = std::getenv("PATH")) {
        std::string copy = env;
        std::vector<std::string> entries;
        size_t start = 0;
        for (;;) {
            size_t colon = copy.find(':', start);
            entries.push_back(copy.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
        std::vector<char *> list;
        for (std::string &e : entries)
            list.push_back(e.data());
        list.push_back(nullptr);
        SearchThroughPath(cwd, name, list.data(), path);
    }
    copy_path(prelinkvalidationpath, path);
    LoadRunpath(path);
    return runpath;
}

int WeFoundItInThePath(const char *f)
{
    struct stat sb;
    if (stat(f, &sb) != 0)
        return 0;
    return !S_ISDIR(sb.st_mode) && (sb.st_mode & S_IXUSR) ? 1 : 0;
}

int SearchThroughPath(const char *cwd, const char *name, char **list, char *dst)
{
    dst[0] = '\0';
    for (char **entry = list; entry && *entry; ++entry) {
        // "." and, as in the shell, an empty entry are the current directory.
        const char *dir = (**entry == '\0' || std::strcmp(*entry, ".") == 0) ? cwd : *entry;
        if (!copy_path(dirname_, dir) || !join(file, dirname_, name))
            continue;
        if (WeFoundItInThePath(file)) {
            copy_path(dst, file);
            return 1;
        }
    }
    return 0;
}

void LoadRunpath(const char *start)
{
    char path[ZU_PATH_MAX];
    temppath[0] = '\0';
    if (!copy_path(path, start)) {
        runpath[0] = '\0';
        return;
    }
    for (int i = 0; i < kMaxLinks; ++i) {
        ssize_t n = readlink(path, temppath, sizeof temppath - 1);
        if (n < 0) {
            if (errno == EINVAL)
                copy_path(temppath, path);  // no link: the file itself
            break;
        }
        temppath[n] = '\0';
        if (temppath[0] == '/') {
            copy_path(path, temppath);
            continue;
        }
        // A relative link text replaces the last component.
        char *slash = std::strrchr(path, '/');
        size_t dir_len = slash ? static_cast<size_t>(slash - path) + 1 : 0;
        size_t text_len = std::strlen(temppath);
        if (dir_len + text_len >= static_cast<size_t>(ZU_PATH_MAX))
            break;
        std::memcpy(path + dir_len, temppath, text_len + 1);
    }
    ZuCanonicalizePath(temppath, runpath);
    char *slash = std::strrchr(runpath, '/');
    if (slash)
        *slash = '\0';
    else
        runpath[0] = '\0';
}
