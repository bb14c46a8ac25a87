// data.cpp: graph data objects: sets of points with x and y values and a
// display value per set. An array object keeps one x array (set 0's) that
// every set shares; a general object one per set.
#include "graph_model.h"

#include <Xrt/Xrt.h>

#include <vector>

// Stores graph data as sets of float points behind a C interface, and gives drawing code raw
// pointers through data_x and data_y. Calls that take a set index first pass it through good_set,
// so a null object or an index out of range ends in False, 0, XRT_HUGE_VAL or a null pointer.
// Writers grow the storage through resize_set before they store, and a set's point count is the
// length of its y vector. Growing one set of an array object grows all its sets, which keeps them
// as long as the shared x values.
struct XrtData {
    int kind;
    struct Set {
        std::vector<float> x, y;
        int display = XRT_DISPLAY_SHOW;
    };
    std::vector<Set> sets;
};

namespace {

bool good_set(const XrtData *d, int set)
{
    return d && set >= 0 && set < (int)d->sets.size();
}

// The x values of a set: set 0's for an array object.
std::vector<float> &xs(XrtData *d, int set)
{
    // Set 0 exists here because the callers have passed good_set: a valid index means at least one
    // set.
    return d->kind == XRT_DATA_ARRAY ? d->sets[0].x : d->sets[set].x;
}

void resize_set(XrtData *d, int set, int n)
{
    // Shrinking drops the tail; growing keeps the old points and fills the new ones with 0.
    if (d->kind == XRT_DATA_ARRAY) {
        for (auto &s : d->sets) {
            s.x.resize(n, 0.0f);
            s.y.resize(n, 0.0f);
        }
    } else {
        d->sets[set].x.resize(n, 0.0f);
        d->sets[set].y.resize(n, 0.0f);
    }
}

} // namespace

extern "C" {

XrtData *XrtDataCreate(int kind, int nsets, int npoints)
{
    // Zero sets or zero points are accepted; with no sets, good_set refuses each later index.
    if ((kind != XRT_DATA_ARRAY && kind != XRT_DATA_GENERAL) || nsets < 0 || npoints < 0)
        return nullptr;
    XrtData *d = new XrtData;
    d->kind = kind;
    d->sets.resize(nsets);
    for (auto &s : d->sets) {
        s.x.assign(npoints, 0.0f);
        s.y.assign(npoints, 0.0f);
    }
    return d;
}

void XrtDataDestroy(XrtData *data)
{
    delete data;
}

int XrtDataKind(const XrtData *data)
{
    return data ? data->kind : 0;
}

int XrtDataNSets(const XrtData *data)
{
    return data ? (int)data->sets.size() : 0;
}

int XrtDataNPoints(const XrtData *data, int set)
{
    return good_set(data, set) ? (int)data->sets[set].y.size() : 0;
}

Boolean XrtDataSetNPoints(XrtData *data, int set, int npoints)
{
    if (!good_set(data, set) || npoints < 0)
        return False;
    resize_set(data, set, npoints);
    return True;
}

Boolean XrtDataSetXValues(XrtData *data, int set, int first, int n, const float *x)
{
    if (!good_set(data, set) || first < 0 || n < 0 || (n > 0 && !x))
        return False;
    // A write past the end grows the set: with 10 points, first 8 and n 5 need 13, so three points
    // are added, whose y stays 0 until it is set.
    if (first + n > XrtDataNPoints(data, set))
        resize_set(data, set, first + n);
    std::vector<float> &v = xs(data, set);
    for (int i = 0; i < n; i++)
        v[first + i] = x[i];
    return True;
}

Boolean XrtDataSetYValues(XrtData *data, int set, int first, int n, const float *y)
{
    if (!good_set(data, set) || first < 0 || n < 0 || (n > 0 && !y))
        return False;
    if (first + n > XrtDataNPoints(data, set))
        resize_set(data, set, first + n);
    for (int i = 0; i < n; i++)
        data->sets[set].y[first + i] = y[i];
    return True;
}

Boolean XrtDataSetPoint(XrtData *data, int set, int point, float x, float y)
{
    if (!good_set(data, set) || point < 0)
        return False;
    if (point >= XrtDataNPoints(data, set))
        resize_set(data, set, point + 1);
    // In an array object this moves the point's x for all sets, while the y below belongs to this
    // set alone.
    xs(data, set)[point] = x;
    data->sets[set].y[point] = y;
    return True;
}

float XrtDataGetX(const XrtData *data, int set, int point)
{
    if (!good_set(data, set) || point < 0 || point >= XrtDataNPoints(data, set))
        return XRT_HUGE_VAL;
    const std::vector<float> &v = data->kind == XRT_DATA_ARRAY ? data->sets[0].x : data->sets[set].x;
    return v[point];
}

float XrtDataGetY(const XrtData *data, int set, int point)
{
    if (!good_set(data, set) || point < 0 || point >= XrtDataNPoints(data, set))
        return XRT_HUGE_VAL;
    return data->sets[set].y[point];
}

Boolean XrtDataSetDisplay(XrtData *data, int set, int display)
{
    if (!good_set(data, set) || (display != XRT_DISPLAY_SHOW && display != XRT_DISPLAY_HIDE))
        return False;
    data->sets[set].display = display;
    return True;
}

int XrtDataGetDisplay(const XrtData *data, int set)
{
    return good_set(data, set) ? data->sets[set].display : 0;
}

} // extern "C"

namespace xrtk {

// The pointer holds until the vectors are resized or the object is destroyed, so fetch it again
// after a write that may grow the data.
const float *data_x(const XrtData *d, int set)
{
    if (!good_set(d, set) || d->sets[set].y.empty())
        return nullptr;
    return d->kind == XRT_DATA_ARRAY ? d->sets[0].x.data() : d->sets[set].x.data();
}

const float *data_y(const XrtData *d, int set)
{
    if (!good_set(d, set) || d->sets[set].y.empty())
        return nullptr;
    return d->sets[set].y.data();
}

} // namespace xrtk
