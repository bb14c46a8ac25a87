// Path expansion and canonicalisation.
#include "SysUtil.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "StrUtil.h"

namespace {

// A symbolic-link chain met before ".." that leads back to itself would
// substitute without end: give up after this many substitutions.
constexpr int kMaxLinkSubstitutions = 20;

// Zero-initialised as a namespace-scope object, so nitems starts at 0 with no set-up call.
// ZuCanonicalizePath and ZuDotdot fill it and ZuCanonicalizeReset empties it; zu_canonicalize_in
// leaves it alone unless it is passed in.
dotdot_cache g_cache;

// The output of the expansion, counted against the caller's buffer size.
struct expand_out {
    char *dst;
    int size;
    int count = 0;
    bool failed = false;
};

// Appends n bytes unless the count would reach size - 1.
void put(expand_out &o, const char *s, size_t n)
{
    if (o.failed)
        return;
    // Stopping one short of size - 1 leaves room for the terminator that ZuExpandPath adds: with
    // size 10, 8 characters fit and a ninth fails. The sum is taken in long long so that a large n
    // cannot overflow int.
    if (static_cast<long long>(o.count) + static_cast<long long>(n) >= static_cast<long long>(o.size) - 1) {
        o.failed = true;
        return;
    }
    std::memcpy(o.dst + o.count, s, n);
    o.count += static_cast<int>(n);
}

void put(expand_out &o, const std::string &s) { put(o, s.data(), s.size()); }

// The calling user's home directory when HOME is not set; null when the
// password database has no entry.
const char *own_home()
{
    // A HOME that is set but empty still counts, so "~/x" then becomes "/x". The result points
    // into storage owned by the environment or the password database, so the caller copies it at
    // once.
    if (const char *h = std::getenv("HOME"))
        return h;
    const passwd *pw = getpwuid(getuid());
    return pw ? pw->pw_dir : nullptr;
}

bool is_name_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The bytes of the character at s (1 for a byte that starts none).
size_t char_len(const char *s, std::mbstate_t *st)
{
    size_t n = std::mbrlen(s, std::strlen(s), st);
    // After an error the conversion state is unspecified, so it is cleared, and a length of 1
    // keeps the caller's loop moving.
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
        *st = std::mbstate_t{};
        return 1;
    }
    return n;
}

// Makes one pass over text, sending each piece to put(). Substituted values go straight to the
// output and are not scanned again, so a "$" inside a variable's value stays as it is.
void expand(const char *text, expand_out &o)
{
    const char *p = text;
    if (p[0] == '~') {
        size_t end = std::strcspn(p, "/");
        if (end == 1) {
            const char *home = own_home();
            // Without a home directory p stays on the "~", which the loop below then copies as an
            // ordinary character.
            if (home) {
                put(o, home, std::strlen(home));
                p += 1;
            }
        } else {
            std::string user(p + 1, end - 1);
            const passwd *pw = getpwnam(user.c_str());
            if (pw)
                put(o, pw->pw_dir, std::strlen(pw->pw_dir));
            else
                put(o, p, end);
            p += end;
        }
    }
    std::mbstate_t st{};
    while (*p && !o.failed) {
        size_t clen = char_len(p, &st);
        // A multibyte character is copied whole, because in some encodings its later bytes can
        // equal "\" or another character tested below.
        if (clen >= 2) {
            put(o, p, clen);
            p += clen;
            continue;
        }
        char c = *p;
        if (c == '\'' || c == '"') {
            const char *close = std::strchr(p + 1, c);
            // The quotes themselves are kept in the output. A quote with no partner is copied
            // alone, and expansion goes on after it.
            if (close) {
                put(o, p, static_cast<size_t>(close - p) + 1);
                p = close + 1;
                continue;
            }
            put(o, p, 1);
            ++p;
        } else if (c == '\\' && p[1] == '$') {
            size_t n = std::strcspn(p, "/");
            put(o, p, n);
            p += n;
        } else if (c == '$') {
            bool braced = p[1] == '{';
            const char *name = p + (braced ? 2 : 1);
            const char *end = name;
            while (is_name_char(*end))
                ++end;
            std::string var(name, static_cast<size_t>(end - name));
            p = end;
            if (braced && *p)
                ++p;  // the character that ends the name, normally "}"
            // A "$" with no name after it stays "$", and "${}" also gives "$".
            if (var.empty()) {
                put(o, "$", 1);
            } else if (const char *value = std::getenv(var.c_str())) {
                // The added "/" makes "$D/x" with D=/a into "/a//x"; canonicalisation later
                // reduces the double slash.
                put(o, value, std::strlen(value));
                put(o, "/", 1);
            } else {
                put(o, "$", 1);
                put(o, var);
            }
        } else {
            put(o, p, 1);
            ++p;
        }
    }
}

void free_entry(dotdot *e)
{
    // Frees only the strings, as the entry itself is a slot of the cache array. The slot must also
    // leave the nitems count, since a lookup compares the path of each counted entry.
    std::free(e->path);
    std::free(e->link);
    e->path = nullptr;
    e->link = nullptr;
    e->exists = 0;
}

// The directory part of a canonical output path: "/" for "/x", "" for "x".
std::string parent_of(const std::string &p)
{
    size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return "";
    if (slash == 0)
        return "/";
    return p.substr(0, slash);
}

// The canonical form of in, or false when it is to be the input unchanged.
bool canonicalize(dotdot_cache *cache, std::string in, size_t limit, std::string *result)
{
    // Builds out one component at a time: "/a/b/../c" goes through "/a" and "/a/b", back to "/a"
    // if "/a/b" exists and is no link, then to "/a/c". The file system is consulted only at a
    // "..". A relative path can end up empty, as "a/.." does when "a" is a plain directory.
    int substitutions = 0;
    bool absolute = !in.empty() && in[0] == '/';
    std::string out;
    if (absolute)
        out.push_back('/');
    size_t pos = 0;
    for (;;) {
        while (pos < in.size() && in[pos] == '/')
            ++pos;
        if (pos >= in.size())
            break;
        size_t end = in.find('/', pos);
        if (end == std::string::npos)
            end = in.size();
        std::string comp = in.substr(pos, end - pos);
        pos = end;
        if (comp == ".")
            continue;
        if (comp != "..") {
            if (!out.empty() && out != "/")
                out += '/';
            out += comp;
            continue;
        }
        // "..": take off the last component, unless there is none to take
        // (the root, or only leading ".." of a relative path).
        std::string last = out.substr(out.rfind('/') == std::string::npos ? 0 : out.rfind('/') + 1);
        if (out == "/")
            continue;
        // A leading ".." of a relative path has nothing to cancel, so it is kept: "../.." stays
        // "../..".
        if (out.empty() || last == "..") {
            out += out.empty() ? ".." : "/..";
            continue;
        }
        dotdot *e = zu_dotdot_in(cache, out.c_str());
        if (!e || !e->exists)
            return false;
        if (!e->link) {
            out = parent_of(out);
            continue;
        }
        // Rewrites the input with the link replaced by its target and starts again. The ".." just
        // consumed is put back, so that it applies to the target: if "/a/l" links to "t/u",
        // "/a/l/../z" becomes "/a/t/u/../z" and ends as "/a/t/z" when "/a/t/u" is a plain
        // directory.
        if (++substitutions > kMaxLinkSubstitutions)
            return false;
        std::string rest = in.substr(pos);
        std::string target = e->link;
        if (target[0] == '/') {
            in = target + "/.." + rest;
        } else {
            std::string dir = parent_of(out);
            in = (dir.empty() ? "" : dir == "/" ? "/" : dir + "/") + target + "/.." + rest;
        }
        absolute = in[0] == '/';
        out.clear();
        if (absolute)
            out.push_back('/');
        pos = 0;
    }
    if (out.size() > limit)
        return false;
    *result = out;
    return true;
}

}  // namespace

int ZuExpandPath(const char *src, char *dst, int size)
{
    if (!dst || size <= 0)
        return -1;
    // A null src is treated as an empty text, which succeeds with an empty dst.
    char *text = NewStrNoWhite(src ? src : "");
    if (!text) {
        dst[0] = '\0';
        return -1;
    }
    expand_out o{dst, size};
    expand(text, o);
    std::free(text);
    if (o.failed) {
        dst[0] = '\0';
        return -1;
    }
    dst[o.count] = '\0';
    return 0;
}

int ZuExpandPathLength(const char *src)
{
    char buf[ZU_PATH_MAX];
    if (ZuExpandPath(src, buf, sizeof buf) != 0)
        return -1;
    return static_cast<int>(std::strlen(buf)) + 1;
}

char *ZuCanonicalizePath(const char *src, char *dst)
{
    return zu_canonicalize_in(&g_cache, src, dst);
}

char *zu_canonicalize_in(dotdot_cache *cache, const char *src, char *dst)
{
    // The input is copied into a string before dst is written, and the fallback uses memmove, so
    // src and dst may be the same buffer.
    size_t n = std::strlen(src);
    // dst holds the input, and a path buffer of these units at least.
    size_t limit = n > static_cast<size_t>(ZU_PATH_MAX - 1) ? n : static_cast<size_t>(ZU_PATH_MAX - 1);
    std::string result;
    if (canonicalize(cache, std::string(src, n), limit, &result)) {
        std::memcpy(dst, result.c_str(), result.size() + 1);
    } else {
        std::memmove(dst, src, n + 1);
    }
    return dst;
}

void ZuCanonicalizeReset()
{
    for (int i = 0; i < g_cache.nitems; ++i)
        ZuDotdotFree(&g_cache.cache[i]);
    g_cache.nitems = 0;
}

dotdot *ZuDotdot(const char *path)
{
    return zu_dotdot_in(&g_cache, path);
}

// The returned pointer is into the cache array, so a later lookup that adds an entry can move or
// release what it points to. A caller's own cache must start with nitems at 0.
dotdot *zu_dotdot_in(dotdot_cache *c, const char *path)
{
    for (int i = 0; i < c->nitems; ++i)
        if (std::strcmp(c->cache[i].path, path) == 0)
            return &c->cache[i];
    // Copied before anything is evicted, so running out of memory here leaves the cache as it was.
    char *copy = strdup(path);
    if (!copy)
        return nullptr;
    if (c->nitems == 5) {
        ZuDotdotFree(&c->cache[4]);
        c->nitems = 4;
    }
    std::memmove(&c->cache[1], &c->cache[0], sizeof(dotdot) * static_cast<size_t>(c->nitems));
    // After the shift, slot 0 still holds pointers that now belong to slot 1, so they are
    // overwritten and not freed.
    dotdot *e = &c->cache[0];
    e->path = copy;
    e->link = nullptr;
    struct stat sb;
    // lstat describes the link itself, so a link whose target is missing still counts as existing.
    // Failed lookups are cached too.
    e->exists = lstat(path, &sb) == 0;
    if (e->exists && S_ISLNK(sb.st_mode)) {
        char target[ZU_PATH_MAX];
        // readlink adds no terminator, hence the byte held back for it.
        ssize_t len = readlink(path, target, sizeof target - 1);
        if (len > 0) {
            target[len] = '\0';
            e->link = strdup(target);
        }
    }
    ++c->nitems;
    return e;
}

void ZuDotdotFree(dotdot *entry)
{
    if (entry)
        free_entry(entry);
}

const char *ZuGetBaseName(const char *path)
{
    if (!path)
        return nullptr;
    const char *slash = std::strrchr(path, '/');
    // A path ending in "/" gives an empty string: "/a/b/" has no text after its last slash.
    return slash ? slash + 1 : path;
}

char *ZuGetDirName(const char *path)
{
    if (!path || std::strlen(path) <= 1)
        return nullptr;
    const char *slash = std::strrchr(path, '/');
    if (!slash)
        return nullptr;
    if (slash == path)
        return strdup("/");
    // Only the last slash counts, so "/a/b" gives "/a" but "/a/b/" gives "/a/b".
    return strndup(path, static_cast<size_t>(slash - path));
}
