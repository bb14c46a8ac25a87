// Files written by the project's writer, read back through the reader: tag
// records, slot tables and offsets, values of every width, references of
// both passes, events with their schedule records, handles.
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "mapped_trace.h"
#include "sample_trace.h"
#include "tag.h"
#include "xyl.h"

namespace {

// This fixture writes a sample trace to a temporary file, maps it and reads it back through the C
// reader interface. A test starts with write(), which fills path, tags, shape and m; records()
// then walks the file from its header, and the tests compare what the handles yield with the
// writer's own tags or with literal figures. Since the writer's tag directory lives in the same
// process, its offsets, ids and names serve directly as expected values. Handles taken from
// m.reader stay usable until m is destroyed, after TearDown.
class ReaderTest : public ::testing::Test {
protected:
    std::string path;
    sample_tags tags{};
    sample_shape shape;
    mapped_trace m;

    // Has to run before records() or any use of m. It returns void because the ASSERT_ macros
    // leave the enclosing function with a plain return.
    void write(const sample_shape &s)
    {
        shape = s;
        const char *dir = getenv("XYL_BINARY_DIR");
        path = std::string(dir ? dir : "/tmp") + "/reader_test_XXXXXX";
        // mkstemp replaces the six X characters inside path itself, so path holds the real file
        // name afterwards. The descriptor is closed at once because write_sample_trace opens the
        // file again by name.
        int fd = mkstemp(path.data());
        ASSERT_GE(fd, 0);
        close(fd);
        ASSERT_TRUE(write_sample_trace(path.c_str(), shape, &tags));
        ASSERT_TRUE(m.open(path));
    }
    // Removing the name while m still maps the file is fine on POSIX: the pages live until munmap
    // in m's destructor, which runs after TearDown. An empty path means that no file was created.
    void TearDown() override
    {
        if (!path.empty())
            unlink(path.c_str());
    }
    // Collects the walk in order, type records included, starting with the file header. Handle 0
    // ends the loop, so a reader that failed to find a next record shows up as a short list and
    // not as an error here.
    std::vector<xyl_handle_t> records()
    {
        std::vector<xyl_handle_t> v;
        for (xyl_handle_t h = xyl_get_file_header(m.reader); h; h = xyl_get_next_record(h))
            v.push_back(h);
        return v;
    }
    // Keeps walk order, so with records_of("sample_all") index 0 is the record written before the
    // tags and index 1 the one written after them. A record without a type name is passed over
    // before strcmp could see a null.
    std::vector<xyl_handle_t> records_of(const char *type_name)
    {
        std::vector<xyl_handle_t> v;
        for (xyl_handle_t h : records()) {
            const char *n = xyl_get_type_name(h);
            if (n && strcmp(n, type_name) == 0)
                v.push_back(h);
        }
        return v;
    }
    // Byte distance from the start of rec to v. It equals a slot offset just for values stored
    // inside the record; a slot that holds a reference yields the target record, whose address
    // says nothing about the slot.
    static ptrdiff_t offset_in(xyl_handle_t rec, xyl_handle_t v)
    {
        return static_cast<const char *>(xyl_get_raw(v)) - static_cast<const char *>(xyl_get_raw(rec));
    }
};

// The name a slot is looked up by: an unnamed slot answers to the name of its type.
std::string slot_name(const tag_slot &s) { return s.name ? s.name : s.slot_tag->name; }

TEST_F(ReaderTest, TypeRecordsMatchTheWritersTags)
{
    write({});
    std::vector<xyl_handle_t> types;
    for (xyl_handle_t h : records())
        if (xyl_is_type(h))
            types.push_back(h);
    // Tag records are written in directory order.
    ASSERT_EQ(types.size(), size_t(tagdir->count));
    // Tag ids begin at 512 and go up by 4 in directory order, so (tag_id - 512) / 4 is the index
    // into types: id 512 gives 0 and id 528 gives 4. This works because types was filled in the
    // same order, which the count check above and the name check below confirm.
    for (uint32_t i = 0; i < tagdir->count; ++i) {
        tag_t *t = tagdir->tagdir_tags[i];
        xyl_handle_t h = types[i];
        SCOPED_TRACE(t->name);
        EXPECT_STREQ(xyl_type_get_name(h), t->name);
        EXPECT_EQ(xyl_type_get_kind(h), t->kind);
        EXPECT_EQ(xyl_get_kind(h), XYL_KIND_TYPE);
        EXPECT_STREQ(xyl_get_type_name(h), t->meta->name);
        EXPECT_EQ(xyl_get_type(h), types[(t->meta->tag_id - 512) / 4]);
        EXPECT_EQ(static_cast<const char *>(xyl_get_raw(h)) - static_cast<const char *>(m.addr),
                  ptrdiff_t(t->rec_off));
        for (tag_t *p : t->props)
            EXPECT_EQ(xyl_type_get_property(h, p->name), types[(p->tag_id - 512) / 4]) << p->name;
        EXPECT_EQ(xyl_type_get_property(h, "no_such_property"), 0u);
        // A base is expected just for tags whose meta tag is the derived one; a tag of another
        // kind has to answer 0, even where the writer's structure has a base field.
        if (t->meta == &g_derived_type_tag && t->base)
            EXPECT_EQ(xyl_type_get_base(h), types[(t->base->tag_id - 512) / 4]);
        else
            EXPECT_EQ(xyl_type_get_base(h), 0u);
        // The record's own slots are its meta tag's, unnamed ones answering
        // to their type's name.
        ASSERT_EQ(xyl_get_slot_count(h), int(t->meta->slots.size()));
        for (size_t k = 0; k < t->meta->slots.size(); ++k) {
            const tag_slot &s = t->meta->slots[k];
            EXPECT_EQ(xyl_get_slot_name(h, int(k)), slot_name(s));
            EXPECT_EQ(xyl_get_slot_offset(h, int(k)), int(s.slot_off));
            EXPECT_EQ(xyl_get_slot_index(h, slot_name(s).c_str()), int(k));
        }
        xyl_handle_t name = xyl_get_slot_named(h, "xyl_name");
        EXPECT_EQ(xyl_get_kind(name), XYL_KIND_STRING);
        EXPECT_STREQ(xyl_get_chars(name), t->name);
        // Slot lookup and xyl_get_type reach the meta type by separate calls but must end at the
        // same handle, as there is one handle per record.
        EXPECT_EQ(xyl_get_slot_named(h, "xyl_tag"), xyl_get_type(h));
        // The checks below compare the slot arrays of a type record, and a type without slots has
        // nothing to compare.
        if (t->slots.empty())
            continue;
        xyl_handle_t st = xyl_get_slot_named(h, "xyl_slot_types");
        ASSERT_EQ(xyl_get_element_count(st), int(t->slots.size()));
        xyl_handle_t sn = xyl_get_slot_named(h, "xyl_slot_names");
        for (size_t k = 0; k < t->slots.size(); ++k) {
            EXPECT_EQ(xyl_get_element(st, int(k)), types[(t->slots[k].slot_tag->tag_id - 512) / 4]);
            if (t->meta == &g_array_type_tag)
                continue;  // array types carry no slot names
            xyl_handle_t n = xyl_get_element(sn, int(k));
            // An unnamed slot keeps its place in the name array as a null reference. That keeps
            // the index k aligned between names and types; dropping the entry would shift the
            // names after it.
            if (t->slots[k].name)
                EXPECT_STREQ(xyl_get_chars(n), t->slots[k].name);
            else
                EXPECT_EQ(n, 0u);
        }
        if (t->meta == &g_probe_type_tag) {
            EXPECT_STREQ(xyl_get_chars(xyl_get_slot_named(h, "xyl_string")), t->attrs);
        }
    }
}

// Every record of a type with slots: the slot table the reader built is the
// one the writer realized (names, offsets, kinds, declared types).
TEST_F(ReaderTest, SlotOffsetsAreTheRealizedOnes)
{
    write({});
    // Records name their type by string, so this map leads from a record back to the writer's tag.
    // The later at() throws on a name the directory lacks, which fails the test.
    std::map<std::string, tag_t *> by_name;
    for (uint32_t i = 0; i < tagdir->count; ++i)
        by_name[tagdir->tagdir_tags[i]->name] = tagdir->tagdir_tags[i];
    int checked = 0;
    for (xyl_handle_t h : records()) {
        // Type records have their own test, and strings and arrays have elements in place of
        // slots. What is left are the struct records, headers and events among them.
        if (xyl_is_type(h) || xyl_get_kind(h) != XYL_KIND_STRUCT)
            continue;
        tag_t *t = by_name.at(xyl_get_type_name(h));
        SCOPED_TRACE(t->name);
        ASSERT_EQ(xyl_get_slot_count(h), int(t->slots.size()));
        for (size_t k = 0; k < t->slots.size(); ++k) {
            const tag_slot &s = t->slots[k];
            EXPECT_EQ(xyl_get_slot_name(h, int(k)), slot_name(s));
            EXPECT_EQ(xyl_get_slot_offset(h, int(k)), int(s.slot_off));
            xyl_handle_t v = xyl_get_slot_indexed(h, int(k));
            // Lookup by name and by index must agree on the handle, also for a null reference,
            // where both give 0.
            EXPECT_EQ(xyl_get_slot_named(h, slot_name(s).c_str()), v);
            // Offset, kind and type name are compared for scalars, which lie inside the record. A
            // reference slot yields the record it points to, or 0, so its value has no offset
            // within h.
            if (xyl_is_scalar(v)) {
                EXPECT_EQ(offset_in(h, v), ptrdiff_t(s.slot_off));
                EXPECT_EQ(xyl_get_kind(v), get_kind(s.slot_tag));
                EXPECT_STREQ(xyl_get_type_name(v), s.slot_tag->name);
            }
        }
        ++checked;
    }
    // Guards against a walk that ends early or skips too much, in which case the loop would check
    // nothing and still pass.
    EXPECT_GT(checked, 6);
}

// Both sample_all records, the tag-pass one (absolute references) and the
// data-pass one (self-relative), hold every value as written.
TEST_F(ReaderTest, ValuesOfEveryWidthReadBack)
{
    write({});
    sample_values v;
    auto all = records_of("sample_all");
    // write_sample_trace calls put_all twice, once before the tag records and once after the
    // directory.
    ASSERT_EQ(all.size(), 2u);
    for (xyl_handle_t h : all) {
        auto s = [&](const char *n) { return xyl_get_slot_named(h, n); };
        EXPECT_EQ(xyl_get_char(s("c")), v.c);
        EXPECT_EQ(xyl_get_int8(s("i8")), v.i8);
        // The unsigned fields are read through the signed getter of the same width and cast back,
        // which keeps the bits: 250 read as a signed byte is -6, and the cast to uint8_t gives 250
        // again.
        EXPECT_EQ(uint8_t(xyl_get_int8(s("u8"))), v.u8);
        EXPECT_EQ(xyl_get_int16(s("i16")), v.i16);
        EXPECT_EQ(uint16_t(xyl_get_int16(s("u16"))), v.u16);
        EXPECT_EQ(xyl_get_int32(s("i32")), v.i32);
        EXPECT_EQ(uint32_t(xyl_get_int32(s("u32"))), v.u32);
        EXPECT_EQ(uint32_t(xyl_get_int32(s("op"))), v.op);
        EXPECT_EQ(xyl_get_int64(s("i64")), v.i64);
        EXPECT_EQ(uint64_t(xyl_get_int64(s("u64"))), v.u64);
        EXPECT_EQ(xyl_get_float32(s("f32")), v.f32);
        EXPECT_EQ(xyl_get_float64(s("f64")), v.f64);
        // Kinds follow the declared type through derived bases.
        EXPECT_EQ(xyl_get_kind(s("u8")), XYL_KIND_UINT8);
        EXPECT_EQ(xyl_get_kind(s("op")), XYL_KIND_UINT32);
        EXPECT_STREQ(xyl_get_type_name(s("op")), "xyl_opaque");
        EXPECT_NE(xyl_type_get_property(xyl_get_type(s("op")), "xyl_opaque"), 0u);
        EXPECT_EQ(xyl_type_get_property(xyl_get_type(s("u32")), "xyl_opaque"), 0u);
        // Getters of another width convert the value.
        EXPECT_EQ(xyl_get_int64(s("i8")), -5);
        EXPECT_EQ(xyl_get_int64(s("u32")), int64_t(v.u32));
        EXPECT_EQ(xyl_get_float64(s("f32")), 1.5);
        EXPECT_EQ(xyl_get_int64(s("f64")), INT64_MIN);  // saturated
        // A string is a record of its own reached by reference. Its element count is the strlen
        // value, without the terminator, and its elements are single characters.
        xyl_handle_t str = s("str");
        EXPECT_EQ(xyl_get_kind(str), XYL_KIND_STRING);
        EXPECT_TRUE(xyl_is_record(str));
        EXPECT_STREQ(xyl_get_chars(str), v.str);
        EXPECT_EQ(xyl_get_element_count(str), int(strlen(v.str)));
        EXPECT_EQ(xyl_get_char(xyl_get_element(str, 1)), 'e');
        xyl_handle_t arr = s("arr");
        EXPECT_EQ(xyl_get_kind(arr), XYL_KIND_ARRAY);
        ASSERT_EQ(xyl_get_element_count(arr), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(xyl_get_int32(xyl_get_element(arr, i)), v.arr[i]);
        // An index one past the end and a negative one both give handle 0, so callers may probe
        // without checking the count first.
        EXPECT_EQ(xyl_get_element(arr, 3), 0u);
        EXPECT_EQ(xyl_get_element(arr, -1), 0u);
        xyl_handle_t inner = s("inner");
        EXPECT_EQ(xyl_get_kind(inner), XYL_KIND_STRUCT);
        EXPECT_EQ(xyl_get_int32(xyl_get_slot_named(inner, "a")), v.inner_a);
        EXPECT_STREQ(xyl_get_chars(xyl_get_slot_named(inner, "s")), v.inner_s);
        // put_all leaves this slot unset, so it reads as a null reference. The record's tag word
        // is a plain one without a schedule offset, hence no tag argument either.
        EXPECT_EQ(s("none"), 0u);
        EXPECT_EQ(xyl_get_tag_arg(h), 0u);
    }
}

// Events: the packed tag word names the probe type and the schedule record
// before or after the event, also across block boundaries.
TEST_F(ReaderTest, EventsYieldTheirScheduleRecords)
{
    // With 300 events and a new schedule record for each 5 of them, 60 schedule records are
    // expected.
    write({300, 5, true});
    auto sched = records_of("xyl_user_schedule");
    ASSERT_EQ(sched.size(), 60u);
    uint64_t n = 0;
    for (xyl_handle_t h : records()) {
        xyl_handle_t s = xyl_get_tag_arg(h);
        // A tag argument marks an event; headers, schedule records and the sample_all records have
        // none and are not counted in n.
        if (xyl_get_kind(h) != XYL_KIND_STRUCT || s == 0)
            continue;
        SCOPED_TRACE(n);
        EXPECT_STREQ(xyl_get_type_name(h), "probe_a");
        // Event n belongs to schedule record n / 5. For n = 7 that is sched[1], written at event
        // 5, with tid 100 + 1 = 101 and time_base 5 * 1000000. The division n / 5 * 5 rounds n
        // down to the event that started the group.
        EXPECT_EQ(s, sched[n / 5]);  // the same handle as the walk's
        EXPECT_EQ(xyl_get_int32(xyl_get_slot_named(s, "tid")), int32_t(100 + n / 5));
        EXPECT_EQ(xyl_get_int64(xyl_get_slot_named(s, "time_base")), int64_t(n / 5 * 5) * 1000000);
        EXPECT_EQ(uint32_t(xyl_get_int32(xyl_get_slot_named(h, "time_delta"))), n);
        EXPECT_EQ(xyl_get_int64(xyl_get_slot_named(h, "arg1")), -1000 * int64_t(n));
        EXPECT_EQ(std::string(xyl_get_chars(xyl_get_slot_named(h, "label"))), "ev" + std::to_string(n));
        // The upper half of the packed tag word holds the probe's tag id, so the tag slot must
        // still resolve to the probe type record although the lower half carries an offset.
        xyl_handle_t probe = xyl_get_slot_named(h, "xyl_tag");
        EXPECT_TRUE(xyl_is_type(probe));
        EXPECT_EQ(probe, xyl_get_type(h));
        EXPECT_STREQ(xyl_get_chars(xyl_get_slot_named(probe, "xyl_name")), "probe_a");
        EXPECT_STREQ(xyl_get_chars(xyl_get_slot_named(probe, "xyl_string")), "probe_a: two arguments");
        // What the merge command reads of a probe type record.
        xyl_handle_t names_type = xyl_get_type(xyl_get_slot_named(probe, "xyl_slot_names"));
        EXPECT_STREQ(xyl_type_get_name(names_type), "xyl_slot_names");
        EXPECT_STREQ(xyl_type_get_name(xyl_type_get_base(names_type)), "xyl_name_array");
        // sample_pid is derived from int32: the type name stays that of the derived type, while
        // the kind comes from its base.
        xyl_handle_t pid = xyl_get_slot_named(s, "pid");
        EXPECT_STREQ(xyl_get_type_name(pid), "sample_pid");
        EXPECT_EQ(xyl_get_kind(pid), XYL_KIND_INT32);
        EXPECT_EQ(xyl_get_int32(pid), 4242);
        ++n;
    }
    // Without this total, events that lost their schedule record would be skipped above and go
    // unnoticed.
    EXPECT_EQ(n, 300u);
    // More than 20 blocks means that events and their schedule records were spread over many block
    // boundaries. The second check ties the reader's count to the 512-byte block size.
    EXPECT_GT(xyl_get_block_count(m.reader), 20u);
    EXPECT_EQ(xyl_get_block_count(m.reader), m.size / 512);
}

// One handle per record; handles of two readers never mix, and those of an
// ended reader read as none.
TEST_F(ReaderTest, HandlesLocateTheirReader)
{
    write({});
    mapped_trace other;
    // A second mapping and reader over the same file, so equal records exist under two readers at
    // once.
    ASSERT_TRUE(other.open(path));
    auto a = records();
    std::vector<xyl_handle_t> b;
    for (xyl_handle_t h = xyl_get_file_header(other.reader); h; h = xyl_get_next_record(h))
        b.push_back(h);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NE(a[i], b[i]);
        // The two mappings lie at different addresses, so the comparison is by file offset.
        EXPECT_EQ(static_cast<const char *>(xyl_get_raw(a[i])) - static_cast<const char *>(m.addr),
                  static_cast<const char *>(xyl_get_raw(b[i])) - static_cast<const char *>(other.addr));
        EXPECT_EQ(xyl_get_kind(a[i]), xyl_get_kind(b[i]));
    }
    // A string reached by reference is the record the walk met.
    xyl_handle_t all = records_of("sample_all")[1];
    xyl_handle_t str = xyl_get_slot_named(all, "str");
    // put_all allocates the record and then its string, with nothing between them, so in this
    // record's case the string is also the next record of the walk.
    EXPECT_EQ(xyl_get_next_record(all), str);
    xyl_reader_end(other.reader);
    // The reader was ended by hand; clearing the pointer keeps the destructor from ending it a
    // second time. The mapping itself stays until then.
    other.reader = nullptr;
    EXPECT_EQ(xyl_get_kind(b[1]), XYL_KIND_NONE);
    EXPECT_EQ(xyl_get_next_record(b[1]), 0u);
    EXPECT_EQ(xyl_get_raw(b[1]), nullptr);
    // Ending one reader must leave the handles of the other alive.
    EXPECT_NE(xyl_get_kind(a[1]), XYL_KIND_NONE);
    EXPECT_EQ(xyl_get_slot_named(b[1], "c"), 0u);
}

TEST_F(ReaderTest, NoneAndWrongHandlesGiveNothing)
{
    write({});
    xyl_handle_t all = records_of("sample_all")[0];
    // The three cases are no handle, a live handle of the wrong sort (a struct is neither scalar,
    // string, array nor type) and a number that was not obtained from a reader. Each getter
    // answers with its zero or null value.
    for (xyl_handle_t h : {xyl_handle_t(0), all, xyl_handle_t(0x1234567812345678ull)}) {
        EXPECT_EQ(xyl_get_int32(h), 0);
        EXPECT_EQ(xyl_get_int64(h), 0);
        EXPECT_EQ(xyl_get_float64(h), 0.0);
        EXPECT_EQ(xyl_get_char(h), 0);
        EXPECT_EQ(xyl_get_chars(h), nullptr);
        EXPECT_EQ(xyl_get_element_count(h), 0);
        EXPECT_EQ(xyl_type_get_name(h), nullptr);
        EXPECT_EQ(xyl_is_scalar(h), 0);
    }
    // A scalar inside a record has a handle too, but it has no slots and is no step of the walk.
    xyl_handle_t i8 = xyl_get_slot_named(all, "i8");
    EXPECT_EQ(xyl_get_slot_named(i8, "c"), 0u);
    EXPECT_EQ(xyl_get_slot_count(i8), 0);
    EXPECT_EQ(xyl_get_next_record(i8), 0u);
    EXPECT_EQ(xyl_get_slot_named(all, "no_such_slot"), 0u);
    EXPECT_EQ(xyl_get_slot_named(all, nullptr), 0u);
    EXPECT_EQ(xyl_get_slot_index(all, "no_such_slot"), -1);
    EXPECT_EQ(xyl_get_slot_indexed(all, 99), 0u);
    EXPECT_EQ(xyl_get_slot_name(all, -1), nullptr);
    EXPECT_EQ(xyl_get_slot_offset(all, 99), -1);
    // A buffer reused for another name finds the other slot.
    char buf[16];
    // The same address is passed with different contents, so a lookup that remembered the name by
    // pointer alone would return the i8 slot for u8. The last case, "i", is a prefix of several
    // slot names and must match none of them.
    strcpy(buf, "i8");
    EXPECT_EQ(xyl_get_int8(xyl_get_slot_named(all, buf)), -5);
    strcpy(buf, "u8");
    EXPECT_EQ(uint8_t(xyl_get_int8(xyl_get_slot_named(all, buf))), 250);
    strcpy(buf, "i");
    EXPECT_EQ(xyl_get_slot_named(all, buf), 0u);
    EXPECT_EQ(xyl_reader_begin(nullptr, 0, nullptr), xyl_reader_begin(nullptr, 0, nullptr));
    // Starting from a non-null value shows that a failed begin writes null to the result, so a
    // caller testing the pointer is not misled by what it held before.
    xyl_reader_t r = reinterpret_cast<xyl_reader_t>(1);
    EXPECT_NE(xyl_reader_begin(nullptr, 100, &r), 0);
    EXPECT_EQ(r, nullptr);
    EXPECT_STRNE(xyl_error_message(9999), "");
}

// A merge keeps one reader per rank open; handles of ended readers stay
// dead while later readers come and go.
TEST_F(ReaderTest, ManyReadersAndEndedOnes)
{
    write({});
    std::vector<xyl_reader_t> open;
    // All 600 readers share the bytes mapped by m, whose own reader stays open as well. Readers do
    // not own the memory, so ending them leaves the mapping in place.
    for (int i = 0; i < 600; ++i) {
        xyl_reader_t r;
        ASSERT_EQ(xyl_reader_begin(m.addr, m.size, &r), 0) << i;
        open.push_back(r);
    }
    xyl_handle_t old = xyl_get_file_header(open[0]);
    for (xyl_reader_t r : open)
        EXPECT_EQ(xyl_get_kind(xyl_get_file_header(r)), XYL_KIND_STRUCT);
    for (xyl_reader_t r : open)
        xyl_reader_end(r);
    EXPECT_EQ(xyl_get_kind(old), XYL_KIND_NONE);
    // Each new reader may take up resources the ended ones gave back. The old handle has to stay
    // dead even so, which a handle identifying just a reusable position would not ensure.
    for (int i = 0; i < 50; ++i) {
        xyl_reader_t r;
        ASSERT_EQ(xyl_reader_begin(m.addr, m.size, &r), 0);
        EXPECT_EQ(xyl_get_kind(old), XYL_KIND_NONE);
        EXPECT_EQ(xyl_get_slot_named(old, "block_count"), 0u);
        xyl_reader_end(r);
    }
}

// What the format itself fixes, as literal figures: the built-in types in
// directory order with their kinds, and the layout rule (alignment of each
// slot's type, references 4 bytes, size rounded up to 4 only).
TEST_F(ReaderTest, BuiltinsAndLayoutAsTheFormatFixesThem)
{
    write({});
    // Position in this table is the directory index, and the kinds are plain numbers so that
    // renumbering the constants in the header is caught. Kind numbers do not follow directory
    // order: xyl_uint8 comes right after xyl_int8 but has 6 where xyl_int8 has 3.
    static const struct { const char *name; int kind; } builtins[] = {
        {"xyl_inline", 0}, {"xyl_tagged", 0}, {"xyl_scalar", 1}, {"xyl_char", 2},
        {"xyl_int8", 3}, {"xyl_uint8", 6}, {"xyl_int16", 4}, {"xyl_uint16", 7},
        {"xyl_int32", 5}, {"xyl_uint32", 8}, {"xyl_int64", 9}, {"xyl_uint64", 10},
        {"xyl_float32", 11}, {"xyl_float64", 12}, {"xyl_array", 13}, {"xyl_string", 14},
        {"xyl_type_array", 13}, {"xyl_name_array", 13}, {"xyl_derived", 0}, {"xyl_align", 8},
        {"xyl_derived_base", 16}, {"xyl_element_type", 16}, {"xyl_header_size", 8},
        {"xyl_name", 14}, {"xyl_opaque", 8}, {"xyl_properties", 13}, {"xyl_self_size", 8},
        {"xyl_size", 8}, {"xyl_slot_names", 13}, {"xyl_slot_types", 13}, {"xyl_tag", 16},
        {"xyl_tag_arg", 0}, {"xyl_type_size", 8}, {"xyl_struct", 15}, {"xyl_file_header", 15},
        {"xyl_block_header", 15}, {"xyl_type", 16}, {"xyl_array_type", 16},
        {"xyl_derived_type", 16}, {"xyl_scalar_type", 16}, {"xyl_struct_type", 16},
        {"xyl_probe_event", 16}, {"xyl_probe_type", 16}};
    std::vector<xyl_handle_t> types;
    for (xyl_handle_t h : records())
        if (xyl_is_type(h))
            types.push_back(h);
    // At least, not exactly: the sample's own types follow the built-in ones.
    ASSERT_GE(types.size(), 43u);
    for (size_t i = 0; i < 43; ++i) {
        EXPECT_STREQ(xyl_type_get_name(types[i]), builtins[i].name) << i;
        EXPECT_EQ(xyl_type_get_kind(types[i]), builtins[i].kind) << builtins[i].name;
    }
    // xyl_int8: a 20-byte xyl_scalar_type record, then its name string.
    xyl_handle_t i8 = types[4];
    EXPECT_STREQ(xyl_get_type_name(i8), "xyl_scalar_type");
    EXPECT_EQ(static_cast<const char *>(xyl_get_raw(xyl_get_next_record(i8))) -
                  static_cast<const char *>(xyl_get_raw(i8)),
              20);
    EXPECT_EQ(xyl_get_int32(xyl_get_slot_named(i8, "xyl_type_size")), 1);
    EXPECT_EQ(xyl_get_int32(xyl_get_slot_named(i8, "xyl_align")), 1);
    xyl_handle_t props = xyl_get_slot_named(i8, "xyl_properties");
    ASSERT_EQ(xyl_get_element_count(props), 2);
    EXPECT_EQ(xyl_get_element(props, 0), types[2]);
    EXPECT_EQ(xyl_get_element(props, 1), types[0]);
    // sample_all's slots, worked out by hand from the layout rule.
    static const struct { const char *name; int off; } layout[] = {
        {"xyl_tag", 0}, {"c", 4}, {"i8", 5}, {"u8", 6}, {"i16", 8}, {"u16", 10},
        {"i32", 12}, {"u32", 16}, {"op", 20}, {"i64", 24}, {"u64", 32}, {"f32", 40},
        {"f64", 48}, {"str", 56}, {"arr", 60}, {"inner", 64}, {"none", 68}};
    xyl_handle_t all = records_of("sample_all")[1];
    ASSERT_EQ(xyl_get_slot_count(all), 17);
    for (int i = 0; i < 17; ++i) {
        EXPECT_STREQ(xyl_get_slot_name(all, i), layout[i].name);
        EXPECT_EQ(xyl_get_slot_offset(all, i), layout[i].off) << layout[i].name;
    }
    EXPECT_EQ(xyl_get_int32(xyl_get_slot_named(xyl_get_type(all), "xyl_type_size")), 72);
    // The probe type and the file and block headers.
    xyl_handle_t ev = 0;
    // Takes the first event of the walk, known by its tag argument.
    for (xyl_handle_t h : records())
        if (xyl_get_tag_arg(h) && !ev)
            ev = h;
    ASSERT_NE(ev, 0u);
    // The tag word, time_delta and arg0 fill 0 to 12, so the 8-byte arg1 moves up to 16 and label
    // follows at 24. The size is 28, not 32: the end is rounded to 4 even though the record holds
    // an 8-byte value.
    EXPECT_EQ(xyl_get_slot_offset(ev, xyl_get_slot_index(ev, "arg1")), 16);
    EXPECT_EQ(xyl_get_slot_offset(ev, xyl_get_slot_index(ev, "label")), 24);
    EXPECT_EQ(xyl_get_int32(xyl_get_slot_named(xyl_get_type(ev), "xyl_type_size")), 28);
    EXPECT_STREQ(xyl_get_type_name(xyl_get_slot_named(ev, "xyl_tag")), "xyl_probe_type");
    xyl_handle_t fh = xyl_get_file_header(m.reader);
    EXPECT_EQ(xyl_get_slot_offset(fh, xyl_get_slot_index(fh, "block_count")), 28);
    EXPECT_EQ(uint32_t(xyl_get_int32(xyl_get_slot_named(fh, "block_count"))), m.size / 512);
}

}  // namespace
