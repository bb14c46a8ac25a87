// graph_ps.cpp: XrtDrawPS, the PostScript back end of the graph: the same
// display list the window shows, scaled onto a page.
#include "graph_internal.h"

#include <X11/IntrinsicP.h>
#include <Xm/PrimitiveP.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The colour of a name as PostScript operands ("r g b"), through the
// widget's colormap; grey levels when mono.
std::string ps_color(Widget w, const std::string &name, bool mono, bool fg_default)
{
    XColor c;
    Display *d = XtDisplay(w);
    bool ok = false;
    if (!name.empty() && name != "background")
        ok = XParseColor(d, w->core.colormap, name.c_str(), &c);
    if (!ok) {
        c.pixel = (fg_default && name != "background") ? ((XmPrimitiveWidget)w)->primitive.foreground
                                                       : w->core.background_pixel;
        XQueryColor(d, w->core.colormap, &c);
    }
    double r = c.red / 65535.0, g = c.green / 65535.0, b = c.blue / 65535.0;
    char buf[64];
    if (mono)
        snprintf(buf, sizeof buf, "%.3f setgray", 0.299 * r + 0.587 * g + 0.114 * b);
    else
        snprintf(buf, sizeof buf, "%.3f %.3f %.3f setrgbcolor", r, g, b);
    return buf;
}

std::string ps_string(const std::string &s)
{
    std::string out = "(";
    for (char c : s) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

void ps_dash(FILE *fp, int lpat)
{
    switch (lpat) {
    case XRT_LPAT_LONG_DASH: fputs("[8 4] 0 setdash\n", fp); break;
    case XRT_LPAT_DOTTED: fputs("[1 3] 0 setdash\n", fp); break;
    case XRT_LPAT_SHORT_DASH: fputs("[4 4] 0 setdash\n", fp); break;
    case XRT_LPAT_LSL_DASH: fputs("[8 3 3 3 8 3] 0 setdash\n", fp); break;
    case XRT_LPAT_DASH_DOT: fputs("[6 3 1 3] 0 setdash\n", fp); break;
    default: fputs("[] 0 setdash\n", fp); break;
    }
}

} // namespace

extern "C" Boolean XrtDrawPS(Widget graph, FILE *fp, char *errbuf, int orientation, double page_width,
                             double page_height, double margin, int fit, double x_offset, double scale,
                             double y_offset, double rotation, int no_header, int no_footer, int no_legend,
                             int no_titles, int mono, int no_background, int page_frame, int reserved, int eps,
                             int showpage, int color)
{
    (void)no_header;
    (void)no_footer;
    (void)no_legend;
    (void)reserved;
    auto fail = [&](const char *msg) {
        if (errbuf)
            snprintf(errbuf, XRT_PS_ERRBUF_SIZE, "%s", msg);
        return False;
    };
    if (!graph || !XrtIsGraph(graph))
        return fail("not a graph widget");
    if (!fp)
        return fail("no output file");
    if (!(page_width > 0) || !(page_height > 0) || margin < 0 || 2 * margin >= std::min(page_width, page_height))
        return fail("bad page size or margin");
    if (!(scale > 0))
        scale = 1.0;
    xrtk::graph_refresh(graph);
    const xrtk::GraphModel &m = ((XrtGraphWidget)graph)->graph.model->gm;
    bool landscape = orientation == 2;
    double pw = page_width * 72, ph = page_height * 72, mg = margin * 72;
    double aw = (landscape ? ph : pw) - 2 * mg, ah = (landscape ? pw : ph) - 2 * mg;
    double gw = std::max(1, m.spec.width), gh = std::max(1, m.spec.height);
    double k = std::min(aw / gw, ah / gh) * scale;
    double ox = fit ? mg + (aw - gw * k) / 2 : mg + x_offset * 72;
    double oy = fit ? mg + (ah - gh * k) / 2 : mg + y_offset * 72;
    bool mono_out = mono || !color;

    fprintf(fp, eps ? "%%!PS-Adobe-3.0 EPSF-3.0\n" : "%%!PS-Adobe-3.0\n");
    fprintf(fp, "%%%%BoundingBox: 0 0 %d %d\n%%%%Pages: 1\n%%%%EndComments\n", (int)pw, (int)ph);
    fprintf(fp, "%%%%Page: 1 1\ngsave\n");
    if (landscape)
        fprintf(fp, "%.2f 0 translate 90 rotate\n", pw);
    fprintf(fp, "%.3f %.3f translate\n", ox, oy);
    if (rotation != 0)
        fprintf(fp, "%.3f rotate\n", rotation);
    // Widget pixels, y downwards, to page points.
    fprintf(fp, "%.5f %.5f scale 0 %.1f translate 1 -1 scale\n", k, k, gh);
    fprintf(fp, "/Helvetica findfont %d scalefont setfont\n", std::max(6, m.spec.font.ascent + m.spec.font.descent - 2));
    fprintf(fp, "0 0 %.0f %.0f rectclip\n", gw, gh);
    if (!no_background)
        fprintf(fp, "%s 0 0 %.0f %.0f rectfill\n", ps_color(graph, "background", mono_out, false).c_str(), gw, gh);
    for (const xrtk::Item &it : m.display) {
        if (no_titles && it.kind == xrtk::Item::Text && it.rotation)
            continue;
        fprintf(fp, "%s\n", ps_color(graph, it.color, mono_out, true).c_str());
        switch (it.kind) {
        case xrtk::Item::Line:
            ps_dash(fp, it.lpat);
            fprintf(fp, "%d setlinewidth newpath %d %d moveto %d %d lineto stroke\n", std::max(1, it.width),
                    it.xy[0], it.xy[1], it.xy[2], it.xy[3]);
            break;
        case xrtk::Item::Polyline:
        case xrtk::Item::Polygon:
            ps_dash(fp, it.lpat);
            fprintf(fp, "%d setlinewidth newpath", std::max(1, it.width));
            for (size_t i = 0; i + 1 < it.xy.size(); i += 2)
                fprintf(fp, " %d %d %s", it.xy[i], it.xy[i + 1], i == 0 ? "moveto" : "lineto");
            fputs(it.kind == xrtk::Item::Polygon ? " closepath fill\n" : " stroke\n", fp);
            break;
        case xrtk::Item::Rect:
        case xrtk::Item::Bevel:
            fprintf(fp, "[] 0 setdash 1 setlinewidth %d %d %d %d rectstroke\n", it.xy[0], it.xy[1], it.xy[2], it.xy[3]);
            break;
        case xrtk::Item::FillRect:
            fprintf(fp, "%d %d %d %d %s\n", it.xy[0], it.xy[1], std::max(1, it.xy[2]), std::max(1, it.xy[3]),
                    it.fpat == XRT_FPAT_NONE ? "rectstroke" : "rectfill");
            break;
        case xrtk::Item::Text:
            fprintf(fp, "gsave %d %d translate 1 -1 scale %s 0 0 moveto %s show grestore\n", it.xy[0], it.xy[1],
                    it.rotation == XRT_ROTATE_90 ? "90 rotate" : it.rotation == XRT_ROTATE_270 ? "-90 rotate" : "",
                    ps_string(it.text).c_str());
            break;
        case xrtk::Item::Point: {
            int h = std::max(1, it.psize / 2);
            if (it.point == XRT_POINT_DOT || it.point == XRT_POINT_CIRCLE)
                fprintf(fp, "newpath %d %d %d 0 360 arc %s\n", it.xy[0], it.xy[1], h,
                        it.point == XRT_POINT_DOT ? "fill" : "stroke");
            else
                fprintf(fp, "%d %d %d %d rectfill\n", it.xy[0] - h, it.xy[1] - h, 2 * h + 1, 2 * h + 1);
            break;
        }
        }
    }
    if (page_frame)
        fprintf(fp, "0 setgray 1 setlinewidth 0 0 %.0f %.0f rectstroke\n", gw, gh);
    fprintf(fp, "grestore\n");
    if (showpage && !eps)
        fprintf(fp, "showpage\n");
    fprintf(fp, "%%%%EOF\n");
    if (ferror(fp))
        return fail("write error");
    return True;
}
