// graph_ps.cpp: XrtDrawPS, the PostScript back end of the graph: the same
// display list the window shows, scaled onto a page.
#include "graph_internal.h"

#include <X11/IntrinsicP.h>
#include <Xm/PrimitiveP.h>

#include <algorithm>
#include <cmath>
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
    // The empty name and "background" are never parsed. They fall through to the widget's own
    // pixels below, as does a name XParseColor rejects.
    if (!name.empty() && name != "background")
        ok = XParseColor(d, w->core.colormap, name.c_str(), &c);
    if (!ok) {
        // XQueryColor fills in red, green and blue from a pixel value, so setting the pixel is
        // enough here. An unknown name gives the foreground when fg_default is set, otherwise the
        // background.
        c.pixel = (fg_default && name != "background") ? ((XmPrimitiveWidget)w)->primitive.foreground
                                                       : w->core.background_pixel;
        XQueryColor(d, w->core.colormap, &c);
    }
    // X channels run from 0 to 65535 and PostScript operands from 0 to 1. In mono the three are
    // weighted into one grey, so pure red comes out as 0.299 setgray.
    double r = c.red / 65535.0, g = c.green / 65535.0, b = c.blue / 65535.0;
    char buf[64];
    if (mono)
        snprintf(buf, sizeof buf, "%.3f setgray", 0.299 * r + 0.587 * g + 0.114 * b);
    else
        snprintf(buf, sizeof buf, "%.3f %.3f %.3f setrgbcolor", r, g, b);
    return buf;
}

// Makes a PostScript string literal. Parentheses and backslashes have meaning inside one, so each
// gets a backslash before it: a(b becomes (a\(b).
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

// Dash lengths are in the current user units, which are widget pixels here, so patterns shrink
// with the graph. The default case writes a solid line explicitly, because a dash set earlier
// stays in force until replaced.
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

// One display-list item as PostScript, in widget pixels.
void ps_item(FILE *fp, Widget graph, const xrtk::Item &it, bool mono, bool no_titles)
{
    if (no_titles && it.kind == xrtk::Item::Text && it.rotation)
        return;
    fprintf(fp, "%s\n", ps_color(graph, it.color, mono, true).c_str());
    switch (it.kind) {
    case xrtk::Item::Line:
        ps_dash(fp, it.lpat);
        // A width of 0 is raised to one pixel, since PostScript would take 0 as the thinnest line
        // the device can draw.
        fprintf(fp, "%d setlinewidth newpath %d %d moveto %d %d lineto stroke\n", std::max(1, it.width), it.xy[0],
                it.xy[1], it.xy[2], it.xy[3]);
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
        fprintf(fp, "%d %d %d %d rectfill\n", it.xy[0], it.xy[1], std::max(1, it.xy[2]), std::max(1, it.xy[3]));
        break;
    case xrtk::Item::Text:
        // The page's y axis is flipped to match the widget, which would mirror glyphs. The text
        // therefore moves its origin to the baseline start and flips back before rotating, so 90
        // turns counterclockwise and reads upwards.
        fprintf(fp, "gsave %d %d translate 1 -1 scale %s 0 0 moveto %s show grestore\n", it.xy[0], it.xy[1],
                it.rotation == XRT_ROTATE_90 ? "90 rotate" : it.rotation == XRT_ROTATE_270 ? "-90 rotate" : "",
                ps_string(it.text).c_str());
        break;
    case xrtk::Item::Point:
        fprintf(fp, "%d %d %d %d rectfill\n", it.xy[0] - it.psize / 2, it.xy[1] - it.psize / 2, it.psize, it.psize);
        break;
    }
}

// A procedure drawing a marker shape at the point on the stack ("x y Mn"):
// its spans and segments, as the window shows them.
void ps_shape_proc(FILE *fp, int index, const xrtk::Shape &sh)
{
    // The leading translate takes the x and y that the caller pushed, so the shape's parts can
    // stay relative to its centre. No colour is set inside, which lets sets of different colours
    // share a procedure.
    fprintf(fp, "/M%d { gsave translate", index);
    // Both end columns belong to the span, hence the + 1: dy -1 with columns -2 to 2 becomes "-2
    // -1 5 1 rectfill".
    for (const xrtk::Span &s : sh.spans)
        fprintf(fp, " %d %d %d 1 rectfill", s.x0, s.dy, s.x1 - s.x0 + 1);
    for (const xrtk::Seg16 &g : sh.segs)
        fprintf(fp, " %d %d moveto %d %d lineto", g.x1, g.y1, g.x2, g.y2);
    fprintf(fp, "%s grestore } bind def\n", sh.segs.empty() ? "" : " stroke");
}

} // namespace

// The page holds the whole graph at 72 widget pixels per inch, scaled
// down uniformly when it does not fit inside the margins, times the
// scale, centred in the printable area. The error buffer is left alone:
// callers pass buffers of their own size.
extern "C" Boolean XrtDrawPS(Widget graph, FILE *fp, char *errbuf, int orientation, double page_width,
                             double page_height, double margin, int fit, double x_offset, double scale,
                             double y_offset, double rotation, int no_header, int no_footer, int no_legend,
                             int no_titles, int mono, int no_background, int page_frame, int reserved, int eps,
                             int showpage, int color)
{
    (void)errbuf;
    (void)no_header;
    (void)no_footer;
    (void)no_legend;
    (void)reserved;
    if (!graph || !XrtIsGraph(graph) || !fp)
        return False;
    // Sizes are in inches. Writing the tests as !(x > 0) also turns away NaN, and a margin taking
    // up half the shorter side would leave nothing to draw in. Nothing has been written to fp at
    // this point.
    if (!(page_width > 0) || !(page_height > 0) || margin < 0 || 2 * margin >= std::min(page_width, page_height))
        return False;
    if (!(scale > 0))
        scale = 1.0;
    XrtGraphModel &mh = *((XrtGraphWidget)graph)->graph.model;
    xrtk::graph_refresh(graph);
    // Works on a copy, so the drawing built next goes into the copy's sets and leaves the widget's
    // model as it was. The data pointers in the settings are still shared with it.
    xrtk::GraphModel m = mh.gm;
    xrtk::gm_draw_data(m, mh.facts1, mh.facts2, xrtk::DrawOptions{});
    bool landscape = orientation == 2;
    double pw = page_width * 72, ph = page_height * 72, mg = margin * 72;
    // Landscape turns the coordinate system by 90 degrees later, so the printable width is
    // measured along the page's height and the other way round.
    double aw = (landscape ? ph : pw) - 2 * mg, ah = (landscape ? pw : ph) - 2 * mg;
    double gw = std::max(1, m.settings.width), gh = std::max(1, m.settings.height);
    // A point of the printable area is kept free on each side, so that the
    // marks stay inside the margins at any rendering resolution.
    double k = std::min({1.0, (aw - 2) / gw, (ah - 2) / gh}) * scale;
    // With fit the graph is centred; otherwise the offsets are inches from the margin, and k still
    // applies. Example: 720 pixels wide on an 8.5 inch page with 0.5 inch margins gives aw = 540;
    // if width limits and scale is 1, k = 538/720 and ox = 36 + 1 = 37.
    double ox = fit ? mg + (aw - gw * k) / 2 : mg + x_offset * 72;
    double oy = fit ? mg + (ah - gh * k) / 2 : mg + y_offset * 72;
    bool mono_out = mono || !color;

    // The box the drawing covers on the page.
    double bx0 = ox, by0 = oy, bx1 = ox + gw * k, by1 = oy + gh * k;
    // In landscape a drawing point (x, y) lands on the page at (pw - y, x). The new x range must
    // be computed before by0 and by1 are overwritten.
    if (landscape) {
        double x0 = pw - by1, x1 = pw - by0;
        by0 = bx0, by1 = bx1, bx0 = x0, bx1 = x1;
    }
    // A turned graph gets the whole page as its box instead of its rotated corners.
    if (rotation != 0) {
        bx0 = by0 = 0;
        bx1 = pw, by1 = ph;
    }
    fprintf(fp, eps ? "%%!PS-Adobe-3.0 EPSF-3.0\n" : "%%!PS-Adobe-3.0\n");
    fprintf(fp, "%%%%Creator: xrtkit graph\n%%%%BoundingBox: %d %d %d %d\n", (int)std::floor(bx0),
            (int)std::floor(by0), (int)std::ceil(bx1), (int)std::ceil(by1));
    fprintf(fp, "%%%%Pages: 1\n%%%%DocumentData: Clean7Bit\n%%%%EndComments\n%%%%BeginProlog\n%%%%EndProlog\n");
    fprintf(fp, "%%%%Page: 1 1\ngsave\n");
    if (landscape)
        fprintf(fp, "%.2f 0 translate 90 rotate\n", pw);
    fprintf(fp, "%.3f %.3f translate\n", ox, oy);
    // Turns the graph about its lower left corner, because the origin has already been moved
    // there.
    if (rotation != 0)
        fprintf(fp, "%.3f rotate\n", rotation);
    // Widget pixels, y downwards, to page points.
    fprintf(fp, "%.5f %.5f scale 0 %.1f translate 1 -1 scale\n", k, k, gh);
    fprintf(fp, "/Helvetica findfont %d scalefont setfont\n", std::max(6, m.settings.font.ascent + m.settings.font.descent - 2));
    fprintf(fp, "0 0 %.0f %.0f rectclip\n", gw, gh);
    if (!no_background)
        fprintf(fp, "%s 0 0 %.0f %.0f rectfill\n", ps_color(graph, "background", mono_out, false).c_str(), gw, gh);
    for (const xrtk::Item &it : m.under)
        ps_item(fp, graph, it, mono_out, no_titles);

    // The data, clipped to the plot: bars, lines, then each marker as a
    // call of its shape's procedure.
    fprintf(fp, "gsave %d %d %d %d rectclip [] 0 setdash 1 setlinewidth\n", m.area_x, m.area_y, m.area_w, m.area_h);
    fprintf(fp, "/R { rectfill } bind def /L { lineto } bind def\n");
    // A procedure's position here is its number n in Mn. Sets with the same shape and size reuse
    // one definition, written just before its first use.
    std::vector<std::pair<int, int>> procs;   // (point, size) -> Mn
    for (const xrtk::SetDrawing &sd : m.sets) {
        const xrtk::Style &st = sd.style;
        if (!sd.bars.empty()) {
            fprintf(fp, "%s\n", ps_color(graph, st.color, mono_out, true).c_str());
            for (const xrtk::Rect16 &r : sd.bars)
                fprintf(fp, "%d %d %d %d R\n", r.x, r.y, r.w, r.h);
        }
        if (!sd.lines.empty()) {
            fprintf(fp, "%s\n", ps_color(graph, st.color, mono_out, true).c_str());
            ps_dash(fp, st.lpat);
            fprintf(fp, "%d setlinewidth\n", std::max(1, st.width));
            for (const std::vector<int> &run : sd.lines) {
                fprintf(fp, "newpath %d %d moveto\n", run[0], run[1]);
                for (size_t i = 2; i + 1 < run.size(); i += 2)
                    fprintf(fp, "%d %d L\n", run[i], run[i + 1]);
                fputs("stroke\n", fp);
            }
            // Marker segments are stroked with the current dash and width, so without this reset a
            // dashed line would give its set dashed markers.
            fputs("[] 0 setdash 1 setlinewidth\n", fp);
        }
        if (sd.marks.empty())
            continue;
        std::pair<int, int> key{st.point, st.psize};
        size_t pi = std::find(procs.begin(), procs.end(), key) - procs.begin();
        if (pi == procs.size()) {
            procs.push_back(key);
            ps_shape_proc(fp, (int)pi, xrtk::marker_shape(st.point, st.psize));
        }
        fprintf(fp, "%s\n", ps_color(graph, st.pcolor, mono_out, true).c_str());
        for (size_t i = 0; i + 1 < sd.marks.size(); i += 2)
            fprintf(fp, "%d %d M%zu\n", sd.marks[i], sd.marks[i + 1], pi);
    }
    // Lifts the plot clip, so that axis numbers and titles outside the plot can be drawn.
    fputs("grestore\n", fp);
    for (const xrtk::Item &it : m.over)
        ps_item(fp, graph, it, mono_out, no_titles);
    if (!m.markers.empty()) {
        fprintf(fp, "gsave %d %d %d %d rectclip\n", m.area_x, m.area_y, m.area_w, m.area_h);
        for (const xrtk::Item &it : m.markers)
            ps_item(fp, graph, it, mono_out, no_titles);
        fputs("grestore\n", fp);
    }
    if (page_frame)
        fprintf(fp, "0 setgray 1 setlinewidth 0 0 %.0f %.0f rectstroke\n", gw, gh);
    fprintf(fp, "grestore\n");
    if (showpage && !eps)
        fprintf(fp, "showpage\n");
    fprintf(fp, "%%%%Trailer\n%%%%EOF\n");
    // Flushing first brings buffered write errors out where ferror can see them. The stream stays
    // open for the caller.
    fflush(fp);
    return ferror(fp) ? False : True;
}
