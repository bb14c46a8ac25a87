// A copy of a text without surrounding white space.
#include "StrUtil.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace {

constexpr size_t kMaxText = 1023;

// Where the last run of white space of s begins, walking it character by
// character in the current multibyte locale; a byte that starts no valid
// character counts as one character. n when s does not end in white space.
size_t trailing_space_start(const char *s, size_t n)
{
    std::mbstate_t st{};
    size_t run = n;
    size_t i = 0;
    while (i < n) {
        wchar_t wc;
        size_t len = std::mbrtowc(&wc, s + i, n - i, &st);
        bool space;
        if (len == static_cast<size_t>(-1) || len == static_cast<size_t>(-2) || len == 0) {
            st = std::mbstate_t{};
            len = 1;
            space = false;
        } else {
            space = std::iswspace(static_cast<wint_t>(wc)) != 0;
        }
        if (space) {
            if (run == n)
                run = i;
        } else {
            run = n;
        }
        i += len;
    }
    return run;
}

}  // namespace

char *NewStrNoWhite(const char *text)
{
    if (!text)
        return nullptr;
    char buf[kMaxText + 1];
    size_t n = strnlen(text, kMaxText);
    std::memcpy(buf, text, n);
    buf[n] = '\0';

    const char *start = buf;
    while (*start && std::isspace(static_cast<unsigned char>(*start)))
        ++start;
    size_t len = std::strlen(start);
    if (MB_CUR_MAX == 1) {
        while (len > 0 && std::isspace(static_cast<unsigned char>(start[len - 1])))
            --len;
    } else {
        len = trailing_space_start(start, len);
    }
    char *out = static_cast<char *>(std::malloc(len + 1));
    if (!out)
        return nullptr;
    std::memcpy(out, start, len);
    out[len] = '\0';
    return out;
}
