// Type tags: the built-ins and their ids, realizing (offsets, sizes, kinds),
// the directory, and the tag records as the independent decoder reads them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tag.h"
#include "writer_test_util.h"
#include "xylw.h"

using namespace wtest;

namespace {

// What one built-in tag must look like, both in memory and in the decoder's output. Rows stand in
// directory order, because the boot test pairs row i with tagdir_tags[i].
struct builtin_row {
    const char *name;
    // Ids start at 512 and go up by 4 per row, so row 42, the last, has 512 + 4 * 42 = 680.
    uint32_t id;
    // Name of the tag that types this tag's own record in the file; it decides the record's size
    // and slots.
    const char *meta;
    // Plain numbers in place of the KIND_ names, so renumbering those constants fails the boot
    // test.
    int kind;
    uint32_t size;  // tag_size once realized
};

// Derived rows have size 0 because their size comes from the base when asked for. xyl_array has 8,
// its header, and xyl_struct has 4, the tag word alone.
const builtin_row k_builtins[] = {
    {"xyl_inline", 512, "xyl_type", 0, 0},
    {"xyl_tagged", 516, "xyl_type", 0, 0},
    {"xyl_scalar", 520, "xyl_scalar_type", 1, 0},
    {"xyl_char", 524, "xyl_scalar_type", 2, 1},
    {"xyl_int8", 528, "xyl_scalar_type", 3, 1},
    {"xyl_uint8", 532, "xyl_scalar_type", 6, 1},
    {"xyl_int16", 536, "xyl_scalar_type", 4, 2},
    {"xyl_uint16", 540, "xyl_scalar_type", 7, 2},
    {"xyl_int32", 544, "xyl_scalar_type", 5, 4},
    {"xyl_uint32", 548, "xyl_scalar_type", 8, 4},
    {"xyl_int64", 552, "xyl_scalar_type", 9, 8},
    {"xyl_uint64", 556, "xyl_scalar_type", 10, 8},
    {"xyl_float32", 560, "xyl_scalar_type", 11, 4},
    {"xyl_float64", 564, "xyl_scalar_type", 12, 8},
    {"xyl_array", 568, "xyl_array_type", 13, 8},
    {"xyl_string", 572, "xyl_array_type", 14, 8},
    {"xyl_type_array", 576, "xyl_array_type", 13, 8},
    {"xyl_name_array", 580, "xyl_array_type", 13, 8},
    {"xyl_derived", 584, "xyl_derived_type", 0, 0},
    {"xyl_align", 588, "xyl_derived_type", 8, 0},
    {"xyl_derived_base", 592, "xyl_derived_type", 16, 0},
    {"xyl_element_type", 596, "xyl_derived_type", 16, 0},
    {"xyl_header_size", 600, "xyl_derived_type", 8, 0},
    {"xyl_name", 604, "xyl_derived_type", 14, 0},
    {"xyl_opaque", 608, "xyl_derived_type", 8, 0},
    {"xyl_properties", 612, "xyl_derived_type", 13, 0},
    {"xyl_self_size", 616, "xyl_derived_type", 8, 0},
    {"xyl_size", 620, "xyl_derived_type", 8, 0},
    {"xyl_slot_names", 624, "xyl_derived_type", 13, 0},
    {"xyl_slot_types", 628, "xyl_derived_type", 13, 0},
    {"xyl_tag", 632, "xyl_derived_type", 16, 0},
    {"xyl_tag_arg", 636, "xyl_derived_type", 0, 0},
    {"xyl_type_size", 640, "xyl_derived_type", 8, 0},
    {"xyl_struct", 644, "xyl_struct_type", 15, 4},
    {"xyl_file_header", 648, "xyl_struct_type", 15, 32},
    {"xyl_block_header", 652, "xyl_struct_type", 15, 16},
    {"xyl_type", 656, "xyl_struct_type", 16, 12},
    {"xyl_array_type", 660, "xyl_struct_type", 16, 24},
    {"xyl_derived_type", 664, "xyl_struct_type", 16, 16},
    {"xyl_scalar_type", 668, "xyl_struct_type", 16, 20},
    {"xyl_struct_type", 672, "xyl_struct_type", 16, 24},
    {"xyl_probe_event", 676, "xyl_derived_type", 16, 0},
    {"xyl_probe_type", 680, "xyl_struct_type", 16, 28},
};

// The space after the id ends the number, so a search for 528 cannot stop at a line for 5280.
std::string type_line(const std::string &out, uint32_t id)
{
    return line_with(out, "type id=" + std::to_string(id) + " ");
}

// Finds a record by its file offset; the closing space keeps 100 from matching 1000.
std::string record_line(const std::string &out, uint32_t off)
{
    return line_with(out, "record off=" + std::to_string(off) + " ");
}

// The records of the file in order, as "off type" pairs.
std::vector<std::pair<uint32_t, std::string>> record_order(const std::string &out)
{
    // Keeps the order in which the decoder printed the records and sorts nothing, so a caller can
    // check which record follows which.
    std::vector<std::pair<uint32_t, std::string>> v;
    for (const std::string &l : lines_with(out, "record "))
        v.emplace_back(uint32_t(std::stoul(field(l, "off"))), field(l, "type"));
    return v;
}

// Adds the slots, puts the tag in the directory and realizes it, so the result has its id, offsets
// and size. Needs tag_boot() first. The given slots come after the xyl_tag slot that
// init_struct_tag() supplies: one int32 lands at offset 4 and makes the size 8.
tag_t *make_struct(const char *name, std::initializer_list<std::pair<tag_t *, const char *>> slots)
{
    tag_t *t = init_struct_tag(tag_alloc(), name);
    for (const auto &s : slots)
        tag_add_slot(t, s.first, s.second);
    tagdir_put(t);
    return tag_realize(t);
}

}  // namespace

// Checks the table twice: first against the tags in memory, then against what the decoder reads
// from the written file. The second pass also covers the meta type, which shows in the file's
// records.
TEST(TagBoot, FortyThreeBuiltinsWithTheirIdsMetaKindsAndSizes)
{
    booted_file f;
    // Stops the test on a wrong count, since the loop below indexes 43 entries of the directory.
    ASSERT_EQ(tagdir->count, 43);
    // The id the next new tag would get: 512 + 4 * 43.
    EXPECT_EQ(tagdir_peek(), 684u);
    for (size_t i = 0; i < 43; ++i) {
        const builtin_row &b = k_builtins[i];
        tag_t *t = tagdir->tagdir_tags[i];
        EXPECT_STREQ(t->name, b.name);
        EXPECT_EQ(t->tag_id, b.id) << b.name;
        EXPECT_EQ(t->kind, b.kind) << b.name;
        EXPECT_EQ(t->tag_size, b.size) << b.name;
        EXPECT_TRUE(IS_REALIZED(t)) << b.name;
        EXPECT_EQ(tag_find_builtin(b.name), t);
        EXPECT_EQ(tagdir_get(b.id), t);
    }
    tag_boot();  // a second boot changes nothing
    EXPECT_EQ(tagdir->count, 43);
    EXPECT_EQ(tag_find_builtin("no_such"), nullptr);

    std::string out = f.close_and_decode();
    for (const builtin_row &b : k_builtins) {
        std::string l = type_line(out, b.id);
        EXPECT_EQ(field(l, "name"), b.name) << l;
        EXPECT_EQ(field(l, "meta"), b.meta) << l;
        // Derived rows are left out here: their 0 is the tag_size field in memory, not the size of
        // a value of that type.
        if (std::string(b.meta) == "xyl_struct_type") {
            EXPECT_EQ(field(l, "size"), std::to_string(b.size)) << l;
        }
    }
    EXPECT_EQ(lines_with(out, "error").size(), 0u) << out;
}

TEST(TagBoot, FirstNewTagGets684)
{
    tag_boot();
    tag_t *t = init_struct_tag(tag_alloc(), "first");
    EXPECT_EQ(tagdir_put(t), 684);
    EXPECT_EQ(t->tag_id, 684);
    EXPECT_EQ(tagdir_get(684), t);
    // 688 is the next free id, so nothing is found there yet.
    EXPECT_EQ(tagdir_get(688), nullptr);
    // 514 lies between the ids 512 and 516; an id that is not a multiple of four must not be
    // rounded to a neighbour.
    EXPECT_EQ(tagdir_get(514), nullptr);
    EXPECT_EQ(tagdir_peek(), 688u);
    // The search takes a match function and its argument, and covers new tags and built-ins alike.
    EXPECT_EQ(tagdir_find(tag_name_match, "first"), t);
    EXPECT_EQ(tagdir_find(tag_name_match, "xyl_name"), &g_name_tag);
    EXPECT_EQ(tagdir_find(tag_name_match, "absent"), nullptr);
}

// Each slot starts at a multiple of its own alignment, but the total is rounded up to 4 and no
// further. In i64_i32 the tag word ends at 4, the int64 moves up to 8, the int32 sits at 16, and
// the size is 20, not 24.
TEST(TagRealize, SlotOffsetsAndSizesRoundToFourOnly)
{
    struct row {
        const char *name;
        std::vector<tag_t *> slots;
        std::vector<uint32_t> offs;  // of the slots after xyl_tag
        uint32_t size;
    };
    std::vector<row> rows;
    tag_boot();
    // Its own size is 24, yet the i8_struct row below comes to 12: a struct slot holds a 4-byte
    // reference, not the struct. It is made before the rows because one of them points to it.
    tag_t *inner = make_struct("inner", {{&g_int64_tag, "x"}, {&g_int64_tag, "y"}});
    rows = {
        {"i32_i64", {&g_int32_tag, &g_int64_tag}, {4, 8}, 16},
        {"i64_i32", {&g_int64_tag, &g_int32_tag}, {8, 16}, 20},
        {"i8_i16", {&g_int8_tag, &g_int16_tag}, {4, 6}, 8},
        {"i8_string", {&g_int8_tag, &g_string_tag}, {4, 8}, 12},
        {"i8_struct", {&g_int8_tag, inner}, {4, 8}, 12},
        {"i8_array", {&g_int8_tag, &g_type_array_tag}, {4, 8}, 12},
        {"i8_i8_i8", {&g_int8_tag, &g_int8_tag, &g_char_tag}, {4, 5, 6}, 8},
        {"f64_u8", {&g_float64_tag, &g_uint8_tag}, {8, 16}, 20},
        {"name_slot", {&g_name_tag}, {4}, 8},
    };
    std::vector<tag_t *> tags;
    for (const row &r : rows) {
        tag_t *t = init_struct_tag(tag_alloc(), r.name);
        for (size_t i = 0; i < r.slots.size(); ++i)
            tag_add_slot(t, r.slots[i], ("s" + std::to_string(i)).c_str());
        tagdir_put(t);
        tag_realize(t);
        tags.push_back(t);
        EXPECT_EQ(t->tag_size, r.size) << r.name;
        EXPECT_EQ(t->slots[0].slot_off, 0u);
        // Slot 0 is xyl_tag, hence the shift by one against offs.
        for (size_t i = 0; i < r.offs.size(); ++i)
            EXPECT_EQ(t->slots[i + 1].slot_off, r.offs[i]) << r.name << " slot " << i;
        EXPECT_EQ(t->kind, KIND_STRUCT);
        EXPECT_EQ(tag_get_size(t), int64_t(r.size));
    }
    EXPECT_EQ(inner->tag_size, 24u);

    // The decoder computes the same layout from the written tag records.
    scratch s;
    // The second argument is the value tagdir_peek() would give. With the 43 built-ins, inner and
    // the nine rows it is 512 + 4 * 53 = 724. The empty callback adds no events, as the tag
    // records are enough for the layout check.
    write_tagged_file(s.path("l.xyl"), 512 + 4 * tagdir->count, [](xylw_t *) {});
    run_result r = decode(s.path("l.xyl"));
    ASSERT_EQ(r.status, 0) << r.out;
    for (size_t k = 0; k < rows.size(); ++k) {
        std::string l = type_line(r.out, tags[k]->tag_id);
        EXPECT_EQ(field(l, "size"), std::to_string(rows[k].size)) << l;
        // Builds the decoder's text form of the layout; for i8_i16 that is xyl_tag@0,s0@4,s1@6.
        std::string layout = "xyl_tag@0";
        for (size_t i = 0; i < rows[k].offs.size(); ++i)
            layout += ",s" + std::to_string(i) + "@" + std::to_string(rows[k].offs[i]);
        EXPECT_EQ(field(l, "layout"), layout) << l;
    }
}

TEST(TagRealize, KindsAndSlotSizesOfDerivedTags)
{
    tag_boot();
    tag_t *st = make_struct("pt", {{&g_int32_tag, "x"}});
    // refsize is the room a slot of the type takes and align the multiple its offset needs.
    // Scalars are stored in the slot with their own size; strings, structs and arrays take a
    // 4-byte reference. The abstract bases give 0 for both, so they cannot serve as slots.
    struct {
        tag_t *base;
        int kind;
        uint32_t refsize, align;
    } const cases[] = {
        {&g_int16_tag, KIND_INT16, 2, 2},   {&g_uint64_tag, KIND_UINT64, 8, 8},
        {&g_string_tag, KIND_STRING, 4, 4}, {&g_name_tag, KIND_STRING, 4, 4},
        {st, KIND_STRUCT, 4, 4},            {&g_type_array_tag, KIND_ARRAY, 4, 4},
        {&g_tagged_tag, KIND_NONE, 0, 0},   {&g_inline_tag, KIND_NONE, 0, 0},
    };
    for (const auto &c : cases) {
        // Every case uses the same name, which the directory accepts: tags are told apart by id.
        tag_t *d = init_derived_tag(tag_alloc(), "d", c.base);
        tagdir_put(d);
        tag_realize(d);
        EXPECT_EQ(d->kind, c.kind) << c.base->name;
        EXPECT_EQ(get_kind(d), c.kind) << c.base->name;
        EXPECT_EQ(tag_get_refsize(d), c.refsize) << c.base->name;
        EXPECT_EQ(tag_get_align(d), c.align) << c.base->name;
        // The base is the end of the chain, not the direct parent: a tag derived from g_name_tag
        // shares its final base. A tag that is not derived is its own base, as g_int32_tag shows
        // below.
        EXPECT_EQ(tag_get_base(d), tag_get_base(c.base));
        // A derived tag's own tag_size stays 0 after realizing; tag_get_size() goes to the base
        // instead, which is why g_align_tag gives 4 further down.
        EXPECT_EQ(d->tag_size, 0u);
    }
    EXPECT_EQ(g_tag_arg_tag.kind, KIND_NONE);
    EXPECT_EQ(g_derived_tag.kind, KIND_NONE);
    EXPECT_EQ(tag_get_base(&g_probe_event_tag), &g_type_tag);
    EXPECT_EQ(tag_get_base(&g_int32_tag), &g_int32_tag);
    // Properties through the base chain.
    EXPECT_TRUE(tag_has_prop(&g_name_tag, &g_array_tag));
    // This property belongs to the derived tag itself, while g_array_tag above is found on its
    // base. Both places have to be searched.
    EXPECT_TRUE(tag_has_prop(&g_name_tag, &g_derived_tag));
    EXPECT_FALSE(tag_has_prop(&g_name_tag, &g_struct_tag));
    EXPECT_TRUE(tag_has_prop(&g_tag_tag, &g_tagged_tag));
    // Sizes: struct and scalar bases their size, arrays variable, else 0.
    EXPECT_EQ(tag_get_size(&g_file_header_tag), 32);
    EXPECT_EQ(tag_get_size(&g_align_tag), 4);
    EXPECT_EQ(tag_get_size(&g_name_tag), -1);
    EXPECT_EQ(tag_get_size(&g_inline_tag), 0);
    // Slots by name or by their type's name, on the base.
    EXPECT_EQ(tag_get_slot(&g_block_header_tag, "bytes_valid")->slot_off, 8u);
    EXPECT_EQ(tag_get_slot(&g_block_header_tag, "B_lock")->slot_off, 11u);
    EXPECT_EQ(tag_get_slot(&g_block_header_tag, "next_block")->slot_off, 12u);
    // This slot has no name of its own and is found by its type's name. Six 4-byte slots precede
    // it, hence 24.
    EXPECT_EQ(tag_get_slot(&g_probe_type_tag, "xyl_string")->slot_off, 24u);
    EXPECT_EQ(tag_get_slot(&g_name_tag, "xyl_self_size")->slot_off, 4u);
    EXPECT_EQ(tag_get_slot(&g_file_header_tag, "nope"), nullptr);
}

TEST(TagRecords, ScalarRecordThenItsNameThenItsProperties)
{
    booted_file f;
    std::string out = f.close_and_decode();
    std::string t = type_line(out, 528);
    EXPECT_EQ(field(t, "size"), "1");
    EXPECT_EQ(field(t, "align"), "1");
    EXPECT_EQ(field(t, "props"), "xyl_scalar,xyl_inline");
    uint32_t off = uint32_t(std::stoul(field(t, "off")));
    // Writing a tag stores its record's offset in rec_off; later tests use it to find records in
    // the output.
    EXPECT_EQ(off, g_int8_tag.rec_off);
    std::string rec = record_line(out, off);
    EXPECT_EQ(field(rec, "size"), "20");
    EXPECT_EQ(field(rec, "type"), "xyl_scalar_type");
    EXPECT_EQ(field(rec, "word"), "0x8000029e");  // 668 | 0x80000002
    // name string right behind, then the properties array.
    EXPECT_EQ(line_with(out, "string rec=" + std::to_string(off + 20) + " "),
              "string rec=" + std::to_string(off + 20) + " type=xyl_name self_size=20 value=\"xyl_int8\"");
    // The name record takes the 8-byte header, 8 letters and the ending zero byte, 17 in all,
    // padded to 20, so this array starts at off + 40. Its own size is 8 + 2 * 4 = 16. The values
    // are the tag words of ids 520 (0x208) and 512 (0x200).
    EXPECT_EQ(line_with(out, "elements rec=" + std::to_string(off + 40) + " "),
              "elements rec=" + std::to_string(off + 40) +
                  " type=xyl_properties self_size=16 count=2 values=ref:0x80000208->520,ref:0x80000200->512");
    std::vector<std::string> refs = lines_with(out, "ref rec=" + std::to_string(off) + " ");
    // Both entries are indexed below, so a different count has to stop the test here.
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(field(refs[0], "slot"), "xyl_name");
    EXPECT_EQ(field(refs[0], "mode"), "abs");
    EXPECT_EQ(field(refs[0], "target"), std::to_string(off + 20));
    EXPECT_EQ(field(refs[1], "target"), std::to_string(off + 40));
}

TEST(TagRecords, EachMetaTypeLaidOutWithItsSlots)
{
    // Static because the lambda captures nothing and so cannot reach ordinary locals of the test.
    static tag_t *probe, *arr, *der;
    booted_file f([] {
        probe = init_probe_tag(tag_alloc(), "my_probe", "probe attributes");
        tag_add_slot(probe, &g_uint32_tag, "time_delta");
        tag_add_slot(probe, &g_string_tag, "text");
        // A null name makes an unnamed slot: the decoder prints it as "-", and no name string is
        // written for it.
        tag_add_slot(probe, &g_int16_tag, nullptr);
        tagdir_put(probe);
        tag_realize(probe);
        arr = init_array_tag(tag_alloc(), "int16_array", &g_int16_tag);
        tagdir_put(arr);
        tag_realize(arr);
        der = init_derived_tag(tag_alloc(), "my_count", &g_uint32_tag);
        tagdir_put(der);
        tag_realize(der);
    });
    std::string out = f.close_and_decode();

    // Probe: xyl_probe_event first, named slots, an unnamed one, its attributes.
    std::string p = type_line(out, probe->tag_id);
    EXPECT_EQ(field(p, "meta"), "xyl_probe_type");
    EXPECT_EQ(field(p, "props"), "xyl_struct,xyl_tagged");
    // A probe's first slot has type xyl_probe_event where a plain struct has xyl_tag, though its
    // name is still xyl_tag.
    EXPECT_EQ(field(p, "slot_types"), "xyl_probe_event,xyl_uint32,xyl_string,xyl_int16");
    EXPECT_EQ(field(p, "slot_names"), "xyl_tag,time_delta,text,-");
    // The tag word, time_delta and text fill 12 bytes; the int16 ends at 14, which is rounded up
    // to 16.
    EXPECT_EQ(field(p, "size"), "16");
    EXPECT_NE(p.find("attrs=\"probe attributes\""), std::string::npos) << p;
    // Its records: tag record, name, properties, slot types, slot names, the
    // three name strings, the attribute string.
    std::vector<std::pair<uint32_t, std::string>> order = record_order(out);
    size_t i = 0;
    while (i < order.size() && order[i].first != probe->rec_off)
        ++i;
    // Guards the nine reads below and also fails when the search ran to the end without finding
    // the probe's record.
    ASSERT_LT(i + 8, order.size());
    const char *want[] = {"xyl_probe_type", "xyl_name", "xyl_properties", "xyl_slot_types",
                          "xyl_slot_names", "xyl_name", "xyl_name", "xyl_name", "xyl_string"};
    for (size_t k = 0; k < 9; ++k)
        EXPECT_EQ(order[i + k].second, want[k]) << k;
    // Seven 4-byte words, one for each slot of xyl_probe_type; the attribute string's reference is
    // the last.
    EXPECT_EQ(field(record_line(out, probe->rec_off), "size"), "28");

    std::string a = type_line(out, arr->tag_id);
    EXPECT_EQ(field(a, "header_size"), "8");
    EXPECT_EQ(field(a, "element"), "xyl_int16");
    EXPECT_EQ(field(a, "slot_types"), "xyl_tag,xyl_self_size");
    EXPECT_EQ(field(record_line(out, arr->rec_off), "size"), "24");
    EXPECT_EQ(field(type_line(out, 568), "element"), "-");  // xyl_array

    std::string d = type_line(out, der->tag_id);
    EXPECT_EQ(field(d, "base"), "xyl_uint32");
    EXPECT_EQ(field(d, "props"), "xyl_derived");
    EXPECT_EQ(field(record_line(out, der->rec_off), "size"), "16");
    EXPECT_EQ(field(type_line(out, 584), "base"), "-");  // xyl_derived

    // Meta tags: slots named by their types only, no slot names array.
    std::string m = type_line(out, 672);
    // Here the whole field is "0" because there is no names array, unlike the "-" that marks one
    // unnamed slot within an array.
    EXPECT_EQ(field(m, "slot_names"), "0");
    EXPECT_EQ(field(m, "props"), "xyl_struct,xyl_tagged,xyl_type");
    EXPECT_EQ(field(m, "slot_types"),
              "xyl_tag,xyl_name,xyl_properties,xyl_slot_types,xyl_type_size,xyl_slot_names");
    EXPECT_EQ(field(type_line(out, 680), "slot_types"),
              "xyl_tag,xyl_name,xyl_properties,xyl_slot_types,xyl_type_size,xyl_slot_names,"
              "xyl_string");
    EXPECT_EQ(field(type_line(out, 656), "slot_types"), "xyl_tag,xyl_name,xyl_properties");
    // A record's size follows its meta type, not the type it describes. xyl_type is described by
    // an xyl_struct_type record of 24 bytes, while xyl_inline has an xyl_type record of 12.
    EXPECT_EQ(field(record_line(out, g_type_tag.rec_off), "size"), "24");
    EXPECT_EQ(field(record_line(out, g_inline_tag.rec_off), "size"), "12");

    std::string fh = type_line(out, 648);
    EXPECT_EQ(field(fh, "slot_names"), "xyl_tag,file_version,file_header_size,"
                                       "file_logical_size,block_header_size,block_size,"
                                       "directory_size,block_count");
    std::string bh = type_line(out, 652);
    EXPECT_EQ(field(bh, "slot_types"),
              "xyl_tag,xyl_uint32,xyl_uint16,xyl_uint8,xyl_uint8,xyl_opaque");
    EXPECT_EQ(field(bh, "layout"),
              "xyl_tag@0,generation@4,bytes_valid@8,A_lock@10,B_lock@11,next_block@12");
}

TEST(TagRecords, ATagAlreadyWrittenIsNotWrittenAgain)
{
    tag_boot();
    scratch s;
    int fd = open_out(s.path("t.xyl"));
    xylw_t *w = xylw_create(fd, 1024, tag_word(&g_file_header_tag), tag_word(&g_block_header_tag));
    tag_put_tag(w, &g_int8_tag);
    uint32_t off = g_int8_tag.rec_off;
    // The fill and the block number are both kept, since a second record would either grow this
    // block or move the writer to another one.
    uint32_t used = w->chain->bytes_valid;
    uint32_t block = w->cur_block;
    tag_put_tag(w, &g_int8_tag);
    EXPECT_EQ(w->chain->bytes_valid, used);
    EXPECT_EQ(w->cur_block, block);
    EXPECT_EQ(g_int8_tag.rec_off, off);
    // Freed without xylw_close(), as the file is not decoded; the test looks at the writer's
    // counters alone.
    xylw_free(w);
    close(fd);
}

// EXPECT_DEATH runs its statement in a child process, so the parent's tags and writer stay usable
// from one check to the next. The expected text is a regular expression, which is why parentheses
// in the conditions are escaped.
TEST(TagDeath, ContractBreachesNameTheirCondition)
{
    tag_t early;
    // Must come before tag_boot(), and needs a process in which no earlier test has booted the
    // tags.
    EXPECT_DEATH(tagdir_put(&early), "g_tag_boot");
    tag_boot();
    tag_t *t = init_struct_tag(tag_alloc(), "twice");
    tagdir_put(t);
    EXPECT_DEATH(tagdir_put(t), "tag->tag_id == 0");

    scratch s;
    int fd = open_out(s.path("d.xyl"));
    xylw_t *w = xylw_create(fd, 1024, tag_word(&g_file_header_tag), tag_word(&g_block_header_tag));
    // t has an id from tagdir_put() but was not realized, so it has no layout to write.
    EXPECT_DEATH(tag_put_tag(w, t), "IS_REALIZED\\(tag\\)");
    // Tags the directory never sees live on the stack here.
    tag_t loose, d, ab, st, sized;
    // The opposite case: realized, but not put in the directory, so its id is still 0.
    tag_realize(init_struct_tag(&loose, "loose"));
    EXPECT_DEATH(tag_put_tag(w, &loose), "tag->tag_id != 0");

    init_derived_tag(&d, "with_slot", &g_int32_tag);
    // Adding the slot is accepted; the breach shows when the tag is realized. The same holds for
    // the next two tags.
    tag_add_slot(&d, &g_int32_tag, "x");
    EXPECT_DEATH(tag_realize(&d), "!IS_DERIVED\\(tag\\)");
    init_abstract_tag(&ab, "abstract_with_slot");
    tag_add_slot(&ab, &g_int32_tag, "x");
    EXPECT_DEATH(tag_realize(&ab), "has_prop\\(tag, &g_tagged_tag\\)");
    init_struct_tag(&st, "bad_slot");
    // xyl_inline has alignment 0, so no offset can be worked out for a slot of that type.
    tag_add_slot(&st, &g_inline_tag, "x");
    EXPECT_DEATH(tag_realize(&st), "align > 0");
    init_struct_tag(&sized, "presized");
    // Realizing computes the size itself and insists on starting from 0.
    sized.tag_size = 8;
    EXPECT_DEATH(tag_realize(&sized), "tag->tag_size == 0");
    xylw_rec_t r;
    EXPECT_DEATH(xyl_alloc_array(w, &g_string_tag, 257, &r), "sz <= ARRAYLIM");
    EXPECT_DEATH(xyl_put_string(w, &g_string_tag, nullptr, &r), "s != NULL");
    xylw_free(w);
    close(fd);
}

TEST(TagLimits, MoreThan16256TagsStopsWithAMessage)
{
    tag_boot();
    // Starts at the current count, so tags already in the directory take their share of the limit.
    for (uint32_t i = tagdir->count; i < TAGDIR_MAX; ++i)
        tagdir_put(init_struct_tag(tag_alloc(), "many"));
    EXPECT_EQ(tagdir->count, TAGDIR_MAX);
    // The last index is 16255, and 512 + 4 * 16255 = 65532 is the highest multiple of four that
    // fits in 16 bits; one more tag would need 65536.
    EXPECT_EQ(tagdir->tagdir_tags[TAGDIR_MAX - 1]->tag_id, 65532);
    // A full directory is reported as an ordinary exit with code 1 and a message, unlike the
    // failed conditions in the death test above.
    EXPECT_EXIT(tagdir_put(init_struct_tag(tag_alloc(), "one_more")),
                testing::ExitedWithCode(1), "at most 16256 tags");
}

TEST(TagBoot, ResetLetsOneProcessWriteAnotherFile)
{
    scratch s;
    for (int round = 0; round < 2; ++round) {
        tag_boot();
        // The second tag_boot() leaves the directory as it is, so the reset is what drops the
        // first round's tag and frees id 684.
        tagdir_reset();
        tag_t *t = make_struct(round ? "second" : "first", {{&g_int32_tag, "v"}});
        EXPECT_EQ(t->tag_id, 684);
        std::string path = s.path("r" + std::to_string(round) + ".xyl");
        write_tagged_file(path, tagdir_peek(), [](xylw_t *) {});
        run_result r = decode(path);
        ASSERT_EQ(r.status, 0) << r.out;
        // 43 built-ins plus one new tag; a tag left over from the first round would make it 45.
        EXPECT_EQ(lines_with(r.out, "dir ").size(), 44u);
        EXPECT_EQ(field(type_line(r.out, 684), "name"), round ? "second" : "first");
        // Tags already written are skipped, so finding a built-in in the second file shows that
        // the reset also cleared that state.
        EXPECT_EQ(field(type_line(r.out, 528), "name"), "xyl_int8");
    }
}
