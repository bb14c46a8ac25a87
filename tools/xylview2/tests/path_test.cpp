// Expansion, canonicalisation, base and directory names, white space, and
// the viewer's absolute paths. Each test runs in its own process (the link
// cache is never invalidated), so a test that changes links sees its own.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "StrUtil.h"
#include "SysUtil.h"
#include "pathutil.h"
#include "test_proc.h"

namespace fs = std::filesystem;

namespace {

// Checks path expansion, canonicalisation, name splitting, trimming and absolute paths, mostly by
// running tables of inputs and comparing the resulting strings. The helpers hand each call its own
// buffer and turn what comes back into a std::string, with "<-1:...>" standing for a failed
// expansion and "<null>" for a null result. Tests change process state such as HOME, the XYL_
// variables, the working directory and the locale, so each sets what it depends on first. Tests
// that need real folders and links build them in a temporary folder whose own name is resolved
// first, because the expected strings are fully resolved paths.
std::string expand(const std::string &src, int size = 1024, int *rc = nullptr)
{
    // The buffer is filled with 'X' and holds no zero byte, so the string read back ends where the
    // call itself put a terminator.
    std::vector<char> dst(static_cast<size_t>(size) + 16, 'X');
    int r = ZuExpandPath(src.c_str(), dst.data(), size);
    if (rc)
        *rc = r;
    // The buffer's content is returned on failure too, so "<-1:>" means that the call failed and
    // left an empty string.
    return r == 0 ? std::string(dst.data()) : "<-1:" + std::string(dst.data()) + ">";
}

std::string canon(const std::string &src)
{
    // At least 1024 bytes, and more for longer input: a 2000-character path gets 2001 bytes, room
    // to come back whole.
    std::vector<char> dst(std::max<size_t>(src.size() + 1, 1024), 'X');
    return ZuCanonicalizePath(src.c_str(), dst.data());
}

std::string no_white(const char *text)
{
    // The result is released with free, so the caller owns it; a null result becomes "<null>" to
    // keep it apart from an empty string.
    char *s = NewStrNoWhite(text);
    std::string r = s ? s : "<null>";
    std::free(s);
    return r;
}

// ZuExpandPath of "~/x" in a child running as a user id without a password
// entry and without HOME.
std::string expand_as_unknown_user(const std::string &src)
{
    // The child gives up its user id, which it could not take back, so this runs in a fork and the
    // answer returns through a pipe.
    int p[2];
    if (pipe(p) != 0)
        return "pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        unsetenv("HOME");
        // Exit here writes nothing to the pipe, so the parent returns an empty string and the
        // comparison in the test fails.
        if (setuid(54321) != 0)
            _exit(2);
        std::string r = expand(src);
        ssize_t w = write(p[1], r.data(), r.size());
        // _exit skips the exit handlers and stdio buffers that the child inherited from the test
        // process.
        _exit(w == static_cast<ssize_t>(r.size()) ? 0 : 1);
    }
    // The parent's copy of the write end must go, or the read loop would never see the end of the
    // data.
    close(p[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    // Reading to the end comes before waiting for the child, so a child blocked on a full pipe
    // cannot hang the test.
    while ((n = read(p[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(p[0]);
    xtest::wait_status(pid);
    return out;
}

}  // namespace

TEST(Expand, Cases)
{
    // One variable with a value, one that is empty and one that is unset: each expands differently
    // in the table below.
    setenv("HOME", "/home/tester", 1);
    setenv("XYL_FOO", "bar", 1);
    setenv("XYL_EMPTY", "", 1);
    unsetenv("XYL_UNSET");
    const passwd *root = getpwnam("root");
    ASSERT_NE(root, nullptr);
    const std::string root_home = root->pw_dir;
    // A substituted variable is followed by an added slash: "$XYL_FOO.txt" gives "bar/.txt", and
    // "$HOME/x" gets two slashes because its own is kept. An unset variable stays as text but
    // loses its braces. Closed quotes and a backslash prevent expansion, while an unclosed quote
    // does not. A tilde counts only at the start, after leading white space is dropped.
    struct {
        std::string src, expect;
    } cases[] = {
        {"~", "/home/tester"},
        {"~/x", "/home/tester/x"},
        {"~xylnosuchuser/x", "~xylnosuchuser/x"},
        {"~root/x", root_home + "/x"},
        {"~root", root_home},
        {"a/~/x", "a/~/x"},
        {"${HOME}x", "/home/tester/x"},
        {"$HOME/x", "/home/tester//x"},
        {"$XYL_FOO.txt", "bar/.txt"},
        {"$XYL_EMPTY/x", "//x"},
        {"$XYL_UNSET/x", "$XYL_UNSET/x"},
        {"${XYL_UNSET}/x", "$XYL_UNSET/x"},
        {"'$HOME'/x", "'$HOME'/x"},
        {"\"$HOME\"/x", "\"$HOME\"/x"},
        {"'$HOME", "'/home/tester/"},
        {"\\$HOME/x", "\\$HOME/x"},
        {"a\\$HOME", "a\\$HOME"},
        {"$", "$"},
        {"a$/b", "a$/b"},
        {"${", "$"},
        {"${}x", "$x"},
        {"  ~/x \t", "/home/tester/x"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(expand(c.src), c.expect) << c.src;
}

TEST(Expand, HomeFromThePasswordEntryAndNoneAtAll)
{
    // Without HOME the folder comes from the password entry of the current user id.
    unsetenv("HOME");
    const passwd *pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(expand("~/x"), std::string(pw->pw_dir) + "/x");
    if (getuid() != 0)
        GTEST_SKIP() << "running as a user without a password entry needs root";
    // With neither HOME nor a password entry, the tilde stays as it was written.
    EXPECT_EQ(expand_as_unknown_user("~/x"), "~/x");
}

TEST(Expand, ResultMustLeaveTwoBytesOfTheBuffer)
{
    setenv("XYL_LONG", std::string(1500, 'v').c_str(), 1);
    // Success needs the result length plus two to fit in the size: 1022 + 2 = 1024 passes and 1023
    // + 2 fails; "abc" needs 5, so 4 is too small. The variable's 1500 characters show that the
    // expanded length counts, not the nine characters of the source.
    struct {
        std::string src;
        int size;
        bool ok;
    } cases[] = {
        {std::string(1022, 'a'), 1024, true},
        {std::string(1023, 'a'), 1024, false},
        {std::string(2000, 'a'), 1024, false},
        {"abc", 5, true},
        {"abc", 4, false},
        {"", 2, true},
        {"a", 2, false},
        {"$XYL_LONG", 1024, false},
        {"'" + std::string(1100, 'q') + "'", 1024, false},
    };
    for (const auto &c : cases) {
        int rc = 0;
        std::string r = expand(c.src, c.size, &rc);
        EXPECT_EQ(rc, c.ok ? 0 : -1) << c.src.size() << " in " << c.size;
        // A failed expansion must leave an empty string, not a cut one.
        EXPECT_EQ(r, c.ok ? c.src : "<-1:>") << c.src.size() << " in " << c.size;
    }
    // The length includes the terminator, so three characters give 4; 1023 characters fail here
    // just as they do with a 1024-byte buffer.
    EXPECT_EQ(ZuExpandPathLength("abc"), 4);
    EXPECT_EQ(ZuExpandPathLength(std::string(1023, 'a').c_str()), -1);
}

TEST(Canonicalize, Cases)
{
    xtest::temp_dir t;
    // The temporary folder may itself lie behind a link; resolving it now keeps the expected
    // strings equal to what link resolution returns.
    const std::string T = fs::canonical(t.path).string();
    fs::create_directories(T + "/a/b");
    fs::create_directories(T + "/p/q");
    // Both links lead to p/q, one by an absolute target and one by a target relative to the folder
    // a. The pair la and lb point at each other, and dangling points at nothing.
    fs::create_directory_symlink(T + "/p/q", T + "/a/l");
    fs::create_directory_symlink("../p/q", T + "/a/r");
    fs::create_symlink("lb", T + "/la");
    fs::create_symlink("la", T + "/lb");
    fs::create_symlink("nowhere", T + "/dangling");
    // Slashes and single dots are cut as text, so those paths need not exist. A ".." removes the
    // name before it only if that name can be looked up: after a missing name, a link loop or a
    // dangling link it stays. After a link it goes to the parent of the target, so a/l/.. is p and
    // not a. Names such as "..x" and "..." are ordinary.
    struct {
        std::string src, expect;
    } cases[] = {
        {"/a//b/./c/", "/a/b/c"},
        {"/..", "/"},
        {"/../..", "/"},
        {"../../x", "../../x"},
        {".", ""},
        {"./", ""},
        {"", ""},
        {"/", "/"},
        {"//", "/"},
        {"a/./b//", "a/b"},
        {".x/..x/...", ".x/..x/..."},
        {T + "/a/b/..", T + "/a"},
        {T + "/a/b/../../p", T + "/p"},
        {T + "/a/nothere/..", T + "/a/nothere/.."},
        {T + "/a/l/..", T + "/p"},
        {T + "/a/l/../q/.", T + "/p/q"},
        {T + "/a/r/..", T + "/p"},
        {T + "/la/..", T + "/la/.."},
        {T + "/dangling/../a", T + "/dangling/../a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(canon(c.src), c.expect) << c.src;

    // A relative path looked up from the current folder.
    ASSERT_EQ(chdir(T.c_str()), 0);
    // A relative input stays relative unless a link with an absolute target replaces its start, as
    // a/l does. For a/r the target joins the link's folder: a/../p/q/.. shortens to p.
    EXPECT_EQ(canon("a/b/.."), "a");
    EXPECT_EQ(canon("a/l/../q"), T + "/p/q");
    EXPECT_EQ(canon("a/r/.."), "p");
    // A missing folder above: looked up from a folder of the test's own, so
    // that nothing outside it decides.
    ASSERT_EQ(mkdir((T + "/w").c_str(), 0700), 0);
    ASSERT_EQ(chdir((T + "/w").c_str()), 0);
    EXPECT_EQ(canon("../x/.."), "../x/..");
}

TEST(Canonicalize, LongInputsStayInTheirBuffers)
{
    xtest::temp_dir t;
    const std::string T = fs::canonical(t.path).string();
    // 2000 characters without "..": cut to nothing, the whole canonical form.
    std::string long_in = "/" + std::string(1000, 'a') + "//./" + std::string(994, 'b') + "/";
    // The result has 1 + 1000 + 1 + 994 = 1996 characters, so this form may be longer than 1023
    // when no link is followed.
    EXPECT_EQ(canon(long_in), "/" + std::string(1000, 'a') + "/" + std::string(994, 'b'));

    // A link whose target is long: the result would pass 1023 characters,
    // so the input comes back unchanged.
    std::string deep = T;
    // Each round adds 201 characters, in names short enough for common file systems. The loop ends
    // at 600 or more, and with a slash and the 500-character tail the resolved path has at least
    // 1101.
    while (deep.size() < 600) {
        deep += "/" + std::string(200, 'd');
        fs::create_directory(deep);
    }
    fs::create_directory(deep + "/e");
    fs::create_directory_symlink(deep + "/e", T + "/long");
    std::string tail(500, 't');
    std::string in = T + "/long/../" + tail;
    char dst[1024];
    ZuCanonicalizePath(in.c_str(), dst);
    EXPECT_EQ(std::string(dst), in);
    // The same link with a short tail does resolve, so it was the length that stopped the case
    // above.
    EXPECT_EQ(canon(T + "/long/../x"), deep + "/x");
}

TEST(Canonicalize, CacheKeepsTheFirstAnswerUntilReset)
{
    xtest::temp_dir t;
    const std::string T = fs::canonical(t.path).string();
    fs::create_directories(T + "/c");
    fs::create_directories(T + "/p/q");
    // This first lookup stores T/c as a plain folder, and that answer outlives the swap to a link
    // below.
    EXPECT_EQ(canon(T + "/c/.."), T);
    fs::remove(T + "/c");
    fs::create_directory_symlink(T + "/p/q", T + "/c");
    EXPECT_EQ(canon(T + "/c/.."), T) << "a looked-up path keeps its answer";
    // pathutil keeps a cache of its own, which sees the link.
    char dst[1024];
    ASSERT_EQ(pathutil_get_path((T + "/c/..").c_str(), dst), 0);
    EXPECT_EQ(std::string(dst), T + "/p");

    // After the reset the path is looked up again and the link is followed to p/q, whose parent is
    // p.
    ZuCanonicalizeReset();
    EXPECT_EQ(canon(T + "/c/.."), T + "/p");

    // Entry 0 is the latest; the sixth lookup releases the earliest.
    dotdot *e = ZuDotdot((T + "/c").c_str());
    EXPECT_EQ(e->exists, 1);
    EXPECT_EQ(std::string(e->link), T + "/p/q");
    // With T/c already held, these five lookups make six and push it out.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ZuDotdot((T + "/n" + std::to_string(i)).c_str())->exists, 0);
    // The link becomes a plain folder again, so a null link below can only come from a new lookup.
    fs::remove(T + "/c");
    fs::create_directory(T + "/c");
    e = ZuDotdot((T + "/c").c_str());
    EXPECT_EQ(e->link, nullptr) << "looked up afresh after its release";
    // T/n4 was the latest entry until T/c was looked up again and took the front, which moved it
    // to position 1. Finding it there leaves it there.
    EXPECT_EQ(ZuDotdot((T + "/n4").c_str()), e + 1) << "a hit does not reorder";
    ZuCanonicalizeReset();
}

TEST(Names, BaseDirAndWhiteSpace)
{
    // A null folder means that there is none to name: a bare name, an empty path and "/" itself.
    // "/x" keeps the root as its folder, and a trailing slash gives an empty base name.
    struct {
        const char *path, *base, *dir;
    } cases[] = {
        {"a/b/c", "c", "a/b"}, {"c", "c", nullptr},  {"a/", "", "a"},     {"/x", "x", "/"},
        {"/", "", nullptr},    {"", "", nullptr},    {"ab", "ab", nullptr}, {nullptr, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        const char *b = ZuGetBaseName(c.path);
        EXPECT_EQ(b ? std::string(b) : "<null>", c.base ? c.base : "<null>") << (c.path ? c.path : "null");
        const char *pb = pathutil_get_basename(c.path);
        // Pointers are compared, not text: both functions must return the same place in the
        // argument, or null for null.
        EXPECT_EQ(pb, b);
        // A copy taken before the call shows that finding the folder name does not write into the
        // argument.
        std::string before = c.path ? c.path : "";
        char *d = ZuGetDirName(c.path);
        EXPECT_EQ(d ? std::string(d) : "<null>", c.dir ? c.dir : "<null>") << (c.path ? c.path : "null");
        std::free(d);
        if (c.path) {
            EXPECT_EQ(std::string(c.path), before);
        }
    }
    const char *s = "a/b";
    EXPECT_EQ(ZuGetBaseName(s), s + 2) << "a pointer into the argument";

    // Only white space at the ends goes; the blank inside "a b" stays, and text made of blanks
    // becomes empty rather than null.
    struct {
        const char *text, *expect;
    } white[] = {
        {"  a b  ", "a b"}, {"    ", ""}, {"", ""}, {"\t\na\n\v", "a"}, {"a", "a"}, {nullptr, "<null>"},
    };
    for (const auto &w : white)
        EXPECT_EQ(no_white(w.text), w.expect) << (w.text ? w.text : "null");
    // Results are limited to 1023 characters. The second input has 1026, over the limit by blanks
    // alone, and still loses all of them.
    EXPECT_EQ(no_white(std::string(2000, 'z').c_str()), std::string(1023, 'z'));
    EXPECT_EQ(no_white((std::string(1020, 'z') + "      ").c_str()), std::string(1020, 'z'));
}

TEST(Names, WhiteSpaceInAMultibyteLocale)
{
    // How bytes form characters, and which of them are white space, depends on the locale, so it
    // must be set before the cases run.
    if (!std::setlocale(LC_ALL, "C.UTF-8"))
        GTEST_SKIP() << "no C.UTF-8 locale";
    // The three-byte ideographic space is trimmed at the end but kept inside the text. A byte that
    // forms no character counts as ordinary text: the blank after it goes, the blank before it
    // stays.
    struct {
        const char *text, *expect;
    } cases[] = {
        {"  \xc3\xa9t\xc3\xa9  ", "\xc3\xa9t\xc3\xa9"},
        {"a\xe3\x80\x80", "a"},          // ideographic space
        {"a\xe3\x80\x80" "b", "a\xe3\x80\x80" "b"},
        {"\xff ", "\xff"},               // a byte that starts no character
        {"a \xff", "a \xff"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(no_white(c.text), c.expect) << c.text;
    // Expansion copies a multibyte character whole.
    EXPECT_EQ(expand("\xc3\xa9$XYL_UNSET"), "\xc3\xa9$XYL_UNSET");
    // The locale belongs to the whole process, so the default is put back.
    std::setlocale(LC_ALL, "C");
}

TEST(GetPath, AbsoluteCanonicalResults)
{
    xtest::temp_dir t;
    const std::string T = fs::canonical(t.path).string();
    fs::create_directories(T + "/x/y");
    setenv("HOME", T.c_str(), 1);
    ASSERT_EQ(chdir(T.c_str()), 0);
    // Each input is expanded, joined to the current folder if still relative, and canonicalised.
    // That last step removes the double slash which expansion leaves in "$HOME/x".
    struct {
        std::string src, expect;
    } cases[] = {
        {"/a/./b//", "/a/b"},
        {"x/y", T + "/x/y"},
        {"x/y/../y/", T + "/x/y"},
        {".", T},
        {"~/x/y/..", T + "/x"},
        {"$HOME/x", T + "/x"},
    };
    for (const auto &c : cases) {
        char dst[1024];
        EXPECT_EQ(pathutil_get_path(c.src.c_str(), dst), 0) << c.src;
        EXPECT_EQ(std::string(dst), c.expect) << c.src;
    }
    // From the root folder the join must not leave a double slash in front of the name.
    ASSERT_EQ(chdir("/"), 0);
    char dst[1024];
    ASSERT_EQ(pathutil_get_path("etc", dst), 0);
    EXPECT_EQ(std::string(dst), "/etc");
}

TEST(GetPath, FailuresLeaveAnEmptyResultAndAMessage)
{
    xtest::temp_dir t;
    const std::string T = fs::canonical(t.path).string();
    std::string deep = T;
    // Folders of up to 200-character names are added until the path has exactly 1023 characters;
    // the last name is shortened to what remains after its slash.
    while (deep.size() < 1023) {
        deep += "/" + std::string(std::min<size_t>(200, 1023 - deep.size() - 1), 'd');
        fs::create_directory(deep);
    }
    ASSERT_EQ(deep.size(), 1023u);
    std::string deeper = deep + "/" + std::string(100, 'e');
    fs::create_directory(deeper);
    // The first two inputs are too long by themselves, so they fail even from the root folder. The
    // last two are one character long and fail because of the folder they start from, of 1023 and
    // 1124 characters.
    struct {
        std::string cwd, src, err;
    } cases[] = {
        {"/", std::string(1023, 'a'), "ZuGetPath: insufficent space\n"},
        {"/", std::string(2000, 'a'), "ZuGetPath: insufficent space\n"},
        // A 1023-character folder: its join with a relative path does not fit.
        {deep, "x", "ZuGetPath: insufficent space\n"},
        {deeper, "x", "ZuGetPath: insufficent space\n"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(chdir(c.cwd.c_str()), 0);
        // The old content shows that a failure clears the buffer instead of leaving it untouched.
        char dst[1024] = "old";
        testing::internal::CaptureStderr();
        EXPECT_EQ(pathutil_get_path(c.src.c_str(), dst), -1) << c.cwd.size();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.cwd.size();
        EXPECT_EQ(std::string(dst), "");
    }
    // Absolute input is not joined to the long folder.
    char dst[1024];
    EXPECT_EQ(pathutil_get_path("/etc/../b", dst), 0);
    EXPECT_EQ(std::string(dst), "/b");
    // Leaves the long folder, which lies inside the temporary one, before the test ends.
    ASSERT_EQ(chdir("/"), 0);
}
