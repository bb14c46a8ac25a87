// The structure description block, case by case: each case runs in a child
// process of its own (the block is process-wide state), adds its
// descriptions with the allocator wrapped at link time, and describes what
// it sees through the VARDO_struct_info symbol: the block's fields, its
// entries and pool, and the allocations the last addition made.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZM_structdef.h"
#include "elfsym.h"

// ---- the allocator, wrapped: records sizes and fails one call on demand ----

namespace {

struct alloc_call {
    const char *fn;
    size_t size;
    bool failed;
};

// Set just around the additions in run_case, so that allocations by strings and the test framework
// go through unrecorded.
bool g_record = false;
// A fixed array, since a growing container would call the wrapped allocator from inside record.
alloc_call g_calls[64];
int g_ncalls = 0;
int g_fail_at = -1;  // index in g_calls of the call to fail

// Records one call; true when it is the one to fail.
bool record(const char *fn, size_t size)
{
    // Past 64 calls an allocation goes through uncounted and cannot be made to fail.
    if (!g_record || g_ncalls >= 64)
        return false;
    bool fail = g_ncalls == g_fail_at;
    g_calls[g_ncalls++] = {fn, size, fail};
    return fail;
}

}  // namespace

extern "C" {
// The linker's --wrap option sends calls of malloc to __wrap_malloc and binds __real_malloc to the
// library's own; C linkage keeps these names unmangled.
void *__real_malloc(size_t n);
void *__real_realloc(void *p, size_t n);
void *__real_calloc(size_t m, size_t n);

void *__wrap_malloc(size_t n)
{
    return record("malloc", n) ? nullptr : __real_malloc(n);
}

void *__wrap_realloc(void *p, size_t n)
{
    // A failed call leaves p untouched, as the real realloc does, so a case can check that the old
    // block or pool is still in place.
    return record("realloc", n) ? nullptr : __real_realloc(p, n);
}

void *__wrap_calloc(size_t m, size_t n)
{
    // The product is recorded, so the expected calloc:62 holds however the caller splits it into
    // count and size.
    return record("calloc", m * n) ? nullptr : __real_calloc(m, n);
}
}

namespace {

// One addition, repeated; fail names the allocation of this addition to fail
// (0 for its first), -1 for none.
struct op {
    char kind;  // 'a' array, 'u' union
    std::string name;
    std::string text;
    // Wider than the 16 bits an entry keeps: 70000 comes back as 70000 - 65536 = 4464.
    int value = 0;
    int repeat = 1;
    int fail = -1;
};

// With repeat above 1, fail applies to every repetition, since run_case works out the index anew
// for each.
op arr(std::string name, int value, int repeat = 1, int fail = -1)
{
    return {'a', std::move(name), "", value, repeat, fail};
}

op uni(std::string name, std::string text, int fail = -1)
{
    return {'u', std::move(name), std::move(text), 0, 1, fail};
}

// A name takes one pool byte more than its length, for the NUL: n_chars(58) takes 59.
std::string n_chars(size_t n) { return std::string(n, 'n'); }

// The block as a debugger finds it: the pointer at the symbol's address.
const unsigned char *block_now()
{
    // The symbol's address is kept once found; the pointer stored there is read at every call,
    // since an addition can move the block.
    static uint64_t addr = 0;
    if (!addr) {
        elf_symbol sym;
        bool ok = false;
        uint64_t bias = elf_load_bias(getpid(), &ok);
        // -1 stands for a failed lookup, since null is a valid answer: no block allocated yet.
        if (!ok || !elf_find_symbol("/proc/self/exe", "VARDO_struct_info", &sym))
            return reinterpret_cast<const unsigned char *>(-1);
        addr = bias + sym.value;
    }
    const unsigned char *b;
    std::memcpy(&b, reinterpret_cast<const void *>(addr), sizeof b);
    return b;
}

template <typename T> T field(const unsigned char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::string entry_text(const unsigned char *b, int i)
{
    // Entries follow a 24-byte header, 6 bytes apiece, so entry 2 starts at byte 36. An array
    // shows as 0/value/name offset and a union as 1/name offset/text offset: u with text abc gives
    // 1/0/2.
    const unsigned char *e = b + 24 + 6 * i;
    return std::to_string(field<int16_t>(e)) + "/" + std::to_string(field<int16_t>(e + 2)) + "/" +
           std::to_string(field<int16_t>(e + 4));
}

// What the case leaves: the allocations of its last addition ("!" for a
// failed one), the number of allocations in all, the header fields, the
// entries (all up to three, else the last) and the pool in use (NUL as "|";
// all up to 16 bytes, else its last 8).
std::string observe(int last_from)
{
    std::string s = "allocs=";
    for (int i = last_from; i < g_ncalls; ++i)
        s += std::string(i > last_from ? "," : "") + g_calls[i].fn + ":" +
             std::to_string(g_calls[i].size) + (g_calls[i].failed ? "!" : "");
    s += " calls=" + std::to_string(g_ncalls);
    const unsigned char *b = block_now();
    if (b == reinterpret_cast<const unsigned char *>(-1))
        return s + " symbol not found";
    if (!b)
        return s + " block=null";
    int32_t used = field<int32_t>(b + 4), count = field<int32_t>(b + 8);
    s += " size=" + std::to_string(field<int16_t>(b)) + " two=" + std::to_string(field<int16_t>(b + 2)) +
         " used=" + std::to_string(used) + " count=" + std::to_string(count);
    if (count > 0 && count <= 3) {
        s += " entries=";
        for (int i = 0; i < count; ++i)
            s += (i ? " " : "") + entry_text(b, i);
    } else if (count > 3) {
        s += " last=" + entry_text(b, count - 1);
    }
    const char *pool = field<const char *>(b + 16);
    if (!pool)
        return s + " pool=null";
    // The length comes from used, because the pool holds a NUL after each string and a C-string
    // read would stop at the first.
    std::string p(pool, static_cast<size_t>(used));
    for (char &c : p)
        if (c == '\0')
            c = '|';
    return s + " pool=" + (p.size() <= 16 ? p : "..." + p.substr(p.size() - 8));
}

// Runs the additions in a child process and gives what it observed.
std::string run_case(const std::vector<op> &ops)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    // The parent makes no additions itself, so each child starts with no block, zero counters and
    // an unset address in block_now.
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int last_from = 0;
        for (const op &o : ops)
            for (int r = 0; r < o.repeat; ++r) {
                // Overwritten before each addition, so after the loops it marks where the last
                // one's calls begin.
                last_from = g_ncalls;
                // Turns an index within this addition into one in g_calls: with 2 calls already
                // recorded, fail 1 gives 3.
                g_fail_at = o.fail >= 0 ? g_ncalls + o.fail : -1;
                g_record = true;
                if (o.kind == 'a')
                    vardo_add_array(o.name.c_str(), o.value);
                else
                    vardo_add_union(o.name.c_str(), o.text.c_str());
                g_record = false;
            }
        std::string s = observe(last_from);
        ssize_t w = write(fds[1], s.data(), s.size());
        // _exit leaves without running exit handlers or flushing stdio buffers copied from the
        // parent, which could print test output twice.
        _exit(w == static_cast<ssize_t>(s.size()) ? 0 : 1);
    }
    // The read loop ends at end of file, which comes once no write end is open, so the parent's
    // copy must go first. Reading before waitpid keeps a child with a full pipe from blocking for
    // good.
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int st;
    waitpid(pid, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
        out += " [child failed]";
    return out;
}

struct block_case {
    const char *what;
    std::vector<op> ops;
    const char *expect;
};

}  // namespace

// Block allocations follow 26 + 6 * entries: 6 make the first 62, 12 make 98, 24 make 170. The
// size field counts entries in use, so 5456 give 32762, and one more would give 32768, past a
// signed 16-bit field.
TEST(Structdef, BlockCases)
{
    // The pool doubles from 60 until at least one byte stays spare: 59 used bytes fit, 60 lead to
    // 120, and 32767 lead to 61440 in a single realloc. Offsets are 16-bit too, so a string may
    // start at 32767 but not beyond. Filling 5456 entries takes 19 calls: two first allocations,
    // ten doublings of the block from 6 to 6144 entries and seven of the pool from 60 to 7680
    // bytes.
    const block_case cases[] = {
        {"first array", {arr("buf", 100)},
         "allocs=calloc:62,malloc:60 calls=2 size=32 two=2 used=4 count=1 entries=0/100/0 pool=buf|"},
        {"first union", {uni("u", "abc")},
         "allocs=calloc:62,malloc:60 calls=2 size=32 two=2 used=6 count=1 entries=1/0/2 pool=u|abc|"},
        {"values cut to 16 bits", {arr("v", 70000), arr("w", -1), arr("z", 65535)},
         "allocs= calls=2 size=44 two=2 used=6 count=3 entries=0/4464/0 0/-1/2 0/-1/4 pool=v|w|z|"},
        {"seventh addition grows the block to 12 entries", {arr("x", 1, 6), arr("y", 7)},
         "allocs=realloc:98 calls=3 size=68 two=2 used=14 count=7 last=0/7/12 pool=x|x|x|x|x|x|y|"},
        {"thirteenth addition grows it to 24", {arr("x", 1, 12), arr("y", 2)},
         "allocs=realloc:170 calls=4 size=104 two=2 used=26 count=13 last=0/2/24 pool=...x|x|x|y|"},
        {"59 pool bytes fit the first pool", {arr(n_chars(58), 1)},
         "allocs=calloc:62,malloc:60 calls=2 size=32 two=2 used=59 count=1 entries=0/1/0 pool=...nnnnnnn|"},
        {"60 pool bytes double it", {arr(n_chars(59), 1)},
         "allocs=calloc:62,malloc:60,realloc:120 calls=3 size=32 two=2 used=60 count=1 entries=0/1/0 "
         "pool=...nnnnnnn|"},
        {"and 120 double it again", {arr(n_chars(59), 1), arr(n_chars(59), 2)},
         "allocs=realloc:240 calls=4 size=38 two=2 used=120 count=2 entries=0/1/0 0/2/60 pool=...nnnnnnn|"},
        {"a union takes room for its name, then its text", {arr(n_chars(49), 1), uni(n_chars(19), n_chars(59))},
         "allocs=realloc:120,realloc:240 calls=4 size=38 two=2 used=130 count=2 entries=0/1/0 1/50/70 "
         "pool=...nnnnnnn|"},
        {"5456 entries fit", {arr("", 1, 5456)},
         "allocs= calls=19 size=32762 two=2 used=5456 count=5456 last=0/1/5455 pool=...||||||||"},
        {"the 5457th is refused", {arr("", 1, 5456), arr("x", 2)},
         "allocs= calls=19 size=32762 two=2 used=5456 count=5456 last=0/1/5455 pool=...||||||||"},
        {"a long first name grows the pool in one step", {arr(n_chars(32766), 1)},
         "allocs=calloc:62,malloc:60,realloc:61440 calls=3 size=32 two=2 used=32767 count=1 entries=0/1/0 "
         "pool=...nnnnnnn|"},
        {"a name at pool offset 32767 is taken", {arr(n_chars(32766), 1), arr("x", 2)},
         "allocs= calls=3 size=38 two=2 used=32769 count=2 entries=0/1/0 0/2/32767 pool=...nnnnn|x|"},
        {"one past it is refused", {arr(n_chars(32766), 1), arr("x", 2), arr("y", 3)},
         "allocs= calls=3 size=38 two=2 used=32769 count=2 entries=0/1/0 0/2/32767 pool=...nnnnn|x|"},
        {"a union whose text would pass 32767 is refused whole", {arr(n_chars(32765), 1), uni("ab", "c")},
         "allocs= calls=3 size=32 two=2 used=32766 count=1 entries=0/1/0 pool=...nnnnnnn|"},
        {"a union whose text lands on 32767 is taken", {arr(n_chars(32764), 1), uni("a", "b")},
         "allocs= calls=3 size=38 two=2 used=32769 count=2 entries=0/1/0 1/32765/32767 pool=...nnn|a|b|"},
        {"the first block cannot be allocated", {arr("x", 1, 1, 0)}, "allocs=calloc:62! calls=1 block=null"},
        {"and the next addition starts afresh", {arr("x", 1, 1, 0), arr("y", 2)},
         "allocs=calloc:62,malloc:60 calls=3 size=32 two=2 used=2 count=1 entries=0/2/0 pool=y|"},
        {"the first pool cannot be allocated", {arr("x", 1, 1, 1)},
         "allocs=calloc:62,malloc:60! calls=2 size=26 two=2 used=0 count=0 pool=null"},
        {"and the next addition makes it", {arr("x", 1, 1, 1), arr("y", 2)},
         "allocs=malloc:60 calls=3 size=32 two=2 used=2 count=1 entries=0/2/0 pool=y|"},
        {"the block cannot grow: the six entries stay", {arr("x", 1, 6), arr("y", 7, 1, 0)},
         "allocs=realloc:98! calls=3 size=62 two=2 used=12 count=6 last=0/1/10 pool=x|x|x|x|x|x|"},
        {"and the next addition grows it", {arr("x", 1, 6), arr("y", 7, 1, 0), arr("z", 8)},
         "allocs=realloc:98 calls=4 size=68 two=2 used=14 count=7 last=0/8/12 pool=x|x|x|x|x|x|z|"},
        {"the pool cannot grow: the name is refused", {arr("x", 1), arr(n_chars(58), 2, 1, 0)},
         "allocs=realloc:120! calls=3 size=32 two=2 used=2 count=1 entries=0/1/0 pool=x|"},
        {"a union whose text cannot be held is refused whole",
         {arr(n_chars(49), 1), uni(n_chars(19), n_chars(59), 1)},
         "allocs=realloc:120,realloc:240! calls=4 size=32 two=2 used=50 count=1 entries=0/1/0 pool=...nnnnnnn|"},
    };
    // EXPECT_EQ goes on after a mismatch, and no case depends on another's state.
    for (const block_case &c : cases)
        EXPECT_EQ(run_case(c.ops), c.expect) << c.what;
}
