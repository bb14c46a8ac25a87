// Copying input types and values: input files are written by this writer in
// child processes (each with its own tag directory), read back through the
// reader, mapped and copied into an output file, which is then checked with
// the independent decoder and compared slot by slot through the reader.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapped_trace.h"
#include "tag.h"
#include "util.h"
#include "writer_test_util.h"
#include "xyl.h"
#include "xylw.h"

using namespace wtest;

namespace {

// ---- Writing input files ----------------------------------------------------

tag_t *new_struct(const char *name, std::initializer_list<std::pair<tag_t *, const char *>> slots)
{
    // The name and each slot name are copied, so temporaries may be passed. The result is entered
    // but not realized: its slot offsets and size mean nothing until write_file has realized it.
    tag_t *t = init_struct_tag(tag_alloc(), name);
    for (const auto &s : slots)
        tag_add_slot(t, s.first, s.second);
    // Entering fixes the id by position in the directory, so the order of these calls decides the
    // ids in the file.
    tagdir_put(t);
    return t;
}

tag_t *new_derived(const char *name, tag_t *base)
{
    // The base pointer is kept as it is. A derived base is allowed, which is how my_len over
    // my_base over xyl_uint32 is built.
    tag_t *t = init_derived_tag(tag_alloc(), name, base);
    tagdir_put(t);
    return t;
}

tag_t *new_array(const char *name, tag_t *elt)
{
    // The element type may itself be a struct or a string; the payload then holds 4-byte
    // references instead of the values.
    tag_t *t = init_array_tag(tag_alloc(), name, elt);
    tagdir_put(t);
    return t;
}

// Creates the writer after the caller has made its tags and writes the tag
// pass; fn then writes the data records.
template <class F>
void write_file(const std::string &path, F fn)
{
    // Realizing waits until here because slots can be appended only before it; the node type, for
    // one, gets its slots after it has been entered. The loop also passes over the built-ins that
    // are already realized.
    for (uint32_t i = 0; i < tagdir->count; ++i)
        tag_realize(tagdir->tagdir_tags[i]);
    // The offset just behind the directory words, one 4-byte word per tag. With the 13 tags of
    // write_input_a there are 43 + 13 = 56 entries, giving 512 + 224 = 736.
    write_tagged_file(path, 512 + 4 * tagdir->count, fn);
}

// Runs fn in a child process, which gets a tag directory of its own.
template <class F>
void in_child(F fn)
{
    // Tags entered by fn stay in the child's copy of memory. The parent's directory does not learn
    // of them, so the later copies in the parent have to build these types from the file alone.
    pid_t pid = fork();
    if (pid == 0) {
        fn();
        // _exit skips the exit handlers and static destructors, so the child neither runs on into
        // the test program nor flushes output buffers inherited from the parent.
        _exit(0);
    }
    int st = 0;
    // Waiting here makes sure that the input file is complete before the caller maps it.
    waitpid(pid, &st, 0);
    // A failure returns from this helper only; the calling test goes on and stops at its own check
    // of the reader.
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "input writer failed";
}

uint32_t off_of(tag_t *t, const char *slot)
{
    // Offsets are set by realizing, so this is called from the data callbacks of write_file, which
    // run after that step. A missing slot is reported and yields 0, the offset of the tag word.
    tag_slot *s = tag_get_slot(t, slot);
    EXPECT_NE(s, nullptr) << slot;
    return s ? s->slot_off : 0;
}

// 45 characters above STRINGLIM, so storing it in a slot exercises the cut to 255.
const std::string k_long(300, 'L');
// Probe tags reference their attribute string instead of copying it, so it has to live at least
// until the tag records are written.
const char *const k_ev_attrs = "ev: probe with every scalar";

void write_input_a(const std::string &path)
{
    tag_boot();
    tag_t *point = new_struct("point", {{&g_int32_tag, "x"}, {&g_int32_tag, "y"}});
    tag_t *point3 = new_struct("point3", {{&g_int32_tag, "x"}, {&g_int32_tag, "y"},
                                          {&g_int32_tag, "z"}});
    // Two derived levels over a scalar: finding the kind or width of my_len takes two steps down
    // the base chain.
    tag_t *my_base = new_derived("my_base", &g_uint32_tag);
    tag_t *my_len = new_derived("my_len", my_base);
    tag_t *short3 = new_array("short3", &g_int16_tag);
    tag_t *pt_list = new_array("pt_list", point);
    tag_t *str_list = new_array("str_list", &g_string_tag);
    tag_t *d_point = new_derived("d_point", point);
    tag_t *d_short = new_derived("d_short", short3);
    // No slot or record uses dup and dup2. They are here so that the types of the same names in
    // write_input_b meet a tag with another layout; the test has to map them by name.
    new_struct("dup", {{&g_int32_tag, "a"}});
    new_struct("dup2", {{&g_int32_tag, "a"}});
    // One slot for each way a value can be held: scalar, string, array, struct, derived scalar,
    // derived struct, derived array, derived string, and arrays whose elements are references.
    tag_t *holder = new_struct(
        "holder", {{&g_uint32_tag, "id"}, {&g_string_tag, "s"}, {short3, "arr"},
                   {point, "p"}, {point, "q"}, {my_len, "n"}, {pt_list, "pts"},
                   {d_point, "dp"}, {d_short, "ds"}, {str_list, "names"},
                   {&g_name_tag, "nm"}, {point3, "p3"}});
    tag_t *ev = init_probe_tag(tag_alloc(), "ev", k_ev_attrs);
    for (auto s : std::initializer_list<std::pair<tag_t *, const char *>>{
             {&g_uint32_tag, "time_delta"}, {&g_char_tag, "c"}, {&g_int8_tag, "i8"},
             {&g_uint8_tag, "u8"}, {&g_int16_tag, "i16"}, {&g_uint16_tag, "u16"},
             {&g_int32_tag, "i32"}, {&g_uint32_tag, "u32"}, {&g_int64_tag, "i64"},
             {&g_uint64_tag, "u64"}, {&g_float32_tag, "f32"}, {&g_float64_tag, "f64"},
             {&g_string_tag, "s"}, {&g_string_tag, "e"}})
        tag_add_slot(ev, s.first, s.second);
    // Entered after its slots are complete, though the directory needs just the tag itself; the
    // offsets follow when write_file realizes it.
    tagdir_put(ev);

    write_file(path, [&](xylw_t *w) {
        // The fixed offsets follow from the layout: the tag word takes bytes 0 to 3, x is at 4 and
        // y at 8, which makes a point 12 bytes long.
        auto put_point = [&](tag_t *t, int32_t x, int32_t y, xylw_rec_t *r) {
            xylw_alloc(w, t->tag_size, r);
            xyl_set_ref32(r, 0, tag_word(t));
            xyl_set_int32(r, 4, x);
            xyl_set_int32(r, 8, y);
        };
        // The two holders differ mainly in their string: the first has one that is too long, the
        // second an empty one.
        for (int k = 0; k < 2; ++k) {
            xylw_rec_t h;
            xylw_alloc(w, holder->tag_size, &h);
            xyl_set_ref32(&h, 0, tag_word(holder));
            xyl_set_uint32(&h, off_of(holder, "id"), 100 + k);
            if (k) {
                xyl_set_string(w, &h, off_of(holder, "s"), &g_string_tag, "");
            } else {
                // 299 characters and a NUL, longer than this writer makes
                // them, written by hand.
                xylw_rec_t str;
                // 308 is 4 bytes of tag word, 4 of size, 299 characters and the NUL. The copy must
                // shorten this to 8 + 255 + 1 = 264 bytes.
                xylw_alloc(w, 308, &str);
                xyl_set_ref32(&str, 0, tag_word(&g_string_tag));
                xyl_set_uint32(&str, 4, 308);
                memset(str.r_ptr + 8, 'L', 299);
                xyl_set_ref(w, &h, off_of(holder, "s"), &str);
            }
            xylw_rec_t a;
            // The payload of 6 bytes makes 8 + 6 = 14, rounded up to a record of 16. A reader
            // derives the element count from the size, so it sees four elements, the last being
            // zero padding.
            xyl_alloc_array(w, short3, 6, &a);
            for (int i = 0; i < 3; ++i)
                xyl_set_int16(&a, 8 + 2 * i, int16_t(-1 - i * 1000 - k));
            xyl_set_ref(w, &h, off_of(holder, "arr"), &a);
            xylw_rec_t p;
            put_point(point, 7 + k, -8, &p);
            xyl_set_ref(w, &h, off_of(holder, "p"), &p);
            // q stays null
            xyl_set_uint32(&h, off_of(holder, "n"), 0xfffffff0u + uint32_t(k));
            xylw_rec_t l;
            // The payload is two 4-byte references. The array is allocated and linked before its
            // elements, which gives the input the same parent-first order that the copy produces.
            xyl_alloc_array(w, pt_list, 8, &l);
            xyl_set_ref(w, &h, off_of(holder, "pts"), &l);
            for (int i = 0; i < 2; ++i) {
                xylw_rec_t e;
                put_point(point, i, i * 10, &e);
                xyl_set_ref(w, &l, 8 + 4 * i, &e);
            }
            xylw_rec_t dp;
            put_point(point, 33, 44, &dp);
            xyl_set_ref(w, &h, off_of(holder, "dp"), &dp);
            xylw_rec_t ds;
            // This record carries the derived tag's own word, not that of short3, so the test can
            // tell that the copy replaces it with the base type.
            xyl_alloc_array(w, d_short, 4, &ds);
            xyl_set_int16(&ds, 8, 5);
            xyl_set_int16(&ds, 10, 6);
            xyl_set_ref(w, &h, off_of(holder, "ds"), &ds);
            xylw_rec_t sl;
            // Room for three references at offsets 8, 12 and 16. Leaving the one at 12 unset puts
            // a null in the middle of the array, which the copy must keep in place.
            xyl_alloc_array(w, str_list, 12, &sl);
            xyl_set_ref(w, &h, off_of(holder, "names"), &sl);
            xyl_set_string(w, &sl, 8, &g_string_tag, "first");
            xyl_set_string(w, &sl, 16, &g_string_tag, "third");  // element 1 stays null
            xyl_set_string(w, &h, off_of(holder, "nm"), &g_name_tag, "a name");
            xylw_rec_t p3;
            xylw_alloc(w, point3->tag_size, &p3);
            xyl_set_ref32(&p3, 0, tag_word(point3));
            xyl_set_int32(&p3, 4, 1);
            xyl_set_int32(&p3, 8, 2);
            xyl_set_int32(&p3, 12, 3);
            xyl_set_ref(w, &h, off_of(holder, "p3"), &p3);
            xylw_commit(w);
        }
        for (int k = 0; k < 2; ++k) {
            xylw_rec_t e;
            xylw_alloc(w, ev->tag_size, &e);
            xyl_set_ref32(&e, 0, tag_word(ev));
            // The unsigned values below lie above the signed range of their width (200 over 127,
            // 60000 over 32767), so reading one with the wrong sign changes it.
            xyl_set_uint32(&e, off_of(ev, "time_delta"), 12345 + k);
            xyl_set_char(&e, off_of(ev, "c"), 'Z');
            xyl_set_int8(&e, off_of(ev, "i8"), -100);
            xyl_set_uint8(&e, off_of(ev, "u8"), 200);
            xyl_set_int16(&e, off_of(ev, "i16"), -30000);
            xyl_set_uint16(&e, off_of(ev, "u16"), 60000);
            xyl_set_int32(&e, off_of(ev, "i32"), -2000000000);
            xyl_set_uint32(&e, off_of(ev, "u32"), 4000000000u);
            xyl_set_int64(&e, off_of(ev, "i64"), -9000000000000000000LL);
            xyl_set_uint64(&e, off_of(ev, "u64"), 18000000000000000000ULL);
            xyl_set_float32(&e, off_of(ev, "f32"), 3.25f);
            // -1e300 is far outside the range of a 32-bit float, so it survives only if every step
            // of the copy keeps 64 bits.
            xyl_set_float64(&e, off_of(ev, "f64"), -1e300);
            // The writer already cuts the 300 characters to 255 here, unlike the string made by
            // hand in the first holder.
            xyl_set_string(w, &e, off_of(ev, "s"), &g_string_tag, k ? "short" : k_long.c_str());
            xyl_set_string(w, &e, off_of(ev, "e"), &g_string_tag, "");
            xylw_commit(w);
        }
    });
}

void write_input_b(const std::string &path)
{
    tag_boot();
    // Each type relates differently to its namesake in write_input_a: point is the same, point3
    // lacks the last slot z, dup has an int64 where the other has an int32, and dup2 names its
    // slot b instead of a.
    tag_t *point = new_struct("point", {{&g_int32_tag, "x"}, {&g_int32_tag, "y"}});
    tag_t *point3 = new_struct("point3", {{&g_int32_tag, "x"}, {&g_int32_tag, "y"}});
    tag_t *dup = new_struct("dup", {{&g_int64_tag, "a"}});
    tag_t *dup2 = new_struct("dup2", {{&g_int32_tag, "b"}});
    tag_t *holder2 = new_struct("holder2", {{point, "p"}, {point3, "p3"}, {dup, "d"},
                                            {dup2, "d2"}});
    write_file(path, [&](xylw_t *w) {
        xylw_rec_t h, p, p3, d, d2;
        // The holder's four references follow its tag word at offsets 4, 8, 12 and 16.
        xylw_alloc(w, holder2->tag_size, &h);
        xyl_set_ref32(&h, 0, tag_word(holder2));
        xylw_alloc(w, point->tag_size, &p);
        xyl_set_ref32(&p, 0, tag_word(point));
        xyl_set_int32(&p, 4, 70);
        xyl_set_int32(&p, 8, 80);
        xyl_set_ref(w, &h, 4, &p);
        xylw_alloc(w, point3->tag_size, &p3);
        xyl_set_ref32(&p3, 0, tag_word(point3));
        xyl_set_int32(&p3, 4, 9);
        xyl_set_int32(&p3, 8, 10);
        xyl_set_ref(w, &h, 8, &p3);
        xylw_alloc(w, dup->tag_size, &d);
        xyl_set_ref32(&d, 0, tag_word(dup));
        // An int64 is aligned to 8, so the slot starts at 8 and bytes 4 to 7 are padding. The
        // value 1 << 40 does not fit in 32 bits and would be lost if this dup were mapped to the
        // int32 one.
        xyl_set_int64(&d, 8, 1LL << 40);
        xyl_set_ref(w, &h, 12, &d);
        xylw_alloc(w, dup2->tag_size, &d2);
        xyl_set_ref32(&d2, 0, tag_word(dup2));
        xyl_set_int32(&d2, 4, -5);
        xyl_set_ref(w, &h, 16, &d2);
        xylw_commit(w);
    });
}

// ---- Reading files --------------------------------------------------------------

// The reader over a file that must open.
struct mapped : mapped_trace {
    explicit mapped(const std::string &path) : mapped_trace(path)
    {
        // EXPECT rather than ASSERT, since a fatal assertion returns and cannot be used in a
        // constructor. Tests therefore check reader themselves before they use the object.
        if (addr) {
            EXPECT_EQ(rc, 0) << path << ": " << xyl_error_message(rc);
        }
    }
    // Records of the named types, in file order.
    std::vector<xyl_handle_t> records(const std::vector<std::string> &types) const
    {
        // Names are compared whole, so asking for "holder" does not bring in "holder2". Without a
        // reader the result is empty.
        std::vector<xyl_handle_t> out;
        if (!reader)
            return out;
        for (xyl_handle_t h = xyl_get_next_record(xyl_get_file_header(reader)); h;
             h = xyl_get_next_record(h)) {
            const char *n = xyl_get_type_name(h);
            for (const std::string &t : types)
                if (n && t == n)
                    out.push_back(h);
        }
        return out;
    }
    // The type of a given name used by a record slot, found by walking.
    xyl_handle_t type_named(const char *name) const
    {
        // Unlike records(), this does not test reader, so the caller must have done so. The first
        // type record with the name wins; 0 means there is none.
        for (xyl_handle_t h = xyl_get_next_record(xyl_get_file_header(reader)); h;
             h = xyl_get_next_record(h))
            if (xyl_is_type(h) && safe_streq(xyl_type_get_name(h), name))
                return h;
        return 0;
    }
};

// Compares an input value with its copy, recursively, by kind.
void compare(xyl_handle_t in, xyl_handle_t out, const std::string &where)
{
    // A mismatch deep inside a value is reported under the path built up in where, for example
    // "holder#0.pts[1].y".
    int k = xyl_get_kind(in);
    if (in == 0) {
        // A null reference stays null; a missing scalar reads as 0.
        if (out != 0 && xyl_is_scalar(out))
            EXPECT_EQ(xyl_get_int64(out), 0) << where;
        else
            EXPECT_EQ(out, 0u) << where;
        return;
    }
    // The assertion returns from this level of the recursion only, so the remaining slots or
    // elements of the parent are still compared.
    ASSERT_NE(out, 0u) << where;
    EXPECT_EQ(xyl_get_kind(out), k) << where;
    switch (k) {
    // Floats need a case of their own: through xyl_get_int64 the fraction would be dropped, and
    // 3.25 would pass as equal to 3.
    case XYL_KIND_FLOAT32:
    case XYL_KIND_FLOAT64:
        EXPECT_EQ(xyl_get_float64(in), xyl_get_float64(out)) << where;
        break;
    case XYL_KIND_STRING: {
        std::string s = xyl_get_chars(in);
        // The expected text is cut here because the input may hold more than 255 characters, as
        // the 299 of the first holder.
        EXPECT_EQ(s.substr(0, 255), xyl_get_chars(out)) << where;
        break;
    }
    case XYL_KIND_ARRAY: {
        // The count includes padding elements, which both sides have alike: the short3 array set
        // with three values counts four in the input and in the copy.
        int n = xyl_get_element_count(in);
        EXPECT_EQ(xyl_get_element_count(out), n) << where;
        for (int i = 0; i < n; ++i)
            compare(xyl_get_element(in, i), xyl_get_element(out, i),
                    where + "[" + std::to_string(i) + "]");
        break;
    }
    case XYL_KIND_STRUCT: {
        int n = xyl_get_slot_count(in);
        int m = xyl_get_slot_count(out);
        // The output may have more slots because a shorter input struct is mapped to a longer tag
        // of the same name. For point3 of the second input, n is 3 (tag word, x, y) and m is 4.
        EXPECT_GE(m, n) << where;
        // Slot 0 is the tag word. It is left out because ids are given per file and may differ for
        // the same type.
        for (int i = 1; i < n; ++i)
            compare(xyl_get_slot_indexed(in, i), xyl_get_slot_indexed(out, i),
                    where + "." + xyl_get_slot_name(in, i));
        // Slots that the input type lacks, such as z of point3, must read as 0 in the copy.
        for (int i = n; i < m; ++i)
            EXPECT_EQ(xyl_get_int64(xyl_get_slot_indexed(out, i)), 0) << where << " extra " << i;
        break;
    }
    default:
        EXPECT_EQ(xyl_get_int64(in), xyl_get_int64(out)) << where;
    }
}

// Copies one input record: probe records slot by slot (their first slot is
// the event word), struct records with xyl_put_struct.
void copy_record(xylw_t *w, tag_t *t, xyl_handle_t rec)
{
    // xyl_put_struct asserts that slot 0 is of type g_tag_tag, which does not hold for a probe,
    // hence the separate path. Slots are paired by index, so the tag must list them in the input's
    // order.
    if (IS_PROBE(t)) {
        xylw_rec_t r;
        xylw_alloc(w, t->tag_size, &r);
        xyl_set_ref32(&r, 0, tag_word(t));
        for (size_t c = 1; c < t->slots.size(); ++c)
            ASSERT_TRUE(xyl_set_datum(w, &r, t->slots[c].slot_off, t->slots[c].slot_tag,
                                      xyl_get_slot_indexed(rec, int(c))))
                << xylw_error();
    } else {
        ASSERT_TRUE(xyl_put_struct(w, t, rec, nullptr)) << xylw_error();
    }
    // Reached only when the whole record was copied; a refused value returns above without
    // committing.
    xylw_commit(w);
}

size_t count_named(const char *name)
{
    // Built-ins are counted too. A result of 2 means that two layouts share one name; 1 means that
    // the inputs share a tag.
    size_t n = 0;
    for (uint32_t i = 0; i < tagdir->count; ++i)
        n += safe_streq(tagdir->tagdir_tags[i]->name, name);
    return n;
}

std::string record_line(const std::string &out, uint32_t off)
{
    // The trailing space keeps an offset from matching a longer one that begins with the same
    // digits, such as 748 and 7480.
    return line_with(out, "record off=" + std::to_string(off) + " ");
}

std::string slot_line(const std::string &out, uint32_t rec, const char *name)
{
    return line_with(out, "slot rec=" + std::to_string(rec) + " name=" + name + " ");
}

// Target offset of a reference slot in a decoder slot line ("" for none).
std::string ref_target(const std::string &slot)
{
    std::string v = field(slot, "value");
    // The decoder prints the target after "->"; a null reference is printed as "ref:0x00000000"
    // without an arrow. Callers that pass the result to std::stoul need a slot that is set, as an
    // empty string makes it throw.
    size_t p = v.find("->");
    return p == std::string::npos ? "" : v.substr(p + 2);
}

}  // namespace

TEST(CopyRoundTrip, TypesAndValuesOfTwoInputsCopiedSlotBySlot)
{
    scratch s;
    std::string a = s.path("a.xyl"), b = s.path("b.xyl"), out = s.path("out.xyl");
    in_child([&] { write_input_a(a); });
    in_child([&] { write_input_b(b); });
    mapped ma(a), mb(b);
    ASSERT_TRUE(ma.reader && mb.reader);
    // In file order this is holder, holder, ev, ev; the holder2 of the second input is appended as
    // index 4. The checks on tags[] below rely on these positions.
    std::vector<xyl_handle_t> recs = ma.records({"holder", "ev"});
    std::vector<xyl_handle_t> recs_b = mb.records({"holder2"});
    ASSERT_EQ(recs.size(), 4u);
    ASSERT_EQ(recs_b.size(), 1u);
    recs.insert(recs.end(), recs_b.begin(), recs_b.end());

    // Map every record's type first: all tags exist before the file is sized.
    tag_boot();
    // Mapped explicitly because no record leads to them. They must be in the directory before
    // holder2 is mapped, so that its own dup and dup2 meet them and are found not to fit.
    for (const char *name : {"dup", "dup2"}) {
        tag_t *t = tag_find_or_copy(ma.type_named(name));
        ASSERT_NE(t, nullptr) << xylw_error();
        tag_realize(t);
    }
    std::vector<tag_t *> tags;
    for (xyl_handle_t r : recs) {
        // The first holder copies its type and the types it depends on; the second finds the tag
        // made for the first. The same goes for the two events.
        tag_t *t = tag_find_or_copy(xyl_get_type(r));
        ASSERT_NE(t, nullptr) << xylw_error();
        tag_realize(t);
        tags.push_back(t);
    }
    EXPECT_EQ(tags[0], tags[1]);  // both holders
    EXPECT_EQ(tags[2], tags[3]);  // both events
    EXPECT_TRUE(IS_PROBE(tags[2]));
    EXPECT_STREQ(tags[2]->attrs, k_ev_attrs);

    // Same struct in both inputs: one tag; a shorter input struct of the same
    // name matches the longer tag; another slot type or name: a tag of its own.
    EXPECT_EQ(count_named("point"), 1u);
    EXPECT_EQ(count_named("point3"), 1u);
    EXPECT_EQ(count_named("dup"), 2u);
    EXPECT_EQ(count_named("dup2"), 2u);
    EXPECT_EQ(count_named("ev"), 1u);
    // Built-in scalars map to the built-ins.
    EXPECT_EQ(tag_get_slot(tags[2], "u32")->slot_tag, &g_uint32_tag);
    // Pointer equality shows that the name leads to the static built-in itself and that no copy
    // was entered.
    EXPECT_EQ(tag_find_type(ma.type_named("xyl_uint32")), &g_uint32_tag);
    EXPECT_EQ(tag_find_type(ma.type_named("xyl_name")), &g_name_tag);
    EXPECT_EQ(tag_find_type(ma.type_named("xyl_file_header")), &g_file_header_tag);
    EXPECT_EQ(tag_find_type(ma.type_named("xyl_block_header")), &g_block_header_tag);
    EXPECT_EQ(tag_find_type(ma.type_named("xyl_struct_type")), &g_struct_type_tag);
    // The derived chain came along, entered after the type that needs it.
    tag_t *my_len = tag_get_slot(tags[0], "n")->slot_tag;
    ASSERT_TRUE(IS_DERIVED(my_len));
    EXPECT_STREQ(my_len->name, "my_len");
    ASSERT_NE(my_len->base, nullptr);
    EXPECT_STREQ(my_len->base->name, "my_base");
    // Tags are entered as they are needed: the holder first, then my_len for its slot, then
    // my_base for my_len. The ids therefore rise from the dependent type to its base.
    EXPECT_GT(my_len->base->tag_id, my_len->tag_id);
    EXPECT_EQ(my_len->base->base, &g_uint32_tag);
    // The test realizes the holder but not my_len, so a kind that is set shows that realizing
    // reaches the types of the slots.
    EXPECT_EQ(my_len->kind, KIND_UINT32);
    EXPECT_GT(my_len->tag_id, tags[0]->tag_id);

    // The directory gets its final size here, so no tag may be entered from this point on.
    write_tagged_file(out, 512 + 4 * tagdir->count, [&](xylw_t *w) {
        for (size_t i = 0; i < recs.size(); ++i)
            copy_record(w, tags[i], recs[i]);
    });

    // Slot by slot through the reader.
    mapped mo(out);
    ASSERT_TRUE(mo.reader);
    std::vector<xyl_handle_t> outs = mo.records({"holder", "ev", "holder2"});
    // Nested records have other type names and are not collected, so outs lines up with recs index
    // by index.
    ASSERT_EQ(outs.size(), recs.size());
    for (size_t i = 0; i < recs.size(); ++i)
        compare(recs[i], outs[i], std::string(xyl_get_type_name(recs[i])) + "#" + std::to_string(i));

    // And through the independent decoder.
    run_result r = decode(out);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(lines_with(r.out, "error").size(), 0u);
    std::vector<std::string> holders;
    for (const std::string &l : lines_with(r.out, "record "))
        if (field(l, "type") == "holder")
            holders.push_back(field(l, "off"));
    ASSERT_EQ(holders.size(), 2u);
    // The comparison with "holder" is exact, so these are the copies of the first input's two
    // records.
    uint32_t h0 = uint32_t(std::stoul(holders[0])), h1 = uint32_t(std::stoul(holders[1]));
    // A string of 300 characters: 255 of them and a NUL, 264 bytes.
    std::string s0 = ref_target(slot_line(r.out, h0, "s"));
    // 4 bytes of tag word, 4 of size, 255 characters and the NUL make 264.
    EXPECT_EQ(field(record_line(r.out, uint32_t(std::stoul(s0))), "size"), "264");
    EXPECT_NE(r.out.find("string rec=" + s0 + " type=xyl_string self_size=264 value=\"" +
                         std::string(255, 'L') + "\""),
              std::string::npos);
    // The empty string: 12 bytes.
    std::string s1 = ref_target(slot_line(r.out, h1, "s"));
    // 8 bytes of header and the NUL make 9, rounded up to 12.
    EXPECT_EQ(line_with(r.out, "string rec=" + s1 + " "),
              "string rec=" + s1 + " type=xyl_string self_size=12 value=\"\"");
    // Three int16: a 16-byte record.
    std::string arr = ref_target(slot_line(r.out, h0, "arr"));
    // The record has 16 - 8 = 8 payload bytes, hence four int16; the fourth is the padding behind
    // the three that were set.
    EXPECT_EQ(line_with(r.out, "elements rec=" + arr + " "),
              "elements rec=" + arr + " type=short3 self_size=16 count=4 values=-1,-1001,-2001,0");
    // A null struct slot keeps 0 and no record is written for it.
    EXPECT_EQ(field(slot_line(r.out, h0, "q"), "value"), "ref:0x00000000");
    // Depth-first: the holder, then its string, then its array, then p.
    EXPECT_EQ(s0, std::to_string(h0 + tags[0]->tag_size));
    // The string takes 264 bytes, so the array starts that far behind the end of the holder; its
    // 16 bytes then put p at 264 + 16 = 280.
    EXPECT_EQ(arr, std::to_string(h0 + tags[0]->tag_size + 264));
    EXPECT_EQ(ref_target(slot_line(r.out, h0, "p")), std::to_string(h0 + tags[0]->tag_size + 280));
    // A slot of a derived struct or array type holds a record of the base.
    std::string dp = ref_target(slot_line(r.out, h0, "dp"));
    EXPECT_EQ(field(record_line(r.out, uint32_t(std::stoul(dp))), "type"), "point");
    std::string ds = ref_target(slot_line(r.out, h0, "ds"));
    // The input record was of type d_short, so the copy has changed the type word to that of the
    // base.
    EXPECT_EQ(field(record_line(r.out, uint32_t(std::stoul(ds))), "type"), "short3");
    // Data-pass references are self-relative.
    std::string ref = line_with(r.out, "ref rec=" + std::to_string(h0) + " slot=s ");
    EXPECT_EQ(field(ref, "mode"), "rel");
}

TEST(CopyStrings, CutTo255AndTheEmptyString)
{
    booted_file f;
    xylw_rec_t a, b, c;
    xyl_put_string(f.w, &g_string_tag, std::string(300, 'x').c_str(), &a);
    EXPECT_EQ(a.r_size, 264u);
    xyl_put_string(f.w, &g_name_tag, "", &b);
    EXPECT_EQ(b.r_size, 12u);
    // Five bytes do not fill a word: 8 + 5 = 13 is rounded up to 16, which leaves three bytes of
    // padding to check below.
    const uint8_t raw[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(xyl_put_bytes(f.w, &g_array_tag, raw, 5, &c));
    EXPECT_EQ(c.r_size, 16u);
    // One byte above ARRAYLIM, the smallest count that is refused.
    uint8_t big[257] = {};
    EXPECT_FALSE(xyl_put_bytes(f.w, &g_array_tag, big, 257, nullptr));
    EXPECT_NE(std::string(xylw_error()).find("256"), std::string::npos) << xylw_error();
    // The refusal above does not spoil the file: the three records before it are committed and
    // decoded as usual.
    xylw_commit(f.w);
    std::string out = f.close_and_decode();
    EXPECT_EQ(line_with(out, "string rec=" + std::to_string(b.r_off) + " "),
              "string rec=" + std::to_string(b.r_off) + " type=xyl_name self_size=12 value=\"\"");
    EXPECT_EQ(field(record_line(out, a.r_off), "size"), "264");
    std::vector<uint8_t> d = read_file(f.path);
    EXPECT_EQ(be32(d, a.r_off + 4), 264u);
    // Index 254 holds the 255th and last character kept; the NUL follows at index 255.
    EXPECT_EQ(d[a.r_off + 8 + 254], 'x');
    EXPECT_EQ(d[a.r_off + 8 + 255], 0);
    // The bytes are stored in the order given, without swapping, so a big-endian read gives 1, 2,
    // 3, 4 from the top. The fifth byte leads the next word, with zeros behind it.
    EXPECT_EQ(be32(d, c.r_off + 8), 0x01020304u);
    EXPECT_EQ(be32(d, c.r_off + 12), 0x05000000u);
}

TEST(CopyScalars, SetScalarStoresTheWidthOfTheSlotKind)
{
    // Static, so that the lambda can set them without a capture and the test body can still use
    // them afterwards.
    static tag_t *t, *d16;
    booted_file f([] {
        // The tags are made inside the callback because they have to be in the directory before
        // the file is created.
        d16 = init_derived_tag(tag_alloc(), "d16", &g_uint16_tag);
        tagdir_put(d16);
        t = init_struct_tag(tag_alloc(), "sc");
        tag_add_slot(t, &g_int8_tag, "a");
        tag_add_slot(t, d16, "b");
        tag_add_slot(t, &g_float32_tag, "c");
        tag_add_slot(t, &g_int64_tag, "d");
        tag_add_slot(t, &g_string_tag, "e");
        tagdir_put(t);
        tag_realize(t);
    });
    xylw_rec_t r;
    xylw_alloc(f.w, t->tag_size, &r);
    xyl_set_ref32(&r, 0, tag_word(t));
    // xyl_set_scalar reads through an untyped pointer in the width of the slot's kind, so each
    // variable must have exactly the type of its slot.
    int8_t a = -3;
    uint16_t b = 0xbeef;
    float c = 0.5f;
    int64_t dv = -123456789012LL;
    EXPECT_TRUE(xyl_set_scalar(f.w, &r, tag_get_slot(t, "a")->slot_off, &g_int8_tag, &a));
    EXPECT_TRUE(xyl_set_scalar(f.w, &r, tag_get_slot(t, "b")->slot_off, d16, &b));
    EXPECT_TRUE(xyl_set_scalar(f.w, &r, tag_get_slot(t, "c")->slot_off, &g_float32_tag, &c));
    EXPECT_TRUE(xyl_set_scalar(f.w, &r, tag_get_slot(t, "d")->slot_off, &g_int64_tag, &dv));
    // A string kind is not a scalar: the call returns false, names the type in the error and
    // leaves the slot 0, as the decoder confirms at the end.
    EXPECT_FALSE(xyl_set_scalar(f.w, &r, tag_get_slot(t, "e")->slot_off, &g_string_tag, &dv));
    EXPECT_NE(std::string(xylw_error()).find("xyl_string"), std::string::npos);
    xylw_commit(f.w);
    std::string out = f.close_and_decode();
    EXPECT_EQ(field(slot_line(out, r.r_off, "a"), "value"), "-3");
    // 48879 is 0xbeef read as unsigned; had the derived tag not led to uint16, a signed read would
    // give -16657.
    EXPECT_EQ(field(slot_line(out, r.r_off, "b"), "value"), "48879");
    EXPECT_EQ(field(slot_line(out, r.r_off, "c"), "value"), "0.5");
    EXPECT_EQ(field(slot_line(out, r.r_off, "d"), "value"), "-123456789012");
    EXPECT_EQ(field(slot_line(out, r.r_off, "e"), "value"), "ref:0x00000000");
}

// Which input slots a copy may take as raw bytes: the same width and bits
// after the getter and the setter, never across integer and float, never a
// reference; the raw bytes then equal what xyl_set_datum stores.
TEST(CopyScalars, RawCopyOnlyWhereTheCopyKeepsTheBits)
{
    scratch s;
    std::string a = s.path("a.xyl");
    in_child([&] { write_input_a(a); });
    mapped ma(a);
    ASSERT_TRUE(ma.reader);
    std::vector<xyl_handle_t> evs = ma.records({"ev"});
    ASSERT_FALSE(evs.empty());
    xyl_handle_t ev = evs[0];
    tag_boot();
    // A width of 0 means that the value must be converted or is no scalar. Going from i8 to uint8
    // keeps the bits and gives 1, from i16 to int32 changes the width, and from f32 to int32 has
    // equal widths but crosses from float to integer.
    const struct {
        const char *slot;
        tag_t *out;
        int width;
    } cases[] = {
        {"c", &g_char_tag, 1},       {"i8", &g_uint8_tag, 1},    {"u16", &g_int16_tag, 2},
        {"i32", &g_uint32_tag, 4},   {"u64", &g_int64_tag, 8},   {"f32", &g_float32_tag, 4},
        {"f64", &g_float64_tag, 8},  {"i16", &g_int32_tag, 0},   {"i32", &g_int64_tag, 0},
        {"f32", &g_int32_tag, 0},    {"i32", &g_float32_tag, 0}, {"f64", &g_int64_tag, 0},
        {"s", &g_string_tag, 0},     {"u32", &g_string_tag, 0},
    };
    for (const auto &c : cases) {
        xyl_handle_t v = xyl_get_slot_named(ev, c.slot);
        ASSERT_NE(v, 0u) << c.slot;
        EXPECT_EQ(tag_raw_width(v, c.out), c.width) << c.slot << " into " << c.out->name;
    }
    // This asks about the input value alone, with no slot involved; a string has no scalar width
    // and gives 0.
    EXPECT_EQ(tag_scalar_width(xyl_get_slot_named(ev, "i16")), 2);
    EXPECT_EQ(tag_scalar_width(xyl_get_slot_named(ev, "s")), 0);
}

namespace {

// Input types the output format cannot hold, each in a holder struct so that
// the reader hands out their handles as slot types.
void write_input_bad(const std::string &path)
{
    tag_boot();
    // A scalar with a size and alignment that would fit, but whose name is not that of a built-in,
    // which is enough for a refusal.
    tag_t *my_scalar = init_scalar_tag(tag_alloc(), "my_scalar", 4, 4);
    tagdir_put(my_scalar);
    tag_t *my_abstract = init_abstract_tag(tag_alloc(), "my_abstract");
    tagdir_put(my_abstract);
    // The array itself is ordinary; it is refused because its element type cannot be copied, so
    // the error names my_abstract.
    tag_t *abs_array = new_array("abs_array", my_abstract);
    // A struct that bears a built-in's name. It must neither be taken for the int32 built-in nor
    // be entered beside it.
    tag_t *fake = new_struct("xyl_int32", {{&g_int32_tag, "v"}});
    tag_t *i32_array = new_array("i32_array", &g_int32_tag);
    tag_t *typed = new_struct("typed", {{&g_element_type_tag, "t"}});
    // The order of the slots matters: the test fetches the types by index, from 1 for sc to 5 for
    // ty, with the tag word as slot 0.
    tag_t *holder = new_struct("bad_holder", {{my_scalar, "sc"}, {abs_array, "aa"},
                                              {fake, "fk"}, {i32_array, "ia"},
                                              {typed, "ty"}});
    write_file(path, [&](xylw_t *w) {
        xylw_rec_t h;
        xylw_alloc(w, holder->tag_size, &h);
        xyl_set_ref32(&h, 0, tag_word(holder));
        // An int32 array of 100 elements: 400 bytes of payload, more than an
        // array of the format may hold, written by hand.
        xylw_rec_t big;
        // 8 + 100 x 4 = 408. xyl_alloc_array takes at most ARRAYLIM bytes of payload, so it cannot
        // make this record.
        xylw_alloc(w, 408, &big);
        xyl_set_ref32(&big, 0, tag_word(i32_array));
        xyl_set_uint32(&big, 4, 408);
        xyl_set_ref(w, &h, tag_get_slot(holder, "ia")->slot_off, &big);
        xylw_rec_t ty;
        xylw_alloc(w, typed->tag_size, &ty);
        xyl_set_ref32(&ty, 0, tag_word(typed));
        // The slot holds a reference to a type, which is the id with the top bit set, not a
        // distance to a record.
        xyl_set_ref32(&ty, 4, tag_ref(&g_int32_tag));
        xyl_set_ref(w, &h, tag_get_slot(holder, "ty")->slot_off, &ty);
        xylw_commit(w);
    });
}

xyl_handle_t slot_type(xyl_handle_t holder_type, int i)
{
    // The index counts the tag word as 0, so the first slot a type declares is 1.
    return xyl_get_element(xyl_get_slot_named(holder_type, "xyl_slot_types"), i);
}

}  // namespace

TEST(CopyRefusals, TypesAndValuesTheFormatCannotHoldAreReportedNotAborted)
{
    scratch s;
    std::string in = s.path("bad.xyl");
    in_child([&] { write_input_bad(in); });
    mapped m(in);
    ASSERT_TRUE(m.reader);
    tag_boot();
    xyl_handle_t ht = m.type_named("bad_holder");
    ASSERT_NE(ht, 0u);
    struct {
        int slot;
        const char *type, *says;
    } const cases[] = {
        {1, "my_scalar", "not one of the built-in scalars"},
        {2, "abs_array", "my_abstract"},
        {3, "xyl_int32", "name of a built-in"},
    };
    for (const auto &c : cases) {
        xyl_handle_t t = slot_type(ht, c.slot);
        ASSERT_NE(t, 0u) << c.type;
        EXPECT_STREQ(xyl_type_get_name(t), c.type);
        // Replaces any earlier message, so the text found below has to come from this refusal.
        xylw_set_error("%s", "");
        uint32_t before = tagdir->count;
        EXPECT_EQ(tag_find_or_copy(t), nullptr) << c.type;
        std::string e = xylw_error();
        EXPECT_NE(e.find(c.says), std::string::npos) << c.type << ": " << e;
        // The copy may have entered tags before it met the part it cannot hold, as with the
        // element of abs_array; they must all be gone again.
        EXPECT_EQ(tagdir->count, before) << c.type;
    }

    // Values: an array payload above 256 bytes, a slot of kind type.
    tag_t *ia = tag_find_or_copy(slot_type(ht, 4));
    // Both types can be copied without trouble. What is refused further down is the value: one
    // array is too long, and one struct has a slot of kind type.
    tag_t *ty = tag_find_or_copy(slot_type(ht, 5));
    ASSERT_TRUE(ia && ty) << xylw_error();
    tag_realize(ia);
    tag_realize(ty);
    std::vector<xyl_handle_t> holders = m.records({"bad_holder"});
    ASSERT_EQ(holders.size(), 1u);
    // Created after the two tags have been entered and realized, since the directory area is sized
    // when the file is created.
    booted_file f;
    xylw_rec_t r;
    // Eight bytes are the tag word and one reference slot at offset 4, enough for each call below.
    xylw_alloc(f.w, 8, &r);
    EXPECT_FALSE(xyl_set_datum(f.w, &r, 4, ia, xyl_get_slot_named(holders[0], "ia")));
    EXPECT_NE(std::string(xylw_error()).find("256"), std::string::npos) << xylw_error();
    EXPECT_FALSE(xyl_set_datum(f.w, &r, 4, ty, xyl_get_slot_named(holders[0], "ty")));
    EXPECT_NE(std::string(xylw_error()).find("kind 16"), std::string::npos) << xylw_error();
    // Refused although the value is null: the kind of the slot decides before the value matters.
    EXPECT_FALSE(xyl_set_datum(f.w, &r, 4, &g_tag_arg_tag, 0));
}

TEST(CopyDeath, ContractBreachesNameTheirCondition)
{
    booted_file f;
    xylw_rec_t r;
    xylw_alloc(f.w, 8, &r);
    // EXPECT_DEATH runs the statement in a child process, so the file and record here remain
    // usable. Offset 8 is the first one past the 8-byte record.
    EXPECT_DEATH(xyl_set_datum(f.w, &r, 8, &g_int32_tag, 0), "soff < srcp->r_size");
    EXPECT_DEATH(tag_find_type(0), "xyl_is_type\\(type\\)");
    EXPECT_DEATH(tag_copy_type(0), "xyl_is_type\\(type\\)");
    // A local tag that is never entered in the directory; its destructor frees the copied name.
    tag_t probe;
    // Realized first, so that the assertion that fires is the one about slot 0 and not one about
    // an unrealized tag.
    tag_realize(init_probe_tag(&probe, "p", "attrs"));
    EXPECT_DEATH(xyl_put_struct(f.w, &probe, 0, nullptr), "sp->slot_tag == &g_tag_tag");
}

namespace {

// A list type that refers to itself: a chain of three nodes, and a node
// whose reference points back at itself (a loop a damaged file can hold).
void write_input_nodes(const std::string &path)
{
    tag_boot();
    tag_t *node = init_struct_tag(tag_alloc(), "node");
    tagdir_put(node);
    tag_add_slot(node, &g_int32_tag, "v");
    // A struct slot is a 4-byte reference, so a type that contains itself still has a finite size:
    // 4 for the tag word, 4 for v and 4 for next, 12 in all.
    tag_add_slot(node, node, "next");
    write_file(path, [&](xylw_t *w) {
        xylw_rec_t n[3];
        for (int i = 0; i < 3; ++i) {
            xylw_alloc(w, node->tag_size, &n[i]);
            xyl_set_ref32(&n[i], 0, tag_word(node));
            xyl_set_int32(&n[i], 4, 10 * (i + 1));
            // Each node is linked from the one before it once it exists. The last keeps next at 0,
            // which ends the chain.
            if (i > 0)
                xyl_set_ref(w, &n[i - 1], 8, &n[i]);
        }
        xylw_rec_t loop;
        xylw_alloc(w, node->tag_size, &loop);
        xyl_set_ref32(&loop, 0, tag_word(node));
        xyl_set_int32(&loop, 4, 99);
        // The distance counts from the slot, which lies 8 bytes into the record, so -8 leads back
        // to the record's start. Following it never reaches a null.
        xyl_set_ref32(&loop, 8, uint32_t(-8));  // self-relative: the record itself
        xylw_commit(w);
    });
}

}  // namespace

TEST(CopyNesting, SelfReferringTypesCopyAndLoopingValuesAreRefused)
{
    scratch s;
    std::string in = s.path("nodes.xyl");
    in_child([&] { write_input_nodes(in); });
    mapped m(in);
    ASSERT_TRUE(m.reader);
    std::vector<xyl_handle_t> nodes = m.records({"node"});
    // The chain is at indices 0 to 2 and the looping node at 3.
    ASSERT_EQ(nodes.size(), 4u);
    tag_boot();
    tag_t *t = tag_find_or_copy(xyl_get_type(nodes[0]));
    ASSERT_NE(t, nullptr) << xylw_error();
    tag_realize(t);
    // While node is being copied, its own slot asks for node again. The copy must find the tag it
    // has already entered; otherwise it would go on making new ones.
    EXPECT_EQ(tag_get_slot(t, "next")->slot_tag, t);
    EXPECT_EQ(t->tag_size, 12u);

    booted_file f;
    xylw_rec_t head;
    // One call copies the whole chain, since each next is followed depth-first.
    ASSERT_TRUE(xyl_put_struct(f.w, t, nodes[0], &head)) << xylw_error();
    // The nesting limit ends the endless descent. Nodes allocated before the refusal may stay in
    // the file, but they lie behind the chain and do not disturb the offsets checked below.
    EXPECT_FALSE(xyl_put_struct(f.w, t, nodes[3], nullptr));
    EXPECT_NE(std::string(xylw_error()).find("nested deeper"), std::string::npos) << xylw_error();
    xylw_commit(f.w);
    std::string out = f.close_and_decode();
    // The chain, each node right behind the one that refers to it.
    uint32_t off = head.r_off;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(field(slot_line(out, off, "v"), "value"), std::to_string(10 * (i + 1)));
        std::string next = ref_target(slot_line(out, off, "next"));
        if (i < 2) {
            // Each node takes 12 bytes and is followed directly by the one it refers to.
            EXPECT_EQ(next, std::to_string(off + 12));
            off += 12;
        } else {
            // The null reference of the last node must stay null in the copy.
            EXPECT_EQ(next, "");
        }
    }
}
