// xylw: the block layer of the XYL trace-file writer.
//
// A file is a sequence of 512-byte units, all integers big-endian:
//   unit 0            the file header block (magic, then the xyl_file_header
//                     record),
//   units 1 .. d-1    the tag directory area (d = dirsize / 512),
//   units d ..        blocks: a 16-byte xyl_block_header, then records packed
//                     in allocation order; records never span blocks.
//
// A file is written in two passes. In the tag pass records refer to each
// other by absolute references (file offset OR 0x80000000) and blocks carry
// generation 0xFFFFFFFF; xyl_set_directory writes the directory and starts
// the data pass, where references are self-relative (target offset minus the
// slot's own offset) and blocks carry generation 0.
//
// Every block is written exactly once, whole, with one positioned write at
// its final offset; callers commit after each record group so that only the
// block being filled stays in memory.
//
// Failures:
//   - a caller breaking the writer's contract (record size not a multiple of
//     4 or above MAXALLOC, xylw_inline outside the unwritten blocks, ...)
//     stops the process with an assertion naming the condition;
//   - a failed write or truncate of the output, and a file that would grow
//     past the format's 4 GiB limit (32-bit offsets), are orderly stops:
//     xylw_fatal() prints the reason and exits with status 1, or calls the
//     hook set with xylw_set_fail_hook (the merge command's fail, which
//     removes its temporary output first);
//   - refusals of outside input by the copy functions of tag.h are returned
//     to the caller, with the reason in xylw_error().
#ifndef XYLMERGE_XYLW_H
#define XYLMERGE_XYLW_H

#include <cstdint>
#include <vector>

constexpr uint32_t XYL_MAGIC = 0x58594C00;        // "XYL\0"
constexpr uint32_t XYL_FILE_HEADER_SIZE = 512;    // unit 0
constexpr uint32_t XYL_BLOCK_SIZE = 512;
constexpr uint32_t XYL_BLOCK_HEADER_SIZE = 16;
constexpr uint32_t XYL_FILE_VERSION = 1;
constexpr uint32_t XYL_FILE_HEADER_RECORD = 36;   // magic plus the 32-byte record
constexpr uint32_t MAXALLOC = XYL_BLOCK_SIZE - XYL_BLOCK_HEADER_SIZE;  // 496
constexpr uint64_t XYL_FILE_LIMIT = uint64_t(1) << 32;                  // 4 GiB

constexpr uint32_t XYL_REF_ABS = 0x80000000;      // absolute reference bit
constexpr uint32_t XYL_TAG_WORD = 0x80000002;     // OR-ed into a tag id

constexpr uint32_t XYL_GEN_TAG_PASS = 0xFFFFFFFF;
constexpr uint32_t XYL_GEN_DATA_PASS = 0;

enum { PASS_TAG = 0, PASS_DATA = 1 };

// One block image not yet written; newest first in the writer's chain.
struct xylw_block {
    uint8_t data[XYL_BLOCK_SIZE];
    uint32_t number;        // unit number in the file
    uint32_t bytes_valid;   // bytes in use, header included (16..512)
    xylw_block *next;       // older block; kept here, never written
};

// Writer handle: one per file being written; owned by the caller.
struct xylw {
    int fd;                       // open for writing; stays the caller's
    uint32_t file_header_tag;     // tag word of xyl_file_header
    uint32_t block_header_tag;    // tag word of xyl_block_header
    int pass;                     // PASS_TAG or PASS_DATA
    uint32_t dirsize;             // unit 0 plus the directory area, bytes
    uint32_t cur_block;           // newest block started
    uint32_t committed_block;     // cur_block at the last commit
    xylw_block *chain;            // unwritten blocks, newest first
    xylw_block *spare;            // freed images kept for reuse (linked by next)
    uint32_t spare_count;
    uint8_t header[XYL_FILE_HEADER_SIZE];  // the file header block
    // A measuring writer (xylw_create_measuring): the sizes asked for, and
    // the scratch room it hands out. Null for a writer of a file.
    std::vector<uint32_t> *measured;
    uint8_t *scratch;
};
using xylw_t = xylw;

// Record handle: names one allocated record. Valid until the block holding
// the record is written by a commit or flush.
struct xylw_rec {
    uint8_t *r_ptr;     // first byte of the record inside its block image
    uint32_t r_off;     // file offset of the record
    uint32_t r_size;    // size in bytes
};
using xylw_rec_t = xylw_rec;

// Truncates fd, sizes unit 0 plus the directory area to dirsz rounded up to
// a multiple of 512 (dirsz must exceed 512: the caller passes 512 + 4 x the
// number of tags) and writes the header block with zero size fields.
xylw_t *xylw_create(int fd, uint32_t dirsz, uint32_t file_header_tag,
                    uint32_t block_header_tag);
// Room for a zero-filled record of sz bytes (a multiple of 4, at most
// MAXALLOC) in the newest block, starting a block when it does not fit.
void xylw_alloc(xylw_t *xylw, uint32_t sz, xylw_rec_t *rec);
// Writes every block of the chain but the newest. Returns the writer.
xylw_t *xylw_commit(xylw_t *xylw);
// Writes every block of the chain. Returns the writer.
xylw_t *xylw_flush(xylw_t *xylw);
// Tag pass only: writes count directory words at offset 512, flushes and
// enters the data pass. 512 + 4 x count must not exceed dirsize.
void xyl_set_directory(xylw_t *xylw, const uint32_t *entries, uint32_t count);
// Flushes and rewrites the header block with file_logical_size and
// block_count. The descriptor is not closed, the handle not freed.
void xylw_close(xylw_t *xylw);
// Releases the handle and any block image still held (after xylw_close none
// is). Null is allowed.
void xylw_free(xylw_t *xylw);
// Pointer to the byte at a file offset inside a block not yet written.
uint8_t *xylw_inline(xylw_t *xylw, uint32_t offset);

// Laying out a run of records on several threads. The layout of the
// blocks depends only on the sizes of the records in allocation order, so
// that a run can be measured first (a measuring writer), laid out from the
// sizes alone (xylw_next_block tells where a block may start), then written
// in parts, each by a part writer that starts at the offset its first
// record was given. A part writes the blocks it fills alone; its first and
// last block, which it may share with the parts beside, are handed back as
// images, to be merged (xylw_block_merge) and written by the file's writer.

// A writer that lays nothing out and writes nothing: the size of each
// record asked for is appended to sizes, and the room is scratch.
xylw_t *xylw_create_measuring(std::vector<uint32_t> *sizes);
// The number of the block that follows block number, or an orderly stop
// (as xylw_alloc would make) when it lies past the format's limit.
uint32_t xylw_next_block(uint32_t number);
// A writer for parts of the data pass of file's output.
xylw_t *xylw_create_part(const xylw_t *file);
// Starts a part whose first record lies at offset: the bytes of its block
// below offset are another part's.
void xylw_part_start(xylw_t *part, uint32_t offset);
// Ends a part: the blocks between its first and last are written, and
// those two are copied to first and last (the same block when the part
// lies in one). 0, or the errno of a failed write (nothing is stopped: the
// part may run on a thread of its own).
int xylw_part_finish(xylw_t *part, xylw_block *first, xylw_block *last);
// Merges a block image of a part into into, an image of the same block:
// the records of the two lie apart and the rest of each is zero.
void xylw_block_merge(xylw_block *into, const xylw_block *from);
// Takes the newest block image out of the writer's chain after a commit
// (false when there is none): the parts then go on from it.
bool xylw_take_head(xylw_t *xylw, xylw_block *head);
// Writes a block image at its place, with the file's writer.
void xylw_write_block(xylw_t *xylw, xylw_block *block);
// Goes on after parts that ended in block head (whose image becomes the
// newest of the chain), or, with head null, in block number cur_block.
void xylw_resume(xylw_t *xylw, const xylw_block *head, uint32_t cur_block);

// Stores in the slot at soff of rec the reference word to target by the
// current pass: absolute in the tag pass, self-relative in the data pass.
void xyl_set_ref(xylw_t *xylw, xylw_rec_t *rec, uint32_t soff,
                 const xylw_rec_t *target);
// The reference word that xyl_set_ref would store.
uint32_t xylw_ref_word(const xylw_t *xylw, uint32_t slot_off, uint32_t target_off);

// Setters: store a value big-endian at offset soff inside the record.
void xyl_set_char(xylw_rec_t *rec, uint32_t soff, char v);
void xyl_set_int8(xylw_rec_t *rec, uint32_t soff, int8_t v);
void xyl_set_uint8(xylw_rec_t *rec, uint32_t soff, uint8_t v);
void xyl_set_int16(xylw_rec_t *rec, uint32_t soff, int16_t v);
void xyl_set_uint16(xylw_rec_t *rec, uint32_t soff, uint16_t v);
void xyl_set_ref16(xylw_rec_t *rec, uint32_t soff, uint16_t v);
void xyl_set_abs16(xylw_rec_t *rec, uint32_t soff, uint16_t v);
void xyl_set_int32(xylw_rec_t *rec, uint32_t soff, int32_t v);
void xyl_set_uint32(xylw_rec_t *rec, uint32_t soff, uint32_t v);
// Takes an already encoded reference or tag word.
void xyl_set_ref32(xylw_rec_t *rec, uint32_t soff, uint32_t v);
void xyl_set_float32(xylw_rec_t *rec, uint32_t soff, float v);
void xyl_set_int64(xylw_rec_t *rec, uint32_t soff, int64_t v);
void xyl_set_uint64(xylw_rec_t *rec, uint32_t soff, uint64_t v);
void xyl_set_float64(xylw_rec_t *rec, uint32_t soff, double v);

// Orderly stop: the hook when one is set (it should not return), else the
// message on stderr and exit status 1.
[[noreturn]] void xylw_fatal(const char *fmt, ...)
    __attribute__((format(printf, 1, 2)));
void xylw_set_fail_hook(void (*hook)(const char *message));
// The orderly stop after a write that failed with errno error.
[[noreturn]] void xylw_write_failed(int error);

// Reason of the last refused input (see tag.h); "" when none yet.
const char *xylw_error();
void xylw_set_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Process-wide count of 512-byte blocks written (for benchmarks and tests).
uint64_t xylw_blocks_written();

#endif
