// xtest.h: helpers for X tests of Motif windows, run under a virtual X
// server (xyl_add_xtest in cmake/XylXTest.cmake).
//
// One application context per process (xt_app); pumping until the toolkit
// is idle (xt_pump); XTest clicks, drags and keys that first place and raise
// the target's shell and check that the pointer is over the widget; a
// widget-tree dump; resource getters; PNG screenshots into the build's
// artifacts folder and pixel probes in RGB (through the colormap, so they
// read the same at depth 8 and 24).
#ifndef XYL_XTEST_H
#define XYL_XTEST_H

#include <X11/Intrinsic.h>

#include <cstdint>
#include <string>

// The process's application context, display and an application shell
// "xtest" of class "XTest" (created on first use; the display comes from
// DISPLAY). Fallback resources, when given on the first call, are
// installed before the display opens. Aborts the test program when the
// display cannot be opened.
struct XtApp {
    XtAppContext context = nullptr;
    Display *display = nullptr;
    Widget shell = nullptr;
};
XtApp &xt_app(const char **fallback_resources = nullptr);

// Depth of the default screen.
int xt_depth();

// Processes every pending event: XSync, then dispatch while XtAppPending,
// twice. Work procedures are not run (the kit redraws through Expose).
void xt_pump();

// Realizes the shell of w when it is not, places its window at (x, y) of
// the root, maps and raises it and pumps until it is viewable.
void xt_show(Widget shell, int x = 0, int y = 0);

// Pointer and keys through XTest, at pixel (x, y) of widget w (-1: its
// centre). Each raises w's shell, moves the pointer there, checks with
// XQueryPointer that the pointer is inside w's window and then acts; false
// when the pointer is not over w (nothing pressed then).
bool xt_click(Widget w, int x = -1, int y = -1, unsigned button = 1, unsigned modifiers = 0);
bool xt_drag(Widget w, int x0, int y0, int x1, int y1, unsigned button = 1, unsigned modifiers = 0);
bool xt_key(Widget w, const char *keysym_name, unsigned modifiers = 0);
// Modifiers for the calls above.
enum : unsigned { XT_SHIFT = 1, XT_CONTROL = 2, XT_ALT = 4 };

// The widget tree under w: one line per widget, two spaces of indent per
// level, "name (Class)" and, below the top, " managed" or " unmanaged"
// (gadgets and widgets alike); pop-up children as lines
// "popup name (Class)" after their parent's normal children.
std::string xt_tree(Widget w);

// The first descendant of w (w included) with the name, or null.
Widget xt_find(Widget w, const char *name);

// Resource getters through XtGetValues.
int xt_get_int(Widget w, const char *resource);
unsigned char xt_get_uchar(Widget w, const char *resource);
bool xt_get_bool(Widget w, const char *resource);
Dimension xt_get_dim(Widget w, const char *resource);
Position xt_get_pos(Widget w, const char *resource);
XtPointer xt_get_ptr(Widget w, const char *resource);
uint32_t xt_get_float_bits(Widget w, const char *resource);
float xt_get_float(Widget w, const char *resource);
std::string xt_get_string(Widget w, const char *resource);          // String; "" for null
std::string xt_get_xmstring(Widget w, const char *resource);        // XmString to text
// Form attachments of a child: "top=form 77 bottom=widget:mainDetailFrame
// left=form right=position 20" (sides not attached are left out).
std::string xt_attachments(Widget w);

// Geometry of w in its shell's coordinates: x, y, width, height.
struct XtRect { int x = 0, y = 0, width = 0, height = 0; };
XtRect xt_geometry(Widget w);
// Whether w's window is mapped (viewable or not).
bool xt_mapped(Widget w);

// Pixel of w's window at (x, y) as 0xRRGGBB (8 bits each, from the
// colormap's 16-bit values).
uint32_t xt_pixel(Widget w, int x, int y);

// Writes w's window as a PNG to <build>/artifacts/x11/<name>-d<depth>.png
// and returns the path ("" on failure). <build> is XYL_BINARY_DIR, or the
// working directory when it is not set.
std::string xt_screenshot(Widget w, const std::string &name);

#endif
