// Clock file and time adjustment: the per-rank clock offsets of a job, read
// in place from the mapped clock file, and the rank currently being loaded.
#ifndef XYLMERGE_CLOCK_H
#define XYLMERGE_CLOCK_H

#include <cstddef>
#include <cstdint>

// Maps the clock file; 1 when it can be used, 0 otherwise (the module then
// stays without a file and every adjustment is 0).
int clock_open_file(const char *path);
// Checks a clock file image: 0 when it is usable, with the rank count and
// row count; -1 otherwise.
int clock_check_image(const uint8_t *data, size_t size, int32_t *ranks, int64_t *rows);
void clock_set_rank(int rank);  // a negative rank is ignored
int clock_get_rank();
// The correction in ns to subtract from time (ns) of the given rank.
int64_t clock_get_adjustment(int64_t time, int32_t rank);
// Where lookups of one rank's times in order stopped: the lookup of the next
// time goes on from there. One per file loaded, so that files are loaded on
// several threads at once; the form above keeps one of its own.
struct clock_cursor {
    int64_t row = 0;
    int32_t rank = -1;
};
int64_t clock_get_adjustment(int64_t time, int32_t rank, clock_cursor &cursor);
// Unmaps and closes the clock file and resets the module (tests, fuzzing).
void clock_reset();

#endif
