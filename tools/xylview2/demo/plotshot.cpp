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

const char TITLE[] = "XYLView 2.0 Plot - ";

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
    xshot_image now, last;
    int same = 0;  // captures in a row equal to the one before
    while (elapsed() < seconds) {
        if (!w)
            w = xshot_find_window(d, DefaultRootWindow(d), TITLE, false);
        if (w && !mapped) {
            XMapRaised(d, w);
            XSync(d, False);
            mapped = true;
        }
        if (w) {
            bool got = xshot_grab(d, w, &now);
            same = (got && !now.px.empty() && now.w == last.w && now.h == last.h && now.px == last.px)
                       ? same + 1
                       : 0;
            if (same == 5) {
                if (!xshot_write_png(now, out)) {
                    std::fprintf(stderr, "xylview_plotshot: cannot write %s\n", out);
                    return 1;
                }
                std::printf("plot window: %.0f ms\n", elapsed() * 1000);
                return 0;
            }
            if (got)
                std::swap(last, now);
            else
                last = xshot_image{};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fputs("xylview_plotshot: the plot window did not show within the time\n", stderr);
    return 1;
}
