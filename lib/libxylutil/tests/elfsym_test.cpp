// The function-name table: ELF32 executables and shared objects made at test
// time (by the toolchain, and byte by byte where a test needs a damaged
// file), link maps, the lookup.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "elf_fixture.h"
#include "test_proc.h"
#include "xylu_elfsym.h"
#include "xylu_internal.h"

using xtest::read_file;
using xtest::temp_dir;
using xtest::write_file;

namespace {

// Owns a table that starts empty and frees it when the test's scope ends. An ASSERT that fails
// returns from the test at once, so a free at the end of the body would be missed.
struct table_guard {
    elfsym_table t = {0, nullptr};
    ~table_guard() { xylui_elfsym_free_table(&t); }
    const char *at(uint32_t a) const { return xylui_elfsym_lookup_table(&t, a); }
};

// The symbols of one file read with base 0.
uint32_t value_of(const std::string &path, const char *name)
{
    // The linker chooses where a shared object's functions lie, so tests read the addresses here
    // instead of writing them down. If two entries share the name, the later one in the table
    // wins.
    elfsym_table t = {0, nullptr};
    bool exec = false;
    // Stays ~0u when the file can't be read or holds no such function; callers check for it before
    // they calculate with the result.
    uint32_t v = ~0u;
    if (snarf_elf_symbols(path.c_str(), 0, &exec, &t) == 0)
        for (int i = 0; i < t.count; i++)
            if (strcmp(t.entries[i].name, name) == 0)
                v = t.entries[i].address;
    xylui_elfsym_free_table(&t);
    return v;
}

struct ElfsymBuilt : ::testing::Test {
    temp_dir d;
    elffx::objects o;
    void SetUp() override
    {
        // build_asm_objects returns three empty paths if any one file fails to build, so checking
        // exe covers liba and libb too. A fatal failure in SetUp keeps the test body from running.
        o = elffx::build_asm_objects(d.path);
        ASSERT_FALSE(o.exe.empty()) << "gcc -m32 -c and ld -m elf_i386 could not build the fixtures";
    }
};

}  // namespace

TEST_F(ElfsymBuilt, ExecutableAloneNamesItsFunctions)
{
    table_guard g;
    ASSERT_EQ(xylui_elfsym_load_table(&g.t, o.exe.c_str(), nullptr), 0);
    // Equality also shows that no symbol besides the fixture's functions enters the table, such as
    // those the linker adds itself.
    ASSERT_EQ(g.t.count, (int)elffx::exe_funcs().size());
    for (const elffx::func &f : elffx::exe_funcs()) {
        EXPECT_STREQ(g.at(f.addr), f.name);                            // first byte
        EXPECT_STREQ(g.at(f.addr + 0x17), f.name);                     // inside
        // The end counts as part of the function: main is at 0x10a40 with size 0x200, so 0x10c40
        // still reads "main" and 0x10c41 reads "N/A". No fixture function starts at the end of the
        // one before, so the answer is unambiguous.
        EXPECT_STREQ(g.at(f.addr + f.size), f.name);  // start + size
    }
    EXPECT_STREQ(g.at(0x10a40 - 1), "N/A");                   // below the first
    EXPECT_STREQ(g.at(0x10a40 + 0x200 + 1), "N/A");           // between two
    EXPECT_STREQ(g.at(0xffffffffu), "N/A");
    // Equal neighbours are allowed, since loading a file twice leaves each address in the table
    // twice.
    for (int i = 1; i < g.t.count; i++)
        EXPECT_LE(g.t.entries[i - 1].address, g.t.entries[i].address);
}

TEST(ElfsymTable, EmptyTableAnswersNA)
{
    table_guard g;
    EXPECT_STREQ(g.at(0), "N/A");
    EXPECT_STREQ(g.at(0x10a40), "N/A");
    // A null executable and an empty link map path both mean nothing to load, which is success,
    // not failure.
    EXPECT_EQ(xylui_elfsym_load_table(&g.t, nullptr, ""), 0);
    EXPECT_EQ(g.t.count, 0);
}

// A blank and a tab as separators, no newline after the last line; the
// executable in the link map is not read again when named separately.
TEST_F(ElfsymBuilt, LinkMapAddsBasesAndHoldsTheExecutable)
{
    uint32_t a1 = value_of(o.liba, "a_first"), a2 = value_of(o.liba, "a_second");
    uint32_t b1 = value_of(o.libb, "b_only");
    // With ~0u the sums below would wrap: 0x40000000 + 0xffffffff is 0x3fffffff, and the lookups
    // would test an unrelated address.
    ASSERT_NE(a1, ~0u);
    ASSERT_NE(b1, ~0u);
    std::string map = d.file("linkmap");
    // Bases are hexadecimal without a prefix. The executable has base 0 because its symbols
    // already hold their final addresses; a shared object's base is added to each of its symbols.
    write_file(map, "0 " + o.exe + "\n40000000 " + o.liba + "\n50000000\t" + o.libb);
    table_guard g;
    testing::internal::CaptureStderr();
    // A missing executable named beside the map: not read, so no failure.
    EXPECT_EQ(xylui_elfsym_load_table(&g.t, d.file("no-such-exe").c_str(), map.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The 11 functions of the executable, two from liba and one from libb.
    EXPECT_EQ(g.t.count, (int)elffx::exe_funcs().size() + 3);
    EXPECT_STREQ(g.at(0x40000000 + a1), "a_first");
    EXPECT_STREQ(g.at(0x40000000 + a2 + 0x20), "a_second");
    EXPECT_STREQ(g.at(a1 + 0x40000000 - 1), "N/A");
    EXPECT_STREQ(g.at(0x50000000 + b1), "b_only");
    EXPECT_STREQ(g.at(0x12400), "exchange_halo");
}

TEST_F(ElfsymBuilt, LinkMapLinesThatNameNoObjectAreSkippedWithTheirLine)
{
    std::string map = d.file("map");
    std::string longline = "10 /" + std::string(1100, 'x');
    // Five lines that yield no symbols, then a good one. The good line comes last to show that
    // none of the others ends the reading, and the load still returns 0.
    write_file(map, "\n" + std::string("zz ") + o.liba + "\n7000\n" + longline + "\n60000000  " +
                        o.libb + "\n40000000 " + o.liba + "\n");
    table_guard g;
    testing::internal::CaptureStderr();
    EXPECT_EQ(xylui_elfsym_load_table(&g.t, nullptr, map.c_str()), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(map + ": line 1: empty; line skipped\n"), std::string::npos) << err;
    EXPECT_NE(err.find(map + ": line 2: no hexadecimal base address at its start; line skipped\n"),
              std::string::npos) << err;
    EXPECT_NE(err.find(map + ": line 3: no path after the base address; line skipped\n"),
              std::string::npos) << err;
    EXPECT_NE(err.find(map + ": line 4: longer than 1023 characters; line skipped\n"),
              std::string::npos) << err;
    // Two blanks: the path begins with the second.
    EXPECT_NE(err.find("Couldn't load symbols for :  " + o.libb + "\n"), std::string::npos) << err;
    EXPECT_EQ(g.t.count, 2);  // liba's functions, from the last line
    EXPECT_STREQ(g.at(0x40000000 + value_of(o.liba, "a_first")), "a_first");
}

TEST_F(ElfsymBuilt, SharedObjectAloneIsRefused)
{
    table_guard g;
    testing::internal::CaptureStderr();
    // The refusal belongs to loading a file on its own: value_of reads the same object through
    // snarf_elf_symbols, and a link map accepts it.
    EXPECT_EQ(xylui_elfsym_load_table(&g.t, o.liba.c_str(), nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The file: '" + o.liba + "' is not an executable.\n"
              "Shared objects are only supported as entries in a linkmap file.\n");
    EXPECT_EQ(g.t.count, 0);
    EXPECT_STREQ(g.at(value_of(o.liba, "a_first")), "N/A");
}

// The public entry on a trace record: the result on standard output, the
// table kept with the trace and freed with it.
TEST_F(ElfsymBuilt, PublicEntryReportsTheFailureOnStandardOutput)
{
    xylu_tracefile tf;
    // Zeroing gives the record an empty symbol table, count 0 and a null pointer, which the first
    // load can append to. No trace is loaded into it.
    memset(&tf, 0, sizeof tf);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The trace comes back even when the load fails, so the return value doesn't tell failure from
    // success; the line on standard output does.
    EXPECT_EQ(xylu_elfsym_load(&tf, "/proc/self/exe", nullptr), &tf);  // a native 64-bit program
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "xylui_elfsym_load returned: -1\n");
    testing::internal::CaptureStdout();
    xylu_elfsym_load(&tf, o.exe.c_str(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(xylui_elfsym_lookup(&tf, 0x11480), "solve");
    // Loading twice appends and sorts again.
    xylu_elfsym_load(&tf, o.exe.c_str(), nullptr);
    // Duplicates are kept: 22 entries for 11 functions, and the lookup must still find a name
    // among equal addresses.
    EXPECT_EQ(tf.func_symbol_count, 2 * (int)elffx::exe_funcs().size());
    EXPECT_STREQ(xylui_elfsym_lookup(&tf, 0x13600), "compute_flux");
    // The record lives on the stack, so the test releases only its symbol table, not the trace as
    // a whole.
    xylui_elfsym_unload(&tf);
    EXPECT_EQ(tf.func_symbol_count, 0);
    EXPECT_EQ(tf.func_symbols, nullptr);
}

TEST(ElfsymFiles, NamesAreCutTo80AndAnEmptyNameIsNull)
{
    temp_dir d;
    elffx::elf_desc s;
    // Five symbols go in and three are taken: the long name, the empty name and "top".
    s.syms = {{std::string(100, 'n'), 0x1000, 0x10},
              {"", 0x2000, 0x10},
              {"data_object", 0x3000, 0x10, 0x11},     // STT_OBJECT: not a function
              {"undefined", 0, 0, 0x12, 0},            // SHN_UNDEF: not defined here
              {"top", 0xfffffff0u, 0x20}};             // start + size passes 2^32
    ASSERT_TRUE(elffx::write_bytes(d.file("f"), elffx::make_elf32(s)));
    table_guard g;
    ASSERT_EQ(xylui_elfsym_load_table(&g.t, d.file("f").c_str(), nullptr), 0);
    ASSERT_EQ(g.t.count, 3);
    EXPECT_EQ(g.at(0x1000), std::string(80, 'n'));
    EXPECT_STREQ(g.at(0x2005), "(null)");
    EXPECT_STREQ(g.at(0x3000), "N/A");
    // In 32 bits the end 0xfffffff0 + 0x20 wraps to 0x10, and a plain comparison with it would
    // miss this address. Its distance from the start, 0xe, is within the size.
    EXPECT_STREQ(g.at(0xfffffffeu), "top");
}

// Damaged or unsuitable files give -1, never a crash; none blocks.
TEST(ElfsymFiles, DamagedAndUnsuitableFilesAreRefused)
{
    temp_dir d;
    elffx::elf_desc good;
    good.syms = {{"f", 0x1000, 0x10}};
    // Each case below changes one thing in this description or in its bytes, so a refusal can be
    // traced to that change.
    std::string ok = elffx::make_elf32(good);
    struct bad {
        const char *what;
        std::string bytes;
    };
    std::vector<bad> cases;
    elffx::elf_desc s = good;
    s.syms[0].name_off = 4096;
    cases.push_back({"st_name beyond .strtab", elffx::make_elf32(s)});
    s = good;
    s.shstrndx = 9;
    cases.push_back({"e_shstrndx beyond the sections", elffx::make_elf32(s)});
    s = good;
    // Section 1 is .symtab: the index is in range but the section has the wrong type.
    s.shstrndx = 1;
    cases.push_back({"e_shstrndx names no string table", elffx::make_elf32(s)});
    s = good;
    s.symtab_name = 100000;
    cases.push_back({"sh_name beyond .shstrtab", elffx::make_elf32(s)});
    s = good;
    // The section keeps its type and place, and .symtab still links to it; only its name differs.
    s.with_strtab = false;
    cases.push_back({"no .strtab", elffx::make_elf32(s)});
    // The 52-byte header survives whole, but the section table it points to lies past the cut.
    cases.push_back({"cut short", ok.substr(0, 60)});
    cases.push_back({"no ELF", std::string(200, 'x')});
    std::string be = ok;
    be[5] = 2;  // big-endian: every field reads otherwise
    cases.push_back({"wrong byte order", be});
    s = good;
    s.type = 1;  // ET_REL
    cases.push_back({"relocatable object", elffx::make_elf32(s)});
    for (const bad &c : cases) {
        ASSERT_TRUE(elffx::write_bytes(d.file("bad"), c.bytes));
        table_guard g;
        testing::internal::CaptureStderr();
        EXPECT_EQ(xylui_elfsym_load_table(&g.t, d.file("bad").c_str(), nullptr), -1) << c.what;
        // The text isn't compared, but the capture must end here: the next round starts another,
        // and only one can be active at a time.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(g.t.count, 0) << c.what;
    }
    table_guard g;
    testing::internal::CaptureStderr();
    EXPECT_EQ(xylui_elfsym_load_table(&g.t, "/proc/self/exe", nullptr), -1);  // ELF64
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ElfsymFiles, FifosDirectoriesAndMissingFilesAreNotRead)
{
    temp_dir d;
    std::string fifo = d.file("fifo");
    // Opening a fifo for reading normally waits for a writer, and none ever comes here, so a
    // loader that opened it that way would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    table_guard g;
    testing::internal::CaptureStderr();
    EXPECT_EQ(xylui_elfsym_load_table(&g.t, fifo.c_str(), nullptr), -1);
    EXPECT_EQ(xylui_elfsym_load_table(&g.t, d.path.c_str(), nullptr), -1);
    EXPECT_EQ(xylui_elfsym_load_table(&g.t, nullptr, fifo.c_str()), -1);
    EXPECT_EQ(xylui_elfsym_load_table(&g.t, nullptr, d.file("none").c_str()), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Couldn't load " + fifo + "\nelf file load error: "), std::string::npos) << err;
    EXPECT_NE(err.find("Couldn't open file: " + fifo + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Couldn't open file: " + d.file("none") + "\n"), std::string::npos) << err;
    // A link map naming the fifo goes on past it.
    write_file(d.file("map"), "0 " + fifo + "\n");
    testing::internal::CaptureStderr();
    // Named directly, the fifo fails the load; as a link map entry it costs only its own line, and
    // the result is 0.
    EXPECT_EQ(xylui_elfsym_load_table(&g.t, nullptr, d.file("map").c_str()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Couldn't load symbols for : " + fifo),
              std::string::npos);
}
