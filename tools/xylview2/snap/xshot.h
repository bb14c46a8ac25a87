// What the viewer's outside X clients (xylview_snap, xylview_plotshot) share:
// finding a top-level window by the start of its title, reading a window's
// pixels as RGB, and writing such an image as a PNG file.
#ifndef XYLVIEW_XSHOT_H
#define XYLVIEW_XSHOT_H

#include <X11/Xlib.h>

#include <string>
#include <vector>

struct xshot_image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;  // 3 bytes a pixel, rows top down
};

// The first window under w whose name starts with prefix; with
// viewable_only, only one that is viewable. 0 when there is none. Windows
// that vanish during the walk are passed over (their X errors are ignored
// while it runs), as they are while xshot_grab reads a window.
Window xshot_find_window(Display *d, Window w, const std::string &prefix, bool viewable_only);

// The pixels of the viewable window win as RGB (through its visual's masks
// on a TrueColor visual, through its colormap otherwise); false when the
// window is not viewable or cannot be read.
bool xshot_grab(Display *d, Window win, xshot_image *out);

// Writes im to path as an 8-bit RGB PNG; false on any failure.
bool xshot_write_png(const xshot_image &im, const char *path);

#endif
