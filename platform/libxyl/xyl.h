/*
 * libxyl: reader of XYL trace files (per-process and merged files alike).
 *
 * A reader walks one mapped file. Every record or value of the file is named
 * by a 64-bit handle; 0 means none. A handle locates itself (it names its
 * reader, its type and its file offset), so the functions below take only
 * the handle. Handles, names and characters stay valid while the file stays
 * mapped and its reader is not ended.
 *
 * Kind numbers: 0 none, 1 other scalar, 2 char, 3 int8, 4 int16, 5 int32,
 * 6 uint8, 7 uint16, 8 uint32, 9 int64, 10 uint64, 11 float32, 12 float64,
 * 13 array, 14 string, 15 struct, 16 type.
 *
 * Handles name records (struct, array, string and type records), scalar
 * values (a slot or element of a record) and nothing else. The same record
 * always has the same handle, however it was reached. The type of a scalar
 * is its slot's declared type (xyl_get_type gives, say, "xyl_opaque"); its
 * kind follows that type through its derived bases.
 *
 * Layout callers may rely on: the upper 32 bits of a record's handle name
 * its reader and its type (records of one type in one file share them), the
 * lower 32 bits are its file offset.
 *
 * Damaged input: xyl_reader_begin refuses a file whose header, block
 * headers, directory or tag records are damaged. A damaged record met later
 * reads as kind 0 (no type, no slots) and the walk goes on with the next
 * block; a reference that does not lead to a sound record reads as 0.
 *
 * Plain C so that C programs can link it.
 */
#ifndef XYL_H
#define XYL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint64_t xyl_handle_t;
typedef struct xyl_reader *xyl_reader_t;

enum {
    XYL_KIND_NONE = 0,
    XYL_KIND_SCALAR = 1,
    XYL_KIND_CHAR = 2,
    XYL_KIND_INT8 = 3,
    XYL_KIND_INT16 = 4,
    XYL_KIND_INT32 = 5,
    XYL_KIND_UINT8 = 6,
    XYL_KIND_UINT16 = 7,
    XYL_KIND_UINT32 = 8,
    XYL_KIND_INT64 = 9,
    XYL_KIND_UINT64 = 10,
    XYL_KIND_FLOAT32 = 11,
    XYL_KIND_FLOAT64 = 12,
    XYL_KIND_ARRAY = 13,
    XYL_KIND_STRING = 14,
    XYL_KIND_STRUCT = 15,
    XYL_KIND_TYPE = 16
};

/* Begins reading the file mapped at addr (size bytes). 0 on success with
 * *out set, else an error code for xyl_error_message and *out null. */
int xyl_reader_begin(const void *addr, size_t size, xyl_reader_t *out);
/* Ends a reader; its handles become invalid (they then read as none). */
void xyl_reader_end(xyl_reader_t reader);
const char *xyl_error_message(int code);

unsigned xyl_get_block_count(xyl_reader_t reader);
xyl_handle_t xyl_get_file_header(xyl_reader_t reader);

/* Record walk in file order; 0 after the last record. */
xyl_handle_t xyl_get_next_record(xyl_handle_t rec);
/* The record after rec, as xyl_get_next_record, with its kind and tag
 * argument (as xyl_get_kind and xyl_get_tag_arg give them) in *kind and
 * *tag_arg: one call per record for a walk that needs all three. After the
 * last record: 0, with *kind 0 and *tag_arg 0. */
xyl_handle_t xyl_get_next_record_info(xyl_handle_t rec, int *kind, xyl_handle_t *tag_arg);
/* The number of records after the file header whose kind is kind and,
 * when tagged is not 0, whose tag argument is not 0: what a walk with
 * xyl_get_next_record, xyl_get_kind and xyl_get_tag_arg counts. */
int64_t xyl_count_records(xyl_reader_t reader, int kind, int tagged);
int xyl_get_kind(xyl_handle_t h);
const void *xyl_get_raw(xyl_handle_t h);
xyl_handle_t xyl_get_tag_arg(xyl_handle_t rec);
const char *xyl_get_type_name(xyl_handle_t h);
xyl_handle_t xyl_get_type(xyl_handle_t h);

/* Slots of a record by name or position. A slot without a name (the slots
 * of type records) answers to the name of its type, such as "xyl_name" or
 * "xyl_slot_types"; when names repeat, the first slot of the name answers.
 * A reference slot yields its target record, the tag slot (0) the type
 * record of the record's type, a scalar slot a scalar value. */
xyl_handle_t xyl_get_slot_named(xyl_handle_t h, const char *name);
xyl_handle_t xyl_get_slot_indexed(xyl_handle_t h, int i);
int xyl_get_slot_index(xyl_handle_t h, const char *name);
int xyl_get_slot_count(xyl_handle_t h);
const char *xyl_get_slot_name(xyl_handle_t h, int i);
/* Byte offset of slot i inside the record, -1 when there is no slot i. */
int xyl_get_slot_offset(xyl_handle_t h, int i);

/* Elements of an array record (a string: its characters before the NUL). */
int xyl_get_element_count(xyl_handle_t array);
xyl_handle_t xyl_get_element(xyl_handle_t array, int i);
const char *xyl_get_chars(xyl_handle_t string);

/* Scalar getters read the value in its own width and kind and convert it
 * to the getter's type (so a getter of the value's width gives its bits;
 * floats convert to integers saturated, NaN as 0). Anything but a scalar
 * gives 0. */
char xyl_get_char(xyl_handle_t h);
int8_t xyl_get_int8(xyl_handle_t h);
int16_t xyl_get_int16(xyl_handle_t h);
int32_t xyl_get_int32(xyl_handle_t h);
int64_t xyl_get_int64(xyl_handle_t h);
float xyl_get_float32(xyl_handle_t h);
double xyl_get_float64(xyl_handle_t h);

/* xyl_is_record: a record (damaged ones included); xyl_is_scalar: a scalar
 * value; xyl_is_type: a type record. */
int xyl_is_record(xyl_handle_t h);
int xyl_is_scalar(xyl_handle_t h);
int xyl_is_type(xyl_handle_t h);

/* Type records: the name; the base of a derived type (0 for others); the
 * kind of the type's values; and a property: the type record named
 * property when the type, or a type it derives from, lists it among its
 * properties or is itself of that name (so a type derived from
 * "xyl_opaque" has the property "xyl_opaque"), else 0. */
const char *xyl_type_get_name(xyl_handle_t type);
xyl_handle_t xyl_type_get_base(xyl_handle_t type);
int xyl_type_get_kind(xyl_handle_t type);
xyl_handle_t xyl_type_get_property(xyl_handle_t type, const char *property);

#ifdef __cplusplus
}
#endif

#endif
