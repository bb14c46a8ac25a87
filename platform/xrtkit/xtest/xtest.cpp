// xtest.cpp: the X test helpers declared in xtest.h.
#include "xtest.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/CompositeP.h>
#include <X11/Shell.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <Xm/Xm.h>
#include <Xm/Form.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <vector>
#include <unistd.h>

namespace {

// Shared by the calls below. xt_app fills it once, and a non-null context marks it as ready.
XtApp g_app;

// Walks up from w itself, so a shell is its own answer. The result is null when w is null or has
// no shell above it.
Widget shell_of(Widget w)
{
    while (w && !XtIsShell(w))
        w = XtParent(w);
    return w;
}

// The window that shows w and w's offset in it (gadgets draw in their
// parent's window).
Window window_of(Widget w, int *dx, int *dy)
{
    *dx = 0;
    *dy = 0;
    // A windowed widget gives its own window with a zero offset. For a gadget at (5, 8) in its
    // parent, the result is the parent's window with dx = 5 and dy = 8, which callers add to their
    // coordinates. The window is None until the widget that owns it is realized.
    if (XtIsWidget(w))
        return XtWindow(w);
    *dx = w->core.x;
    *dy = w->core.y;
    return XtWindow(XtParent(w));
}

// Climbs from win towards the root, one server query per level. A window counts as its own
// descendant, and a failed query counts as no.
bool is_descendant(Display *d, Window win, Window ancestor)
{
    while (win != None) {
        if (win == ancestor)
            return true;
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, win, &root, &parent, &kids, &n))
            return false;
        // Only the parent is wanted, but XQueryTree also allocates the child list, which has to be
        // freed at each level.
        if (kids)
            XFree(kids);
        if (win == root)
            return false;
        win = parent;
    }
    return false;
}

// Moves the pointer to (x, y) of w and checks that it is over w.
bool point_at(Widget w, int x, int y)
{
    Display *d = XtDisplayOfObject(w);
    Widget sh = shell_of(w);
    if (!sh)
        return false;
    // A shell not on the screen yet is placed where it says; one that is
    // is raised over the others (there is no window manager to do it).
    XWindowAttributes wa;
    // The attributes are asked for only when the shell is realized, since there is no window to
    // query before that. A realized but unmapped shell also goes through xt_show.
    if (!XtIsRealized(sh) || (XGetWindowAttributes(d, XtWindow(sh), &wa), wa.map_state != IsViewable))
        xt_show(sh, sh->core.x, sh->core.y);
    XRaiseWindow(d, XtWindow(sh));
    int dx, dy;
    // Must come after xt_show: realizing the shell is what gives w, or a gadget's parent, a
    // window.
    Window win = window_of(w, &dx, &dy);
    if (win == None)
        return false;
    // Any negative coordinate means the centre on that axis, so a width of 101 gives x = 50. This
    // has to precede the translation to root coordinates.
    if (x < 0)
        x = w->core.width / 2;
    if (y < 0)
        y = w->core.height / 2;
    Window root = DefaultRootWindow(d), child;
    int rx, ry;
    XTranslateCoordinates(d, win, root, x + dx, y + dy, &rx, &ry, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
    // The sync makes the server handle the motion before it is queried, and the pump lets enter
    // and motion handlers run first, as they may change what lies under the pointer.
    XSync(d, False);
    xt_pump();
    // The deepest window under the pointer must be w's window or inside it.
    Window r, c = root, deepest = root;
    int qx, qy, wx, wy;
    unsigned mask;
    Window at = root;
    // Each round asks for the child of the last window that contains the pointer, going down from
    // the root until there is none. qx and qy are root coordinates at every level.
    while (XQueryPointer(d, at, &r, &c, &qx, &qy, &wx, &wy, &mask) && c != None) {
        deepest = c;
        at = c;
    }
    // The pointer can end elsewhere than asked, for instance when the target lies beyond the
    // screen edge and the server keeps it inside.
    if (qx != rx || qy != ry)
        return false;
    if (!is_descendant(d, deepest, win))
        return false;
    // The window test alone is not enough for a gadget, whose window is its parent's, so the point
    // must also lie in w's own rectangle. Valid x values run from 0 to width - 1.
    return x >= 0 && y >= 0 && x < (int)w->core.width && y < (int)w->core.height;
}

// Presses or releases the left-hand key of each modifier in mods. Callers pair a call with down
// true and one with down false, using the same mods, or the keys stay held in the server. A
// modifier without a keycode is skipped.
void press_modifiers(Display *d, unsigned mods, bool down)
{
    static const struct { unsigned bit; KeySym sym; } table[] = {
        {XT_SHIFT, XK_Shift_L}, {XT_CONTROL, XK_Control_L}, {XT_ALT, XK_Alt_L}};
    for (const auto &m : table)
        if (mods & m.bit) {
            KeyCode kc = XKeysymToKeycode(d, m.sym);
            if (kc)
                XTestFakeKeyEvent(d, kc, down, CurrentTime);
        }
    XSync(d, False);
}

// Appends w's line and then recurses, normal children before pop-ups. The managed state is printed
// for normal children only; the top widget and pop-up shells pass state as false. At depth 2 the
// line starts with four spaces.
void tree_line(std::string &out, Widget w, int depth, const char *prefix, bool state)
{
    out.append(2 * depth, ' ');
    out += prefix;
    out += XtName(w);
    out += " (";
    out += XtClass(w)->core_class.class_name;
    out += ")";
    if (state)
        out += XtIsManaged(w) ? " managed" : " unmanaged";
    out += "\n";
    if (XtIsComposite(w)) {
        CompositeWidget cw = (CompositeWidget)w;
        for (Cardinal i = 0; i < cw->composite.num_children; i++)
            tree_line(out, cw->composite.children[i], depth + 1, "", true);
    }
    // Gadgets have no pop-up list: their record shares only the first part of the core layout,
    // such as position and size, so num_popups may be read only from a real widget.
    if (XtIsWidget(w))
        for (Cardinal i = 0; i < w->core.num_popups; i++)
            tree_line(out, w->core.popup_list[i], depth + 1, "popup ", false);
}

// Depth-first search in the order tree_line prints, so among widgets with equal names the one
// xt_tree lists first is returned.
Widget find(Widget w, const char *name)
{
    if (strcmp(XtName(w), name) == 0)
        return w;
    if (XtIsComposite(w)) {
        CompositeWidget cw = (CompositeWidget)w;
        for (Cardinal i = 0; i < cw->composite.num_children; i++)
            if (Widget f = find(cw->composite.children[i], name))
                return f;
    }
    if (XtIsWidget(w))
        for (Cardinal i = 0; i < w->core.num_popups; i++)
            if (Widget f = find(w->core.popup_list[i], name))
                return f;
    return nullptr;
}

// Describes one side, given the names of its four resources. Form with offset 77 gives "top=form
// 77", and position 20 with offset 5 gives "right=position 20+5". An unattached side gives an
// empty string, which xt_attachments leaves out.
std::string attach_side(Widget w, const char *side, const char *att, const char *off,
                        const char *wid, const char *pos)
{
    // The variable types must match the resource sizes, because XtVaGetValues writes through the
    // addresses: an attachment is an unsigned char, offset and position are ints.
    unsigned char a = XmATTACH_NONE;
    int offset = 0, position = 0;
    Widget other = nullptr;
    XtVaGetValues(w, att, &a, off, &offset, wid, &other, pos, &position, nullptr);
    std::string s;
    switch (a) {
    case XmATTACH_NONE: return "";
    case XmATTACH_FORM: s = "form"; break;
    case XmATTACH_OPPOSITE_FORM: s = "opposite_form"; break;
    case XmATTACH_WIDGET: s = std::string("widget:") + (other ? XtName(other) : "null"); break;
    case XmATTACH_OPPOSITE_WIDGET: s = std::string("opposite_widget:") + (other ? XtName(other) : "null"); break;
    case XmATTACH_POSITION: s = "position " + std::to_string(position); break;
    case XmATTACH_SELF: s = "self"; break;
    default: s = "attach" + std::to_string(a); break;
    }
    if (offset != 0 && a != XmATTACH_POSITION)
        s += " " + std::to_string(offset);
    else if (offset != 0)
        s += "+" + std::to_string(offset);
    return std::string(side) + "=" + s;
}

// RGB of pixels through a colormap, cached.
struct ColorCache {
    Display *d;
    Colormap cmap;
    Visual *visual;
    std::unordered_map<unsigned long, uint32_t> seen;
    // A miss costs a round trip to the server, so each distinct pixel value is asked for once. The
    // high byte of each 16-bit channel is kept: red 0x8080 becomes 0x80. Entries are not
    // refreshed, which is fine while a cache lives for a single probe or screenshot.
    uint32_t rgb(unsigned long pixel)
    {
        auto it = seen.find(pixel);
        if (it != seen.end())
            return it->second;
        XColor c;
        c.pixel = pixel;
        XQueryColor(d, cmap, &c);
        uint32_t v = ((uint32_t)(c.red >> 8) << 16) | ((uint32_t)(c.green >> 8) << 8) | (c.blue >> 8);
        seen.emplace(pixel, v);
        return v;
    }
};

// Uses the window's own colormap, which may differ from the screen's, since the same pixel value
// can mean another colour there. The default colormap stands in when the window has none.
ColorCache cache_for(Display *d, Window win)
{
    XWindowAttributes wa;
    XGetWindowAttributes(d, win, &wa);
    return ColorCache{d, wa.colormap ? wa.colormap : DefaultColormap(d, DefaultScreen(d)), wa.visual, {}};
}

// Writes 8-bit RGB rows without padding, so rgb must hold w * h * 3 bytes. True is returned only
// when closing the file succeeds too, because buffered data may fail to reach the disk as late as
// that.
bool write_png(const std::string &path, int w, int h, const std::vector<uint8_t> &rgb)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failure in any later png call
    // lands in this cleanup branch. The null checks come first because png_jmpbuf needs a valid
    // png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; y++)
        png_write_row(png, (png_const_bytep)&rgb[(size_t)y * w * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0;
}

} // namespace

XtApp &xt_app(const char **fallback_resources)
{
    // Later calls return here, so fallback resources passed after the first call have no effect.
    if (g_app.context)
        return g_app;
    XtToolkitInitialize();
    g_app.context = XtCreateApplicationContext();
    if (fallback_resources)
        XtAppSetFallbackResources(g_app.context, (String *)fallback_resources);
    int argc = 1;
    static char arg0[] = "xtest";
    char *argv[] = {arg0, nullptr};
    g_app.display = XtOpenDisplay(g_app.context, nullptr, "xtest", "XTest", nullptr, 0, &argc, argv);
    if (!g_app.display) {
        fprintf(stderr, "xtest: cannot open display %s\n", getenv("DISPLAY") ? getenv("DISPLAY") : "(unset)");
        abort();
    }
    int ev, err, maj, min;
    // Clicks, drags and keys depend on the XTEST extension, so a display without it also ends the
    // program.
    if (!XTestQueryExtension(g_app.display, &ev, &err, &maj, &min)) {
        fprintf(stderr, "xtest: the display has no XTEST extension\n");
        abort();
    }
    Arg a[2];
    XtSetArg(a[0], XtNx, 0);
    XtSetArg(a[1], XtNy, 0);
    g_app.shell = XtAppCreateShell("xtest", "XTest", applicationShellWidgetClass, g_app.display, a, 2);
    return g_app;
}

int xt_depth()
{
    Display *d = xt_app().display;
    return DefaultDepth(d, DefaultScreen(d));
}

// Two rounds, because handlers run in the first may send requests whose events arrive only after
// another XSync. The mask names events, timers and alternate input, and the loop stops when none
// of these is pending.
void xt_pump()
{
    XtApp &app = xt_app();
    const XtInputMask mask = XtIMXEvent | XtIMTimer | XtIMAlternateInput;
    for (int round = 0; round < 2; round++) {
        XSync(app.display, False);
        while (XtAppPending(app.context) & mask)
            XtAppProcessEvent(app.context, XtAppPending(app.context) & mask);
    }
}

void xt_show(Widget shell, int x, int y)
{
    Display *d = XtDisplay(shell);
    XtVaSetValues(shell, XtNx, x, XtNy, y, nullptr);
    if (!XtIsRealized(shell))
        XtRealizeWidget(shell);
    // A shell with a parent is a pop-up and must go through XtPopup, so that the toolkit records
    // it as popped up. A top-level shell is simply mapped.
    if (XtParent(shell))
        XtPopup(shell, XtGrabNone);
    else
        XtMapWidget(shell);
    // Sent straight to the window, so that it is placed even when the widget's recorded position
    // already equals (x, y).
    XMoveWindow(d, XtWindow(shell), x, y);
    XRaiseWindow(d, XtWindow(shell));
    // Waits at most 200 rounds with 5 ms of sleep each, about a second plus the pumping. It then
    // returns whether or not the shell became viewable.
    for (int i = 0; i < 200; i++) {
        xt_pump();
        XWindowAttributes wa;
        XGetWindowAttributes(d, XtWindow(shell), &wa);
        if (wa.map_state == IsViewable)
            break;
        usleep(5000);
    }
    xt_pump();
}

// Pumping between press and release lets the press handlers finish before the release arrives. The
// modifiers go up last, so that the release event still carries them in its state.
bool xt_click(Widget w, int x, int y, unsigned button, unsigned modifiers)
{
    if (!point_at(w, x, y))
        return false;
    Display *d = XtDisplayOfObject(w);
    press_modifiers(d, modifiers, true);
    XTestFakeButtonEvent(d, button, True, CurrentTime);
    xt_pump();
    XTestFakeButtonEvent(d, button, False, CurrentTime);
    xt_pump();
    press_modifiers(d, modifiers, false);
    xt_pump();
    return true;
}

// Only the starting point is checked to be over w; the end may lie outside it, as in a drag to
// another widget.
bool xt_drag(Widget w, int x0, int y0, int x1, int y1, unsigned button, unsigned modifiers)
{
    if (!point_at(w, x0, y0))
        return false;
    Display *d = XtDisplayOfObject(w);
    press_modifiers(d, modifiers, true);
    XTestFakeButtonEvent(d, button, True, CurrentTime);
    xt_pump();
    int dx, dy;
    Window win = window_of(w, &dx, &dy);
    Window child;
    const int steps = 8;
    // Moves in eight equal steps so that motion handlers see a path and not one jump: from x0 = 10
    // to x1 = 50 the stops are 15, 20 and so on to 50. The last step lands exactly on (x1, y1).
    for (int i = 1; i <= steps; i++) {
        int px = x0 + (x1 - x0) * i / steps, py = y0 + (y1 - y0) * i / steps;
        int rx, ry;
        // Translated anew at each step, so the path stays relative to the window even if a handler
        // moves it during the drag.
        XTranslateCoordinates(d, win, DefaultRootWindow(d), px + dx, py + dy, &rx, &ry, &child);
        XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
        xt_pump();
    }
    XTestFakeButtonEvent(d, button, False, CurrentTime);
    xt_pump();
    press_modifiers(d, modifiers, false);
    xt_pump();
    return true;
}

bool xt_key(Widget w, const char *keysym_name, unsigned modifiers)
{
    Display *d = XtDisplayOfObject(w);
    KeySym sym = XStringToKeysym(keysym_name);
    // An unknown name or a keysym absent from the keyboard gives 0, and the call fails before the
    // pointer moves. The keycode carries no shift state: "A" and "a" usually share a key, so the
    // caller passes XT_SHIFT for the capital.
    KeyCode kc = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    // The pointer goes to w's centre because, when focus follows the pointer, the server sends
    // keys to the window under it.
    if (!kc || !point_at(w, -1, -1))
        return false;
    press_modifiers(d, modifiers, true);
    XTestFakeKeyEvent(d, kc, True, CurrentTime);
    xt_pump();
    XTestFakeKeyEvent(d, kc, False, CurrentTime);
    xt_pump();
    press_modifiers(d, modifiers, false);
    xt_pump();
    return true;
}

std::string xt_tree(Widget w)
{
    std::string out;
    tree_line(out, w, 0, "", false);
    return out;
}

Widget xt_find(Widget w, const char *name)
{
    return w ? find(w, name) : nullptr;
}

// XtVaGetValues stores as many bytes as the resource's declared size, so each getter suits only
// resources of its own type; a Dimension is read with xt_get_dim. A name the widget does not know
// leaves the initial 0.
int xt_get_int(Widget w, const char *resource)
{
    int v = 0;
    XtVaGetValues(w, resource, &v, nullptr);
    return v;
}

unsigned char xt_get_uchar(Widget w, const char *resource)
{
    unsigned char v = 0;
    XtVaGetValues(w, resource, &v, nullptr);
    return v;
}

bool xt_get_bool(Widget w, const char *resource)
{
    Boolean v = False;
    XtVaGetValues(w, resource, &v, nullptr);
    return v != False;
}

Dimension xt_get_dim(Widget w, const char *resource)
{
    Dimension v = 0;
    XtVaGetValues(w, resource, &v, nullptr);
    return v;
}

Position xt_get_pos(Widget w, const char *resource)
{
    Position v = 0;
    XtVaGetValues(w, resource, &v, nullptr);
    return v;
}

XtPointer xt_get_ptr(Widget w, const char *resource)
{
    XtPointer v = nullptr;
    XtVaGetValues(w, resource, &v, nullptr);
    return v;
}

// Gives the stored bits unconverted, so 1.0 reads as 0x3F800000 and tests can compare exactly.
uint32_t xt_get_float_bits(Widget w, const char *resource)
{
    // Filled with a pattern first, so that a resource that stores nothing
    // shows as such.
    uint32_t bits = 0xDEADBEEF;
    float f;
    memcpy(&f, &bits, 4);
    XtVaGetValues(w, resource, &f, nullptr);
    memcpy(&bits, &f, 4);
    return bits;
}

float xt_get_float(Widget w, const char *resource)
{
    uint32_t bits = xt_get_float_bits(w, resource);
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

std::string xt_get_string(Widget w, const char *resource)
{
    String s = nullptr;
    XtVaGetValues(w, resource, &s, nullptr);
    return s ? s : "";
}

// The label "Save", separator, "As" comes out as "Save\nAs". Text and tag are allocated for each
// segment and freed in the loop; the string itself is freed at the end.
std::string xt_get_xmstring(Widget w, const char *resource)
{
    XmString s = nullptr;
    XtVaGetValues(w, resource, &s, nullptr);
    if (!s)
        return "";
    // Segment by segment, so that separators come out as newlines.
    std::string r;
    XmStringContext ctx;
    if (XmStringInitContext(&ctx, s)) {
        char *text;
        XmStringCharSet tag;
        XmStringDirection dir;
        Boolean sep;
        while (XmStringGetNextSegment(ctx, &text, &tag, &dir, &sep)) {
            r += text ? text : "";
            XtFree(text);
            XtFree(tag);
            if (sep)
                r += "\n";
        }
        XmStringFreeContext(ctx);
    }
    XmStringFree(s);
    return r;
}

// Joins the sides in the fixed order top, bottom, left, right. The result is empty when none is
// attached.
std::string xt_attachments(Widget w)
{
    std::string out;
    const std::string sides[] = {
        attach_side(w, "top", XmNtopAttachment, XmNtopOffset, XmNtopWidget, XmNtopPosition),
        attach_side(w, "bottom", XmNbottomAttachment, XmNbottomOffset, XmNbottomWidget, XmNbottomPosition),
        attach_side(w, "left", XmNleftAttachment, XmNleftOffset, XmNleftWidget, XmNleftPosition),
        attach_side(w, "right", XmNrightAttachment, XmNrightOffset, XmNrightWidget, XmNrightPosition)};
    for (const auto &s : sides)
        if (!s.empty()) {
            if (!out.empty())
                out += " ";
            out += s;
        }
    return out;
}

XtRect xt_geometry(Widget w)
{
    XtRect r;
    r.width = w->core.width;
    r.height = w->core.height;
    // Adds up positions to just below the shell. A child's position is counted from inside its
    // parent's border, so each ancestor's border is added but not w's own: w at x = 5 in a parent
    // at x = 10 with border 2 gives 17. A shell passed as w yields (0, 0) with its size.
    for (Widget p = w; p && !XtIsShell(p); p = XtParent(p)) {
        r.x += p->core.x + (p == w ? 0 : p->core.border_width);
        r.y += p->core.y + (p == w ? 0 : p->core.border_width);
    }
    return r;
}

bool xt_mapped(Widget w)
{
    // Gadgets have no window of their own and unrealized widgets have none yet, so both count as
    // not mapped.
    if (!XtIsWidget(w) || !XtIsRealized(w))
        return false;
    XWindowAttributes wa;
    XGetWindowAttributes(XtDisplay(w), XtWindow(w), &wa);
    return wa.map_state != IsUnmapped;
}

uint32_t xt_pixel(Widget w, int x, int y)
{
    Display *d = XtDisplayOfObject(w);
    int dx, dy;
    Window win = window_of(w, &dx, &dy);
    XImage *img = XGetImage(d, win, x + dx, y + dy, 1, 1, AllPlanes, ZPixmap);
    // Colours fill only the low 24 bits, so this value cannot be mistaken for one.
    if (!img)
        return 0xFFFFFFFF;
    unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    ColorCache cc = cache_for(d, win);
    return cc.rgb(p);
}

std::string xt_screenshot(Widget w, const std::string &name)
{
    Display *d = XtDisplayOfObject(w);
    int dx, dy;
    Window win = window_of(w, &dx, &dy);
    if (win == None)
        return "";
    // Lets pending Expose events redraw the window before its contents are read.
    xt_pump();
    // Clip to the screen: XGetImage of a window fails for parts outside it.
    Window child;
    int rx, ry;
    XTranslateCoordinates(d, win, DefaultRootWindow(d), dx, dy, &rx, &ry, &child);
    int width = w->core.width, height = w->core.height;
    int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
    // The part left of or above the screen is skipped. With rx = -10 and a width of 200, x0 is 10
    // and 190 columns remain.
    int x0 = rx < 0 ? -rx : 0, y0 = ry < 0 ? -ry : 0;
    // The right edge is cut before x0 is subtracted, as this step measures from w's own left edge.
    // On a screen 1024 wide, rx = -10 and width 2000 give 1034, then 1024 once x0 is taken off.
    if (rx + width > sw)
        width = sw - rx;
    if (ry + height > sh)
        height = sh - ry;
    width -= x0;
    height -= y0;
    if (width <= 0 || height <= 0)
        return "";
    XImage *img = XGetImage(d, win, dx + x0, dy + y0, width, height, AllPlanes, ZPixmap);
    if (!img)
        return "";
    ColorCache cc = cache_for(d, win);
    std::vector<uint8_t> rgb((size_t)width * height * 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t v = cc.rgb(XGetPixel(img, x, y));
            uint8_t *p = &rgb[((size_t)y * width + x) * 3];
            p[0] = v >> 16;
            p[1] = v >> 8;
            p[2] = v;
        }
    XDestroyImage(img);
    const char *bin = getenv("XYL_BINARY_DIR");
    std::filesystem::path dir = std::filesystem::path(bin && *bin ? bin : ".") / "artifacts" / "x11";
    std::error_code ec;
    // The error code keeps this from throwing. If the folder cannot be made, opening the file
    // fails in write_png and the result is an empty path.
    std::filesystem::create_directories(dir, ec);
    std::string path = (dir / (name + "-d" + std::to_string(xt_depth()) + ".png")).string();
    return write_png(path, width, height, rgb) ? path : "";
}
