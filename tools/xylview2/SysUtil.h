// Shell-like path expansion ("~", "~user", environment variables) and
// canonicalisation (".", "..", repeated slashes, a symbolic link before
// ".."), with the base and directory names of a path. Every path buffer of
// these units holds 1024 characters with the terminator.
#ifndef XYLVIEW_SYSUTIL_H
#define XYLVIEW_SYSUTIL_H

inline constexpr int ZU_PATH_MAX = 1024;

// One link lookup of the canonicalisation: the path looked up, whether lstat
// found it, and its symbolic-link target (null when it is no link or the
// target could not be read). path and link are owned copies.
struct dotdot {
    char *path;
    int exists;
    char *link;
};

// A cache of link lookups: entry 0 is the latest added; a hit does not
// reorder; the sixth lookup releases the earliest. A path's answer is the one
// of its first lookup until the cache is reset.
struct dotdot_cache {
    dotdot cache[5];
    int nitems;
};

// Expands src into dst (size bytes): a leading "~" or "~user", then "$NAME"
// and "${NAME}" (a set variable gives its value and "/", an unset one stays
// "$NAME"), nothing inside matching quotes nor after "\$" up to the next "/".
// Surrounding white space is dropped first. 0 on success; -1 when the result
// would not fit in size - 2 characters (dst is then empty).
int ZuExpandPath(const char *src, char *dst, int size);

// The length of src's expansion plus 1 (in a 1024-character buffer), or -1.
int ZuExpandPathLength(const char *src);

// The canonical form of src in dst, which holds at least the input and at
// least 1024 characters: repeated slashes as one, "." dropped, ".." taking
// off the component before it (or applied to a symbolic link's target), a
// trailing "/" removed. When a path before ".." does not exist, or the links
// met loop or would make the result longer than the input and 1023
// characters, dst is the input unchanged. Returns dst.
char *ZuCanonicalizePath(const char *src, char *dst);

// The same with a cache of the caller's own.
char *zu_canonicalize_in(dotdot_cache *cache, const char *src, char *dst);

// Releases every entry of the canonicalisation's cache.
void ZuCanonicalizeReset();

// The cache entry for path, looked up and added when missing.
dotdot *ZuDotdot(const char *path);
dotdot *zu_dotdot_in(dotdot_cache *cache, const char *path);

// Releases an entry's path and link copies.
void ZuDotdotFree(dotdot *entry);

// The part of path after its last "/", or path itself when it has none (a
// pointer into the argument); null for a null path.
const char *ZuGetBaseName(const char *path);

// A new copy (freed with free()) of the part of path before its last "/",
// "/" when that part is empty; null for a null path, a path of 0 or 1
// characters, or a path without "/".
char *ZuGetDirName(const char *path);

#endif
