// xylview_snap: waits, as a separate X client, until a top-level window
// whose title starts with a given text shows drawn timeline events, then
// writes that window as a PNG file and prints how long the wait took.
//
//   xylview_snap [-t SECONDS] TITLE-PREFIX OUT.png
//
// A window counts as drawn when it holds pixels of the timeline's point
// colours and their number is the same at two polls in a row (the drawing
// has settled). The window is polled every 20 ms, never waited for by a
// fixed sleep. Exit status 0 with "first draw: N ms" on standard output, 1
// when the window did not show events within the time (default 30 s), 2 for
// a bad command line or a display that cannot be opened.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The first viewable window under w whose name starts with prefix.
Window find_window(Display *d, Window w, const std::string &prefix)
{
    char *name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        bool match = std::strncmp(name, prefix.c_str(), prefix.size()) == 0;
        XFree(name);
        XWindowAttributes a;
        if (match && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)
            return w;
    }
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; i++)
        found = find_window(d, kids[i], prefix);
    if (kids)
        XFree(kids);
    return found;
}

struct rgb_image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;  // 3 bytes a pixel
};

bool grab(Display *d, Window win, rgb_image *out)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, win, &a) || a.map_state != IsViewable)
        return false;
    XImage *im = XGetImage(d, win, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!im)
        return false;
    out->w = a.width;
    out->h = a.height;
    out->px.assign((size_t)a.width * a.height * 3, 0);
    std::vector<XColor> cache;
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

// Pixels of the point colours: red, blue, green, light blue, orange,
// purple, pink (as the X colour database gives them).
long event_pixels(const rgb_image &im)
{
    static const unsigned char colours[][3] = {{255, 0, 0},     {0, 0, 255},   {0, 255, 0},
                                               {173, 216, 230}, {255, 165, 0}, {160, 32, 240},
                                               {255, 192, 203}};
    long n = 0;
    for (size_t i = 0; i + 2 < im.px.size(); i += 3)
        for (const auto &c : colours)
            if (im.px[i] == c[0] && im.px[i + 1] == c[1] && im.px[i + 2] == c[2]) {
                n++;
                break;
            }
    return n;
}

bool write_png(const rgb_image &im, const char *path)
{
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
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
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    double timeout = 30;
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "-t") == 0) {
        timeout = std::atof(argv[i + 1]);
        i += 2;
    }
    if (argc - i != 2) {
        std::fprintf(stderr, "usage: xylview_snap [-t SECONDS] TITLE-PREFIX OUT.png\n");
        return 2;
    }
    const std::string prefix = argv[i];
    const char *out = argv[i + 1];
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xylview_snap: cannot open the display\n");
        return 2;
    }
    // The connection is closed on every way out, so that a leak checker
    // finds nothing of it left.
    struct display_closer {
        Display *d;
        ~display_closer() { XCloseDisplay(d); }
    } closer{d};
    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    long last = -1;
    double first_seen = -1;
    rgb_image im;
    while (elapsed() < timeout) {
        Window w = find_window(d, DefaultRootWindow(d), prefix);
        if (w && grab(d, w, &im)) {
            long n = event_pixels(im);
            if (n > 0 && first_seen < 0)
                first_seen = elapsed();
            if (n > 0 && n == last) {
                if (!write_png(im, out)) {
                    std::fprintf(stderr, "xylview_snap: cannot write %s\n", out);
                    return 1;
                }
                std::printf("first draw: %.0f ms\n", first_seen * 1000);
                return 0;
            }
            last = n;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "xylview_snap: no drawn window titled \"%s...\" within %.0f s\n",
                 prefix.c_str(), timeout);
    return 1;
}
