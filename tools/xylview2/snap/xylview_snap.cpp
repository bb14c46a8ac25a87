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
#include "xshot.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Pixels of the point colours: red, blue, green, light blue, orange,
// purple, pink (as the X colour database gives them).
long event_pixels(const xshot_image &im)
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
    xshot_image im;
    while (elapsed() < timeout) {
        Window w = xshot_find_window(d, DefaultRootWindow(d), prefix, true);
        if (w && xshot_grab(d, w, &im)) {
            long n = event_pixels(im);
            if (n > 0 && first_seen < 0)
                first_seen = elapsed();
            if (n > 0 && n == last) {
                if (!xshot_write_png(im, out)) {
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
