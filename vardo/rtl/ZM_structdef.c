/* The structure description block: a program describes its data structures
 * with vardo_add_array and vardo_add_union, and the descriptions are kept in
 * one growing block hanging from the file-local pointer VARDO_struct_info,
 * which the debugger finds by its symbol and reads out of the program's
 * memory. Each description is a 6-byte entry; the names and texts live in a
 * separate character pool that the block points to.
 *
 * The layout and the allocation sizes are a contract with the debugger: the
 * block is allocated with 26 + 6 x capacity bytes, the capacity starting at 6
 * and doubling; the pool starts at 60 bytes and doubles, always leaving at
 * least one spare byte; a union takes room for its name, then for its text.
 * Nothing else is allocated.
 *
 * An addition is refused whole, leaving the block as it was, when it cannot
 * be held: an allocation fails, a pool offset would exceed what the 16-bit
 * fields hold (32767), or the block would hold more than 5456 entries (its
 * 16-bit size would pass 32767). */
#include "ZM_structdef.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* One entry: kind 0 (array: value, name offset) or 1 (union: name offset,
 * text offset). */
struct vardo_entry {
    int16_t kind;
    int16_t a;
    int16_t b;
};

struct vardo_block {
    int16_t size;      /* 26 + 6 x count */
    int16_t two;       /* the constant 2 */
    int32_t pool_used; /* bytes of the pool in use */
    int32_t count;     /* entries */
    int32_t unused;
    char *pool;
    struct vardo_entry entries[];
};

_Static_assert(sizeof(struct vardo_entry) == 6, "an entry is 6 bytes");
_Static_assert(offsetof(struct vardo_block, pool_used) == 4, "pool used at 4");
_Static_assert(offsetof(struct vardo_block, count) == 8, "count at 8");
_Static_assert(offsetof(struct vardo_block, pool) == 16, "pool at 16");
_Static_assert(offsetof(struct vardo_block, entries) == 24, "entries at 24");

enum {
    BLOCK_HEAD = 26,
    FIRST_CAPACITY = 6,
    FIRST_POOL = 60,
    MAX_OFFSET = 32767,
    MAX_ENTRIES = (32767 - BLOCK_HEAD) / 6 /* 5456 */
};

/* Kept from being dropped: only the debugger reads it. */
static struct vardo_block *VARDO_struct_info __attribute__((used));
static int max_member; /* entry capacity of the block, 0 before it exists */
static int max_char;   /* byte capacity of the pool, 0 before it exists */

static int add_entry(int kind, int value, const char *name, const char *text);
static int grow_block(void);
static int grow_pool(size_t used, size_t n);
static void reset_block(struct vardo_block *b);

void vardo_add_array(const char *name, int value)
{
    (void)add_entry(0, value, name, NULL);
}

void vardo_add_union(const char *name, const char *text)
{
    (void)add_entry(1, 0, name, text);
}

/* Adds one entry, or refuses it (-1) with nothing changed that the debugger
 * could see but the capacities: every limit and growth is settled before the
 * count, the size or the pool used change. */
static int add_entry(int kind, int value, const char *name, const char *text)
{
    if (VARDO_struct_info && VARDO_struct_info->count == 0)
        reset_block(VARDO_struct_info);

    size_t used = VARDO_struct_info ? (size_t)VARDO_struct_info->pool_used : 0;
    int count = VARDO_struct_info ? VARDO_struct_info->count : 0;
    size_t name_len = strlen(name) + 1;
    size_t text_len = text ? strlen(text) + 1 : 0;
    size_t name_off = used;
    size_t text_off = used + name_len;
    if (count >= MAX_ENTRIES || name_off > MAX_OFFSET || (text && text_off > MAX_OFFSET))
        return -1;
    if (count >= max_member && grow_block() != 0)
        return -1;
    if (grow_pool(used, name_len) != 0)
        return -1;
    if (text && grow_pool(used + name_len, text_len) != 0)
        return -1;

    struct vardo_block *b = VARDO_struct_info;
    struct vardo_entry *e = &b->entries[count];
    e->kind = (int16_t)kind;
    if (kind == 0) {
        e->a = (int16_t)(uint16_t)(unsigned)value; /* the low 16 bits */
        e->b = (int16_t)name_off;
    } else {
        e->a = (int16_t)name_off;
        e->b = (int16_t)text_off;
    }
    memcpy(b->pool + name_off, name, name_len);
    if (text)
        memcpy(b->pool + text_off, text, text_len);
    b->pool_used = (int32_t)(used + name_len + text_len);
    b->count = count + 1;
    b->size = (int16_t)(BLOCK_HEAD + 6 * b->count);
    return 0;
}

/* Makes room for one more entry: the first block for 6 entries, zero-filled
 * and reset, or the block at twice its capacity with its contents kept. On
 * failure the block stays as it was. */
static int grow_block(void)
{
    if (!VARDO_struct_info) {
        struct vardo_block *b = calloc(1, BLOCK_HEAD + 6 * FIRST_CAPACITY);
        if (!b)
            return -1;
        reset_block(b);
        VARDO_struct_info = b;
        max_member = FIRST_CAPACITY;
        return 0;
    }
    int cap = max_member * 2;
    struct vardo_block *b = realloc(VARDO_struct_info, (size_t)BLOCK_HEAD + 6 * (size_t)cap);
    if (!b)
        return -1;
    VARDO_struct_info = b;
    max_member = cap;
    return 0;
}

/* Pool room for n more bytes after the used ones: a first pool of 60 bytes
 * when there is none, then, when used + n is not below the capacity, the
 * capacity doubled until it is and the pool grown to it. On failure the pool
 * keeps its contents and nothing counts as used. */
static int grow_pool(size_t used, size_t n)
{
    struct vardo_block *b = VARDO_struct_info;
    if (b->pool == NULL || max_char == 0) {
        char *p = malloc(FIRST_POOL);
        if (!p)
            return -1;
        b->pool = p;
        max_char = FIRST_POOL;
    }
    size_t need = used + n;
    size_t cap = (size_t)max_char;
    while (need >= cap) {
        if (cap > (size_t)INT32_MAX / 2)
            return -1;
        cap *= 2;
    }
    if (cap == (size_t)max_char)
        return 0;
    char *p = realloc(b->pool, cap);
    if (!p)
        return -1;
    b->pool = p;
    max_char = (int)cap;
    return 0;
}

static void reset_block(struct vardo_block *b)
{
    b->size = BLOCK_HEAD;
    b->two = 2;
    b->pool_used = 0;
    b->count = 0;
}
