// tag: type tags of the XYL writer. Keeps the type descriptions in memory,
// makes the 43 built-in tags, numbers tags in the process-wide directory,
// realizes them (slot offsets, sizes, kinds) and writes their tag records;
// then maps types of input files to output tags and copies input values.
#include "tag.h"

#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "util.h"

// Layouts of the tag records (all words big-endian in the file); used for
// the slot offsets that the record writers check.
struct xyl_type_hdr {
    // The fields sit at bytes 0, 4 and 8. The first three slots that init_meta_tag gives a meta
    // tag must keep this order, because put_name and put_props assert these offsets.
    uint32_t tag;
    uint32_t name;
    uint32_t properties;
};
// The common header takes 12 bytes, so slot_types is at 12, type_size at 16 and slot_names at 20.
// Records of probe types share this layout and add their string at 24.
struct xyl_struct_type_hdr {
    xyl_type_hdr hdr;
    uint32_t slot_types;
    uint32_t type_size;
    uint32_t slot_names;
};
struct xyl_derived_type_hdr {
    xyl_type_hdr hdr;
    uint32_t derived_base;
};
// slot_types falls at byte 12 as in xyl_struct_type_hdr, which is why put_slot_types can check
// struct and array records against the same offset.
struct xyl_array_type_hdr {
    xyl_type_hdr hdr;
    uint32_t slot_types;
    uint32_t header_size;
    uint32_t element_type;
};

// Null until tag_boot has run. The entry at index i belongs to the tag with id TAGDIR_BASE + 4 *
// i, and the built-ins take the first entries.
tagdir_t *tagdir = nullptr;
// Becomes 1 once the built-ins are realized but before they are entered, as tagdir_put asserts it.
int g_tag_boot = 0;

tag_t g_inline_tag, g_tagged_tag, g_scalar_tag, g_char_tag, g_int8_tag,
    g_uint8_tag, g_int16_tag, g_uint16_tag, g_int32_tag, g_uint32_tag,
    g_int64_tag, g_uint64_tag, g_float32_tag, g_float64_tag, g_array_tag,
    g_string_tag, g_type_array_tag, g_name_array_tag, g_derived_tag,
    g_align_tag, g_derived_base_tag, g_element_type_tag, g_header_size_tag,
    g_name_tag, g_opaque_tag, g_properties_tag, g_self_size_tag, g_size_tag,
    g_slot_names_tag, g_slot_types_tag, g_tag_tag, g_tag_arg_tag,
    g_type_size_tag, g_struct_tag, g_file_header_tag, g_block_header_tag,
    g_type_tag, g_array_type_tag, g_derived_type_tag, g_scalar_type_tag,
    g_struct_type_tag, g_probe_event_tag, g_probe_type_tag;

namespace {

// The built-ins in directory order: this order fixes their ids.
tag_t *const s_builtins[] = {
    &g_inline_tag, &g_tagged_tag, &g_scalar_tag, &g_char_tag, &g_int8_tag,
    &g_uint8_tag, &g_int16_tag, &g_uint16_tag, &g_int32_tag, &g_uint32_tag,
    &g_int64_tag, &g_uint64_tag, &g_float32_tag, &g_float64_tag, &g_array_tag,
    &g_string_tag, &g_type_array_tag, &g_name_array_tag, &g_derived_tag,
    &g_align_tag, &g_derived_base_tag, &g_element_type_tag, &g_header_size_tag,
    &g_name_tag, &g_opaque_tag, &g_properties_tag, &g_self_size_tag, &g_size_tag,
    &g_slot_names_tag, &g_slot_types_tag, &g_tag_tag, &g_tag_arg_tag,
    &g_type_size_tag, &g_struct_tag, &g_file_header_tag, &g_block_header_tag,
    &g_type_tag, &g_array_type_tag, &g_derived_type_tag, &g_scalar_type_tag,
    &g_struct_type_tag, &g_probe_event_tag, &g_probe_type_tag,
};
// Also the index of the first directory entry that is not a built-in, from which tagdir_reset
// starts to delete.
constexpr size_t N_BUILTINS = sizeof s_builtins / sizeof s_builtins[0];
static_assert(N_BUILTINS == 43);

// Longest base chain a tag can have: each step is another tag.
constexpr uint32_t CHAIN_MAX = TAGDIR_MAX + N_BUILTINS;

bool has_prop(const tag_t *tag, const tag_t *prop)
{
    return tag_has_prop(tag, prop);
}

void set_name(tag_t *tag, const char *name)
{
    // The copy is made before the old name is freed, so a tag's own current name may be passed in.
    // copy_type names a tag twice, once before entering it and again through the init function.
    char *copy = safe_strdup(name);
    safe_free(tag->name);
    tag->name = copy;
}

// A meta tag: the layout of tag records of one meta type.
tag_t *init_meta_tag(tag_t *tag, const char *name, std::initializer_list<tag_t *> more)
{
    set_name(tag, name);
    tag->meta = &g_struct_type_tag;
    tag_add_prop(tag, &g_struct_tag);
    tag_add_prop(tag, &g_tagged_tag);
    tag_add_prop(tag, &g_type_tag);
    // The slots get no names of their own; tag_get_slot finds them by the name of their type.
    // Their order is a contract with tag_put_tag, which calls its writers in the same sequence.
    tag_add_slot(tag, &g_tag_tag, nullptr);
    tag_add_slot(tag, &g_name_tag, nullptr);
    tag_add_slot(tag, &g_properties_tag, nullptr);
    for (tag_t *t : more)
        tag_add_slot(tag, t, nullptr);
    return tag;
}

void make_builtins()
{
    // Many tags here refer to tags that are set up further down. That works because the init
    // functions store just the addresses; nothing may ask for properties, sizes or kinds until
    // this function is done.
    init_abstract_tag(&g_inline_tag, "xyl_inline");
    init_abstract_tag(&g_tagged_tag, "xyl_tagged");
    init_scalar_tag(&g_scalar_tag, "xyl_scalar", 0, 0);
    init_scalar_tag(&g_char_tag, "xyl_char", 1, 1);
    init_scalar_tag(&g_int8_tag, "xyl_int8", 1, 1);
    init_scalar_tag(&g_uint8_tag, "xyl_uint8", 1, 1);
    init_scalar_tag(&g_int16_tag, "xyl_int16", 2, 2);
    init_scalar_tag(&g_uint16_tag, "xyl_uint16", 2, 2);
    init_scalar_tag(&g_int32_tag, "xyl_int32", 4, 4);
    init_scalar_tag(&g_uint32_tag, "xyl_uint32", 4, 4);
    init_scalar_tag(&g_int64_tag, "xyl_int64", 8, 8);
    init_scalar_tag(&g_uint64_tag, "xyl_uint64", 8, 8);
    init_scalar_tag(&g_float32_tag, "xyl_float32", 4, 4);
    init_scalar_tag(&g_float64_tag, "xyl_float64", 8, 8);
    init_array_tag(&g_array_tag, "xyl_array", nullptr);
    init_array_tag(&g_string_tag, "xyl_string", &g_char_tag);
    init_array_tag(&g_type_array_tag, "xyl_type_array", &g_type_tag);
    init_array_tag(&g_name_array_tag, "xyl_name_array", &g_name_tag);
    // A derived tag without a base: tag_get_base stops at the tag itself, so its reference size
    // and alignment come out as 0 and it cannot be the type of a slot.
    init_derived_tag(&g_derived_tag, "xyl_derived", nullptr);
    init_derived_tag(&g_align_tag, "xyl_align", &g_uint32_tag);
    init_derived_tag(&g_derived_base_tag, "xyl_derived_base", &g_type_tag);
    init_derived_tag(&g_element_type_tag, "xyl_element_type", &g_type_tag);
    init_derived_tag(&g_header_size_tag, "xyl_header_size", &g_size_tag);
    init_derived_tag(&g_name_tag, "xyl_name", &g_string_tag);
    init_derived_tag(&g_opaque_tag, "xyl_opaque", &g_uint32_tag);
    init_derived_tag(&g_properties_tag, "xyl_properties", &g_type_array_tag);
    init_derived_tag(&g_self_size_tag, "xyl_self_size", &g_size_tag);
    init_derived_tag(&g_size_tag, "xyl_size", &g_uint32_tag);
    init_derived_tag(&g_slot_names_tag, "xyl_slot_names", &g_name_array_tag);
    init_derived_tag(&g_slot_types_tag, "xyl_slot_types", &g_type_array_tag);
    init_derived_tag(&g_tag_tag, "xyl_tag", &g_type_tag);
    init_derived_tag(&g_tag_arg_tag, "xyl_tag_arg", &g_tagged_tag);
    init_derived_tag(&g_type_size_tag, "xyl_type_size", &g_size_tag);

    init_struct_tag(&g_struct_tag, "xyl_struct");

    init_struct_tag(&g_file_header_tag, "xyl_file_header");
    for (const char *slot : {"file_version", "file_header_size", "file_logical_size",
                             "block_header_size", "block_size", "directory_size",
                             "block_count"})
        tag_add_slot(&g_file_header_tag, &g_uint32_tag, slot);

    // With the tag word at 0, the slots land at 4 (generation), 8 (bytes_valid), 10 and 11 (the
    // two locks) and 12 (next_block), which makes a record of 16 bytes without padding.
    init_struct_tag(&g_block_header_tag, "xyl_block_header");
    tag_add_slot(&g_block_header_tag, &g_uint32_tag, "generation");
    tag_add_slot(&g_block_header_tag, &g_uint16_tag, "bytes_valid");
    tag_add_slot(&g_block_header_tag, &g_uint8_tag, "A_lock");
    tag_add_slot(&g_block_header_tag, &g_uint8_tag, "B_lock");
    tag_add_slot(&g_block_header_tag, &g_opaque_tag, "next_block");

    init_meta_tag(&g_type_tag, "xyl_type", {});
    init_meta_tag(&g_array_type_tag, "xyl_array_type",
                  {&g_slot_types_tag, &g_header_size_tag, &g_element_type_tag});
    init_meta_tag(&g_derived_type_tag, "xyl_derived_type", {&g_derived_base_tag});
    init_meta_tag(&g_scalar_type_tag, "xyl_scalar_type", {&g_type_size_tag, &g_align_tag});
    init_meta_tag(&g_struct_type_tag, "xyl_struct_type",
                  {&g_slot_types_tag, &g_type_size_tag, &g_slot_names_tag});
    init_derived_tag(&g_probe_event_tag, "xyl_probe_event", &g_tag_tag);
    // The first six slots are those of xyl_struct_type, so the struct writers serve probe types
    // too. The string comes last, as put_probe_string is called after them.
    init_meta_tag(&g_probe_type_tag, "xyl_probe_type",
                  {&g_slot_types_tag, &g_type_size_tag, &g_slot_names_tag, &g_string_tag});
}

uint32_t round_up(uint32_t v, uint32_t a)
{
    // Rounds by division, so a need not be a power of two: round_up(10, 4) is 13 / 4 * 4 = 12, and
    // 12 stays 12. a must not be 0, which is why the layout code checks an alignment before it
    // comes here, and v + a - 1 must fit in 32 bits.
    return (v + a - 1) / a * a;
}

// ---- Tag record writers: each checks its meta slot and returns the next.

struct tag_put_ctx {
    // Handed from writer to writer while one tag record is filled. rec is the record being
    // written, tag the type it describes; both are borrowed from tag_put_tag.
    xylw_t *xylw;
    xylw_rec_t *rec;
    tag_t *tag;
};

// An array record of type array_tag whose elements are type references.
void put_type_ids(xylw_t *xylw, xylw_rec_t *rec, uint32_t srcoff, tag_t *array_tag,
                  const std::vector<tag_t *> &types)
{
    xylw_rec_t arr;
    // Type references are words of 4 bytes, and xyl_alloc_array asserts that the total is within
    // ARRAYLIM. An empty list still yields an array record, with a header and no payload.
    uint32_t off = xyl_alloc_array(xylw, array_tag, uint32_t(types.size() * 4), &arr);
    for (tag_t *t : types) {
        // The elements name types by directory id, so the types need an id by now but their own
        // records may be written later. This is what lets types refer to each other in a circle.
        xyl_set_ref32(&arr, off, tag_ref(t));
        off += 4;
    }
    xyl_set_ref(xylw, rec, srcoff, &arr);
}

tag_slot *put_tag_word(tag_put_ctx &c, tag_slot *sp)
{
    assert(sp->slot_tag == &g_tag_tag);
    assert(sp->slot_off == 0);
    // A tag record is itself a value, and its type is the meta tag; so the first word carries the
    // id of the meta tag, not that of the tag described.
    xyl_set_ref32(c.rec, sp->slot_off, tag_word(c.tag->meta));
    return sp + 1;
}

tag_slot *put_name(tag_put_ctx &c, tag_slot *sp)
{
    assert(sp->slot_tag == &g_name_tag);
    assert(sp->slot_off == offsetof(struct xyl_type_hdr, name));
    // A missing name is written as an empty string, since xyl_put_string asserts that its string
    // is not null.
    xyl_set_string(c.xylw, c.rec, sp->slot_off, &g_name_tag, c.tag->name ? c.tag->name : "");
    return sp + 1;
}

void put_props_array(tag_put_ctx &c, uint32_t srcoff)
{
    assert(srcoff == offsetof(struct xyl_type_hdr, properties));
    put_type_ids(c.xylw, c.rec, srcoff, &g_properties_tag, c.tag->props);
}

tag_slot *put_props(tag_put_ctx &c, tag_slot *sp)
{
    assert(sp->slot_tag == &g_properties_tag);
    assert(sp->slot_off == offsetof(struct xyl_type_hdr, properties));
    put_props_array(c, sp->slot_off);
    return sp + 1;
}

tag_slot *put_type_size(tag_put_ctx &c, tag_slot *sp)
{
    assert(sp->slot_tag == &g_type_size_tag);
    tag_t *tag = c.tag;
    // Scalar type records have no slot_types word before the size, so theirs is at 12 and not at
    // 16; the offset check therefore lets scalars through.
    assert(IS_SCALAR(tag) || sp->slot_off == offsetof(struct xyl_struct_type_hdr, type_size));
    // For a scalar this is the size given to init_scalar_tag; for structs and probes it is the
    // size that tag_realize worked out.
    xyl_set_uint32(c.rec, sp->slot_off, c.tag->tag_size);
    return sp + 1;
}

tag_slot *put_align(tag_put_ctx &c, tag_slot *sp)
{
    tag_t *tag = c.tag;
    assert(sp->slot_tag == &g_align_tag);
    assert(IS_SCALAR(tag));
    xyl_set_uint32(c.rec, sp->slot_off, c.tag->alignment);
    return sp + 1;
}

tag_slot *put_derived_base(tag_put_ctx &c, tag_slot *sp)
{
    assert(sp->slot_tag == &g_derived_base_tag);
    assert(sp->slot_off == offsetof(struct xyl_derived_type_hdr, derived_base));
    // A base of 0 stands for no base, which is the case for the built-in xyl_derived.
    xyl_set_ref32(c.rec, sp->slot_off, c.tag->base ? tag_ref(c.tag->base) : 0);
    return sp + 1;
}

void put_slot_types_array(tag_put_ctx &c, uint32_t srcoff)
{
    assert(srcoff == offsetof(struct xyl_struct_type_hdr, slot_types));
    std::vector<tag_t *> types;
    types.reserve(c.tag->slots.size());
    // Slot 0, the tag word, is listed as well. Readers of such a list, as copy_type is for input
    // files, therefore start with the real slots at index 1.
    for (const tag_slot &s : c.tag->slots)
        types.push_back(s.slot_tag);
    put_type_ids(c.xylw, c.rec, srcoff, &g_slot_types_tag, types);
}

tag_slot *put_slot_types(tag_put_ctx &c, tag_slot *sp)
{
    assert(sp->slot_tag == &g_slot_types_tag);
    assert(sp->slot_off == offsetof(struct xyl_struct_type_hdr, slot_types));
    put_slot_types_array(c, sp->slot_off);
    return sp + 1;
}

tag_slot *put_header_size(tag_put_ctx &c, tag_slot *sp)
{
    assert(sp->slot_tag == &g_header_size_tag);
    assert(sp->slot_off == offsetof(struct xyl_array_type_hdr, header_size));
    // For an array tag, tag_size covers just its two header slots, the tag word and the self size:
    // 8 bytes, the same 8 that xyl_alloc_array returns as the start of the payload.
    xyl_set_uint32(c.rec, sp->slot_off, c.tag->tag_size);
    return sp + 1;
}

tag_slot *put_element_type(tag_put_ctx &c, tag_slot *sp)
{
    assert(sp->slot_tag == &g_element_type_tag);
    // Array tags keep their element type in base. The built-in xyl_array has none and gets 0.
    xyl_set_ref32(c.rec, sp->slot_off, c.tag->base ? tag_ref(c.tag->base) : 0);
    return sp + 1;
}

tag_slot *put_slot_names(tag_put_ctx &c, tag_slot *sp)
{
    assert(sp->slot_tag == &g_slot_names_tag);
    if (has_prop(c.tag, &g_type_tag))
        return sp + 1;  // meta tags' slots are named by their types
    xylw_rec_t arr;
    uint32_t off = xyl_alloc_array(c.xylw, &g_slot_names_tag,
                                   uint32_t(c.tag->slots.size() * 4), &arr);
    // The array is linked into the type record before it is filled; the strings that follow are
    // records of their own, referenced from its elements.
    xyl_set_ref(c.xylw, c.rec, sp->slot_off, &arr);
    for (const tag_slot &s : c.tag->slots) {
        if (s.name)
            xyl_set_string(c.xylw, &arr, off, &g_name_tag, s.name);
        // The offset advances for an unnamed slot too, so that names stay in step with the slot
        // types. If the third of four slots has no name, the names go to bytes 8, 12 and 20, and
        // 16 is passed over.
        off += 4;
    }
    return sp + 1;
}

tag_slot *put_probe_string(tag_put_ctx &c, tag_slot *sp)
{
    tag_t *tag = c.tag;
    assert(sp->slot_tag == &g_string_tag);
    assert(IS_PROBE(tag));
    xyl_set_string(c.xylw, c.rec, sp->slot_off, &g_string_tag, c.tag->attrs ? c.tag->attrs : "");
    return sp + 1;
}

// ---- Copying input types ---------------------------------------------------

constexpr uint32_t SLOTS_MAX = ARRAYLIM / 4;   // one slot-types element per slot

bool input_has_prop(xyl_handle_t type, const char *prop)
{
    return xyl_type_get_property(type, prop) != 0;
}

const char *input_type_name(xyl_handle_t type)
{
    const char *name = xyl_type_get_name(type);
    return name ? name : "";
}

bool input_is_probe(xyl_handle_t type)
{
    // Looks at the type of the type record, not at its properties. A probe tag carries the struct
    // property just as a struct does, so callers test for a probe before they test for a struct.
    return safe_streq(xyl_get_type_name(type), "xyl_probe_type");
}

const char *input_chars(xyl_handle_t h)
{
    return h ? xyl_get_chars(h) : nullptr;
}

// A lasting copy of an input probe's attribute string: the input's mapping
// may end before the tag records are written. Kept for the process.
const char *keep_attrs(const char *s)
{
    // The pool is on the heap and is not destroyed, so the pointers kept in tag->attrs outlive the
    // tags; ~tag leaves them alone for that reason. Equal strings are stored again on each call.
    static auto *s_pool = new std::vector<char *>;
    s_pool->push_back(safe_strdup(s));
    return s_pool->back();
}

const char *input_probe_attrs(xyl_handle_t type)
{
    // A probe without a string counts as one with an empty string. probe_match does the same on
    // the tag's side, so the two are found equal.
    const char *s = input_chars(xyl_get_slot_named(type, "xyl_string"));
    return s ? s : "";
}

// Key of an input struct type for matching it against directory tags.
struct struct_key {
    // Holds borrowed pointers and handles for the length of one tagdir_find. count includes
    // element 0, the tag word.
    const char *name;
    int count;               // elements of its xyl_slot_types array
    xyl_handle_t slot_types;
    xyl_handle_t slot_names;
};

bool struct_match(const tag_t *tag, const void *k)
{
    const struct_key *key = static_cast<const struct_key *>(k);
    if (!safe_streq(tag->name, key->name) || !has_prop(tag, &g_struct_tag) || IS_PROBE(tag) ||
        has_prop(tag, &g_type_tag))
        return false;
    // The slot list of an unrealized tag may still be growing, so the name decides. A struct
    // "node" with a slot of type "node" ends here: the inner search finds the tag already entered
    // and copy_type does not start over.
    if (!IS_REALIZED(tag))
        return true;
    int i = 0;
    for (; i < key->count && size_t(i) < tag->slots.size(); ++i) {
        const tag_slot &s = tag->slots[size_t(i)];
        xyl_handle_t st = xyl_get_element(key->slot_types, i);
        // Slot types are compared by name alone, without going into their own slots or bases.
        if (!st || !safe_streq(s.slot_tag->name, xyl_type_get_name(st)))
            return false;
        if (i >= 1) {
            const char *sname = input_chars(xyl_get_element(key->slot_names, i));
            if (!safe_streq(s.name, sname))
                return false;
        }
    }
    return i == key->count;
}

// A derived or array input type and the next type of its chain: the base
// of a derived type, the element type of an array; 0 at the end.
xyl_handle_t input_next_in_chain(xyl_handle_t type)
{
    // A derived type that has no xyl_derived_base slot falls back to the base the reader reports.
    // Derived is tested before array here and in copy_type, so a type with both properties counts
    // as derived.
    if (input_has_prop(type, "xyl_derived")) {
        xyl_handle_t base = xyl_get_slot_named(type, "xyl_derived_base");
        return base ? base : xyl_type_get_base(type);
    }
    if (input_has_prop(type, "xyl_array"))
        return xyl_get_slot_named(type, "xyl_element_type");
    return 0;
}

// A derived or array tag matches an input type of its name when the two
// chains of bases and element types have the same names, step by step, down
// to the scalar (or struct) they end in: two files may define a type of one
// name on other bases, and the values of each keep their width. A built-in
// stands for its name, as everywhere. A tag that is being copied (entered
// under its name, not yet made) matches by name, so that a chain that leads
// back to it ends there.
bool chain_match(const tag_t *tag, const void *k)
{
    xyl_handle_t type = *static_cast<const xyl_handle_t *>(k);
    // Example: the directory has "color" on xyl_uint8 and the input brings "color" on xyl_uint32.
    // Step one agrees, as both are derived and have the same name; step two compares xyl_uint32
    // with xyl_uint8 and fails, so the input type gets a tag of its own beside the first.
    for (uint32_t steps = 0; steps < CHAIN_MAX; ++steps) {
        if (!safe_streq(tag->name, xyl_type_get_name(type)))
            return false;
        if (!tag->meta || tag_find_builtin(tag->name) == tag)
            return true;
        bool derived = input_has_prop(type, "xyl_derived");
        bool array = !derived && input_has_prop(type, "xyl_array");
        // The array test must be held back for derived tags, because has_prop follows their bases:
        // xyl_name is derived, yet it has the array property through xyl_string.
        if (derived != IS_DERIVED(tag) || array != (!derived && has_prop(tag, &g_array_tag)))
            return false;
        // The chain has reached its end, a struct for instance, with equal names all the way; the
        // slots of that struct are not compared here.
        if (!derived && !array)
            return true;
        type = input_next_in_chain(type);
        tag = tag->base;
        // One chain ended before the other, or the input's next link is not a type record.
        if (!type || !xyl_is_type(type) || !tag)
            return false;
    }
    return false;  // a chain that loops: the copy says so
}

bool probe_match(const tag_t *tag, const void *attrs)
{
    // Probes are told apart by their attribute string; neither name nor slots take part. The
    // IS_PROBE test keeps other tags, whose attrs may be null, from matching an empty string.
    return IS_PROBE(tag) && safe_streq(tag->attrs ? tag->attrs : "",
                                       static_cast<const char *>(attrs));
}

tag_t *find_type(xyl_handle_t type)
{
    const char *name = xyl_type_get_name(type);
    // Derived and array types come first because they need the walk down their chain. The handle
    // is passed by address, as chain_match reads its key as a pointer to a handle.
    if (input_has_prop(type, "xyl_derived") || input_has_prop(type, "xyl_array"))
        return tagdir_find(chain_match, &type);
    if (input_has_prop(type, "xyl_scalar") || input_has_prop(type, "xyl_type") ||
        safe_streq(xyl_get_type_name(type), "xyl_type"))
        return tag_find_builtin(name);  // none: tag_copy_type refuses it
    if (input_is_probe(type))
        return tagdir_find(probe_match, input_probe_attrs(type));
    if (!input_has_prop(type, "xyl_struct"))
        return nullptr;  // a class the writer does not know: the copy refuses it
    // The two header types are settled by name, whatever slots the input's version has, so they
    // are not copied as new structs.
    if (safe_streq(name, "xyl_block_header"))
        return &g_block_header_tag;
    if (safe_streq(name, "xyl_file_header"))
        return &g_file_header_tag;
    struct_key key;
    key.name = name;
    key.slot_types = xyl_get_slot_named(type, "xyl_slot_types");
    key.slot_names = xyl_get_slot_named(type, "xyl_slot_names");
    key.count = key.slot_types ? xyl_get_element_count(key.slot_types) : 0;
    // A missing or unreadable slot list counts as having no elements.
    if (key.count < 0)
        key.count = 0;
    return tagdir_find(struct_match, &key);
}

// Declared ahead because find_or_copy and copy_type call each other: a type pulls in its base,
// element or slot types, and those pull in theirs. The recursion ends at types already in the
// directory, among them those still being copied.
tag_t *copy_type(xyl_handle_t type);

tag_t *find_or_copy(xyl_handle_t type, const char *what, const char *owner)
{
    // what and owner go into the message alone: they say which link of which type is broken.
    if (!type || !xyl_is_type(type)) {
        xylw_set_error("input type %s: its %s is not a type record", owner, what);
        return nullptr;
    }
    if (tag_t *t = find_type(type))
        return t;
    return copy_type(type);
}

tag_t *copy_type(xyl_handle_t type)
{
    const char *name = input_type_name(type);
    // The four flags exclude each other, in this order of precedence. A type that sets none of
    // them ends in one of the two refusals below, and nothing has been entered yet.
    bool derived = input_has_prop(type, "xyl_derived");
    bool array = !derived && input_has_prop(type, "xyl_array");
    bool probe = !derived && !array && input_is_probe(type);
    bool strct = !derived && !array && !probe && input_has_prop(type, "xyl_struct");
    if (!derived && !array && !probe && !strct) {
        if (input_has_prop(type, "xyl_scalar"))
            xylw_set_error("input type %s: a scalar type that is not one of the built-in "
                           "scalars", name);
        else
            xylw_set_error("input type %s: a type of a class the writer cannot copy "
                           "(neither derived, array, probe nor struct)", name);
        return nullptr;
    }
    // Names decide in several searches; chain_match, for one, accepts a built-in on its name
    // alone. A second tag under such a name could not be told from the built-in there.
    if (tag_find_builtin(name)) {
        xylw_set_error("input type %s: has the name of a built-in type but another layout",
                       name);
        return nullptr;
    }
    xyl_handle_t slot_types = 0, slot_names = 0;
    int nslots = 0;
    if (probe || strct) {
        slot_types = xyl_get_slot_named(type, "xyl_slot_types");
        slot_names = xyl_get_slot_named(type, "xyl_slot_names");
        nslots = slot_types ? xyl_get_element_count(slot_types) : 0;
        if (nslots < 0)
            nslots = 0;
        // Tested before the tag is entered. put_type_ids later writes 4 bytes per slot into one
        // array, and xyl_alloc_array asserts the limit instead of reporting it.
        if (uint32_t(nslots) > SLOTS_MAX) {
            xylw_set_error("input type %s: %d slots, more than the %u that a type's "
                           "256-byte slot list holds", name, nslots, SLOTS_MAX);
            return nullptr;
        }
    }

    // Entered before its dependencies, so that a type referring back to
    // itself finds this tag by name while it is being copied.
    tag_t *t = tag_alloc();
    // The name must be in place before tagdir_put, since it is what a reference back to this type
    // is matched by. meta stays null until an init function runs, and chain_match takes that as
    // the sign of a tag in the making.
    set_name(t, name);
    tagdir_put(t);

    if (derived) {
        // If this fails, the half-made tag stays in the directory for the moment; tag_copy_type
        // removes it together with whatever else this copy entered.
        tag_t *base_tag = find_or_copy(input_next_in_chain(type), "derived base", name);
        if (!base_tag)
            return nullptr;
        init_derived_tag(t, name, base_tag);
        return t;
    }
    if (array) {
        tag_t *elt_tag = find_or_copy(input_next_in_chain(type), "element type", name);
        if (!elt_tag)
            return nullptr;
        init_array_tag(t, name, elt_tag);
        return t;
    }
    // The init function runs before any slot type is looked up. It sets meta and the properties,
    // without which struct_match or probe_match would not recognise this tag when a slot refers
    // back to it.
    if (probe)
        init_probe_tag(t, name, keep_attrs(input_probe_attrs(type)));
    else
        init_struct_tag(t, name);
    // Element 0 is the tag word, which the init function has already added as slot 0. Adding the
    // others in order keeps slot i of the tag equal to slot i of the input, and xyl_put_struct
    // relies on that when it fetches values by index.
    for (int i = 1; i < nslots; ++i) {
        tag_t *slot_tag = find_or_copy(xyl_get_element(slot_types, i), "slot type", name);
        if (!slot_tag)
            return nullptr;
        tag_add_slot(t, slot_tag, input_chars(xyl_get_element(slot_names, i)));
    }
    return t;
}

// Checks the tags entered from index start on, once a copy is complete:
// base chains must end, and every slot must have a size and alignment so
// that the caller's tag_realize holds and the records fit in a block.
bool check_copies(uint32_t start)
{
    // This pass comes first so that the sizes asked for in the second one rest on chains that end.
    for (uint32_t i = start; i < tagdir->count; ++i) {
        tag_t *t = tagdir->tagdir_tags[i];
        uint32_t steps = 0;
        for (tag_t *b = t; IS_DERIVED(b) && b->base; b = b->base) {
            // A chain without a loop cannot have more steps than the directory has tags, so one
            // step beyond that count proves that some tag was met twice.
            if (++steps > tagdir->count) {
                xylw_set_error("input type %s: its chain of base types loops", t->name);
                return false;
            }
        }
    }
    // Goes through the layout as tag_realize will, without storing it. Slots of 4, 1 and 8 bytes
    // with natural alignment give: 0 to 4, 4 to 5, then 5 rounded up to 8 and on to 16, a record
    // of 16 bytes.
    for (uint32_t i = start; i < tagdir->count; ++i) {
        tag_t *t = tagdir->tagdir_tags[i];
        if (t->slots.empty() || IS_REALIZED(t))
            continue;
        uint32_t off = 0;
        for (const tag_slot &s : t->slots) {
            uint32_t align = tag_get_align(s.slot_tag);
            uint32_t sz = tag_get_refsize(s.slot_tag);
            // Must come before round_up, which divides by the alignment. An abstract type such as
            // xyl_inline has size 0; in tag_realize it would run into an assert, while here the
            // input type is refused with a message.
            if (align == 0 || sz == 0) {
                xylw_set_error("input type %s: slot %s has type %s, which has no size "
                               "in a record", t->name, s.name ? s.name : "(unnamed)",
                               s.slot_tag->name);
                return false;
            }
            off = round_up(off, align) + sz;
        }
        if (round_up(off, 4) > MAXALLOC) {
            xylw_set_error("input type %s: records of %u bytes, above the block limit of "
                           "%u bytes", t->name, round_up(off, 4), MAXALLOC);
            return false;
        }
    }
    return true;
}

// ---- Copying input values ----------------------------------------------

// Bounds on one copied value: nesting depth and records written, so that a
// damaged input whose references loop or fan out cannot exhaust the stack
// or the disk.
constexpr int COPY_DEPTH_MAX = 512;
// That is 65536 records for one outermost call.
constexpr uint32_t COPY_RECORDS_MAX = 1u << 16;
// By thread: values are copied on several at once.
thread_local int s_copy_depth = 0;
// Starts from 0 again when a copy_scope opens at depth 0, so the count covers one whole value and
// not a run of them.
thread_local uint32_t s_copy_records = 0;

// Opened by xyl_put_struct, xyl_put_array and xyl_set_datum. A record inside another thus costs
// two levels, one for the slot and one for the record: a limit of 512 levels allows 256 records
// one inside the other.
struct copy_scope {
    copy_scope()
    {
        // True just for the outermost scope. The destructor takes the level back on the error
        // returns too, so a refused value does not use up depth for the next one.
        if (s_copy_depth++ == 0)
            s_copy_records = 0;
    }
    ~copy_scope() { --s_copy_depth; }
    copy_scope(const copy_scope &) = delete;
    copy_scope &operator=(const copy_scope &) = delete;
};

bool copy_room(const tag_t *tag)
{
    // Needs an open copy_scope. Both callers ask before they allocate, so a refusal here leaves no
    // record behind for the value that was refused.
    if (s_copy_depth > COPY_DEPTH_MAX) {
        xylw_set_error("value of type %s: nested deeper than %d levels (do its references "
                       "loop?)", tag->name, COPY_DEPTH_MAX);
        return false;
    }
    // Counted before it is compared: record 65536 still passes and the next one is refused.
    if (++s_copy_records > COPY_RECORDS_MAX) {
        xylw_set_error("value of type %s: more than %u records in one value", tag->name,
                       COPY_RECORDS_MAX);
        return false;
    }
    return true;
}

const char *tag_name_of(const tag_t *tag)
{
    return tag && tag->name ? tag->name : "(none)";
}

}  // namespace

// ---- Tags and the directory ---------------------------------------------

void tag_boot()
{
    // Further calls do nothing, so callers need not know whether the built-ins exist already.
    if (g_tag_boot)
        return;
    assert(tagdir == NULL);
    tagdir = static_cast<tagdir_t *>(safe_zalloc(sizeof *tagdir));
    // The steps depend on each other: the built-ins must all be set up before one is realized, as
    // realizing follows their references, and the flag must be set before tagdir_put, which
    // asserts it.
    make_builtins();
    for (tag_t *t : s_builtins)
        tag_realize(t);
    g_tag_boot = 1;
    for (tag_t *t : s_builtins)
        tagdir_put(t);
}

tag::~tag()
{
    // A tag owns its name and the names of its slots. meta, base, the properties and the slot
    // types are other tags and are left alone.
    safe_free(name);
    for (tag_slot &s : slots)
        safe_free(s.name);
}

tag_t *tag_alloc()
{
    return new tag_t();
}

tag_t *tag_free(tag_t *tag)
{
    // Hands the tag back as it is and releases nothing; tags made by copy_type are deleted in
    // drop_from_directory.
    return tag;
}

tag_t *init_abstract_tag(tag_t *tag, const char *name)
{
    set_name(tag, name);
    // An abstract tag gets no properties, base or slots, so its record is the common part and its
    // reference size is 0.
    tag->meta = &g_type_tag;
    return tag;
}

tag_t *init_scalar_tag(tag_t *tag, const char *name, uint32_t size, uint32_t alignment)
{
    set_name(tag, name);
    tag->meta = &g_scalar_type_tag;
    tag_add_prop(tag, &g_scalar_tag);
    tag_add_prop(tag, &g_inline_tag);
    // Scalars bring their size and alignment along. tag_realize computes a size only for tags with
    // slots and so leaves these as they are.
    tag->tag_size = size;
    tag->alignment = alignment;
    return tag;
}

tag_t *init_derived_tag(tag_t *tag, const char *name, tag_t *base)
{
    set_name(tag, name);
    tag->meta = &g_derived_type_tag;
    tag_add_prop(tag, &g_derived_tag);
    tag->base = base;
    return tag;
}

tag_t *init_array_tag(tag_t *tag, const char *name, tag_t *element)
{
    set_name(tag, name);
    tag->meta = &g_array_type_tag;
    tag_add_prop(tag, &g_array_tag);
    tag_add_prop(tag, &g_tagged_tag);
    // base means the element type here. The walks along bases go on only from derived tags, so an
    // array ends a chain and does not pass on the properties of its elements.
    tag->base = element;
    tag_add_slot(tag, &g_tag_tag, "xyl_tag");
    tag_add_slot(tag, &g_self_size_tag, "xyl_self_size");
    return tag;
}

tag_t *init_struct_tag(tag_t *tag, const char *name)
{
    set_name(tag, name);
    tag->meta = &g_struct_type_tag;
    tag_add_prop(tag, &g_struct_tag);
    tag_add_prop(tag, &g_tagged_tag);
    tag_add_slot(tag, &g_tag_tag, "xyl_tag");
    return tag;
}

tag_t *init_probe_tag(tag_t *tag, const char *name, const char *attrs)
{
    set_name(tag, name);
    tag->meta = &g_probe_type_tag;
    tag_add_prop(tag, &g_struct_tag);
    tag_add_prop(tag, &g_tagged_tag);
    // The pointer is stored, not the text, so the string must outlive the tag; copy_type passes
    // one from keep_attrs.
    tag->attrs = attrs;
    // Slot 0 is of type xyl_probe_event and not xyl_tag. xyl_put_struct insists on the latter, so
    // it does not copy values of probe types.
    tag_add_slot(tag, &g_probe_event_tag, "xyl_tag");
    return tag;
}

void tag_add_prop(tag_t *tag, tag_t *prop)
{
    // Appends without looking for duplicates; an init function run twice on one tag would double
    // its properties, and its slots likewise.
    tag->props.push_back(prop);
}

void tag_add_slot(tag_t *tag, tag_t *slot_tag, const char *name)
{
    // The slot gets its own copy of the name, and its offset stays 0 until tag_realize. Adding a
    // slot may move the vector, so pointers from tag_get_slot do not survive it.
    tag->slots.push_back(tag_slot{slot_tag, safe_strdup(name), 0});
}

tag_t *tag_realize(tag_t *tag)
{
    if (IS_REALIZED(tag))
        return tag;
    // Marked first: meta and property tags refer back to tags being realized.
    tag->flags |= IS_REALIZED_FLAG;
    if (tag->meta)
        tag_realize(tag->meta);
    for (tag_t *p : tag->props)
        tag_realize(p);
    if (tag->base)
        tag_realize(tag->base);
    if (!tag->slots.empty()) {
        assert(!IS_DERIVED(tag));
        assert(has_prop(tag, &g_tagged_tag));
        uint32_t off = 0;
        for (tag_slot &s : tag->slots) {
            // This may come back to a tag whose layout is not finished, and that does no harm: a
            // tagged type takes 4 bytes in a slot whatever its record size, and a scalar has had
            // its size since its init.
            tag_realize(s.slot_tag);
            uint32_t align = tag_get_align(s.slot_tag);
            assert(align > 0);
            // The gap before a slot comes from here: a uint32 after a single byte at 4 moves from
            // 5 to 8.
            off = round_up(off, align);
            s.slot_off = off;
            uint32_t sz = tag_get_refsize(s.slot_tag);
            assert(sz > 0);
            off += sz;
        }
        // A layout is computed once. The realized flag prevents a second pass, and a size set
        // beforehand would mean that the tag is not one whose size follows from its slots.
        assert(tag->tag_size == 0);
        // The end is rounded to 4 bytes even if a slot has an alignment of 8.
        tag->tag_size = round_up(off, 4);
    }
    // Kept because get_kind compares names. The functions that copy values read this field for
    // realized tags and call get_kind for the others.
    tag->kind = get_kind(tag);
    return tag;
}

uint16_t tagdir_put(tag_t *tag)
{
    assert(g_tag_boot);
    if (tagdir->count >= TAGDIR_MAX)
        xylw_fatal("more than %u types: the tag directory of an XYL file holds at most "
                   "%u tags", TAGDIR_MAX, TAGDIR_MAX);
    uint32_t dirent = tagdir->count;
    assert(tagdir->tagdir_tags[dirent] == NULL);
    // An id of 0 means not entered yet, so a tag can go into the directory once.
    assert(tag->tag_id == 0);
    tagdir->tagdir_tags[dirent] = tag;
    tagdir->count = uint16_t(dirent + 1);
    // Ids go up in steps of 4: the third tag, at index 2, gets TAGDIR_BASE + 8. tagdir_get undoes
    // this.
    tag->tag_id = uint16_t(TAGDIR_BASE + 4 * dirent);
    return tag->tag_id;
}

tag_t *tagdir_find(bool (*match)(const tag_t *tag, const void *key), const void *key)
{
    if (!tagdir)
        return nullptr;
    // Searches in the order of entry, so a built-in is found before a copied tag that would match
    // as well. The directory may hold tags that are still being copied, and match must cope with
    // their null meta.
    for (uint32_t i = 0; i < tagdir->count; ++i)
        if (match(tagdir->tagdir_tags[i], key))
            return tagdir->tagdir_tags[i];
    return nullptr;
}

tag_t *tagdir_get(uint32_t id)
{
    // Ids below the base are turned away first, as the subtraction is unsigned and would wrap. The
    // id TAGDIR_BASE + 8 gives index 2; one that is not a multiple of 4 names no tag.
    if (!tagdir || id < TAGDIR_BASE || (id & 3) != 0)
        return nullptr;
    uint32_t i = (id - TAGDIR_BASE) / 4;
    return i < tagdir->count ? tagdir->tagdir_tags[i] : nullptr;
}

uint32_t tagdir_peek()
{
    // The id that the next tagdir_put will hand out.
    return TAGDIR_BASE + 4 * (tagdir ? tagdir->count : 0);
}

bool tag_name_match(const tag_t *tag, const void *name)
{
    return safe_streq(tag->name, static_cast<const char *>(name));
}

bool tag_string_match(const tag_t *tag, const void *attrs)
{
    // Unlike probe_match, this looks at tags of any sort and does not treat a null string as an
    // empty one.
    return safe_streq(tag->attrs, static_cast<const char *>(attrs));
}

tag_t *tag_get_base(tag_t *tag)
{
    uint32_t steps = 0;
    // Stops at the first tag that is not derived: xyl_slot_names leads to xyl_name_array and not
    // on to its element type. The result is still derived if the last base is missing or the chain
    // loops, and the size functions test for that.
    while (IS_DERIVED(tag) && tag->base && steps++ < CHAIN_MAX)
        tag = tag->base;
    return tag;
}

bool tag_has_prop(const tag_t *tag, const tag_t *prop)
{
    for (uint32_t steps = 0; tag && steps < CHAIN_MAX; ++steps) {
        // Properties are compared by address, not by name. xyl_name has xyl_tagged this way: its
        // own list lacks it, but its base xyl_string lists it.
        for (const tag_t *p : tag->props)
            if (p == prop)
                return true;
        if (!IS_DERIVED(tag))
            return false;
        tag = tag->base;
    }
    return false;
}

tag_slot *tag_get_slot(tag_t *tag, const char *name)
{
    tag_t *base = tag_get_base(tag);
    // The type name counts as well as the slot name, as the slots of meta tags have no names. The
    // first match wins, and the pointer leads into the tag's own vector.
    for (tag_slot &s : base->slots)
        if (safe_streq(s.name, name) || safe_streq(s.slot_tag->name, name))
            return &s;
    return nullptr;
}

uint32_t tag_get_refsize(tag_t *tag)
{
    // Tagged values live in records of their own, and a slot holds a 4-byte reference to them: a
    // slot for a struct of 40 bytes takes 4 bytes, one for a uint64 takes 8.
    if (has_prop(tag, &g_tagged_tag))
        return 4;
    if (IS_DERIVED(tag)) {
        tag_t *base = tag_get_base(tag);
        // No usable base at the end of the chain; 0 tells check_copies to refuse the type.
        return IS_DERIVED(base) ? 0 : tag_get_refsize(base);
    }
    return tag->tag_size;
}

uint32_t tag_get_align(tag_t *tag)
{
    // Must treat the same cases alike as tag_get_refsize, since the two results are used together
    // in a layout.
    if (has_prop(tag, &g_tagged_tag))
        return 4;
    if (IS_DERIVED(tag)) {
        tag_t *base = tag_get_base(tag);
        return IS_DERIVED(base) ? 0 : tag_get_align(base);
    }
    return tag->alignment;
}

int64_t tag_get_size(tag_t *tag)
{
    tag_t *base = tag_get_base(tag);
    // The size of the value itself, not of a slot for it: 8 for a realized xyl_uint64. An array
    // such as xyl_string gives -1, as its length varies from record to record, and 0 means that no
    // size is known, which includes structs not yet realized.
    if (IS_REALIZED(base) && (has_prop(base, &g_struct_tag) || has_prop(base, &g_scalar_tag)))
        return base->tag_size;
    if (tag_get_slot(base, "xyl_self_size"))
        return -1;
    return 0;
}

int get_kind(tag_t *tag)
{
    static const struct {
        const char *name;
        int kind;
    } scalars[] = {
        {"xyl_char", KIND_CHAR},       {"xyl_int8", KIND_INT8},
        {"xyl_int16", KIND_INT16},     {"xyl_int32", KIND_INT32},
        {"xyl_uint8", KIND_UINT8},     {"xyl_uint16", KIND_UINT16},
        {"xyl_uint32", KIND_UINT32},   {"xyl_int64", KIND_INT64},
        {"xyl_uint64", KIND_UINT64},   {"xyl_float32", KIND_FLOAT32},
        {"xyl_float64", KIND_FLOAT64},
    };
    // Works on the end of the base chain, so xyl_name gets KIND_STRING from xyl_string and
    // xyl_size gets KIND_UINT32.
    tag_t *base = tag_get_base(tag);
    if (base->meta == &g_scalar_type_tag) {
        for (const auto &s : scalars)
            if (safe_streq(base->name, s.name))
                return s.kind;
        // A scalar outside the table, such as xyl_scalar itself, has no width that a value could
        // be stored with.
        return KIND_SCALAR;
    }
    if (base->meta == &g_array_type_tag)
        return safe_streq(base->name, "xyl_string") ? KIND_STRING : KIND_ARRAY;
    // Must come before the struct test, because init_meta_tag gives meta tags both properties.
    if (has_prop(base, &g_type_tag))
        return KIND_TYPE;
    if (has_prop(base, &g_struct_tag))
        return KIND_STRUCT;
    return KIND_NONE;
}

bool IS_REALIZED(const tag_t *tag)
{
    return (tag->flags & IS_REALIZED_FLAG) != 0;
}

bool IS_DERIVED(const tag_t *tag)
{
    return tag->meta == &g_derived_type_tag;
}

bool IS_SCALAR(const tag_t *tag)
{
    return tag->meta == &g_scalar_type_tag;
}

bool IS_PROBE(const tag_t *tag)
{
    return tag->meta == &g_probe_type_tag;
}

uint32_t tag_word(const tag_t *tag)
{
    return uint32_t(tag->tag_id) | XYL_TAG_WORD;
}

uint32_t tag_ref(const tag_t *tag)
{
    // Refers to the tag by its id and not by the offset of its record, so it can be written before
    // that record exists.
    return uint32_t(tag->tag_id) | XYL_REF_ABS;
}

// ---- Tag records ---------------------------------------------------------

void tag_put_tag(xylw_t *xylw, tag_t *tag)
{
    assert(IS_REALIZED(tag));
    assert(tag->tag_id != 0);
    // A nonzero offset marks a tag whose record is already in the current output. tagdir_reset
    // clears the mark for the next one.
    if (tag->rec_off != 0)
        return;
    tag_t *meta = tag->meta;
    xylw_rec_t rec;
    xylw_alloc(xylw, meta->tag_size, &rec);
    tag_put_ctx c{xylw, &rec, tag};
    tag_slot *sp = meta->slots.data();
    tag_slot *end = sp + meta->slots.size();

    // The writers walk the slots of the meta tag in step: each asserts that sp is at its slot and
    // returns the next. A slot added to a meta tag needs a writer at the same place here.
    sp = put_tag_word(c, sp);
    sp = put_name(c, sp);
    sp = put_props(c, sp);
    if (meta == &g_type_tag) {
        // abstract: the common part only
    } else if (meta == &g_scalar_type_tag) {
        sp = put_type_size(c, sp);
        sp = put_align(c, sp);
    } else if (meta == &g_derived_type_tag) {
        sp = put_derived_base(c, sp);
    } else if (meta == &g_array_type_tag) {
        sp = put_slot_types(c, sp);
        sp = put_header_size(c, sp);
        sp = put_element_type(c, sp);
    } else {
        if (!(has_prop(tag, &g_struct_tag) || has_prop(tag, &g_type_tag) || IS_PROBE(tag)))
            abort();
        sp = put_slot_types(c, sp);
        sp = put_type_size(c, sp);
        sp = put_slot_names(c, sp);
        if (IS_PROBE(tag))
            sp = put_probe_string(c, sp);
    }
    // Reaching the end turns sp into null, so the assert below holds just when the writers have
    // covered all slots of the meta tag, none left over.
    if (sp == end)
        sp = NULL;
    assert(sp == NULL);
    tag->rec_off = rec.r_off;
}

void tag_put_tags(xylw_t *xylw)
{
    // Has to run before tag_put_dir, which takes its words from the record offsets found here.
    for (uint32_t i = 0; i < tagdir->count; ++i) {
        tag_put_tag(xylw, tagdir->tagdir_tags[i]);
        xylw_commit(xylw);
    }
}

void tag_put_dir(xylw_t *xylw)
{
    std::vector<uint32_t> words(tagdir->count);
    for (uint32_t i = 0; i < tagdir->count; ++i) {
        const tag_t *tag = tagdir->tagdir_tags[i];
        assert(tag->rec_off != 0);
        // Word i belongs to the tag with id TAGDIR_BASE + 4 * i, so the order of the directory
        // must not change once ids have gone into records.
        words[i] = tag->rec_off | XYL_REF_ABS;
    }
    xyl_set_directory(xylw, words.data(), tagdir->count);
}

// ---- Input types -----------------------------------------------------------

tag_t *tag_find_builtin(const char *name)
{
    for (tag_t *t : s_builtins)
        if (safe_streq(t->name, name))
            return t;
    return nullptr;
}

tag_t *tag_find_type(xyl_handle_t type)
{
    // Searches without changing the directory; null means that no tag matches.
    assert(xyl_is_type(type));
    return find_type(type);
}

namespace {

// Takes the tags from index start on out of the directory and frees them.
// Only tags entered after them can refer to them.
void drop_from_directory(uint32_t start)
{
    for (uint32_t i = start; i < tagdir->count; ++i) {
        // The tags must come from tag_alloc. The built-ins are static objects, so start may not be
        // below N_BUILTINS.
        delete tagdir->tagdir_tags[i];
        // Cleared because tagdir_put asserts that the entry it fills is empty; the freed ids are
        // handed out again.
        tagdir->tagdir_tags[i] = nullptr;
    }
    tagdir->count = uint16_t(start);
}

}  // namespace

// The last few answers of tag_scalar_width, by input type; forgotten by
// tagdir_reset, as the handles of ended readers may come back for others.
// One per thread: the merge command asks from a thread that reads the
// events' input side ahead of their writing.
struct width_memo {
    // type and fits go together by index, and a type of 0 marks an unused entry. next counts on
    // without a limit and is reduced to 0 to 3 where it is used.
    xyl_handle_t type[4];
    bool fits[4];
    unsigned next;
};
static thread_local width_memo s_width_memo;

void tagdir_reset()
{
    if (!tagdir)
        return;
    s_width_memo = width_memo{};
    drop_from_directory(N_BUILTINS);
    // The built-ins stay, with their ids and layouts. Their offsets belong to the previous output,
    // and tag_put_tag would skip them in the next one if these were kept.
    for (tag_t *t : s_builtins)
        t->rec_off = 0;
}

tag_t *tag_copy_type(xyl_handle_t type)
{
    assert(xyl_is_type(type));
    // Marks where this copy begins, so that it can be checked and, if refused, undone as a whole.
    uint32_t start = tagdir->count;
    tag_t *t = copy_type(type);
    // The tag comes back unrealized. It must go through tag_realize before tag_put_tag or
    // xyl_put_struct, which assert it; that also realizes the tags it refers to.
    if (t && check_copies(start))
        return t;
    // Refused: the tags this copy entered refer only to each other, so they
    // leave the directory again and the caller may go on without the type.
    drop_from_directory(start);
    return nullptr;
}

tag_t *tag_find_or_copy(xyl_handle_t type)
{
    if (tag_t *t = tag_find_type(type))
        return t;
    return tag_copy_type(type);
}

// ---- Values ----------------------------------------------------------------

namespace {

// The natural width of a scalar kind; 0 for any other kind.
int kind_width(int kind)
{
    switch (kind) {
    case KIND_CHAR:
    case KIND_INT8:
    case KIND_UINT8:
        return 1;
    case KIND_INT16:
    case KIND_UINT16:
        return 2;
    case KIND_INT32:
    case KIND_UINT32:
    case KIND_FLOAT32:
        return 4;
    case KIND_INT64:
    case KIND_UINT64:
    case KIND_FLOAT64:
        return 8;
    default:
        return 0;
    }
}

}  // namespace

int tag_raw_width(xyl_handle_t value, tag_t *slot_tag)
{
    // Gives the width if the value's bytes can go into the slot as they are, otherwise 0. An int32
    // fits a uint32 slot (4), but an int32 for an int64 slot fails on the width, and an int32 for
    // a float32 slot fails on the float test, although both have 4 bytes.
    int out_kind = IS_REALIZED(slot_tag) ? slot_tag->kind : get_kind(slot_tag);
    if (!xyl_is_scalar(value))
        return 0;
    int in_kind = xyl_get_kind(value);
    int width = kind_width(in_kind);
    if (width == 0 || kind_width(out_kind) != width)
        return 0;
    bool in_float = in_kind == KIND_FLOAT32 || in_kind == KIND_FLOAT64;
    bool out_float = out_kind == KIND_FLOAT32 || out_kind == KIND_FLOAT64;
    // Integers may differ in sign, as their bits stay the same; a float must meet its own kind.
    if (in_float != out_float || (in_float && in_kind != out_kind))
        return 0;
    return tag_scalar_width(value);
}

int tag_scalar_width(xyl_handle_t value)
{
    if (!xyl_is_scalar(value))
        return 0;
    // The width that the kind implies is not taken for granted: it counts only if the type at the
    // root of the input's base chain declares the same size.
    int width = kind_width(xyl_get_kind(value));
    if (width == 0)
        return 0;
    // The width of the input type, found once per type: the last few
    // answers are kept.
    width_memo &m = s_width_memo;
    xyl_handle_t type = xyl_get_type(value);
    // An unknown type, 0, must not match, since unused entries hold 0 too.
    for (int i = 0; i < 4; i++)
        if (type && m.type[i] == type)
            return m.fits[i] ? width : 0;
    xyl_handle_t root = type;
    // Bounded, so that a looping chain of input types ends. If the type reached after 64 steps
    // still has a base, the test below leaves fits false.
    for (int steps = 0; root && xyl_type_get_base(root) && steps < 64; steps++)
        root = xyl_type_get_base(root);
    bool fits = false;
    if (root && !xyl_type_get_base(root)) {
        xyl_handle_t size = xyl_get_slot_named(root, "xyl_type_size");
        fits = xyl_is_scalar(size) && xyl_get_int32(size) == width;
    }
    // Replaces the oldest entry in turn: with next at 5, entry 1 is used. Negative answers are
    // kept as well, which spares walking the chain again for types that do not fit.
    m.type[m.next & 3] = type;
    m.fits[m.next & 3] = fits;
    m.next++;
    return fits ? width : 0;
}

// The size of an array record of sz payload bytes.
uint32_t array_record_size(uint32_t sz)
{
    // 8 bytes of header, then the payload padded to a multiple of 4: 5 bytes of payload make a
    // record of 16, and 0 bytes one of 8.
    return 8 + round_up(sz, 4);
}

uint32_t xyl_alloc_array(xylw_t *xylw, tag_t *array_tag, uint32_t sz, xylw_rec_t *rec)
{
    // The caller must have checked the size. xyl_put_bytes and xyl_put_array report an error for
    // data that is too long before they get here.
    assert(sz <= ARRAYLIM);
    uint32_t size = array_record_size(sz);
    xylw_alloc(xylw, size, rec);
    xyl_set_ref32(rec, 0, tag_word(array_tag));
    // The stored size is that of the whole record, with header and padding, and the value returned
    // is where the caller puts the payload.
    xyl_set_uint32(rec, 4, size);
    return 8;
}

void xyl_put_string(xylw_t *xylw, tag_t *string_tag, const char *s, xylw_rec_t *out)
{
    assert(s != NULL);
    size_t len = strlen(s);
    // A longer string is cut off at the limit without an error.
    if (len > STRINGLIM)
        len = STRINGLIM;
    xylw_rec_t rec;
    // One byte more than the text, for the terminating zero.
    uint32_t off = xyl_alloc_array(xylw, string_tag, uint32_t(len + 1), &rec);
    memcpy(rec.r_ptr + off, s, len);
    if (out)
        *out = rec;
}

uint32_t xyl_string_record_size(const char *s)
{
    // Must agree with what xyl_put_string allocates, cut included: "abc" has 4 bytes with its
    // terminator and takes a record of 12.
    return array_record_size(uint32_t(strnlen(s, STRINGLIM)) + 1);
}

bool xyl_datum_is_scalar(tag_t *slot_tag)
{
    // The same kinds that xyl_set_scalar can store. KIND_SCALAR is not among them, as it has no
    // width.
    switch (IS_REALIZED(slot_tag) ? slot_tag->kind : get_kind(slot_tag)) {
    case KIND_CHAR:
    case KIND_INT8:
    case KIND_UINT8:
    case KIND_INT16:
    case KIND_UINT16:
    case KIND_INT32:
    case KIND_UINT32:
    case KIND_INT64:
    case KIND_UINT64:
    case KIND_FLOAT32:
    case KIND_FLOAT64:
        return true;
    default:
        return false;
    }
}

void xyl_set_string(xylw_t *xylw, xylw_rec_t *rec, uint32_t soff, tag_t *string_tag,
                    const char *s)
{
    xylw_rec_t str;
    // The string record is allocated first, because its place must be known before the slot can
    // refer to it.
    xyl_put_string(xylw, string_tag, s, &str);
    xyl_set_ref(xylw, rec, soff, &str);
}

bool xyl_put_bytes(xylw_t *xylw, tag_t *array_tag, const void *bytes, uint32_t count,
                   xylw_rec_t *out)
{
    if (count > ARRAYLIM) {
        xylw_set_error("array of type %s: %u bytes, above the array limit of %u bytes",
                       tag_name_of(array_tag), count, ARRAYLIM);
        return false;
    }
    xylw_rec_t rec;
    uint32_t off = xyl_alloc_array(xylw, array_tag, count, &rec);
    // With a count of 0, bytes may be null; the result is an empty array.
    if (count)
        memcpy(rec.r_ptr + off, bytes, count);
    if (out)
        *out = rec;
    return true;
}

bool xyl_set_bytes(xylw_t *xylw, xylw_rec_t *rec, uint32_t soff, tag_t *array_tag,
                   const void *bytes, uint32_t count)
{
    xylw_rec_t arr;
    // On failure the slot in rec has not been touched.
    if (!xyl_put_bytes(xylw, array_tag, bytes, count, &arr))
        return false;
    xyl_set_ref(xylw, rec, soff, &arr);
    return true;
}

bool xyl_set_scalar(xylw_t *, xylw_rec_t *rec, uint32_t soff, tag_t *slot_tag, const void *p)
{
    // A realized tag keeps its kind; get_kind compares names.
    switch (IS_REALIZED(slot_tag) ? slot_tag->kind : get_kind(slot_tag)) {
    case KIND_CHAR:
    case KIND_INT8:
    case KIND_UINT8: {
        // The slot's kind decides how many bytes are read from p, so p must point to a value of
        // that width in the machine's own byte order. Copying with memcpy means that p need not be
        // aligned.
        uint8_t v;
        memcpy(&v, p, 1);
        xyl_set_uint8(rec, soff, v);
        return true;
    }
    case KIND_INT16:
    case KIND_UINT16: {
        uint16_t v;
        memcpy(&v, p, 2);
        xyl_set_uint16(rec, soff, v);
        return true;
    }
    case KIND_INT32:
    case KIND_UINT32:
    // A float travels as its bit pattern through the integer setter, so no conversion can alter
    // it.
    case KIND_FLOAT32: {
        uint32_t v;
        memcpy(&v, p, 4);
        xyl_set_uint32(rec, soff, v);
        return true;
    }
    case KIND_INT64:
    case KIND_UINT64:
    case KIND_FLOAT64: {
        uint64_t v;
        memcpy(&v, p, 8);
        xyl_set_uint64(rec, soff, v);
        return true;
    }
    default:
        xylw_set_error("slot of type %s: kind %d is not a scalar that can be stored",
                       tag_name_of(slot_tag), get_kind(slot_tag));
        return false;
    }
}

bool xyl_put_struct(xylw_t *xylw, tag_t *struct_tag, xyl_handle_t value, xylw_rec_t *out)
{
    copy_scope scope;
    tag_t *tag = tag_get_base(struct_tag);
    assert(IS_REALIZED(tag));
    if (s_copy_depth == 1) {
        // Called by the caller itself: the tag is its own choice.
        tag_slot *sp = tag->slots.empty() ? nullptr : &tag->slots[0];
        assert(sp);
        assert(sp->slot_tag == &g_tag_tag);
    }
    // Nested tags come from the input's types, so a wrong one is reported and not asserted. The
    // empty test guards the access to slot 0.
    if (tag->slots.empty() || tag->slots[0].slot_tag != &g_tag_tag ||
        !has_prop(tag, &g_struct_tag)) {
        xylw_set_error("value of type %s: not a struct type whose values can be copied",
                       tag_name_of(struct_tag));
        return false;
    }
    if (tag->tag_size > MAXALLOC) {
        xylw_set_error("value of type %s: a record of %u bytes, above the block limit of "
                       "%u bytes", tag_name_of(tag), tag->tag_size, MAXALLOC);
        return false;
    }
    if (!copy_room(tag))
        return false;
    xylw_rec_t rec;
    xylw_alloc(xylw, tag->tag_size, &rec);
    xyl_set_ref32(&rec, 0, tag_word(tag));
    // Set before the slots are filled. If a slot fails later, out already points to a partly
    // filled record, so the return value must be checked before it is used.
    if (out)
        *out = rec;
    // Slot 0 is the tag word written above. A slot that refers to a struct or array leads through
    // xyl_set_datum back into this function or xyl_put_array, and a failure there ends the copy at
    // all levels.
    for (size_t c = 1; c < tag->slots.size(); ++c) {
        const tag_slot &s = tag->slots[c];
        if (!xyl_set_datum(xylw, &rec, s.slot_off, s.slot_tag,
                           xyl_get_slot_indexed(value, int(c))))
            return false;
    }
    return true;
}

bool xyl_set_struct(xylw_t *xylw, xylw_rec_t *rec, uint32_t soff, tag_t *struct_tag,
                    xyl_handle_t value)
{
    xylw_rec_t target;
    if (!xyl_put_struct(xylw, struct_tag, value, &target))
        return false;
    xyl_set_ref(xylw, rec, soff, &target);
    return true;
}

bool xyl_put_array(xylw_t *xylw, tag_t *array_tag, xyl_handle_t value, xylw_rec_t *out)
{
    copy_scope scope;
    tag_t *tag = tag_get_base(array_tag);
    if (tag->meta != &g_array_type_tag) {
        xylw_set_error("value of type %s: not an array type", tag_name_of(array_tag));
        return false;
    }
    int count = xyl_get_element_count(value);
    // A negative count is taken as an empty array, and its record is still written.
    uint64_t n = count > 0 ? uint64_t(count) : 0;
    tag_t *elt = tag->base;
    if (n > 0 && !elt) {
        xylw_set_error("array of type %s: elements of no element type", tag_name_of(tag));
        return false;
    }
    uint64_t w = elt ? tag_get_refsize(elt) : 0;
    // Multiplied in 64 bits: 600 million elements of 8 bytes would wrap to 505032704 in 32 bits
    // and understate the size.
    if (n * w > ARRAYLIM) {
        xylw_set_error("array of type %s: %llu elements of %llu bytes, above the array "
                       "limit of %u bytes", tag_name_of(tag), (unsigned long long)n,
                       (unsigned long long)w, ARRAYLIM);
        return false;
    }
    if (!copy_room(tag))
        return false;
    xylw_rec_t rec;
    uint32_t off = xyl_alloc_array(xylw, tag, uint32_t(n * w), &rec);
    if (out)
        *out = rec;
    // Scalar elements that the copy would pass through unchanged are laid
    // out in the input as in the output: one copy of the payload.
    if (n > 0) {
        xyl_handle_t first = xyl_get_element(value, 0);
        const void *raw = xyl_get_raw(first);
        // The first element speaks for all, as they share the array's element type. For references
        // the raw width is 0 while w is 4, so those arrays take the loop below, where each target
        // is copied.
        if (raw && uint64_t(tag_raw_width(first, elt)) == w) {
            memcpy(rec.r_ptr + off, raw, size_t(n * w));
            return true;
        }
    }
    for (uint64_t i = 0; i < n; ++i) {
        // Element i goes to byte 8 + i * w of the record; with elements of 8 bytes, the third one
        // is at 24.
        if (!xyl_set_datum(xylw, &rec, off + uint32_t(i * w), elt,
                           xyl_get_element(value, int(i))))
            return false;
    }
    return true;
}

bool xyl_set_array(xylw_t *xylw, xylw_rec_t *rec, uint32_t soff, tag_t *array_tag,
                   xyl_handle_t value)
{
    xylw_rec_t target;
    if (!xyl_put_array(xylw, array_tag, value, &target))
        return false;
    xyl_set_ref(xylw, rec, soff, &target);
    return true;
}

bool xyl_set_datum(xylw_t *xylw, xylw_rec_t *rec, uint32_t soff, tag_t *slot_tag,
                   xyl_handle_t value)
{
    xylw_rec_t *srcp = rec;
    // The offset is within the record that holds the slot, so that record must be allocated
    // already.
    assert(soff < srcp->r_size);
    copy_scope scope;
    switch (IS_REALIZED(slot_tag) ? slot_tag->kind : get_kind(slot_tag)) {
    case KIND_CHAR:
        xyl_set_char(rec, soff, xyl_get_char(value));
        return true;
    case KIND_INT8:
    case KIND_UINT8:
        xyl_set_int8(rec, soff, xyl_get_int8(value));
        return true;
    case KIND_INT16:
    case KIND_UINT16:
        xyl_set_int16(rec, soff, xyl_get_int16(value));
        return true;
    case KIND_INT32:
    case KIND_UINT32:
        xyl_set_int32(rec, soff, xyl_get_int32(value));
        return true;
    case KIND_INT64:
    case KIND_UINT64:
        xyl_set_int64(rec, soff, xyl_get_int64(value));
        return true;
    case KIND_FLOAT32:
        xyl_set_float32(rec, soff, xyl_get_float32(value));
        return true;
    case KIND_FLOAT64:
        xyl_set_float64(rec, soff, xyl_get_float64(value));
        return true;
    case KIND_ARRAY:
        // A null reference in the input is no error: the slot is not written and the copy goes on.
        // Strings and structs are handled the same way.
        return !value || xyl_set_array(xylw, rec, soff, slot_tag, value);
    case KIND_STRING: {
        const char *s = input_chars(value);
        if (s)
            xyl_set_string(xylw, rec, soff, slot_tag, s);
        return true;
    }
    case KIND_STRUCT:
        return !value || xyl_set_struct(xylw, rec, soff, slot_tag, value);
    default:
        // Reached for references to type records and for kinds without a width. The false return
        // makes xyl_put_struct or xyl_put_array give up on the whole value.
        xylw_set_error("slot of type %s: values of kind %d are not copied",
                       tag_name_of(slot_tag), get_kind(slot_tag));
        return false;
    }
}
