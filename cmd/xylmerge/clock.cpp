// Clock file and time adjustment. The clock file records over time how far
// each rank's clock is from rank 0's; it is read in place from a private
// read-only mapping (big-endian numbers, IEEE 754 doubles):
//
//   magic uint32 0xdeadbeef, P int32 ranks, P entries {rank int32, host
//   char[32]}, then rows to the end of the file, each {timestamp float64
//   seconds, P float64 deltas in seconds (rank r in column r + 1)}.
//
// The module also holds the rank currently being loaded.
#include "clock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace {

const uint32_t CLOCK_MAGIC = 0xdeadbeef;
const int64_t HEADER_SIZE = 8;
const int64_t RANK_ENTRY_SIZE = 36;

int s_rank = -1;

const uint8_t *s_map = nullptr;  // the mapping, null without a usable file
size_t s_map_size = 0;
const uint8_t *s_rows = nullptr;  // the first row
int32_t s_ranks = 0;              // P
int64_t s_row_count = 0;          // complete rows
int s_fd = -1;

clock_cursor s_cursor;  // of the lookups without a cursor of their own

uint32_t s_be32(const uint8_t *p);
double s_be_double(const uint8_t *p);
double s_cell(int64_t row, int column);

}  // namespace

int clock_check_image(const uint8_t *data, size_t size, int32_t *ranks, int64_t *rows)
{
    if (!data || size < (size_t)HEADER_SIZE || s_be32(data) != CLOCK_MAGIC)
        return -1;
    int32_t p = (int32_t)s_be32(data + 4);
    if (p < 0)
        return -1;
    // Every size in 64 bits: a hostile rank count cannot wrap around.
    int64_t header = HEADER_SIZE + RANK_ENTRY_SIZE * (int64_t)p;
    if ((uint64_t)header > size)
        return -1;
    int64_t row_size = 8 * ((int64_t)p + 1);
    if (ranks)
        *ranks = p;
    if (rows)
        *rows = ((int64_t)size - header) / row_size;
    return 0;
}

int clock_open_file(const char *path)
{
    clock_reset();
    struct stat st;
    // Only a regular file: opening a fifo would wait for a writer.
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        close(fd);
        return 0;
    }
    size_t size = (size_t)st.st_size;
    void *map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
        close(fd);
        return 0;
    }
    int32_t ranks;
    int64_t rows;
    if (clock_check_image(static_cast<const uint8_t *>(map), size, &ranks, &rows) != 0) {
        munmap(map, size);
        close(fd);
        return 0;
    }
    s_map = static_cast<const uint8_t *>(map);
    s_map_size = size;
    s_ranks = ranks;
    s_row_count = rows;
    s_rows = s_map + HEADER_SIZE + RANK_ENTRY_SIZE * (int64_t)ranks;
    s_fd = fd;
    return 1;
}

void clock_set_rank(int rank)
{
    if (rank >= 0)
        s_rank = rank;
}

int clock_get_rank()
{
    return s_rank;
}

int64_t clock_get_adjustment(int64_t time, int32_t rank)
{
    return clock_get_adjustment(time, rank, s_cursor);
}

int64_t clock_get_adjustment(int64_t time, int32_t rank, clock_cursor &cursor)
{
    if (!s_map || rank <= 0 || rank >= s_ranks || s_row_count == 0)
        return 0;
    double ts = (double)time * 1e-9;
    if (rank != cursor.rank) {
        cursor.row = 0;
        cursor.rank = rank;
    }
    double delta;
    for (;;) {
        int64_t c = cursor.row;
        double d = s_cell(c, rank + 1);
        if (s_cell(c, 0) + d >= ts) {
            delta = c == 0 ? d : s_cell(c - 1, rank + 1);
            break;
        }
        if (c == s_row_count - 1) {
            delta = d;
            break;
        }
        cursor.row = c + 1;
    }
    double ns = delta * 1e9;
    // A delta that is not a number or does not fit in 64 bits of
    // nanoseconds (a damaged file) corrects nothing.
    if (!(std::fabs(ns) < 9.2e18))
        return 0;
    return (int64_t)ns;
}

void clock_reset()
{
    if (s_map)
        munmap(const_cast<uint8_t *>(s_map), s_map_size);
    if (s_fd >= 0)
        close(s_fd);
    s_map = nullptr;
    s_map_size = 0;
    s_rows = nullptr;
    s_ranks = 0;
    s_row_count = 0;
    s_fd = -1;
    s_cursor = clock_cursor{};
}

namespace {

uint32_t s_be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

double s_be_double(const uint8_t *p)
{
    uint64_t v = (uint64_t)s_be32(p) << 32 | s_be32(p + 4);
    return std::bit_cast<double>(v);
}

// Column 0 is the row's timestamp, column r + 1 the delta of rank r.
double s_cell(int64_t row, int column)
{
    int64_t row_size = 8 * ((int64_t)s_ranks + 1);
    return s_be_double(s_rows + row * row_size + 8 * (int64_t)column);
}

}  // namespace
