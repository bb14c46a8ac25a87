// histogram.h: the bars of a plot histogram over a set of values.
#ifndef XYLVIEW_HISTOGRAM_H
#define XYLVIEW_HISTOGRAM_H

#include <cstdint>
#include <cstdio>
#include <vector>

struct yv_histogram_t {
    double min = 0.0;         // smallest value
    double max = 0.0;         // largest value (widened when the range is tiny)
    double bucket_size = 0.0; // width of one bar
    std::vector<int> buckets; // one count per bar
    int data_count = 0;       // values counted (the finite ones)
};

// Counts the finite values of vals into bucket_count bars from the
// smallest to the largest value; a value equal to the largest counts in
// the last bar. Non-finite values are left out. A value that falls outside
// the bars is reported on out (three lines) and counted in the nearest end
// bar. False, with out untouched, when no finite value remains.
bool histogram_make(const double *vals, int n, int bucket_count, yv_histogram_t *h, FILE *out);

// count x 100 / total, truncated, in 64-bit integers; -1 for a total of 0.
int histogram_percent(int64_t count, int64_t total);

#endif
