// Finding, reading and writing windows for the viewer's outside X clients
// (see xshot.h).
#include "xshot.h"

#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>
#include <cstring>

namespace {

// The viewer's windows come and go while another client walks or reads
// them (a menu popped down, a dialog unmapped): a request on a window that
// is gone gives BadWindow or BadMatch, which would end this client through
// Xlib's default handler. While a walk or a read runs, such errors only
// make the request fail; the caller tries again or reports it.
int s_ignore_error(Display *, XErrorEvent *)
{
    return 0;
}

struct errors_ignored {
    Display *d;
    int (*old)(Display *, XErrorEvent *);
    explicit errors_ignored(Display *display) : d(display), old(XSetErrorHandler(s_ignore_error)) {}
    ~errors_ignored()
    {
        XSync(d, False);
        XSetErrorHandler(old);
    }
};

Window s_find_window(Display *d, Window w, const std::string &prefix, bool viewable_only);

} // namespace

Window xshot_find_window(Display *d, Window w, const std::string &prefix, bool viewable_only)
{
    errors_ignored quiet(d);
    return s_find_window(d, w, prefix, viewable_only);
}

namespace {

Window s_find_window(Display *d, Window w, const std::string &prefix, bool viewable_only)
{
    char *name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        bool match = std::strncmp(name, prefix.c_str(), prefix.size()) == 0;
        XFree(name);
        XWindowAttributes a;
        if (match && (!viewable_only || (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)))
            return w;
    }
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; i++)
        found = s_find_window(d, kids[i], prefix, viewable_only);
    if (kids)
        XFree(kids);
    return found;
}

} // namespace

bool xshot_grab(Display *d, Window win, xshot_image *out)
{
    errors_ignored quiet(d);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, win, &a) || a.map_state != IsViewable)
        return false;
    XImage *im = XGetImage(d, win, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!im)
        return false;
    out->w = a.width;
    out->h = a.height;
    out->px.assign((size_t)a.width * a.height * 3, 0);
    bool truecolor = a.visual->c_class == TrueColor;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            unsigned long p = XGetPixel(im, x, y);
            unsigned char *o = &out->px[((size_t)y * a.width + x) * 3];
            if (truecolor) {
                auto chan = [p](unsigned long mask) {
                    int shift = 0;
                    while (mask && !(mask & 1)) {
                        mask >>= 1;
                        shift++;
                    }
                    return mask ? (unsigned char)(((p >> shift) & mask) * 255 / mask) : 0;
                };
                o[0] = chan(a.visual->red_mask);
                o[1] = chan(a.visual->green_mask);
                o[2] = chan(a.visual->blue_mask);
            } else {
                XColor c{};
                c.pixel = p;
                XQueryColor(d, a.colormap, &c);
                o[0] = c.red >> 8;
                o[1] = c.green >> 8;
                o[2] = c.blue >> 8;
            }
        }
    XDestroyImage(im);
    return true;
}

bool xshot_write_png(const xshot_image &im, const char *path)
{
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports later errors by jumping back here, so one cleanup serves failed creation and
    // failed writing. The null tests must come first, as png_jmpbuf needs a png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, im.w, im.h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < im.h; y++)
        png_write_row(png, const_cast<png_bytep>(&im.px[(size_t)y * im.w * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a write error may show only here.
    return std::fclose(f) == 0;
}
