// fuzz_copy: copies the types and records of an arbitrary input file, read
// through the reader, into an output file with the writer's copy functions.
// Damaged input must be refused or copied, never crash or hang the writer.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tag.h"
#include "xyl.h"
#include "xylw.h"

namespace {

// Keeps the number of input types below the directory's limit.
constexpr size_t MAX_INPUT = 64 * 1024;
constexpr int MAX_RECORDS = 4096;

struct pick {
    xyl_handle_t rec;
    tag_t *tag;
};

void copy_one(xylw_t *w, const pick &p)
{
    tag_t *base = tag_get_base(p.tag);
    xylw_rec_t r;
    if (IS_PROBE(base)) {
        xylw_alloc(w, base->tag_size, &r);
        xyl_set_ref32(&r, 0, tag_word(base));
        for (size_t c = 1; c < base->slots.size(); ++c)
            if (!xyl_set_datum(w, &r, base->slots[c].slot_off, base->slots[c].slot_tag,
                               xyl_get_slot_indexed(p.rec, int(c))))
                break;
    } else if (base->kind == KIND_STRUCT) {
        xyl_put_struct(w, base, p.rec, nullptr);
    } else if (base->kind == KIND_ARRAY) {
        xyl_put_array(w, base, p.rec, nullptr);
    } else if (base->kind == KIND_STRING) {
        if (const char *s = xyl_get_chars(p.rec))
            xyl_put_string(w, p.tag, s, nullptr);
    }
    xylw_commit(w);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int out = memfd_create("fuzz_copy_out", 0);
    if (out < 0 || size > MAX_INPUT)
        return 0;
    tag_boot();
    tagdir_reset();
    xyl_reader_t reader = nullptr;
    if (xyl_reader_begin(data, size, &reader) != 0)
        return 0;

    std::vector<pick> picks;
    int n = 0;
    for (xyl_handle_t h = xyl_get_next_record(xyl_get_file_header(reader));
         h && n < MAX_RECORDS; h = xyl_get_next_record(h), ++n) {
        if (xyl_is_type(h))
            continue;
        xyl_handle_t type = xyl_get_type(h);
        if (!type || !xyl_is_type(type))
            continue;
        tag_t *t = tag_find_or_copy(type);
        if (!t)
            continue;  // refused, with its reason in xylw_error()
        tag_realize(t);
        tag_t *base = tag_get_base(t);
        bool probe = IS_PROBE(base) && !base->slots.empty();
        bool strct = base->kind == KIND_STRUCT && !base->slots.empty() &&
                     base->slots[0].slot_tag == &g_tag_tag;
        bool array = base->kind == KIND_ARRAY || base->kind == KIND_STRING;
        if ((probe || strct || array) && base->tag_size <= MAXALLOC)
            picks.push_back({h, t});
    }

    xylw_t *w = xylw_create(out, tagdir_peek(), tag_word(&g_file_header_tag),
                            tag_word(&g_block_header_tag));
    tag_put_tags(w);
    tag_put_dir(w);
    for (const pick &p : picks)
        copy_one(w, p);
    xylw_close(w);
    xylw_free(w);
    xyl_reader_end(reader);
    return 0;
}
