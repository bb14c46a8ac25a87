// histogram.cpp: the bars of a plot histogram over a set of values.
#include "histogram.h"

#include <cfloat>
#include <cmath>

// Works in two passes over the values: the first finds the lowest and highest finite value, the
// second turns each value's distance from the lowest into a bar index. h is written only once a
// finite value is known, so a false return leaves it as it was. histogram_percent needs only plain
// counts and shares no state with this.
bool histogram_make(const double *vals, int n, int bucket_count, yv_histogram_t *h, FILE *out)
{
    if (!vals || n <= 0 || bucket_count <= 0)
        return false;
    double lo = DBL_MAX, hi = -DBL_MAX;
    int finite = 0;
    for (int i = 0; i < n; i++) {
        double v = vals[i];
        if (!std::isfinite(v))
            continue;
        finite++;
        if (v < lo)
            lo = v;
        if (v > hi)
            hi = v;
    }
    if (finite == 0)
        return false;
    // A tiny range is widened so that the bars have a width.
    float w = (float)(bucket_count * 0.001 * 3.0);
    // Ten equal values of 5 in 10 bars get a range of 5 to about 5.03 and land in bar 0;
    // unwidened, bucket_size would be 0.
    if (hi - lo < w)
        hi = hi + w;
    h->min = lo;
    h->max = hi;
    h->bucket_size = (hi - lo) / bucket_count;
    h->buckets.assign((size_t)bucket_count, 0);
    h->data_count = finite;
    for (int i = 0; i < n; i++) {
        double v = vals[i];
        if (!std::isfinite(v))
            continue;
        double q = (v - lo) / h->bucket_size;
        double f = std::floor(q);
        int b = f >= (double)bucket_count ? bucket_count : (f < 0 ? -1 : (int)f);
        // With 5 bars over 0 to 10, the value 10 gives 10 / 2 = 5, one past the last index.
        if (v == hi)
            b = bucket_count - 1;
        if (b < 0 || b > bucket_count - 1) {
            if (out) {
                fprintf(out, "bucketing error!!  bucket = %d ( not (%d-%d) )\n", b, 0, bucket_count - 1);
                fprintf(out, "s_max=%lf,s_min=%lf,s_bucket_size=%lf\n", hi, lo, h->bucket_size);
                fprintf(out, "floor((%lf-%lf)/%lf = %lf) = %lf\n", v, lo, h->bucket_size, q, f);
            }
            b = b < 0 ? 0 : bucket_count - 1;
        }
        h->buckets[(size_t)b]++;
    }
    return true;
}

int histogram_percent(int64_t count, int64_t total)
{
    if (total <= 0)
        return -1;
    return (int)(count * 100 / total);
}
