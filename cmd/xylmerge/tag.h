// tag: type tags of the XYL writer, their tag records, and the copying of
// input types and values into the output file.
//
// Every record names its type through a tag. Tags live in memory until the
// process ends; the process-wide tag directory numbers them: the tag at
// index i has the id 512 + 4 x i, the file offset of its directory word.
// tag_boot() makes the 43 built-in tags (ids 512 to 680); the first tag
// entered after them gets 684.
//
// A tag is made (maker, then tag_add_slot), entered (tagdir_put), realized
// (tag_realize: slot offsets, size, kind) and written once (tag_put_tags).
// All tags must be entered before xylw_create sizes the directory area.
//
// Contract breaches (a tag not realized, a meta slot at the wrong offset,
// ...) are assertions. More than TAGDIR_MAX tags is an orderly stop through
// xylw_fatal(). The copy functions take input from a reader (xyl.h) and
// never abort on it: a type or value the format cannot hold is refused with
// false (or null), the reason naming the type in xylw_error(); the caller
// then fails naming the file. A refused type copy leaves the directory as it
// was; a refused value may leave records of it already allocated.
#ifndef XYLMERGE_TAG_H
#define XYLMERGE_TAG_H

#include <cstdint>
#include <vector>

#include "xyl.h"
#include "xylw.h"

constexpr uint32_t TAGDIR_MAX = 16256;   // ids 512 .. 65532 fit in 16 bits
constexpr uint32_t TAGDIR_BASE = 512;    // id of directory entry 0
constexpr uint32_t ARRAYLIM = 256;       // largest array payload, bytes
constexpr uint32_t STRINGLIM = 255;      // longest string, characters
constexpr uint16_t IS_REALIZED_FLAG = 1;

// Kind numbers of tags (and of the values of their types).
enum {
    KIND_NONE = 0, KIND_SCALAR = 1, KIND_CHAR = 2, KIND_INT8 = 3,
    KIND_INT16 = 4, KIND_INT32 = 5, KIND_UINT8 = 6, KIND_UINT16 = 7,
    KIND_UINT32 = 8, KIND_INT64 = 9, KIND_UINT64 = 10, KIND_FLOAT32 = 11,
    KIND_FLOAT64 = 12, KIND_ARRAY = 13, KIND_STRING = 14, KIND_STRUCT = 15,
    KIND_TYPE = 16
};

struct tag;

// One slot of a struct, probe, array or meta tag.
struct tag_slot {
    tag *slot_tag;      // the slot's type
    char *name;         // owned copy, null for an unnamed slot
    uint32_t slot_off;  // byte offset inside the record, set when realized
};

// A type description, zero-filled when made; the built-ins are statics.
struct tag {
    uint32_t rec_off = 0;          // file offset of the written tag record, 0 before
    uint16_t tag_id = 0;           // 0 until entered, then 512 + 4 x index
    uint16_t flags = 0;            // IS_REALIZED_FLAG once realized
    int kind = 0;                  // KIND_..., set when realized
    char *name = nullptr;          // owned copy
    tag *meta = nullptr;           // tag of this tag's own record type
    std::vector<tag *> props;      // property tags in the order added
    tag *base = nullptr;           // derived: base; array: element type; or null
    uint32_t tag_size = 0;         // scalars: byte size; struct/probe/array: realized size
    uint32_t alignment = 0;        // scalars only
    const char *attrs = nullptr;   // probe tags: attribute string (referenced)
    std::vector<tag_slot> slots;

    // Tags are never copied; the names they own go with them (the built-ins
    // at process exit, every other tag never).
    tag() = default;
    tag(const tag &) = delete;
    tag &operator=(const tag &) = delete;
    ~tag();
};
using tag_t = tag;

// The process-wide tag directory.
struct tagdir_t {
    uint16_t count;
    tag_t *tagdir_tags[TAGDIR_MAX];
};
extern tagdir_t *tagdir;
extern int g_tag_boot;   // 1 once the built-ins are realized

// The 43 built-in tags, named g_ + the type word + _tag.
extern tag_t g_inline_tag, g_tagged_tag, g_scalar_tag, g_char_tag, g_int8_tag,
    g_uint8_tag, g_int16_tag, g_uint16_tag, g_int32_tag, g_uint32_tag,
    g_int64_tag, g_uint64_tag, g_float32_tag, g_float64_tag, g_array_tag,
    g_string_tag, g_type_array_tag, g_name_array_tag, g_derived_tag,
    g_align_tag, g_derived_base_tag, g_element_type_tag, g_header_size_tag,
    g_name_tag, g_opaque_tag, g_properties_tag, g_self_size_tag, g_size_tag,
    g_slot_names_tag, g_slot_types_tag, g_tag_tag, g_tag_arg_tag,
    g_type_size_tag, g_struct_tag, g_file_header_tag, g_block_header_tag,
    g_type_tag, g_array_type_tag, g_derived_type_tag, g_scalar_type_tag,
    g_struct_type_tag, g_probe_event_tag, g_probe_type_tag;

// ---- Tags and the directory -------------------------------------------

// Creates the directory and the built-ins once; later calls do nothing.
void tag_boot();
tag_t *tag_alloc();
// Does nothing (tags live until the process ends); returns tag.
tag_t *tag_free(tag_t *tag);

// Makers: initialise a zeroed (or freshly allocated) tag; the name is copied.
tag_t *init_abstract_tag(tag_t *tag, const char *name);
tag_t *init_scalar_tag(tag_t *tag, const char *name, uint32_t size, uint32_t alignment);
tag_t *init_derived_tag(tag_t *tag, const char *name, tag_t *base);
tag_t *init_array_tag(tag_t *tag, const char *name, tag_t *element);
tag_t *init_struct_tag(tag_t *tag, const char *name);
// attrs is referenced, not copied: it must outlive tag_put_tags.
tag_t *init_probe_tag(tag_t *tag, const char *name, const char *attrs);
void tag_add_prop(tag_t *tag, tag_t *prop);
// Appends a slot; the name is copied, null stays null. Only before realizing.
void tag_add_slot(tag_t *tag, tag_t *slot_tag, const char *name);

// Slot offsets, size and kind; marks the tag realized. Returns tag.
tag_t *tag_realize(tag_t *tag);

// Enters a tag (booted directory, id still 0); returns its id.
uint16_t tagdir_put(tag_t *tag);
// First tag in directory order with match(tag, key), or null.
tag_t *tagdir_find(bool (*match)(const tag_t *tag, const void *key), const void *key);
// The tag of an id, or null for an id not in the directory.
tag_t *tagdir_get(uint32_t id);
// The id the next entered tag will get.
uint32_t tagdir_peek();
// Takes every tag entered after the built-ins out of the directory and
// frees it, and forgets where the built-ins' records were written, so that
// one process can write another file (tests and fuzzing). Pointers to the
// freed tags must not be used again.
void tagdir_reset();
// Match functions for tagdir_find; keys are const char *, compared as
// safe_streq does.
bool tag_name_match(const tag_t *tag, const void *name);
bool tag_string_match(const tag_t *tag, const void *attrs);

// Follows the base of derived tags while there is one.
tag_t *tag_get_base(tag_t *tag);
// The tag has the property, or it is derived and its base has it.
bool tag_has_prop(const tag_t *tag, const tag_t *prop);
// On the base tag: first slot whose name, or whose type's name, is name.
tag_slot *tag_get_slot(tag_t *tag, const char *name);
// Bytes a slot of this type takes: 4 for tagged types (a reference), the
// base's for derived ones, else tag_size.
uint32_t tag_get_refsize(tag_t *tag);
// Alignment of a slot of this type: 4 for tagged types, the base's for
// derived ones, else the alignment field.
uint32_t tag_get_align(tag_t *tag);
// Realized struct or scalar base: its tag_size; -1 for variable-sized
// arrays (a slot named xyl_self_size); else 0.
int64_t tag_get_size(tag_t *tag);
// Kind number by the rule on the base tag.
int get_kind(tag_t *tag);

bool IS_REALIZED(const tag_t *tag);
bool IS_DERIVED(const tag_t *tag);
bool IS_SCALAR(const tag_t *tag);
bool IS_PROBE(const tag_t *tag);

// Tag word of a record of this tag: its id OR 0x80000002.
uint32_t tag_word(const tag_t *tag);
// Reference word to a type: its id OR 0x80000000.
uint32_t tag_ref(const tag_t *tag);

// ---- Tag records ---------------------------------------------------------

// Writes one tag's record group (record, name, properties, slot types,
// slot names, attribute string); nothing when already written.
void tag_put_tag(xylw_t *xylw, tag_t *tag);
// Every directory tag in order, committing after each.
void tag_put_tags(xylw_t *xylw);
// The directory words (record offset OR 0x80000000), then the data pass.
void tag_put_dir(xylw_t *xylw);

// ---- Input types and values ------------------------------------------------

// The built-in of that name, or null.
tag_t *tag_find_builtin(const char *name);
// The output tag for an input type record, or null when none fits (a copy
// is needed, or the type cannot be held: tag_copy_type then says why). A
// derived or array type fits a tag of its name whose chain of bases and
// element types has the same names down to the scalar it ends in; a struct
// one of its name and slots; a probe type one of its attribute string.
tag_t *tag_find_type(xyl_handle_t type);
// A copy of an input type and of the types it depends on, entered and not
// yet realized. Null when the type cannot be copied (reason in xylw_error());
// the tags entered by the refused copy are then taken out again and freed.
tag_t *tag_copy_type(xyl_handle_t type);
// tag_find_type, else tag_copy_type.
tag_t *tag_find_or_copy(xyl_handle_t type);

// Array record of payload sz (at most ARRAYLIM) with its tag word and
// xyl_self_size; returns 8, the payload's offset.
uint32_t xyl_alloc_array(xylw_t *xylw, tag_t *array_tag, uint32_t sz, xylw_rec_t *rec);
// String record of type string_tag holding s (not null) cut to 255
// characters and a NUL; out may be null.
void xyl_put_string(xylw_t *xylw, tag_t *string_tag, const char *s, xylw_rec_t *out);
// The size of the record xyl_put_string writes for s.
uint32_t xyl_string_record_size(const char *s);
// True when xyl_set_datum stores a value of slot_tag in the slot itself: a
// scalar, which adds no record and is never refused.
bool xyl_datum_is_scalar(tag_t *slot_tag);
void xyl_set_string(xylw_t *xylw, xylw_rec_t *rec, uint32_t soff, tag_t *string_tag,
                    const char *s);
// Array record holding count raw bytes; false when count exceeds ARRAYLIM.
bool xyl_put_bytes(xylw_t *xylw, tag_t *array_tag, const void *bytes, uint32_t count,
                   xylw_rec_t *out);
bool xyl_set_bytes(xylw_t *xylw, xylw_rec_t *rec, uint32_t soff, tag_t *array_tag,
                   const void *bytes, uint32_t count);

// Stores the value at p in the width of the slot tag's kind (a scalar kind
// 2..12); false for any other kind.
bool xyl_set_scalar(xylw_t *xylw, xylw_rec_t *rec, uint32_t soff, tag_t *slot_tag,
                    const void *p);

// Copies input values. A derived tag of a struct or array stands for its
// base. Strings, arrays and structs inside become records of their own,
// written depth-first after the record that refers to them. False (reason in
// xylw_error()) for what the format cannot hold: a record above MAXALLOC, an
// array payload above ARRAYLIM, a slot kind that is not copied (0, 1, 16),
// nesting deeper than the copy allows.
bool xyl_put_struct(xylw_t *xylw, tag_t *struct_tag, xyl_handle_t value, xylw_rec_t *out);
bool xyl_set_struct(xylw_t *xylw, xylw_rec_t *rec, uint32_t soff, tag_t *struct_tag,
                    xyl_handle_t value);
bool xyl_put_array(xylw_t *xylw, tag_t *array_tag, xyl_handle_t value, xylw_rec_t *out);
bool xyl_set_array(xylw_t *xylw, xylw_rec_t *rec, uint32_t soff, tag_t *array_tag,
                   xyl_handle_t value);
// One input value into a slot by the slot tag's kind. A null array, string
// or struct value leaves the slot 0; a null scalar value stores what the
// reader's getter yields for it (0).
bool xyl_set_datum(xylw_t *xylw, xylw_rec_t *rec, uint32_t soff, tag_t *slot_tag,
                   xyl_handle_t value);
// The bytes that copying the input scalar value into a slot of slot_tag
// takes unchanged (both files are big-endian), or 0 when the copy converts
// or the value is not a scalar: the input's width (its root type's
// xyl_type_size) must be its kind's, the slot's kind of that width too, and
// an integer never meets a float.
int tag_raw_width(xyl_handle_t value, tag_t *slot_tag);
// The natural width of the input scalar value's kind when its root type's
// xyl_type_size is that width (the value's bytes are then read as they are
// by the reader's getters), else 0.
int tag_scalar_width(xyl_handle_t value);

#endif
