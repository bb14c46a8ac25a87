// xylview_plotshot: pops up, as a separate X client, the plot window of a
// running xylview once a trace is loaded in it, and writes that window as a
// PNG file when its drawing has settled.
//
//   xylview_plotshot [-t SECONDS] OUT.png
//
// The plot window is the top-level window titled "XYLView 2.0 Plot - ..."
// (the title gets the trace's name when the load is done, after the
// interval list is filled). It is mapped and raised, then polled every 20
// ms until six captures in a row are the same. Exit status 0 with "plot
// window: N ms" on standard output; 1 when the window did not appear or
// settle within the time (default 30 s); 2 for a bad command line, a
// display that cannot be opened or one that is not TrueColor.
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

const char TITLE[] = "XYLView 2.0 Plot - ";

// The first window under w whose name starts with TITLE (mapped or not).
Window find_window(Display *d, Window w)
{
    char *name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        bool match = std::strncmp(name, TITLE, sizeof TITLE - 1) == 0;
        XFree(name);
        if (match)
            return w;
    }
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; i++)
        found = find_window(d, kids[i]);
    if (kids)
        XFree(kids);
    return found;
}

int shift_of(unsigned long mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        s++;
    }
    return s;
}

// The window's pixels as RGB rows; empty when it cannot be read.
std::vector<uint8_t> capture(Display *d, Window w, int *width, int *height)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable)
        return {};
    XImage *img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img)
        return {};
    std::vector<uint8_t> rgb(static_cast<size_t>(a.width) * a.height * 3);
    int rs = shift_of(img->red_mask), gs = shift_of(img->green_mask), bs = shift_of(img->blue_mask);
    unsigned long rm = img->red_mask >> rs, gm = img->green_mask >> gs, bm = img->blue_mask >> bs;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            unsigned long p = XGetPixel(img, x, y);
            uint8_t *o = &rgb[(static_cast<size_t>(y) * a.width + x) * 3];
            o[0] = static_cast<uint8_t>(((p >> rs) & rm) * 255 / (rm ? rm : 1));
            o[1] = static_cast<uint8_t>(((p >> gs) & gm) * 255 / (gm ? gm : 1));
            o[2] = static_cast<uint8_t>(((p >> bs) & bm) * 255 / (bm ? bm : 1));
        }
    XDestroyImage(img);
    *width = a.width;
    *height = a.height;
    return rgb;
}

bool write_png(const char *path, int w, int h, const std::vector<uint8_t> &rgb)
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
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; y++)
        png_write_row(png, &rgb[static_cast<size_t>(y) * w * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    double seconds = 30;
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "-t") == 0) {
        seconds = std::atof(argv[i + 1]);
        i += 2;
    }
    if (i + 1 != argc) {
        std::fputs("usage: xylview_plotshot [-t SECONDS] OUT.png\n", stderr);
        return 2;
    }
    const char *out = argv[i];
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fputs("xylview_plotshot: cannot open the display\n", stderr);
        return 2;
    }
    // The connection is closed on every way out, so that a leak checker
    // finds nothing of it left.
    struct display_closer {
        Display *d;
        ~display_closer() { XCloseDisplay(d); }
    } closer{d};
    if (DefaultVisual(d, DefaultScreen(d))->c_class != TrueColor) {
        std::fputs("xylview_plotshot: the display is not TrueColor\n", stderr);
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    Window w = 0;
    bool mapped = false;
    std::vector<uint8_t> last;
    int same = 0;  // captures in a row equal to the one before
    while (elapsed() < seconds) {
        if (!w)
            w = find_window(d, DefaultRootWindow(d));
        if (w && !mapped) {
            XMapRaised(d, w);
            XSync(d, False);
            mapped = true;
        }
        if (w) {
            int width = 0, height = 0;
            std::vector<uint8_t> now = capture(d, w, &width, &height);
            same = (!now.empty() && now == last) ? same + 1 : 0;
            if (same == 5) {
                if (!write_png(out, width, height, now)) {
                    std::fprintf(stderr, "xylview_plotshot: cannot write %s\n", out);
                    return 1;
                }
                std::printf("plot window: %.0f ms\n", elapsed() * 1000);
                return 0;
            }
            last = std::move(now);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fputs("xylview_plotshot: the plot window did not show within the time\n", stderr);
    return 1;
}
