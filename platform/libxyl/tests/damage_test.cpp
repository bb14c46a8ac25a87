// Damaged files: a writer-made file with one fault put in. Faults in the
// header, block headers, directory or tag records make xyl_reader_begin
// refuse the file; faults in data records make those records read as kind 0
// or their references as null, and a full walk still ends inside the file.
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "sample_trace.h"
#include "walk_all.h"
#include "xyl.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Words in the file are big-endian. Each byte is widened before its shift, because a plain uint8_t
// would become a signed int and a top byte of 0x80 or more would not fit after a shift by 24.
uint32_t get32(const Bytes &b, size_t off)
{
    return uint32_t(b[off]) << 24 | uint32_t(b[off + 1]) << 16 | uint32_t(b[off + 2]) << 8 | b[off + 3];
}
void put32(Bytes &b, size_t off, uint32_t v)
{
    b[off] = uint8_t(v >> 24);
    b[off + 1] = uint8_t(v >> 16);
    b[off + 2] = uint8_t(v >> 8);
    b[off + 3] = uint8_t(v);
}
void put16(Bytes &b, size_t off, uint16_t v)
{
    b[off] = uint8_t(v >> 8);
    b[off + 1] = uint8_t(v);
}

// The pristine sample file, and where things lie in it (found through the
// reader on the undamaged bytes).
struct Sample {
    // The cases edit these bytes in place; the offsets below count from their start and stay right
    // because no edit moves a byte.
    Bytes bytes;
    // Taken from the header word at 28. It is also the offset of the first block, so block headers
    // lie at dirsize, dirsize + 512 and so on.
    uint32_t dirsize = 0;
    // Filled in walk order and used as directory order, so id() and rec() rely on the tag records
    // lying in the file in the order of their directory entries.
    std::vector<uint32_t> type_off;   // tag record offsets by directory index
    uint32_t data_all = 0;            // the data-pass sample_all record
    uint32_t data_str = 0;            // its string
    uint32_t data_arr = 0;            // its array
    uint32_t first_event = 0;

    // A name that is not there fails the test but yields index 0, so that the caller can go on.
    uint32_t type_index(const char *name) const
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return uint32_t(i);
        ADD_FAILURE() << "no type " << name;
        return 0;
    }
    // A type's id is the file offset of its directory entry: the directory starts at 512 with 4
    // bytes per entry, so index 3 has id 524.
    uint32_t id(const char *name) const { return 512 + 4 * type_index(name); }
    uint32_t rec(const char *name) const { return type_off[type_index(name)]; }
    std::vector<std::string> names;
};

// The handle must come from a reader that was begun on this very buffer; with a copy of it the
// pointer difference would mean nothing.
uint32_t offset_of(const Bytes &b, xyl_handle_t h)
{
    return uint32_t(static_cast<const uint8_t *>(xyl_get_raw(h)) - b.data());
}

// Writes a sample to a temporary file, reads it back into memory and removes it, then walks it
// once to note the offsets the cases need. Offsets rather than handles are kept, so they outlive
// the reader that is ended here.
Sample make_sample()
{
    Sample s;
    const char *dir = getenv("XYL_BINARY_DIR");
    std::string path = std::string(dir ? dir : "/tmp") + "/damage_test_XXXXXX";
    // mkstemp writes the final name over the X characters in place, so it needs the string's
    // writable buffer.
    int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0);
    close(fd);
    // The 40 is the number of events, which the test of the unclosed file counts again.
    EXPECT_TRUE(write_sample_trace(path.c_str(), {40, 3, true}));
    fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    fstat(fd, &st);
    s.bytes.resize(size_t(st.st_size));
    EXPECT_EQ(read(fd, s.bytes.data(), s.bytes.size()), ssize_t(s.bytes.size()));
    close(fd);
    unlink(path.c_str());
    s.dirsize = get32(s.bytes, 28);
    xyl_reader_t r;
    EXPECT_EQ(xyl_reader_begin(s.bytes.data(), s.bytes.size(), &r), 0);
    int alls = 0;
    for (xyl_handle_t h = xyl_get_file_header(r); h; h = xyl_get_next_record(h)) {
        if (xyl_is_type(h)) {
            s.type_off.push_back(offset_of(s.bytes, h));
            s.names.push_back(xyl_type_get_name(h));
        }
        const char *tn = xyl_get_type_name(h);
        // The count goes up only on sample_all records, because the name is compared first. The
        // first one belongs to the tag pass and the second to the data pass.
        if (tn && strcmp(tn, "sample_all") == 0 && ++alls == 2) {
            s.data_all = offset_of(s.bytes, h);
            s.data_str = offset_of(s.bytes, xyl_get_slot_named(h, "str"));
            s.data_arr = offset_of(s.bytes, xyl_get_slot_named(h, "arr"));
        }
        // The first record with a tag argument is taken as the first event. Zero can stand for
        // "not found yet" because the file starts with the magic number, not with a record.
        if (!s.first_event && xyl_get_tag_arg(h))
            s.first_event = offset_of(s.bytes, h);
    }
    xyl_reader_end(r);
    return s;
}

// REFUSED means that xyl_reader_begin fails. The other three open: with a record that reads as
// kind 0, with one null slot and no damaged record, or with an event whose tag argument reads as
// 0.
enum Expect { REFUSED, DAMAGED_RECORD, NULL_REFERENCE, NULL_TAG_ARG };

struct Case {
    const char *name;
    Expect expect;
    // Gets the whole sample, since most faults are placed by its offsets.
    std::function<void(Sample &)> damage;
    const char *message = nullptr;  // of a refused file
};

// A case prints as its name, so that the test names stay the same from one
// build to the next (not the bytes of the record, pointers included).
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// First block of the data pass that holds records after the sample_all one.
uint32_t block_of(uint32_t off) { return off & ~511u; }

// Words at 4 to 32 belong to the file header. A set top bit marks an absolute reference, while a
// reference in a data record counts from its own slot: at data_all + 56, the "str" slot, storing 8
// minus the slot's offset points to byte 8 of the file. Sizes in the header are in units of 512
// bytes, so 0x00800001 units come to 4 GiB plus 512 bytes.
const Case kCases[] = {
    {"BadMagic", REFUSED, [](Sample &s) { s.bytes[0] = 'Y'; }, "not an XYL file (bad magic number)"},
    {"TruncatedHeader", REFUSED, [](Sample &s) { s.bytes.resize(100); }, "file too short for an XYL file header"},
    {"TruncatedFile", REFUSED, [](Sample &s) { s.bytes.resize(s.bytes.size() - 512); }, "file is truncated"},
    {"BeyondTheFormatsLimit", REFUSED, [](Sample &s) { put32(s.bytes, 32, 0x00800001u); },
     "file beyond the XYL format's 4 GiB limit"},
    {"WrongVersion", REFUSED, [](Sample &s) { put32(s.bytes, 8, 2); }, "unsupported XYL file version"},
    {"DirectorySizeNotWhole", REFUSED, [](Sample &s) { put32(s.bytes, 28, 1000); }, "damaged file header"},
    {"DirectoryEntryPastTheEnd", REFUSED,
     [](Sample &s) { put32(s.bytes, 512, 0x80000000u | uint32_t(s.bytes.size() + 4096)); }, "damaged tag directory"},
    {"DirectoryEntryIntoBlockHeader", REFUSED,
     [](Sample &s) { put32(s.bytes, 516, 0x80000000u | (s.dirsize + 4)); }, "damaged tag directory"},
    {"DirectoryEntryNotAbsolute", REFUSED,
     [](Sample &s) { put32(s.bytes, 520, get32(s.bytes, 520) & 0x7FFFFFFFu); }, "damaged tag directory"},
    {"BytesValidAbove512", REFUSED, [](Sample &s) { put16(s.bytes, s.dirsize + 1024 + 8, 520); }, "damaged block header"},
    {"BytesValidBelow16", REFUSED, [](Sample &s) { put16(s.bytes, s.dirsize + 8, 8); }, "damaged block header"},
    {"BlockGeneration", REFUSED, [](Sample &s) { put32(s.bytes, s.dirsize + 512 + 4, 5); }, "damaged block header"},
    {"BlockTagWord", REFUSED, [](Sample &s) { put32(s.bytes, s.dirsize + 512, 0x12345678); }, "damaged block header"},
    {"DerivedTypeIsItsOwnBase", REFUSED,
     [](Sample &s) { put32(s.bytes, s.rec("xyl_name") + 12, 0x80000000u | s.id("xyl_name")); }, "cycle of derived types"},
    {"CycleOfTwoDerivedTypes", REFUSED,
     [](Sample &s) { put32(s.bytes, s.rec("xyl_size") + 12, 0x80000000u | s.id("xyl_self_size")); }, "cycle of derived types"},
    {"TypeNameWithoutNul", REFUSED,
     [](Sample &s) {
         // Dropping the top bit leaves the string record's file offset. Its size word, at 4,
         // includes the 8 bytes before the characters, so size - 8 covers the characters and any
         // padding, and no NUL is left.
         uint32_t str = get32(s.bytes, s.rec("sample_inner") + 4) & 0x7FFFFFFFu;
         uint32_t size = get32(s.bytes, str + 4);
         memset(&s.bytes[str + 8], 'A', size - 8);
     }, "damaged tag record"},
    {"MetaTypeThatIsNoMeta", REFUSED,
     [](Sample &s) { put32(s.bytes, s.rec("sample_inner"), 0x80000002u | s.id("xyl_int32")); }, "tag record of an unknown meta type"},
    {"SlotTypeOutOfRange", REFUSED,
     [](Sample &s) {
         // The word at 12 of the tag record leads to the slot array, in which the type of a slot
         // is replaced. As an id, 60000 would be directory index 14872.
         uint32_t arr = get32(s.bytes, s.rec("sample_inner") + 12) & 0x7FFFFFFFu;
         put32(s.bytes, arr + 12, 0x80000000u | 60000);
     }, "damaged tag record"},
    {"StructSizeBelowItsSlots", REFUSED, [](Sample &s) { put32(s.bytes, s.rec("sample_all") + 16, 8); }, "type with an impossible slot layout"},
    {"FileHeaderTagWord", REFUSED, [](Sample &s) { put32(s.bytes, 4, 0x80000002u | 60000); }, "damaged file header"},
    {"StringWithoutNul", DAMAGED_RECORD,
     [](Sample &s) {
         // The same fault as in TypeNameWithoutNul, but in a data record, so the file must still
         // open.
         uint32_t size = get32(s.bytes, s.data_str + 4);
         memset(&s.bytes[s.data_str + 8], 'A', size - 8);
     }},
    {"ZeroSizeRecord", DAMAGED_RECORD, [](Sample &s) { put32(s.bytes, s.data_arr + 4, 0); }},
    {"RecordSizePastTheBlock", DAMAGED_RECORD, [](Sample &s) { put32(s.bytes, s.data_arr + 4, 4000); }},
    {"UnknownTagId", DAMAGED_RECORD,
     [](Sample &s) { put32(s.bytes, s.data_all, 0x80000002u | 60000); }},
    {"ZeroTagWord", DAMAGED_RECORD, [](Sample &s) { put32(s.bytes, s.data_all, 0); }},
    {"ReferencePastTheEnd", NULL_REFERENCE,
     [](Sample &s) { put32(s.bytes, s.data_all + 56, 0x7FFFFFF0u); }},
    {"ReferenceIntoTheHeader", NULL_REFERENCE,
     [](Sample &s) { put32(s.bytes, s.data_all + 56, uint32_t(-int32_t(s.data_all + 56) + 8)); }},
    {"ScheduleOffsetOutsideTheBlocks", NULL_TAG_ARG,
     [](Sample &s) {
         // Only the low half of the tag word changes; the upper half keeps the type, so the record
         // must still read as a struct.
         uint32_t w = get32(s.bytes, s.first_event);
         put32(s.bytes, s.first_event, (w & 0xFFFF0000u) | 0x8001u);
     }},
};

// The one-call walk and the counting pass give what the walk with
// xyl_get_next_record, xyl_get_kind and xyl_get_tag_arg gives, damaged
// records included.
void expect_quick_walk_agrees(xyl_reader_t r)
{
    int64_t structs = 0, events = 0, types = 0;
    for (xyl_handle_t h = xyl_get_file_header(r); h;) {
        // Both start with values that are wrong at the end of the walk, where 0 is expected, so a
        // call that leaves them untouched is noticed.
        int kind = -1;
        xyl_handle_t arg = 1;
        xyl_handle_t next = xyl_get_next_record_info(h, &kind, &arg);
        // A mismatch leaves this helper at once, as the loop would otherwise go on from a handle
        // that is already wrong.
        ASSERT_EQ(next, xyl_get_next_record(h));
        EXPECT_EQ(kind, next ? xyl_get_kind(next) : 0);
        EXPECT_EQ(arg, next ? xyl_get_tag_arg(next) : 0u);
        // The tallies are for next, not h, so the file header the walk starts from is not among
        // them.
        structs += next && kind == XYL_KIND_STRUCT;
        events += next && kind == XYL_KIND_STRUCT && arg != 0;
        types += next && kind == XYL_KIND_TYPE;
        h = next;
    }
    EXPECT_EQ(xyl_count_records(r, XYL_KIND_STRUCT, 0), structs);
    // The last argument 1 narrows the count to records with a tag argument, which are the events.
    EXPECT_EQ(xyl_count_records(r, XYL_KIND_STRUCT, 1), events);
    EXPECT_EQ(xyl_count_records(r, XYL_KIND_TYPE, 0), types);
}

class DamagedFile : public ::testing::TestWithParam<Case> {};

// Runs once per case: damages a fresh sample, opens it, and either compares the error message or
// walks the file and checks the one effect the case names.
TEST_P(DamagedFile, IsRefusedOrReadsAsNone)
{
    Sample s = make_sample();
    ASSERT_GT(s.names.size(), 43u);
    // An offset of 0 would send the data-record faults into the file header and test something
    // else.
    ASSERT_NE(s.data_all, 0u);
    const Case &c = GetParam();
    c.damage(s);
    // An exact-size heap copy, so that a read past the end is reported.
    Bytes file(s.bytes);
    // Preset to null, so the check below shows that a refused file leaves no reader behind; that
    // is also why the early return ends none.
    xyl_reader_t r = nullptr;
    int rc = xyl_reader_begin(file.data(), file.size(), &r);
    if (c.expect == REFUSED) {
        EXPECT_NE(rc, 0);
        EXPECT_EQ(r, nullptr);
        EXPECT_STREQ(xyl_error_message(rc), c.message);
        return;
    }
    ASSERT_EQ(rc, 0) << xyl_error_message(rc);
    walk_stats st = walk_all(r);
    EXPECT_LT(st.records, 100000u);
    expect_quick_walk_agrees(r);
    // The records are found again by offset, since the reader of make_sample is gone. The offset
    // is taken from file, the copy this reader works on, not from s.bytes.
    xyl_handle_t all = 0, event = 0;
    for (xyl_handle_t h = xyl_get_file_header(r); h; h = xyl_get_next_record(h)) {
        uint32_t off = uint32_t(static_cast<const uint8_t *>(xyl_get_raw(h)) - file.data());
        if (off == s.data_all)
            all = h;
        if (off == s.first_event)
            event = h;
    }
    switch (c.expect) {
    case DAMAGED_RECORD:
        EXPECT_GT(st.damaged, 0u);
        // With the fault in the string or the array, sample_all itself is intact and one of its
        // two references must read as null. With the fault in sample_all, it has no slots to look
        // at.
        if (all && xyl_get_kind(all) != XYL_KIND_NONE) {
            EXPECT_EQ(xyl_get_slot_named(all, "str") && xyl_get_slot_named(all, "arr"), false);
        }
        break;
    // The damage must stay within the one slot: no record counts as damaged and the neighbouring
    // "arr" still resolves.
    case NULL_REFERENCE:
        EXPECT_EQ(st.damaged, 0u);
        ASSERT_NE(all, 0u);
        EXPECT_EQ(xyl_get_slot_named(all, "str"), 0u);
        EXPECT_NE(xyl_get_slot_named(all, "arr"), 0u);
        break;
    case NULL_TAG_ARG:
        ASSERT_NE(event, 0u);
        EXPECT_EQ(xyl_get_kind(event), XYL_KIND_STRUCT);
        EXPECT_EQ(xyl_get_tag_arg(event), 0u);
        break;
    default:
        break;
    }
    xyl_reader_end(r);
}

// The generator puts the case's name at the end of the test name, as in
// Faults/DamagedFile.IsRefusedOrReadsAsNone/BadMagic, so the names in kCases must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Faults, DamagedFile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

// A walk goes on behind a damaged record: the records of later blocks are
// all still met.
TEST(DamagedWalk, GoesOnInTheNextBlock)
{
    Sample s = make_sample();
    size_t before = 0;
    {
        // The count of the undamaged file is taken first, and this reader is ended before the
        // bytes under it change.
        xyl_reader_t r;
        ASSERT_EQ(xyl_reader_begin(s.bytes.data(), s.bytes.size(), &r), 0);
        before = walk_all(r).records;
        xyl_reader_end(r);
    }
    put32(s.bytes, s.data_all, 0);
    xyl_reader_t r;
    ASSERT_EQ(xyl_reader_begin(s.bytes.data(), s.bytes.size(), &r), 0);
    // Rounds down to a multiple of 512, so a record at 1300 lies in the block at 1024.
    uint32_t damaged_block = block_of(s.data_all);
    size_t later = 0;
    bool seen_damaged = false;
    for (xyl_handle_t h = xyl_get_file_header(r); h; h = xyl_get_next_record(h)) {
        uint32_t off = uint32_t(static_cast<const uint8_t *>(xyl_get_raw(h)) - s.bytes.data());
        if (xyl_get_kind(h) == XYL_KIND_NONE) {
            // The zeroed record must be the only one of kind 0; its neighbours are not to be
            // misread.
            EXPECT_EQ(off, s.data_all);
            EXPECT_EQ(xyl_get_type_name(h), nullptr);
            EXPECT_EQ(xyl_get_slot_count(h), 0);
            EXPECT_EQ(xyl_get_tag_arg(h), 0u);
            seen_damaged = true;
        } else if (off > damaged_block + 512) {
            // Counts records behind the damaged block. The next block begins with its own header,
            // so no record lies exactly at damaged_block + 512.
            ++later;
        }
    }
    EXPECT_TRUE(seen_damaged);
    EXPECT_GT(later, 0u);
    // The total falls because the walk leaves the damaged block early and misses the records that
    // followed in it.
    EXPECT_LT(walk_all(r).records, before);
    xyl_reader_end(r);
}

// Layouts the writer does not make but the format allows: a self-relative
// reference back to an earlier record, and a file whose header was never
// completed (block_count 0: the file's own size counts).
TEST(ForeignLayouts, BackwardReferenceAndUnclosedFile)
{
    Sample s = make_sample();
    uint32_t tag_pass_str = 0;
    {
        xyl_reader_t r;
        ASSERT_EQ(xyl_reader_begin(s.bytes.data(), s.bytes.size(), &r), 0);
        for (xyl_handle_t h = xyl_get_file_header(r); h; h = xyl_get_next_record(h)) {
            const char *tn = xyl_get_type_name(h);
            if (tn && strcmp(tn, "sample_all") == 0) {
                // The first sample_all met is the one of the tag pass; its string lies before the
                // data pass and serves as the target to point back to.
                tag_pass_str = offset_of(s.bytes, xyl_get_slot_named(h, "str"));
                break;
            }
        }
        xyl_reader_end(r);
    }
    ASSERT_LT(tag_pass_str, s.data_all);
    uint32_t slot = s.data_all + 56;
    // The slot holds target minus slot, wrapped to 32 bits: from a slot at 9000 to a string at
    // 5000 it is -4000, stored as 0xFFFFF060.
    put32(s.bytes, slot, uint32_t(int32_t(tag_pass_str) - int32_t(slot)));
    uint32_t units = get32(s.bytes, 32);
    // With the count zeroed the reader must work it out from the file size, and the check below
    // expects the same number of units.
    put32(s.bytes, 32, 0);
    xyl_reader_t r;
    ASSERT_EQ(xyl_reader_begin(s.bytes.data(), s.bytes.size(), &r), 0);
    EXPECT_EQ(xyl_get_block_count(r), units);
    xyl_handle_t all = 0;
    uint64_t events = 0;
    for (xyl_handle_t h = xyl_get_file_header(r); h; h = xyl_get_next_record(h)) {
        if (offset_of(s.bytes, h) == s.data_all)
            all = h;
        events += xyl_get_tag_arg(h) != 0;
    }
    // All events the writer was asked for are met, so the missing count cuts nothing off.
    EXPECT_EQ(events, 40u);
    ASSERT_NE(all, 0u);
    xyl_handle_t str = xyl_get_slot_named(all, "str");
    EXPECT_EQ(offset_of(s.bytes, str), tag_pass_str);
    EXPECT_STREQ(xyl_get_chars(str), "hello, reader");
    xyl_reader_end(r);
    // Unwritten (zero) units at the end of an unclosed file end it.
    s.bytes.resize(s.bytes.size() + 2048, 0);
    // Four zero units were added, yet the count must stay the same. A new reader is needed because
    // resizing may have moved the buffer.
    ASSERT_EQ(xyl_reader_begin(s.bytes.data(), s.bytes.size(), &r), 0);
    EXPECT_EQ(xyl_get_block_count(r), units);
    xyl_reader_end(r);
}

}  // namespace
