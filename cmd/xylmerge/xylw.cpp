// xylw: the block layer of the XYL trace-file writer. It hands out room for
// records inside 512-byte block images, encodes references by pass, writes
// each block once with one positioned write and rewrites the header at close.
#include "xylw.h"

#include <cassert>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "util.h"

namespace {

// Offsets of the fields of the header block (behind the magic word).
constexpr uint32_t H_MAGIC = 0;
constexpr uint32_t H_TAG = 4;
constexpr uint32_t H_VERSION = 8;
constexpr uint32_t H_HEADER_SIZE = 12;
constexpr uint32_t H_LOGICAL_SIZE = 16;
constexpr uint32_t H_BLOCK_HEADER_SIZE = 20;
constexpr uint32_t H_BLOCK_SIZE = 24;
constexpr uint32_t H_DIRECTORY_SIZE = 28;
constexpr uint32_t H_BLOCK_COUNT = 32;

// Offsets of the fields of a block header.
constexpr uint32_t B_TAG = 0;
constexpr uint32_t B_GENERATION = 4;
// A 16-bit field, unlike the two 32-bit words before it; it is filled in when the block is written
// out.
constexpr uint32_t B_BYTES_VALID = 8;

// While null, xylw_fatal reports on stderr by itself.
void (*s_fail_hook)(const char *) = nullptr;
// The reason of a refused input, by thread: parts are measured and written
// on several.
thread_local char s_error[512];
std::atomic<uint64_t> s_blocks_written{0};

// Big-endian whatever the host: 0x01020304 is stored as 01 02 03 04.
void put32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void put16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

void put64(uint8_t *p, uint64_t v)
{
    put32(p, uint32_t(v >> 32));
    put32(p + 4, uint32_t(v));
}

// Writes len bytes at off, all of them: 0, or the errno of the failure.
int try_write_at(int fd, const void *buf, size_t len, uint64_t off)
{
    const uint8_t *p = static_cast<const uint8_t *>(buf);
    while (len > 0) {
        // pwrite leaves the descriptor's file position alone, so parts sharing one fd can write at
        // the same time. A short write just moves p, len and off on for the next round.
        ssize_t n = pwrite(fd, p, len, off_t(off));
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno and would loop forever, so it is reported as a full device.
        if (n <= 0)
            return n == 0 ? ENOSPC : errno;
        p += n;
        len -= size_t(n);
        off += uint64_t(n);
    }
    return 0;
}


// Writes len bytes at off, all of them, or stops the process.
void write_at(int fd, const void *buf, size_t len, uint64_t off)
{
    if (int error = try_write_at(fd, buf, len, off))
        xylw_write_failed(error);
}

// bytes_valid lives in the struct while records are added and enters the image only here. The
// block's number alone fixes its place in the file: block 3 goes to offset 1536.
void block_write(xylw_t *xylw, xylw_block *bp)
{
    put16(bp->data + B_BYTES_VALID, uint16_t(bp->bytes_valid));
    write_at(xylw->fd, bp->data, XYL_BLOCK_SIZE, uint64_t(bp->number) * XYL_BLOCK_SIZE);
    ++s_blocks_written;
}

// The images of a commit are reused by the blocks that follow, up to this
// many: about what a commit of a large merge sends out.
constexpr uint32_t SPARE_MAX = 1024;

// Takes over bp: its next pointer is relinked into the spare list or its memory is freed, so
// callers must read bp->next first.
void block_release(xylw_t *xylw, xylw_block *bp)
{
    if (xylw->spare_count < SPARE_MAX) {
        bp->next = xylw->spare;
        xylw->spare = bp;
        xylw->spare_count++;
        return;
    }
    safe_free(bp);
}

// A zeroed block image numbered number at the head of the chain.
xylw_block *block_image(xylw_t *xylw, uint32_t number)
{
    // The generation follows the pass at the moment the block is started, so a block must not stay
    // open across a change of pass.
    uint32_t generation;
    if (xylw->pass == PASS_TAG)
        generation = XYL_GEN_TAG_PASS;
    else if (xylw->pass == PASS_DATA)
        generation = XYL_GEN_DATA_PASS;
    else
        abort();

    xylw_block *bp = xylw->spare;
    if (bp) {
        xylw->spare = bp->next;
        xylw->spare_count--;
    } else
        bp = static_cast<xylw_block *>(safe_malloc(sizeof *bp));
    // A spare image still holds its old records. Clearing it gives records zeroed slots and
    // padding, and xylw_block_merge relies on zeros wherever nothing was written.
    memset(bp->data, 0, sizeof bp->data);
    put32(bp->data + B_TAG, xylw->block_header_tag);
    put32(bp->data + B_GENERATION, generation);
    bp->bytes_valid = XYL_BLOCK_HEADER_SIZE;
    bp->number = number;
    bp->next = xylw->chain;
    xylw->chain = bp;
    xylw->cur_block = number;
    return bp;
}

// A zeroed block image at the head of the chain, numbered cur_block + 1.
xylw_block *block_start(xylw_t *xylw)
{
    return block_image(xylw, xylw_next_block(xylw->cur_block));
}

uint8_t *slot_at(xylw_rec_t *rec, uint32_t soff, uint32_t width)
{
    // The sum is taken in 64 bits, so a huge soff cannot wrap around and pass the check.
    assert(uint64_t(soff) + width <= rec->r_size);
    return rec->r_ptr + soff;
}

}  // namespace

xylw_t *xylw_create(int fd, uint32_t dirsz, uint32_t file_header_tag,
                    uint32_t block_header_tag)
{
    assert(dirsz > XYL_FILE_HEADER_SIZE);
    // Rounds the directory up to whole blocks: 600 bytes give (600 + 511) / 512 = 2 blocks, 1024
    // bytes. The 64-bit arithmetic keeps a size near the 32-bit limit from wrapping.
    uint64_t rounded = (uint64_t(dirsz) + XYL_BLOCK_SIZE - 1) / XYL_BLOCK_SIZE * XYL_BLOCK_SIZE;
    if (rounded >= XYL_FILE_LIMIT)
        xylw_fatal("output file would exceed the XYL format's limit of 4 GiB "
                   "(32-bit file offsets)");
    // A device (the merge writes /dev/null in place) has no size to set.
    struct stat st;
    // When fstat fails the file counts as sized, so ftruncate gets its chance to report the
    // trouble.
    bool sized = fstat(fd, &st) != 0 || S_ISREG(st.st_mode);
    // Cutting to 0 first drops any old contents; growing again makes the directory area read as
    // zeros until entries are written.
    if (sized && (ftruncate(fd, 0) != 0 || ftruncate(fd, off_t(rounded)) != 0)) {
        perror("ftruncate");
        xylw_fatal("sizing the output file failed");
    }

    xylw_t *xylw = static_cast<xylw_t *>(safe_zalloc(sizeof *xylw));
    xylw->fd = fd;
    xylw->file_header_tag = file_header_tag;
    xylw->block_header_tag = block_header_tag;
    xylw->pass = PASS_TAG;
    xylw->dirsize = uint32_t(rounded);
    // The last block of the directory counts as the current one, so records start right behind it:
    // with dirsize 1024 this is 1 and the first record block is number 2.
    xylw->cur_block = xylw->dirsize / XYL_BLOCK_SIZE - 1;
    xylw->committed_block = xylw->cur_block;
    xylw->chain = nullptr;
    xylw->spare = nullptr;

    uint8_t *h = xylw->header;
    put32(h + H_MAGIC, XYL_MAGIC);
    put32(h + H_TAG, file_header_tag);
    put32(h + H_VERSION, XYL_FILE_VERSION);
    put32(h + H_HEADER_SIZE, XYL_FILE_HEADER_RECORD);
    // This size and the block count below stay 0 until xylw_close knows them.
    put32(h + H_LOGICAL_SIZE, 0);
    put32(h + H_BLOCK_HEADER_SIZE, XYL_BLOCK_HEADER_SIZE);
    put32(h + H_BLOCK_SIZE, XYL_BLOCK_SIZE);
    put32(h + H_DIRECTORY_SIZE, xylw->dirsize);
    put32(h + H_BLOCK_COUNT, 0);
    write_at(fd, h, XYL_FILE_HEADER_SIZE, 0);
    return xylw;
}

// The room handed out lies inside a block image, so rec->r_ptr holds only until that block is
// written and released; rec->r_off remains valid as a file offset.
void xylw_alloc(xylw_t *xylw, uint32_t sz, xylw_rec_t *rec)
{
    assert(sz <= MAXALLOC);
    assert((sz & 3) == 0);
    // When measuring, only the size is logged. All records share the same scratch bytes, so
    // filling one overwrites the one before, and their offsets are all 0.
    if (xylw->measured) {
        xylw->measured->push_back(sz);
        memset(xylw->scratch, 0, sz);
        rec->r_ptr = xylw->scratch;
        rec->r_off = 0;
        rec->r_size = sz;
        return;
    }
    xylw_block *bp = xylw->chain;
    // A record never straddles two blocks: with 500 bytes used, a request for 16 would end at 516,
    // so it opens a new block and the last 12 bytes stay zero.
    if (!bp || bp->bytes_valid + sz > XYL_BLOCK_SIZE)
        bp = block_start(xylw);
    uint32_t boff = bp->bytes_valid;
    bp->bytes_valid += sz;
    rec->r_ptr = bp->data + boff;
    rec->r_off = bp->number * XYL_BLOCK_SIZE + boff;
    rec->r_size = sz;
}

// Sends out all blocks but the newest, which may still have room for records. With fewer than two
// blocks nothing changes.
xylw_t *xylw_commit(xylw_t *xylw)
{
    xylw_block *newest = xylw->chain;
    if (!newest || !newest->next)
        return xylw;
    // The older blocks carry consecutive numbers (newest first): they go out
    // together, each once, whole, at its own number, with one positioned
    // write for all of them.
    xylw_block *bp = newest->next;
    newest->next = nullptr;
    if (!bp->next) {
        block_write(xylw, bp);
        block_release(xylw, bp);
    } else {
        // Kept between calls and only ever grown; there is one for the whole process, whereas
        // xylw_part_finish keeps one per thread.
        static uint8_t *run = nullptr;
        static size_t run_cap = 0;
        size_t n = 0;
        for (xylw_block *b = bp; b; b = b->next)
            n++;
        if (n * XYL_BLOCK_SIZE > run_cap) {
            safe_free(run);
            run_cap = n * XYL_BLOCK_SIZE;
            run = static_cast<uint8_t *>(safe_malloc(run_cap));
        }
        // bp is the highest number of the run: for blocks 7, 6, 5, n is 3 and first is 5, so block
        // 7 is copied to offset 1024 of the buffer.
        uint32_t first = bp->number - uint32_t(n - 1);
        while (bp) {
            xylw_block *next = bp->next;
            // The subtraction is unsigned, so a number below first wraps to a large value and this
            // one comparison checks both ends.
            assert(bp->number - first < n);
            put16(bp->data + B_BYTES_VALID, uint16_t(bp->bytes_valid));
            memcpy(run + size_t(bp->number - first) * XYL_BLOCK_SIZE, bp->data, XYL_BLOCK_SIZE);
            block_release(xylw, bp);
            bp = next;
        }
        write_at(xylw->fd, run, n * XYL_BLOCK_SIZE, uint64_t(first) * XYL_BLOCK_SIZE);
        s_blocks_written += n;
    }
    // From here on xylw_inline refuses the blocks just written.
    xylw->committed_block = xylw->cur_block;
    return xylw;
}

// Also writes the newest block, even if partly filled. cur_block keeps its number, so the next
// record opens a new block after it.
xylw_t *xylw_flush(xylw_t *xylw)
{
    xylw_commit(xylw);
    if (xylw_block *bp = xylw->chain) {
        block_write(xylw, bp);
        block_release(xylw, bp);
        xylw->chain = nullptr;
    }
    xylw->committed_block = xylw->cur_block;
    return xylw;
}

// Ends the tag pass: the entries go right behind the file header, and later blocks and references
// are encoded for the data pass.
void xyl_set_directory(xylw_t *xylw, const uint32_t *entries, uint32_t count)
{
    assert(xylw->pass == PASS_TAG);
    uint64_t sz = uint64_t(count) * 4;
    assert(sz + XYL_FILE_HEADER_SIZE <= xylw->dirsize);
    if (count > 0) {
        uint8_t *words = static_cast<uint8_t *>(safe_malloc(size_t(sz)));
        for (uint32_t i = 0; i < count; ++i)
            put32(words + 4 * i, entries[i]);
        write_at(xylw->fd, words, size_t(sz), XYL_FILE_HEADER_SIZE);
        safe_free(words);
    }
    // The open block carries the tag generation, so it has to go out before the pass changes;
    // otherwise data records would be added to it.
    xylw_flush(xylw);
    xylw->pass = PASS_DATA;
}

void xylw_close(xylw_t *xylw)
{
    xylw_flush(xylw);
    // Block numbers start at 0 and include the directory, hence the + 1.
    uint64_t n = uint64_t(xylw->cur_block) + 1;
    uint32_t k = 0;
    // k is the smallest power with 2^k >= n. For 5 blocks b runs through 1, 2, 4, so k is 3 and
    // the field is 12: 2^12 = 4096 bytes cover the 2560 in use.
    for (uint64_t b = 1; b < n; b *= 2)
        ++k;
    put32(xylw->header + H_LOGICAL_SIZE, 9 + k);
    put32(xylw->header + H_BLOCK_COUNT, uint32_t(n));
    write_at(xylw->fd, xylw->header, XYL_FILE_HEADER_SIZE, 0);
}

// Blocks still on the chain are dropped unwritten, so xylw_close or xylw_flush comes first when
// they matter. The descriptor stays open, and null is accepted.
void xylw_free(xylw_t *xylw)
{
    if (!xylw)
        return;
    for (xylw_block *bp = xylw->chain; bp;) {
        xylw_block *next = bp->next;
        safe_free(bp);
        bp = next;
    }
    for (xylw_block *bp = xylw->spare; bp;) {
        xylw_block *next = bp->next;
        safe_free(bp);
        bp = next;
    }
    safe_free(xylw->scratch);
    safe_free(xylw);
}

// No block is ever started by xylw_alloc on this writer, so the descriptor of -1 is not used by
// it. The sizes vector remains the caller's; xylw_free leaves it alone.
xylw_t *xylw_create_measuring(std::vector<uint32_t> *sizes)
{
    xylw_t *xylw = static_cast<xylw_t *>(safe_zalloc(sizeof *xylw));
    xylw->fd = -1;
    xylw->pass = PASS_DATA;
    xylw->measured = sizes;
    xylw->scratch = static_cast<uint8_t *>(safe_zalloc(XYL_BLOCK_SIZE));
    return xylw;
}

uint32_t xylw_next_block(uint32_t number)
{
    uint64_t next = uint64_t(number) + 1;
    // Tests the end of the new block, not its start: at 4 GiB, block 8388607 ends exactly on the
    // limit and is still allowed.
    if ((next + 1) * XYL_BLOCK_SIZE > XYL_FILE_LIMIT)
        xylw_fatal("output file would exceed the XYL format's limit of 4 GiB "
                   "(32-bit file offsets)");
    return uint32_t(next);
}

// Shares the file's descriptor and pass but has its own chain and spare list. Its block numbers
// are 0 until xylw_part_start or xylw_resume sets them.
xylw_t *xylw_create_part(const xylw_t *file)
{
    xylw_t *xylw = static_cast<xylw_t *>(safe_zalloc(sizeof *xylw));
    xylw->fd = file->fd;
    xylw->file_header_tag = file->file_header_tag;
    xylw->block_header_tag = file->block_header_tag;
    xylw->pass = file->pass;
    xylw->dirsize = file->dirsize;
    return xylw;
}

void xylw_part_start(xylw_t *part, uint32_t offset)
{
    assert(!part->chain);
    assert(offset % XYL_BLOCK_SIZE >= XYL_BLOCK_HEADER_SIZE);
    // Offset 1300 means block 2 with 276 bytes taken. The bytes before that stay zero here, for
    // the neighbouring part to supply through xylw_block_merge.
    xylw_block *bp = block_image(part, offset / XYL_BLOCK_SIZE);
    bp->bytes_valid = offset % XYL_BLOCK_SIZE;
    part->committed_block = bp->number;
}

// Writes only the inner blocks. The two end blocks may be shared with neighbouring parts, so they
// are returned as copies and left for the caller to merge and write.
int xylw_part_finish(xylw_t *part, xylw_block *first, xylw_block *last)
{
    xylw_block *newest = part->chain;
    assert(newest);
    *last = *newest;
    last->next = nullptr;
    // The blocks between, newest first, go out with one write.
    size_t n = 0;
    // With a single block the loop does not run, and first and last become copies of the same
    // block.
    xylw_block *oldest = newest;
    for (xylw_block *b = newest->next; b; b = b->next) {
        oldest = b;
        n++;
    }
    *first = *oldest;
    first->next = nullptr;
    int error = 0;
    if (n > 1) {
        static thread_local std::vector<uint8_t> run;
        // n leaves out the newest block, and this leaves out the oldest too: for blocks 5 to 9, n
        // is 4 and blocks 6, 7 and 8 are written from low = 6.
        size_t inner = n - 1;
        run.resize(inner * XYL_BLOCK_SIZE);
        uint32_t low = oldest->number + 1;
        for (xylw_block *b = newest->next; b != oldest; b = b->next) {
            put16(b->data + B_BYTES_VALID, uint16_t(b->bytes_valid));
            memcpy(run.data() + size_t(b->number - low) * XYL_BLOCK_SIZE, b->data, XYL_BLOCK_SIZE);
        }
        // A failure is kept and returned instead of ending the process here, so the images below
        // are still released.
        error = try_write_at(part->fd, run.data(), run.size(), uint64_t(low) * XYL_BLOCK_SIZE);
        if (!error)
            s_blocks_written += inner;
    }
    for (xylw_block *b = newest; b;) {
        xylw_block *next = b->next;
        block_release(part, b);
        b = next;
    }
    part->chain = nullptr;
    return error;
}

// Joins two images of one block by OR, which works only if the two filled different bytes and left
// the rest zero.
void xylw_block_merge(xylw_block *into, const xylw_block *from)
{
    assert(into->number == from->number);
    // The header words are the same in both; bytes_valid is set as written.
    for (uint32_t i = XYL_BLOCK_HEADER_SIZE; i < XYL_BLOCK_SIZE; i++)
        into->data[i] |= from->data[i];
    // The higher fill mark wins: 276 and 400 give 400.
    into->bytes_valid = std::max(into->bytes_valid, from->bytes_valid);
}

// After the commit at most one block is left; it is copied to head unwritten, and writing it
// becomes the caller's job. On false, head is untouched.
bool xylw_take_head(xylw_t *xylw, xylw_block *head)
{
    xylw_commit(xylw);
    xylw_block *bp = xylw->chain;
    if (!bp)
        return false;
    assert(!bp->next);
    *head = *bp;
    head->next = nullptr;
    block_release(xylw, bp);
    xylw->chain = nullptr;
    return true;
}

void xylw_write_block(xylw_t *xylw, xylw_block *block)
{
    block_write(xylw, block);
}

// Continues behind blocks placed elsewhere. With a head, its number overrides cur_block and
// records go on filling it; without one, the next record opens block cur_block + 1.
void xylw_resume(xylw_t *xylw, const xylw_block *head, uint32_t cur_block)
{
    assert(!xylw->chain);
    if (head) {
        xylw_block *bp = block_image(xylw, head->number);
        // Copies the header words too, so the head keeps the generation it was started with.
        memcpy(bp->data, head->data, XYL_BLOCK_SIZE);
        bp->bytes_valid = head->bytes_valid;
        cur_block = head->number;
    }
    xylw->cur_block = cur_block;
    xylw->committed_block = cur_block;
}

// Finds the bytes at a file offset in a block still in memory, so that they can be changed before
// the block is written.
uint8_t *xylw_inline(xylw_t *xylw, uint32_t offset)
{
    uint32_t number = offset / XYL_BLOCK_SIZE;
    uint32_t boff = offset % XYL_BLOCK_SIZE;
    if (number < xylw->committed_block || number > xylw->cur_block)
        abort();
    xylw_block *bp = xylw->chain;
    while (bp && bp->number != number)
        bp = bp->next;
    assert(bp);
    assert(boff < bp->bytes_valid);
    return bp->data + boff;
}

uint32_t xylw_ref_word(const xylw_t *xylw, uint32_t slot_off, uint32_t target_off)
{
    if (xylw->pass == PASS_TAG)
        return target_off | XYL_REF_ABS;
    // A distance modulo 2^32: a slot at 2100 referring to 2048 stores -52, which is 0xffffffcc.
    return target_off - slot_off;
}

// The target must already have its room, since its r_off goes into the word.
void xyl_set_ref(xylw_t *xylw, xylw_rec_t *rec, uint32_t soff, const xylw_rec_t *target)
{
    put32(slot_at(rec, soff, 4), xylw_ref_word(xylw, rec->r_off + soff, target->r_off));
}

void xyl_set_char(xylw_rec_t *rec, uint32_t soff, char v)
{
    *slot_at(rec, soff, 1) = uint8_t(v);
}

void xyl_set_int8(xylw_rec_t *rec, uint32_t soff, int8_t v)
{
    *slot_at(rec, soff, 1) = uint8_t(v);
}

void xyl_set_uint8(xylw_rec_t *rec, uint32_t soff, uint8_t v)
{
    *slot_at(rec, soff, 1) = v;
}

void xyl_set_int16(xylw_rec_t *rec, uint32_t soff, int16_t v)
{
    put16(slot_at(rec, soff, 2), uint16_t(v));
}

void xyl_set_uint16(xylw_rec_t *rec, uint32_t soff, uint16_t v)
{
    put16(slot_at(rec, soff, 2), v);
}

void xyl_set_ref16(xylw_rec_t *rec, uint32_t soff, uint16_t v)
{
    put16(slot_at(rec, soff, 2), v);
}

void xyl_set_abs16(xylw_rec_t *rec, uint32_t soff, uint16_t v)
{
    put16(slot_at(rec, soff, 2), v);
}

void xyl_set_int32(xylw_rec_t *rec, uint32_t soff, int32_t v)
{
    put32(slot_at(rec, soff, 4), uint32_t(v));
}

void xyl_set_uint32(xylw_rec_t *rec, uint32_t soff, uint32_t v)
{
    put32(slot_at(rec, soff, 4), v);
}

// Stores the word as given; unlike xyl_set_ref it does no encoding by pass.
void xyl_set_ref32(xylw_rec_t *rec, uint32_t soff, uint32_t v)
{
    put32(slot_at(rec, soff, 4), v);
}

void xyl_set_float32(xylw_rec_t *rec, uint32_t soff, float v)
{
    uint32_t bits;
    // Copying the bits avoids an aliasing violation and any conversion: 1.0f is stored as 3f 80 00
    // 00.
    memcpy(&bits, &v, sizeof bits);
    put32(slot_at(rec, soff, 4), bits);
}

void xyl_set_int64(xylw_rec_t *rec, uint32_t soff, int64_t v)
{
    put64(slot_at(rec, soff, 8), uint64_t(v));
}

void xyl_set_uint64(xylw_rec_t *rec, uint32_t soff, uint64_t v)
{
    put64(slot_at(rec, soff, 8), v);
}

void xyl_set_float64(xylw_rec_t *rec, uint32_t soff, double v)
{
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    put64(slot_at(rec, soff, 8), bits);
}

void xylw_fatal(const char *fmt, ...)
{
    char msg[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    // The hook may end the run its own way; if it returns, the message goes to stderr and the
    // process exits with 1.
    if (s_fail_hook)
        s_fail_hook(msg);
    fprintf(stderr, "xylw: %s\n", msg);
    exit(1);
}

void xylw_write_failed(int error)
{
    // perror reads errno, which may have changed since the failed write, so the saved code is put
    // back first.
    errno = error;
    perror("pwrite");
    xylw_fatal("writing the output file failed");
}

void xylw_set_fail_hook(void (*hook)(const char *message))
{
    s_fail_hook = hook;
}

const char *xylw_error()
{
    // The calling thread's own buffer: empty at first, and overwritten by that thread's next
    // xylw_set_error.
    return s_error;
}

void xylw_set_error(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    // Longer messages are cut to 511 characters.
    vsnprintf(s_error, sizeof s_error, fmt, ap);
    va_end(ap);
}

// A total over all writers of the process, not of one file.
uint64_t xylw_blocks_written()
{
    return s_blocks_written;
}
