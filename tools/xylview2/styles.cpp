// styles.cpp: the data styles (see styles.h). styles_create_viewer_datastyles
// lives with the loader, which owns the globals it fills.
#include "styles.h"

#include <X11/Intrinsic.h>

const char *const viewer_colors[7] = {"red", "blue", "green", "lightblue", "orange", "purple", "pink"};
const int viewer_points[5] = {XRT_POINT_DOT, XRT_POINT_BOX, XRT_POINT_TRI, XRT_POINT_DIAMOND,
                              XRT_POINT_STAR};

int styles_point_of(int i)
{
    return viewer_points[i % 5];
}

const char *styles_color_of(int i)
{
    return viewer_colors[(i / 5 + i % 5) % 7];
}

XrtDataStyle **styles_make(int nprobes, int nsets, int psize)
{
    if (nsets < nprobes)
        nsets = nprobes;
    // The kit frees style arrays with XtFree.
    auto **out = reinterpret_cast<XrtDataStyle **>(XtCalloc((Cardinal)nsets + 1, sizeof(XrtDataStyle *)));
    for (int s = 0; s < nsets && nprobes > 0; s++) {
        int i = s % nprobes;
        XrtDataStyle st{};
        st.lpat = XRT_LPAT_NONE;
        st.fpat = XRT_FPAT_NONE;
        st.width = 0;
        st.point = styles_point_of(i);
        st.psize = psize;
        st.color = styles_color_of(i);
        st.pcolor = styles_color_of(i);
        out[s] = XrtDataStyleCopy(&st);
    }
    return out;
}
