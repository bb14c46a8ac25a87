// Name tables, the kernel symbol file, the address lookup and its cache.
#include <gtest/gtest.h>

#include <cstring>

#include "ksyms.h"
#include "map.h"
#include "systable.h"

namespace {

// Checks the lookups that turn numbers and addresses from a trace into names. The number tables
// are probed at their edges and gaps, where a fallback name must come back instead of a null
// pointer. The symbol tests first load a table with ksym_parse, then query it directly with
// ksym_lookup and through the cache with pc_lookup. The loaded table is shared state, so a lookup
// answers from the latest parse.
TEST(NameTables, NumbersToNames)
{
    struct {
        const char *(*fn)(int);
        int n;
        const char *name;
    } cases[] = {
        {get_sysname, 0, "nosys"},      {get_sysname, 1, "_exit"},
        {get_sysname, 64, "nosys"},     {get_sysname, 213, "nosys"},
        {get_sysname, -1, "nosys"},     {get_sysname, 212, "lwp_alarm"},
        {get_sysname, 59, "execve"},    {get_sysname, 175, "llseek"},
        {get_errname, 0, "NONE"},       {get_errname, 1, "EPERM"},
        {get_errname, 151, "ESTALE"},   {get_errname, 152, "NONE"},
        {get_errname, 199, "NONE"},     {get_errname, 200, "EBADADDR"},
        {get_errname, 212, "EDEVICERESET"}, {get_errname, 213, "NONE"},
        {get_errname, 49, "NONE"},      {get_errname, -5, "NONE"},
        {get_ustate_name, 0, "USER"},   {get_ustate_name, 9, "STOPPED"},
        {get_ustate_name, 10, "UNDEFINED"}, {get_ustate_name, -1, "UNDEFINED"},
        {get_fault_name, 3, "SOFTUNLOCK"}, {get_fault_name, 4, "UNDEFINED"},
        {get_seg_access_name, 4, "CREATE"}, {get_seg_access_name, 5, "UNDEFINED"},
    };
    for (auto &c : cases)
        EXPECT_STREQ(c.fn(c.n), c.name) << c.n;
}

TEST(NameTables, BufferFlags)
{
    // The cases together fix the bits: 0x1 is B_BUSY, 0x40 is B_READ and 0x100000 is B_TRUNC. A
    // bit without a name, such as 0x200000, adds nothing to the text.
    EXPECT_STREQ(get_flags_name(0x41), "B_BUSY | B_READ");
    EXPECT_STREQ(get_flags_name(0x200000), "");
    EXPECT_STREQ(get_flags_name(0), "");
    EXPECT_STREQ(get_flags_name(0x100001), "B_BUSY | B_TRUNC");
    const char *all = get_flags_name(0xffffffff);
    EXPECT_LE(strlen(all), 300u);
    EXPECT_EQ(std::string(all).rfind("B_BUSY | B_DONE | ", 0), 0u);
    // Comparing two const char pointers here compares addresses, not characters.
    EXPECT_EQ(get_flags_name(0x41), get_flags_name(0x41 | 0x400000));  // one shared text
}

int parse(const std::string &text, std::string &err)
{
    return ksym_parse(text.data(), text.size(), "K", err);
}

TEST(Ksyms, LookupAndOffsets)
{
    std::string err;
    // The lines are out of address order, one is blank, and one address has a 0x prefix; the
    // numbers are hexadecimal either way. Lookups still have to find the nearest symbol.
    ASSERT_EQ(parse("3000 0 T c\n1000 0 T a\n\n0x2000 ff t b\n", err), 0) << err;
    EXPECT_EQ(ksym_count(), 3);
    // An address belongs to the last symbol at or below it: 0x2fff is b + 0xfff. Below the first
    // symbol, the first one is used and the offset wraps in 32 bits: 0x800 - 0x1000 gives
    // 0xfffff800.
    struct {
        uint32_t address;
        const char *name;
        uint32_t offset;
    } cases[] = {
        {0x2010, "b", 0x10}, {0x3004, "c", 0x4}, {0x0800, "a", 0xfffff800},
        {0x1000, "a", 0},    {0x2fff, "b", 0xfff}, {0xffffffff, "c", 0xffffcfff},
    };
    for (auto &c : cases) {
        // Starts at 1 so that the expected offset 0 for 0x1000 proves that the lookup wrote it.
        uint32_t off = 1;
        const ksym *k = ksym_lookup(c.address, &off);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->name, c.name) << std::hex << c.address;
        EXPECT_EQ(off, c.offset) << std::hex << c.address;
        pc_entry *e = pc_lookup(c.address);
        EXPECT_EQ(e->symbol, k);
        EXPECT_EQ(e->offset, c.offset);
    }
}

TEST(Ksyms, CacheLooksAnAddressUpOnce)
{
    std::string err;
    ASSERT_EQ(parse("1000 0 T a\n", err), 0);
    pc_entry *first = pc_lookup(0x1010);
    EXPECT_EQ(pc_lookup(0x1010), first);
    // 0x1010 and 0x5010 share a bucket; both stay in it.
    pc_entry *other = pc_lookup(0x5010);
    EXPECT_NE(other, first);
    // A new entry goes to the head of its bucket, so finding 0x1010 again means following next
    // past 0x5010.
    EXPECT_EQ(other->next, first);
    EXPECT_EQ(pc_lookup(0x1010), first);
}

TEST(Ksyms, MalformedFiles)
{
    std::string word256(256, 'w');
    std::string many;
    for (int i = 0; i < KSYM_MAX; i++)
        many += "1 0 T f\n";
    struct {
        std::string text, err;
    } cases[] = {
        {"1000 0 T a\n2000 0 b\n", "error in format of ksym file K, line 2"},
        {"1000 0 T a b\n", "error in format of ksym file K, line 1"},
        {"xyz 0 T a\n", "error in format of ksym file K, line 1"},
        {"-10 0 T a\n", "error in format of ksym file K, line 1"},
        {"100000000 0 T a\n", "error in format of ksym file K, line 1"},
        {"10 11111111111111111 T a\n", "error in format of ksym file K, line 1"},
        {"10 0 T " + word256 + "\n", "error in format of ksym file K, line 1"},
        {"10 0 " + word256 + " a\n", "error in format of ksym file K, line 1"},
        {"10 0 T a" + std::string(1, '\0') + "\n", "error in format of ksym file K, line 1"},
        {"", "no symbols in ksym file K"},
        {"\n \n", "no symbols in ksym file K"},
        {many + "2 0 T g\n", "too many symbols in ksym file K, line 16385"},
    };
    for (auto &c : cases) {
        std::string err;
        EXPECT_EQ(parse(c.text, err), -1) << c.text.substr(0, 40);
        EXPECT_EQ(err, c.err);
        // A failed parse leaves an empty table, even if its first line was good.
        EXPECT_EQ(ksym_count(), 0);
        EXPECT_EQ(ksym_lookup(0x10, nullptr), nullptr);
    }
    std::string err;
    // A blank line after a full table is no extra symbol.
    EXPECT_EQ(parse(many + "\n", err), 0) << err;
    EXPECT_EQ(ksym_count(), KSYM_MAX);
    // Loading after a full table works because a parse starts afresh; 255 characters is the
    // longest name accepted.
    EXPECT_EQ(parse("10 0 T " + std::string(255, 'w'), err), 0) << err;
}

}  // namespace
