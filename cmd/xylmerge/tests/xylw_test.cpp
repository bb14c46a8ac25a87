// Block writer: header, directory area, blocks, records, references, the
// pass words and the orderly stops, checked through the independent decoder.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tag.h"
#include "util.h"
#include "writer_test_util.h"
#include "xylw.h"

using namespace wtest;

namespace {

// The first int64 sits at offset 8, after 4 bytes of padding, so the size is 8 + 61 * 8 = 496.
// With the 16-byte block header that is exactly one 512-byte block.
tag_t *g_big;     // 496 bytes: xyl_tag and 61 int64
tag_t *g_hold;    // 12 bytes: xyl_tag, uint32 a, string s at 8
tag_t *g_hund;    // 100 bytes: xyl_tag, 24 uint32 (4 + 96)

// Runs after tag_boot, as the add_tags callback of booted_file. The order of the tagdir_put calls
// matters to the files written, since directory ids rise by 4 with each entry. Tests that use put
// read tag_size from these globals, so they need this callback first.
void add_test_tags()
{
    g_big = init_struct_tag(tag_alloc(), "big");
    for (int i = 0; i < 61; ++i)
        tag_add_slot(g_big, &g_int64_tag, ("v" + std::to_string(i)).c_str());
    tagdir_put(g_big);
    tag_realize(g_big);
    g_hold = init_struct_tag(tag_alloc(), "hold");
    tag_add_slot(g_hold, &g_uint32_tag, "a");
    tag_add_slot(g_hold, &g_string_tag, "s");
    tagdir_put(g_hold);
    tag_realize(g_hold);
    g_hund = init_struct_tag(tag_alloc(), "hund");
    for (int i = 0; i < 24; ++i)
        tag_add_slot(g_hund, &g_uint32_tag, ("u" + std::to_string(i)).c_str());
    tagdir_put(g_hund);
    tag_realize(g_hund);
}

// Allocates a record of the type's size and stores the type's tag word in its first 4 bytes, which
// lets the decoder recognise it. It doesn't commit, so the caller decides when the record may go
// to the file.
void put(xylw_t *w, tag_t *t, xylw_rec_t *rec)
{
    xylw_alloc(w, t->tag_size, rec);
    xyl_set_ref32(rec, 0, tag_word(t));
}

// The space after the number keeps unit 1 from also matching unit 12. A unit that is absent or
// listed twice fails the test through line_with.
std::string block_at(const std::string &out, uint32_t unit)
{
    return line_with(out, "block unit=" + std::to_string(unit) + " ");
}

}  // namespace

TEST(XylwHeader, StartsWithMagicAndFixedWordsAndSizesTheDirectory)
{
    scratch s;
    std::string path = s.path("h.xyl");
    int fd = open_out(path);
    tag_boot();
    // The sizes and ids below rest on this count: 512 + 4 * 43 = 684 bytes of directory area, and
    // ids from 512 to 512 + 4 * 42 = 680. A new built-in tag changes them all.
    ASSERT_EQ(tagdir->count, 43);
    xylw_t *w = xylw_create(fd, 512 + 4 * tagdir->count, tag_word(&g_file_header_tag),
                            tag_word(&g_block_header_tag));
    EXPECT_EQ(w->dirsize, 1024u);  // 684 rounded up: unit 1 is the directory area

    // At creation: the header with zero size fields and a zeroed directory.
    std::vector<uint8_t> d = read_file(path);
    // The file already has its full directory area before anything is put in it: 1024 bytes, of
    // which only the first 36 are non-zero header words.
    ASSERT_EQ(d.size(), 1024u);
    const uint32_t created[] = {0x58594c00, 0x8000028a, 1, 36, 0, 16, 512, 1024, 0};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(be32(d, 4 * i), created[i]) << "header word " << i;
    for (size_t i = 36; i < 1024; ++i)
        ASSERT_EQ(d[i], 0) << "byte " << i;

    tag_put_tags(w);
    tag_put_dir(w);
    xylw_close(w);
    // Read between close and free: closing may still settle the last block, and after xylw_free
    // the writer is gone.
    uint32_t last = w->cur_block;
    xylw_free(w);
    close(fd);

    run_result r = decode(path);
    ASSERT_EQ(r.status, 0) << r.out;
    std::string h = line_with(r.out, "header ");
    EXPECT_NE(h.find("header magic=0x58594c00 tag=0x8000028a file_version=1 "
                     "file_header_size=36 "),
              std::string::npos)
        << h;
    EXPECT_EQ(field(h, "block_header_size"), "16");
    EXPECT_EQ(field(h, "block_size"), "512");
    EXPECT_EQ(field(h, "directory_size"), "1024");
    EXPECT_EQ(field(h, "tail_zero"), "1");
    // Closed without data records: the last tag-pass block ends the file.
    EXPECT_EQ(field(h, "block_count"), std::to_string(last + 1));
    EXPECT_EQ(read_file(path).size(), size_t(last + 1) * 512);
    // The first block is unit 2, at offset 1024; all carry the tag pass mark.
    std::vector<std::string> blocks = lines_with(r.out, "block ");
    // Units 0 and 1 hold the header and the directory, so the blocks run from 2 to last, which
    // makes last - 1 of them.
    ASSERT_EQ(blocks.size(), last - 1);
    EXPECT_EQ(field(blocks[0], "unit"), "2");
    EXPECT_EQ(field(blocks[0], "off"), "1024");
    for (const std::string &b : blocks) {
        EXPECT_EQ(field(b, "tag"), "0x8000028e") << b;
        EXPECT_EQ(field(b, "generation"), "0xffffffff") << b;
        EXPECT_EQ(field(b, "tail_zero"), "1") << b;
        EXPECT_EQ(field(b, "next_block"), "0") << b;
    }
    // 43 directory words, each pointing at its tag record.
    std::vector<std::string> dir = lines_with(r.out, "dir ");
    ASSERT_EQ(dir.size(), 43u);
    EXPECT_EQ(field(dir[0], "id"), "512");
    EXPECT_EQ(field(dir[42], "id"), "680");
    EXPECT_EQ(lines_with(r.out, "error").size(), 0u);
}

// The boundary case of the fit test: 16 + 496 = 512 must still count as fitting. The next record,
// however small, then goes to offset 16 of the following block, whose bytes_valid becomes 16 + 4 =
// 20.
TEST(XylwBlocks, RecordThatFillsABlockExactlyThenOneThatStartsTheNext)
{
    booted_file f(add_test_tags);
    xylw_rec_t a, b;
    put(f.w, g_big, &a);
    put(f.w, &g_struct_tag, &b);  // xyl_struct records are 4 bytes
    EXPECT_EQ(b.r_off, a.r_off + 496 + 16);
    xylw_commit(f.w);
    // A block lies at its unit number times 512, so dividing a record offset by 512 gives the unit
    // that holds it.
    uint32_t first = a.r_off / 512;
    std::string out = f.close_and_decode();

    std::string b1 = block_at(out, first);
    EXPECT_EQ(field(b1, "bytes_valid"), "512");
    EXPECT_EQ(field(b1, "records"), "1");
    EXPECT_EQ(field(b1, "generation"), "0x00000000");
    std::string b2 = block_at(out, first + 1);
    EXPECT_EQ(field(b2, "bytes_valid"), "20");
    EXPECT_EQ(field(b2, "tail_zero"), "1");
    EXPECT_EQ(field(line_with(out, "record off=" + std::to_string(a.r_off) + " "), "size"),
              "496");
}

// Four records of 100 bytes bring the block to 16 + 400 = 416. A fifth would need 516 bytes, so it
// moves to the next block, and the 96 bytes left over must be zero.
TEST(XylwBlocks, RecordThatDoesNotFitStartsANewBlockAndTheOldKeepsAZeroTail)
{
    booted_file f(add_test_tags);
    xylw_rec_t r[5];
    for (xylw_rec_t &x : r) {
        put(f.w, g_hund, &x);
        // Slot u23 is at 4 + 23 * 4 = 96 and ends at byte 100 of the record. In the fourth record
        // that is byte 416 of the block, so a tail cleared from too early an offset would damage
        // this value.
        xyl_set_uint32(&x, 96, 0xdeadbeef);  // last slot, right before the tail
        xylw_commit(f.w);
    }
    uint32_t first = r[0].r_off / 512;
    EXPECT_EQ(r[3].r_off / 512, first);
    EXPECT_EQ(r[4].r_off, (first + 1) * 512 + 16);
    std::string out = f.close_and_decode();
    std::string b1 = block_at(out, first);
    EXPECT_EQ(field(b1, "bytes_valid"), "416");
    EXPECT_EQ(field(b1, "tail_zero"), "1");
    EXPECT_EQ(field(b1, "records"), "4");
    EXPECT_EQ(field(block_at(out, first + 1), "bytes_valid"), "116");
    EXPECT_EQ(lines_with(out, "slot rec=" + std::to_string(r[3].r_off) + " name=u23 ")[0],
              "slot rec=" + std::to_string(r[3].r_off) + " name=u23 type=xyl_uint32 at=" +
                  std::to_string(r[3].r_off + 96) + " value=3735928559");
}

namespace {

// The tag pass callback is a plain function pointer that takes only the writer, so the offsets
// come back to the test through these globals. Each run of tag_pass_hold overwrites them.
uint32_t g_tag_pass_hold = 0, g_tag_pass_str = 0;

// Called by booted_file before tag_put_tags, while the writer is still in its tag pass. The same
// calls made after tag_put_dir produce a self-relative reference instead.
void tag_pass_hold(xylw_t *w)
{
    xylw_rec_t h, s;
    put(w, g_hold, &h);
    xyl_put_string(w, &g_string_tag, "absolute", &s);
    xyl_set_ref(w, &h, 8, &s);
    g_tag_pass_hold = h.r_off;
    g_tag_pass_str = s.r_off;
}

}  // namespace

TEST(XylwRefs, AbsoluteInTheTagPassSelfRelativeInTheDataPass)
{
    booted_file f(add_test_tags, tag_pass_hold);
    xylw_rec_t h, s;
    put(f.w, g_hold, &h);
    xyl_put_string(f.w, &g_string_tag, "relative", &s);
    // The reference is stored at offset 8 of the record, the slot s. The string has to be
    // allocated first, because its offset goes into the word.
    xyl_set_ref(f.w, &h, 8, &s);
    EXPECT_EQ(s.r_off, h.r_off + 12);
    xylw_commit(f.w);
    std::string out = f.close_and_decode();

    std::string abs = line_with(out, "ref rec=" + std::to_string(g_tag_pass_hold) + " ");
    char want[32];
    // An absolute word is the target's file offset with the top bit set.
    snprintf(want, sizeof want, "0x%08x", g_tag_pass_str | 0x80000000u);
    EXPECT_EQ(field(abs, "word"), want) << abs;
    EXPECT_EQ(field(abs, "mode"), "abs");
    EXPECT_EQ(field(abs, "at"), std::to_string(g_tag_pass_hold + 8));
    std::string rel = line_with(out, "ref rec=" + std::to_string(h.r_off) + " ");
    // A relative word counts from the slot, not from the start of the record: the string begins at
    // h + 12 and the slot is at h + 8, so the word is 4.
    EXPECT_EQ(field(rel, "word"), "0x00000004") << rel;
    EXPECT_EQ(field(rel, "mode"), "rel");
    EXPECT_EQ(field(rel, "target"), std::to_string(s.r_off));
    EXPECT_NE(out.find("string rec=" + std::to_string(s.r_off) +
                       " type=xyl_string self_size=20 value=\"relative\""),
              std::string::npos);
}

// The data pass opens a new block even when the last tag-pass block has room left, so no block
// mixes the two generations. The count is last_tag_block + 2, because units start at 0 and one
// data block follows.
TEST(XylwPasses, DataPassBlocksFollowTheLastTagPassBlockWithGenerationZero)
{
    booted_file f(add_test_tags, tag_pass_hold);
    uint32_t last_tag_block = f.w->cur_block;
    xylw_rec_t r;
    put(f.w, g_hold, &r);
    EXPECT_EQ(r.r_off, (last_tag_block + 1) * 512 + 16);
    std::string out = f.close_and_decode();
    for (const std::string &b : lines_with(out, "block ")) {
        uint32_t unit = uint32_t(std::stoul(field(b, "unit")));
        EXPECT_EQ(field(b, "generation"), unit <= last_tag_block ? "0xffffffff" : "0x00000000")
            << b;
    }
    EXPECT_EQ(field(line_with(out, "header "), "block_count"),
              std::to_string(last_tag_block + 2));
}

TEST(XylwClose, LogicalSizeIsTheLogOfTheUnitCountRoundedUp)
{
    // A file without tags: one unit of header, one of directory, then
    // blocks of one 496-byte record each.
    struct {
        // The logical size is the exponent of the smallest power of two that holds units * 512
        // bytes. For 5 units that is 2560 bytes, so 4096 = 2^12 gives 12; 8 units are exactly 4096
        // and give 12 too, while 9 give 13.
        uint32_t units;
        uint32_t logical;
    } const cases[] = {{2, 10}, {3, 11}, {4, 11}, {5, 12}, {6, 12}, {7, 12}, {8, 12}, {9, 13}, {17, 14}};
    scratch s;
    for (const auto &c : cases) {
        std::string path = s.path("n" + std::to_string(c.units) + ".xyl");
        int fd = open_out(path);
        // A size of 513 rounds up to 1024, which makes the first two units. That is why the loop
        // starts at 2 and why the 2-unit case has no records at all.
        xylw_t *w = xylw_create(fd, 513, 0x8000028a, 0x8000028e);
        for (uint32_t i = 2; i < c.units; ++i) {
            xylw_rec_t r;
            xylw_alloc(w, 496, &r);
            xylw_commit(w);
        }
        // Needed even with no entries: it ends the tag pass before the file is closed.
        xyl_set_directory(w, nullptr, 0);
        xylw_close(w);
        xylw_free(w);
        close(fd);
        // These records never get a tag word, so the decoder is told to leave records out and only
        // the header is compared.
        run_result r = decode(path, false);
        std::string h = line_with(r.out, "header ");
        EXPECT_EQ(field(h, "block_count"), std::to_string(c.units)) << h;
        EXPECT_EQ(field(h, "file_logical_size"), std::to_string(c.logical)) << h;
        EXPECT_EQ(read_file(path).size(), size_t(c.units) * 512);
    }
}

TEST(XylwClose, EveryBlockIsWrittenOnceWholeAtItsOffset)
{
    booted_file f(add_test_tags);
    // The counter takes no writer argument, so only the difference counts. It is read after the
    // tag pass, which keeps the blocks of that pass out of the sum.
    uint64_t before = xylw_blocks_written();
    uint32_t first = f.w->cur_block + 1;
    for (int i = 0; i < 100; ++i) {
        xylw_rec_t r;
        put(f.w, g_hund, &r);
        xylw_commit(f.w);
    }
    uint32_t last = f.w->cur_block;
    // Closes the writer directly, since no decoding is wanted. The destructor of booted_file still
    // frees it and closes the descriptor.
    xylw_close(f.w);
    EXPECT_EQ(xylw_blocks_written() - before, uint64_t(last - first + 1));
}

TEST(XylwInline, ReachesBytesOfBlocksNotYetWritten)
{
    booted_file f(add_test_tags);
    xylw_rec_t a, b;
    put(f.w, g_hund, &a);
    // xylw_inline turns a file offset back into the address in memory, and must agree with the
    // pointer that xylw_alloc gave for the same record.
    EXPECT_EQ(xylw_inline(f.w, a.r_off + 96), a.r_ptr + 96);
    for (int i = 0; i < 5; ++i)
        put(f.w, g_hund, &b);  // a second block, no commit
    EXPECT_EQ(xylw_inline(f.w, a.r_off), a.r_ptr);
    EXPECT_EQ(xylw_inline(f.w, b.r_off + 4), b.r_ptr + 4);
    // Writes through the returned pointer, to show that it is the live block and not a copy. Byte
    // 4 is the top byte of u0, so the value read back is 7 * 2^24 = 117440512. It must happen
    // before the commit, after which the block may be written out.
    xylw_inline(f.w, a.r_off)[4] = 7;
    xylw_commit(f.w);
    std::string out = f.close_and_decode();
    EXPECT_EQ(field(line_with(out, "slot rec=" + std::to_string(a.r_off) + " name=u0 "),
                    "value"),
              "117440512");  // 7 in the first byte of the big-endian word
}

TEST(XylwInlineDeath, OffsetsOutsideTheUnwrittenBlocksAbort)
{
    booted_file f(add_test_tags);
    xylw_rec_t a, b;
    put(f.w, g_hund, &a);
    xylw_commit(f.w);
    // Three of these records join a in its block and two go to the next one, so b ends up at
    // offset 116 of a block with 216 valid bytes. An offset of b + 200 is then past the valid
    // bytes of a block that is still in memory.
    for (int i = 0; i < 5; ++i)
        put(f.w, g_hund, &b);
    xylw_commit(f.w);  // the block of a is written now
    EXPECT_DEATH(xylw_inline(f.w, a.r_off), "");
    EXPECT_DEATH(xylw_inline(f.w, b.r_off + 200), "boff < bp->bytes_valid");
    EXPECT_DEATH(xylw_inline(f.w, 0), "");
    // Writes the partly filled block as well, after which the offset of b, valid until now, no
    // longer finds a block.
    xylw_flush(f.w);
    EXPECT_DEATH(xylw_inline(f.w, b.r_off), "bp");
}

TEST(XylwSetters, StoreBigEndianInTheirWidths)
{
    // Static, so that the lambda below can set it without a capture; only a lambda without
    // captures converts to the function pointer that booted_file takes.
    static tag_t *t;
    booted_file f([] {
        t = init_struct_tag(tag_alloc(), "all");
        tag_add_slot(t, &g_char_tag, "c");
        tag_add_slot(t, &g_int8_tag, "i8");
        tag_add_slot(t, &g_uint8_tag, "u8");
        tag_add_slot(t, &g_int16_tag, "i16");
        tag_add_slot(t, &g_uint16_tag, "u16");
        tag_add_slot(t, &g_int32_tag, "i32");
        tag_add_slot(t, &g_uint32_tag, "u32");
        tag_add_slot(t, &g_int64_tag, "i64");
        tag_add_slot(t, &g_uint64_tag, "u64");
        tag_add_slot(t, &g_float32_tag, "f32");
        tag_add_slot(t, &g_float64_tag, "f64");
        tag_add_slot(t, &g_uint16_tag, "r16");
        tag_add_slot(t, &g_uint16_tag, "a16");
        tagdir_put(t);
        tag_realize(t);
    });
    // Offsets are looked up by slot name, so the test doesn't depend on how tag_realize pads slots
    // of different widths.
    auto off = [](const char *name) { return tag_get_slot(t, name)->slot_off; };
    xylw_rec_t r;
    put(f.w, t, &r);
    xyl_set_char(&r, off("c"), 'A');
    xyl_set_int8(&r, off("i8"), -2);
    xyl_set_uint8(&r, off("u8"), 0xfe);
    xyl_set_int16(&r, off("i16"), -300);
    xyl_set_uint16(&r, off("u16"), 0xfedc);
    xyl_set_int32(&r, off("i32"), -70000);
    xyl_set_uint32(&r, off("u32"), 0xfedcba98u);
    xyl_set_int64(&r, off("i64"), -5000000000LL);
    xyl_set_uint64(&r, off("u64"), 0xfedcba9876543210ULL);
    xyl_set_float32(&r, off("f32"), 1.5f);
    xyl_set_float64(&r, off("f64"), -2.25);
    xyl_set_ref16(&r, off("r16"), 0x1234);
    xyl_set_abs16(&r, off("a16"), 0xabcd);
    xylw_commit(f.w);
    std::string out = f.close_and_decode();
    std::string rec = std::to_string(r.r_off);
    // Values are compared as the decoder's decimal text. Negative numbers and numbers with the top
    // bit set show that width and signedness both survive: 0xfe must read as 254 in u8, while -2
    // must stay -2 in i8.
    const char *const want[][2] = {
        {"c", "65"},
        {"i8", "-2"},
        {"u8", "254"},
        {"i16", "-300"},
        {"u16", "65244"},
        {"i32", "-70000"},
        {"u32", "4275878552"},
        {"i64", "-5000000000"},
        {"u64", "18364758544493064720"},
        {"f32", "1.5"},
        {"f64", "-2.25"},
        {"r16", "4660"},
        {"a16", "43981"},
    };
    for (const auto &w : want)
        EXPECT_EQ(field(line_with(out, "slot rec=" + rec + " name=" + w[0] + " "), "value"),
                  w[1])
            << w[0];
}

TEST(XylwDeath, ContractBreachesNameTheirCondition)
{
    scratch s;
    int fd = open_out(s.path("d.xyl"));
    // Death test statements run in a child process, so the writer in this process keeps its state
    // from one check to the next. The expected text is a regular expression, hence the escaped
    // parentheses and plus signs below.
    EXPECT_DEATH(xylw_create(fd, 512, 0, 0), "dirsz > XYL_FILE_HEADER_SIZE");
    xylw_t *w = xylw_create(fd, 600, 0x8000028a, 0x8000028e);
    xylw_rec_t r;
    // A record can't span blocks, and 512 - 16 leaves 496 bytes, so 500 is refused. The 18 of the
    // next check fits but isn't a multiple of 4.
    EXPECT_DEATH(xylw_alloc(w, 500, &r), "sz <= MAXALLOC");
    EXPECT_DEATH(xylw_alloc(w, 18, &r), "\\(sz & 3\\) == 0");
    uint32_t words[200] = {};
    // The requested 600 bytes round up to 1024, and 512 of them are the header unit. That leaves
    // room for 128 words: 129 need 516 bytes, one word too many.
    EXPECT_DEATH(xyl_set_directory(w, words, 129), "sz \\+ XYL_FILE_HEADER_SIZE <= xylw->dirsize");
    // Succeeds with the largest directory that fits and ends the tag pass, so the second call
    // fails on its pass and not on its size.
    xyl_set_directory(w, words, 128);
    EXPECT_DEATH(xyl_set_directory(w, words, 1), "xylw->pass == PASS_TAG");
    xylw_alloc(w, 8, &r);
    // The record has 8 bytes and the store would cover bytes 4 to 11, past its end.
    EXPECT_DEATH(xyl_set_uint64(&r, 4, 1), "r_size");
    xylw_free(w);
    close(fd);
}

TEST(XylwLimits, AFilePastFourGibStopsWithAMessage)
{
    scratch s;
    int fd = open_out(s.path("big.xyl"));
    xylw_t *w = xylw_create(fd, 600, 0x8000028a, 0x8000028e);
    xylw_rec_t r;
    // The last block that fits ends at 4 GiB exactly; the next would not.
    w->cur_block = uint32_t((uint64_t(1) << 32) / 512 - 1);
    EXPECT_EXIT(xylw_alloc(w, 4, &r), testing::ExitedWithCode(1), "4 GiB");
    xylw_free(w);
    close(fd);
}

namespace {

// Ends with status 3, which tells it apart from the writer's own exit with 1, and repeats the
// message so the test can match what was passed in.
[[noreturn]] void hook(const char *msg)
{
    fprintf(stderr, "hooked: %s\n", msg);
    _exit(3);
}

}  // namespace

TEST(XylwLimits, WriteFailuresStopThroughTheFailHook)
{
    scratch s;
    int fd = open_out(s.path("w.xyl"));
    xylw_t *w = xylw_create(fd, 600, 0x8000028a, 0x8000028e);
    int ro = open(s.path("w.xyl").c_str(), O_RDONLY);
    // Puts a read-only descriptor under the number the writer holds. It must come after
    // xylw_create, which needs a writable file for its header and directory area.
    dup2(ro, fd);  // later writes fail
    xylw_rec_t r;
    xylw_alloc(w, 4, &r);
    EXPECT_EXIT(xylw_flush(w), testing::ExitedWithCode(1), "writing the output file failed");
    xylw_set_fail_hook(hook);
    // The earlier flush failed in a child process, so the block is still pending here and the same
    // failure can be provoked again, now through the hook.
    EXPECT_EXIT(xylw_flush(w), testing::ExitedWithCode(3), "hooked: writing the output file failed");
    // The hook is set without naming a writer, so it is taken back before the next check, which
    // expects exit status 1 again.
    xylw_set_fail_hook(nullptr);
    EXPECT_EXIT(xylw_create(ro, 600, 0, 0), testing::ExitedWithCode(1), "ftruncate");
    xylw_free(w);
    close(ro);
    close(fd);
}

TEST(Util, NullTolerantStringHelpers)
{
    EXPECT_EQ(safe_strdup(nullptr), nullptr);
    char *c = safe_strdup("abc");
    EXPECT_STREQ(c, "abc");
    const char *x = "abc";
    // The pair c and x holds equal text at different addresses, so comparing pointers alone would
    // fail it. The pairs with one null must come out unequal without reading through the null.
    struct {
        const char *a, *b;
        bool eq;
    } const cases[] = {
        {nullptr, nullptr, true}, {nullptr, "a", false}, {"a", nullptr, false},
        {x, x, true},             {c, x, true},          {"abc", "abd", false},
        {"", "", true},
    };
    for (const auto &t : cases)
        EXPECT_EQ(safe_streq(t.a, t.b), t.eq) << (t.a ? t.a : "null") << " " << (t.b ? t.b : "null");
    EXPECT_EQ(safe_strlen(nullptr), 0u);
    EXPECT_EQ(safe_strlen("abcd"), 4u);
    EXPECT_EQ(safe_free(nullptr), nullptr);
    safe_free(c);
    void *z = safe_zalloc(64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(static_cast<uint8_t *>(z)[i], 0);
    safe_free(z);
    void *v = safe_valloc(100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % uintptr_t(sysconf(_SC_PAGESIZE)), 0u);
    safe_free(v);
}

// The sanitizers' allocators stop on such requests before malloc can fail.
#if !defined(__SANITIZE_ADDRESS__)
TEST(UtilDeath, FailedAllocationNamesTheFunction)
{
    EXPECT_DEATH(safe_malloc(~size_t(0) / 2), "malloc: ");
    // The product stays just below the range of size_t and doesn't overflow, so the call fails for
    // want of memory and not on an overflow check.
    EXPECT_DEATH(safe_calloc(~size_t(0) / 4, 4), "calloc: ");
}
#endif

TEST(XylwRefs, PackedEventWordsNameTheirTypeAndScheduleOffset)
{
    static tag_t *ev, *sched;
    booted_file f([] {
        // Registered before ev, so it takes id 684, the first after the 43 built-in entries, and
        // ev takes 688 = 0x2b0. The literal word expected for e1 below depends on this order.
        sched = init_struct_tag(tag_alloc(), "sched");
        tag_add_slot(sched, &g_int64_tag, "time_base");
        tagdir_put(sched);
        tag_realize(sched);
        ev = init_probe_tag(tag_alloc(), "ev", "ev attrs");
        tag_add_slot(ev, &g_uint32_tag, "time_delta");
        tagdir_put(ev);
        tag_realize(ev);
    });
    auto packed = [](uint32_t id, int32_t off) {
        // The upper half holds the type id with bit 0 set, the lower half a signed 16-bit offset
        // with bit 0 set. For id 0x2b0 and offset 8 that gives 0x02b10009. The mask drops the low
        // two bits, so offsets must be multiples of 4.
        return (uint32_t(id | 1) << 16) | (uint32_t(off) & 0xfffc) | 1;
    };
    xylw_rec_t e1, s, e2;
    xylw_alloc(f.w, ev->tag_size, &e1);
    xylw_alloc(f.w, sched->tag_size, &s);  // behind its event
    xyl_set_ref32(&s, 0, tag_word(sched));
    xyl_set_int64(&s, 8, 5000);
    // Filled in only now, because the word needs the offset of the schedule, which is allocated
    // after the event.
    xyl_set_ref32(&e1, 0, packed(ev->tag_id, int32_t(s.r_off - e1.r_off)));
    xylw_alloc(f.w, ev->tag_size, &e2);  // reuses the schedule before it
    // The schedule lies before this event, so the distance is negative: its 16 bytes end where e2
    // starts, giving -16, or 0xfff1 in the lower half. Both offsets are converted to signed before
    // subtracting.
    xyl_set_ref32(&e2, 0, packed(ev->tag_id, int32_t(s.r_off) - int32_t(e2.r_off)));
    xyl_set_uint32(&e2, 4, 77);
    xylw_commit(f.w);
    std::string out = f.close_and_decode();
    std::string id = std::to_string(ev->tag_id);
    EXPECT_EQ(line_with(out, "record off=" + std::to_string(e1.r_off) + " "),
              "record off=" + std::to_string(e1.r_off) + " size=8 unit=" +
                  std::to_string(e1.r_off / 512) + " word=0x02b10009 form=packed type=ev sched=8 "
                  "sched_target=" + std::to_string(s.r_off));
    std::string l2 = line_with(out, "record off=" + std::to_string(e2.r_off) + " ");
    EXPECT_EQ(field(l2, "form"), "packed");
    EXPECT_EQ(field(l2, "sched"), "-16");
    EXPECT_EQ(field(l2, "sched_target"), std::to_string(s.r_off));
    EXPECT_EQ(field(line_with(out, "slot rec=" + std::to_string(e2.r_off) + " "), "value"), "77");
    EXPECT_EQ(field(line_with(out, "record off=" + std::to_string(s.r_off) + " "), "form"), "tag");
}

namespace {

// The records of a run: sizes that fill blocks exactly, leave tails and
// take whole blocks, and a byte pattern for each.
std::vector<uint32_t> run_sizes()
{
    std::vector<uint32_t> sizes;
    // A fixed start value and unsigned arithmetic that wraps give the same sizes on each run, so
    // the writers in the test below see identical input.
    uint32_t x = 12345;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1103515245u + 12345u;
        uint32_t pick = (x >> 16) % 10;
        // About one record in ten takes a whole block (16 + 496 = 512) and one in ten takes half
        // of that room. The rest are multiples of 4 from 4 to 160, which leave tails of varying
        // length.
        sizes.push_back(pick == 0 ? 496 : pick == 1 ? 248 : 4 * (1 + (x >> 8) % 40));
    }
    return sizes;
}

void fill(xylw_rec_t *r, size_t i)
{
    // The byte is 1 to 251 and never 0, so record data can't be mistaken for a zero tail.
    // Neighbouring records always differ, which shows up a record written in the wrong place.
    memset(r->r_ptr, int(i % 251) + 1, r->r_size);
}

}  // namespace

// A run of records measured, laid out from the sizes alone, and written in
// parts (one of them inside a single block) whose shared blocks are merged
// gives the file that one writer gives.
TEST(XylwParts, PartsLaidOutFromSizesWriteTheFileOneWriterWrites)
{
    scratch s;
    std::vector<uint32_t> sizes = run_sizes();

    // The sizes as a measuring writer notes them.
    std::vector<uint32_t> measured;
    // Takes no descriptor and notes each allocation's size in the vector. The memory it hands out
    // must still be writable for the full size, as the memset checks.
    xylw_t *m = xylw_create_measuring(&measured);
    for (uint32_t sz : sizes) {
        xylw_rec_t r;
        xylw_alloc(m, sz, &r);
        memset(r.r_ptr, 0xff, sz);
    }
    xylw_free(m);
    EXPECT_EQ(measured, sizes);

    auto start = [&](const std::string &name, int &fd) {
        fd = open_out(s.path(name));
        xylw_t *w = xylw_create(fd, 513, 0x8000028a, 0x8000028e);
        xyl_set_directory(w, nullptr, 0);
        xylw_rec_t r;
        // Leaves the first block at 16 + 100 = 116 valid bytes, so the run begins in the middle of
        // a block that the file's own writer still holds.
        xylw_alloc(w, 100, &r);  // a record before the run, in the block it starts in
        memset(r.r_ptr, 0xee, 100);
        return w;
    };

    int fd_one;
    xylw_t *one = start("one.xyl", fd_one);
    for (size_t i = 0; i < sizes.size(); ++i) {
        xylw_rec_t r;
        xylw_alloc(one, sizes[i], &r);
        fill(&r, i);
        // Commits now and then, so that finished blocks can be written along the way. Where the
        // commits fall must not change the file.
        if (i % 100 == 0)
            xylw_commit(one);
    }
    xylw_close(one);
    xylw_free(one);
    close(fd_one);

    int fd_parts;
    xylw_t *file = start("parts.xyl", fd_parts);
    std::vector<xylw_block> pending(1);
    // Takes the partly filled block away from the file's writer. The first part adds records to
    // that same block, so it has to be merged before it can be written.
    ASSERT_TRUE(xylw_take_head(file, &pending[0]));
    // The layout, from the sizes.
    uint32_t block = pending[0].number, valid = pending[0].bytes_valid;
    std::vector<uint32_t> at;
    for (uint32_t sz : sizes) {
        // This must be the rule xylw_alloc follows, including that a record ending exactly at 512
        // still fits. Otherwise the parts would be placed at offsets the single writer never
        // produces.
        if (valid + sz > XYL_BLOCK_SIZE) {
            block = xylw_next_block(block);
            valid = XYL_BLOCK_HEADER_SIZE;
        }
        at.push_back(block * XYL_BLOCK_SIZE + valid);
        valid += sz;
    }
    // Parts of very different lengths; the one from 500 to 501 is a single record, so it starts
    // and ends in one block that its neighbours may share.
    const size_t cuts[] = {0, 7, 500, 501, 1700, sizes.size()};
    xylw_t *part = xylw_create_part(file);
    for (size_t k = 0; k + 1 < std::size(cuts); ++k) {
        xylw_part_start(part, at[cuts[k]]);
        for (size_t i = cuts[k]; i < cuts[k + 1]; ++i) {
            xylw_rec_t r;
            xylw_alloc(part, sizes[i], &r);
            ASSERT_EQ(r.r_off, at[i]) << i;
            fill(&r, i);
        }
        xylw_block first, last;
        // Returns only the two edge blocks, which other parts may share. Blocks between them
        // aren't collected here, so the part has to write those itself.
        ASSERT_EQ(xylw_part_finish(part, &first, &last), 0);
        for (const xylw_block *b : {&first, &last}) {
            auto same = std::find_if(pending.begin(), pending.end(),
                                     [&](const xylw_block &q) { return q.number == b->number; });
            // Blocks with the same number are joined into one entry, so each is written once with
            // the records of all the parts that touch it. If first and last are the same block,
            // the second finds the entry the first made.
            if (same != pending.end())
                xylw_block_merge(&*same, b);
            else
                pending.push_back(*b);
        }
    }
    xylw_free(part);
    // Points into pending, which is safe to do only because nothing is added to the vector from
    // here on.
    xylw_block *head = nullptr;
    for (xylw_block &b : pending) {
        // The layout ended in block, so each lower number is complete and can be written now. The
        // last block may still have room and goes back to the file's writer.
        if (b.number < block)
            xylw_write_block(file, &b);
        else
            head = &b;
    }
    ASSERT_NE(head, nullptr);
    // Gives the writer its current block back, so that xylw_close can write it and complete the
    // header just as it does for the single writer.
    xylw_resume(file, head, block);
    xylw_close(file);
    xylw_free(file);
    close(fd_parts);

    std::vector<uint8_t> a = read_file(s.path("one.xyl")), b = read_file(s.path("parts.xyl"));
    // Guards against two short or empty files passing as equal. The comparison after it uses
    // EXPECT_TRUE, so a mismatch doesn't print the bytes of both files.
    EXPECT_GT(a.size(), 3000u * 100u);
    EXPECT_TRUE(a == b);
}
