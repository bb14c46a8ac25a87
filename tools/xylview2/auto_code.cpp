// auto_code.cpp: the builders of the viewer's windows and dialogs, the
// shared colour pixels and icons, and the link callbacks (see auto_code.h).
//
// Every builder follows one pattern: allocate the record, create the shell,
// initialise_objects, create the children parents first (each with one
// argument list; texts are turned into compound strings, fonts, colours,
// key symbols and data styles by the toolkit's converters, and a value
// the converter refuses is left out), then set the form attachments,
// register the callbacks, give the cascades their pull-downs and manage
// the children before their parents. A dialog's box stays unmanaged: the
// dialog shows when something manages it.
#include "auto_code.h"

#include "auto_editable_stubs.h"
#include "auto_icons.h"
#include "xylview_globals.h"

#include <Xm/CascadeB.h>
#include <Xm/DialogS.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/ScrollBar.h>
#include <Xm/SelectioB.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <X11/Shell.h>
#include <X11/xpm.h>

#include <Xrt/GearCombo.h>
#include <Xrt/Graph.h>
#include <Xrt/TabButton.h>
#include <Xrt/TabManager.h>
#include <Xrt/Table.h>
#include <Xrt/Toolbar.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// ---- shared resources -------------------------------------------------

// Dialog boxes that buttons of other windows show and hide, by slot:
// 0 printpMB, 1 fileMB, 2 openFileFSB, 3 quitMB, 4 aboutDT, 5 printMB.
Widget xd_links[6];

// Set to 1 by the first builder to run initialise_objects and not reset in this file.
// xd_icon_pixmap tests it, so an icon asked for earlier comes back as XmUNSPECIFIED_PIXMAP instead
// of a zero entry of the table below.
int _xd_initialised = 0;
// Indexed like pixel_names and filled by initialise_objects. An entry stays 0 when the screen has
// one plane or when the colour converter refuses the name, so 0 here does not prove that a colour
// was loaded.
Pixel pixel_resources[3];
// One set of icons shared by all windows. After initialise_objects each entry is either a pixmap
// or XmUNSPECIFIED_PIXMAP. The delete_ functions free records only, so dropping one window's
// record leaves the icons usable by the others.
Pixmap pixmap_resources[XD_ICON_COUNT];
// Zero means that the real depth of the screen counts. A nonzero value replaces it in
// xd_screen_depth, and through that decides whether Col resources are used and whether the shared
// pixels are loaded.
int s_depth_override = 0;

// The order is tied to symbol_names in initialise_objects: entry 0 colours the icons'
// "buttonBackground", entry 1 "iconColor2" and entry 2 "iconColor1". Reordering one table without
// the other would swap the icon colours. The first name has four hex digits per channel, so it
// reads red b0b0, green c4c4, blue dede.
const char *const pixel_names[3] = {"#b0b0c4c4dede", "white", "black"};

// ---- argument lists ---------------------------------------------------

// One resource of an argument list, as the builder gives it.
struct Res {
    // The kind decides what Args does with the entry. Value goes into the list as it stands, Label
    // becomes a compound string, Convert goes through the toolkit's converter to the given type,
    // Colour does the same but is left out on a one-plane screen, and Float is packed by
    // XrtFloatToArgVal.
    enum Kind { Value, Label, Convert, Colour, Float } kind;
    const char *name;
    XtArgVal value;
    const char *text;
    // The converter's target type, read for Convert and Colour; the other kinds leave it null.
    const char *type;
    float real;
};

// Passes the value untouched, which is also how shell titles and graph axis titles go in: those
// resources take a plain char pointer, so giving them through L would hand over a compound string
// of the wrong type.
Res V(const char *name, XtArgVal value) { return {Res::Value, name, value, nullptr, nullptr, 0}; }
Res W(const char *name, Widget value) { return {Res::Value, name, (XtArgVal)value, nullptr, nullptr, 0}; }
// For resources that take a compound string, such as XmNlabelString or XmNdialogTitle. The text
// pointer is kept, not copied, and has to stay valid until the Args constructor has read it.
Res L(const char *name, const char *text) { return {Res::Label, name, 0, text, nullptr, 0}; }
Res C(const char *name, const char *type, const char *text) { return {Res::Convert, name, 0, text, type, 0}; }
// Like C with the pixel type, but under its own kind, so that Args can drop it on a one-plane
// screen and let the widget keep its default colours.
Res Col(const char *name, const char *text) { return {Res::Colour, name, 0, text, XmRPixel, 0}; }
Res F(const char *name, float real) { return {Res::Float, name, 0, nullptr, nullptr, real}; }

// Converts text from String to type in the context of w; false when the
// converter yields no value.
bool convert_text(Widget w, const char *type, const char *text, XtArgVal *out)
{
    // The size counts the terminating zero, as Xt's string converters expect. The null address in
    // the result asks XtConvertAndStore to point at storage of its own; that storage may be
    // overwritten by the next conversion, so the value is copied out before returning.
    XrmValue from, to;
    from.size = (unsigned)strlen(text) + 1;
    from.addr = (XPointer)text;
    to.size = 0;
    to.addr = nullptr;
    if (!XtConvertAndStore(w, XmRString, &from, (String)type, &to) || !to.addr)
        return false;
    // The result is read at the width the converter reports and then widened. An enumeration of
    // one byte, for instance, fills just one byte of storage; reading a full XtArgVal there would
    // pick up unrelated neighbouring bytes. A size outside 1, 2, 4 and 8 counts as no value, and
    // the caller leaves the resource out.
    switch (to.size) {
    case 1: *out = *(unsigned char *)to.addr; break;
    case 2: *out = *(unsigned short *)to.addr; break;
    case 4: *out = *(uint32_t *)to.addr; break;
    case 8: { uint64_t v; memcpy(&v, to.addr, 8); *out = (XtArgVal)v; } break;
    default: return false;
    }
    return true;
}

// An argument list built from resources, with the compound strings it
// made; they are freed when the list goes (right after the create or set
// call that used it).
struct Args {
    // The entries for compound strings hold the same pointers as the strings vector, so the object
    // has to outlive the create or set call that reads the list.
    std::vector<Arg> args;
    std::vector<XmString> strings;

    // The context supplies the screen and the converters. For a widget about to be created it is
    // the parent, since the child does not exist yet.
    Args(Widget context, std::initializer_list<Res> res)
    {
        for (const Res &r : res) {
            XtArgVal v = r.value;
            switch (r.kind) {
            case Res::Value: break;
            case Res::Label: {
                // XmStringCreateLtoR turns each newline into a line break of the compound string,
                // which is what makes a text such as "Create a set of\nindividual events:" a label
                // of two lines.
                XmString s = XmStringCreateLtoR((char *)r.text, (XmStringTag)XmFONTLIST_DEFAULT_TAG);
                strings.push_back(s);
                v = (XtArgVal)s;
            } break;
            case Res::Colour:
                // This continue belongs to the for loop, not to the switch: it skips the XtSetArg
                // below, so the resource is missing from the list and the widget falls back to its
                // own default. The failed conversions below do the same.
                if (xd_screen_depth(context) == 1)
                    continue;
                if (!convert_text(context, r.type, r.text, &v))
                    continue;
                break;
            case Res::Convert:
                if (!convert_text(context, r.type, r.text, &v))
                    continue;
                break;
            // XrtFloatToArgVal carries the float through the integer-typed argument slot. An
            // ordinary conversion to XtArgVal would drop the fraction and could not hold a value
            // as large as 3.40282e38.
            case Res::Float: v = XrtFloatToArgVal(r.real); break;
            }
            Arg a;
            XtSetArg(a, (String)r.name, v);
            args.push_back(a);
        }
    }
    // The strings can go at this point because Motif widgets keep their own copy of a compound
    // string resource. Every XmString in the list was made by this object, so nothing belonging to
    // a caller is freed.
    ~Args()
    {
        for (XmString s : strings)
            XmStringFree(s);
    }
    // A copy would hold the same XmString pointers, and both destructors would free them.
    Args(const Args &) = delete;
    Args &operator=(const Args &) = delete;
    // An empty list gives a null pointer, to be used together with a count of 0. The pointer goes
    // stale if args grows, so it is taken after the constructor has finished.
    ArgList list() { return args.empty() ? nullptr : args.data(); }
    Cardinal count() const { return (Cardinal)args.size(); }
};

using Creator = Widget (*)(Widget, String, ArgList, Cardinal);

// A widget made with a Motif convenience creator.
Widget mk(Creator create, Widget parent, const char *name, std::initializer_list<Res> res = {})
{
    // The list lives until the creator has returned, and its strings are freed after that. The new
    // widget is unmanaged, so each builder has to manage it later. For the scrolled list and
    // scrolled text creators the result is the inner widget; its scrolled window is reached with
    // XtParent.
    Args a(parent, res);
    return create(parent, (String)name, a.list(), a.count());
}

// A widget of a class of the kit.
Widget mkc(WidgetClass cls, Widget parent, const char *name, std::initializer_list<Res> res = {})
{
    Args a(parent, res);
    return XtCreateWidget((String)name, cls, parent, a.list(), a.count());
}

// Changes resources of an existing widget with the same kinds of entries the creators take. The
// builders use it for the ready-made children of message and selection boxes, which cannot be
// given an argument list at creation.
void set(Widget w, std::initializer_list<Res> res)
{
    // Conversions run in the context of the parent, as they do at creation; a widget without a
    // parent serves as its own context.
    Args a(XtParent(w) ? XtParent(w) : w, res);
    if (a.count())
        XtSetValues(w, a.list(), a.count());
}

// A shell: a dialog shell, or a pop-up shell of the top-level class.
Widget dialog_shell(Widget parent, const char *name, const char *title)
{
    // With a null title the resource is left out of the list altogether. create_openFileShell
    // relies on that, because its file box sets the title through XmNdialogTitle;
    // create_threadlistShell sets none.
    if (title)
        return mk(XmCreateDialogShell, parent, name, {V(XmNallowShellResize, True), V(XmNtitle, (XtArgVal)title)});
    return mk(XmCreateDialogShell, parent, name, {V(XmNallowShellResize, True)});
}

// ---- attachments --------------------------------------------------------

struct Side {
    // The two flags separate cases that the value alone cannot. has_value tells an explicit offset
    // of 0 from no offset at all, and set tells a side to be attached from one that attach passes
    // over.
    unsigned char type = XmATTACH_NONE;
    Widget widget = nullptr;
    int value = 0;
    bool has_value = false;
    bool set = false;
};

// The offset is sent even when it is 0, so FORM(0) overrides the form's default spacing while
// FORM() leaves that default in force. TO makes the same distinction.
Side FORM(int offset) { return {XmATTACH_FORM, nullptr, offset, true, true}; }
Side FORM() { return {XmATTACH_FORM, nullptr, 0, false, true}; }
Side TO(Widget w, int offset) { return {XmATTACH_WIDGET, w, offset, true, true}; }
Side TO(Widget w) { return {XmATTACH_WIDGET, w, 0, false, true}; }
// The value is a position on the form's grid, not an offset in pixels. The forms here leave the
// fraction base at Motif's default of 100, so POS(81) lies 81 percent of the way down or across.
Side POS(int position) { return {XmATTACH_POSITION, nullptr, position, true, true}; }
// With set false, attach sends nothing for the side, not even XmATTACH_NONE, and the form is free
// to place that edge from the widget's own size.
const Side NONE{};  // not attached

// Sets the form attachments of w in one call: top, bottom, left, right.
void attach(Widget w, Side top, Side bottom, Side left, Side right)
{
    // These four tables and the sides array share one order: top, bottom, left, right. Index i has
    // to mean the same side in all of them.
    static const char *const att[4] = {XmNtopAttachment, XmNbottomAttachment, XmNleftAttachment, XmNrightAttachment};
    static const char *const wid[4] = {XmNtopWidget, XmNbottomWidget, XmNleftWidget, XmNrightWidget};
    static const char *const off[4] = {XmNtopOffset, XmNbottomOffset, XmNleftOffset, XmNrightOffset};
    static const char *const pos[4] = {XmNtopPosition, XmNbottomPosition, XmNleftPosition, XmNrightPosition};
    Side sides[4] = {top, bottom, left, right};
    // A side needs at most three entries (attachment, widget, offset), so four sides fit exactly
    // in twelve. A further resource per side would need a larger array.
    Arg a[12];
    Cardinal n = 0;
    for (int i = 0; i < 4; i++) {
        const Side &s = sides[i];
        if (!s.set)
            continue;
        // The increment stands outside XtSetArg because the macro evaluates its first argument
        // twice; a[n++] inside it would put name and value into different entries.
        XtSetArg(a[n], (String)att[i], s.type), n++;
        if (s.type == XmATTACH_WIDGET)
            XtSetArg(a[n], (String)wid[i], s.widget), n++;
        // A position side sends its value as the position and gets no offset. For the other kinds
        // the value is an offset and is sent just when the caller gave one. TO(label, 10)
        // therefore yields three entries, TO(label) two and POS(81) two.
        if (s.type == XmATTACH_POSITION)
            XtSetArg(a[n], (String)pos[i], s.value), n++;
        else if (s.has_value)
            XtSetArg(a[n], (String)off[i], s.value), n++;
    }
    if (n)
        XtSetValues(w, a, n);
}

// XtManageChildren expects all widgets of one call to have the same parent, so the builders make
// one call per parent. Managing them together lets that parent lay itself out once rather than
// once per child.
void manage(std::initializer_list<Widget> children)
{
    std::vector<Widget> v(children);
    XtManageChildren(v.data(), (Cardinal)v.size());
}

// A widget may get several procedures for one list, as the Cancel buttons do: each call adds
// another and replaces none, and one press runs them all. The client pointer is stored as it is,
// so whatever it points to has to live as long as the widget can fire.
void cb(Widget w, const char *list, XtCallbackProc proc, XtPointer client = nullptr)
{
    XtAddCallback(w, (String)list, proc, client);
}

// For cascade buttons of a menu bar. The pull-down is created as a child of the bar, not of the
// cascade, so without this link the button would open nothing.
void submenu(Widget cascade, Widget menu)
{
    XtVaSetValues(cascade, XmNsubMenuId, menu, nullptr);
}

// Zeroed memory from XtMalloc, so a field that the builder does not set reads as null. No null
// test is needed, since XtMalloc ends the program through Xt's error handler when memory runs out.
// No constructor runs, so T has to be a plain struct; the matching release is XtFree.
template <typename T> T *new_record()
{
    T *r = (T *)XtMalloc(sizeof(T));
    memset((void *)r, 0, sizeof(T));
    return r;
}

// With all set, the same picture also serves the insensitive and the armed state; otherwise those
// two keep Motif's defaults. initialise_objects has to have run, or the pixmap is
// XmUNSPECIFIED_PIXMAP.
void set_pixmaps(Widget w, int icon, bool all)
{
    Pixmap p = xd_icon_pixmap(icon);
    if (all)
        XtVaSetValues(w, XmNlabelPixmap, p, XmNlabelInsensitivePixmap, p, XmNarmPixmap, p, nullptr);
    else
        XtVaSetValues(w, XmNlabelPixmap, p, nullptr);
}

// The print dialogs of the two windows share their layout: a template box
// with the printer field, a separator and a message line in a fixed-width
// font, and the buttons "Print" and "Cancel".
struct PrintParts {
    // The caller copies these six into its own record. The separator and the inner form are left
    // out, as nothing needs them once the box is laid out.
    Widget box, label, name, msg, print, cancel;
};

// The widget names come from the caller, because the two dialogs keep their own names for the same
// parts: "printMB" with "printName" in one, "printpMB" with "printpName" in the other. Callbacks
// and the xd_links slot are the caller's business.
PrintParts build_print_box(Widget shell, const char *box_name, const char *form_name, const char *label_name,
                           const char *name_name, const char *msg_name, const char *sep_name, const char *print_name)
{
    PrintParts p;
    // With XmNautoUnmanage off, Motif does not take the box down by itself when a button is
    // pressed. Cancel closes it through the XDunmanage_link callback its caller registers, and
    // Print leaves it up unless the print callback hides it.
    p.box = mk(XmCreateMessageBox, shell, box_name, {V(XmNautoUnmanage, False), V(XmNdialogType, XmDIALOG_TEMPLATE)});
    Widget form = mk(XmCreateForm, p.box, form_name);
    p.label = mk(XmCreateLabel, form, label_name, {L(XmNlabelString, "Printer: "), V(XmNalignment, XmALIGNMENT_END)});
    p.name = mk(XmCreateTextField, form, name_name);
    // A single blank stands in for the message, so the line has its height in the layout before
    // there is anything to say. If the font cannot be converted, the resource is dropped and the
    // label uses its default font.
    p.msg = mk(XmCreateLabel, form, msg_name,
               {L(XmNlabelString, " "),
                C(XmNfontList, XmRFontList, "-b&h-lucidatypewriter-medium-r-normal-sans-10-100-75-75-m-60-iso8859-1")});
    Widget sep = mk(XmCreateSeparator, form, sep_name);
    p.print = mk(XmCreatePushButton, p.box, print_name, {L(XmNlabelString, "Print")});
    p.cancel = mk(XmCreatePushButton, p.box, "cancelButton", {L(XmNlabelString, "Cancel")});
    // The attachments form a chain: the field takes the width to the right of the label, the
    // separator hangs below the field, and the message below the separator. The creation order
    // differs from this, so the layout rests on these lines alone.
    attach(p.label, FORM(10), NONE, FORM(10), NONE);
    attach(p.name, FORM(10), NONE, TO(p.label, 10), FORM(10));
    attach(sep, TO(p.name, 10), NONE, FORM(10), FORM(10));
    attach(p.msg, TO(sep, 10), NONE, FORM(10), FORM(10));
    // The form's children are managed before the form, so it already knows its size when the box
    // lays it out. The box itself stays unmanaged, because managing the child of a dialog shell is
    // what pops the dialog up.
    manage({p.label, p.name, p.msg, sep});
    manage({form, p.print, p.cancel});
    return p;
}

} // namespace

// ---- shared resources -------------------------------------------------

int xd_screen_depth(Widget w)
{
    // An override of 1 therefore makes a colour screen act as monochrome in Args and in
    // initialise_objects; 0 gives back the real depth.
    if (s_depth_override)
        return s_depth_override;
    return DefaultDepthOfScreen(XtScreen(w));
}

// Acts on later calls only. Pixels and icons are loaded once, by the first builder, so an override
// meant to affect them has to be set before any window is created; widgets that already exist keep
// their colours.
void xd_set_depth_override(int depth)
{
    s_depth_override = depth;
}

// An index out of range and a call before initialise_objects both give XmUNSPECIFIED_PIXMAP, the
// same value an icon has that failed to load. The caller cannot tell the three cases apart, but
// may pass the result to a label in each of them.
Pixmap xd_icon_pixmap(int index)
{
    if (index < 0 || index >= XD_ICON_COUNT || !_xd_initialised)
        return XmUNSPECIFIED_PIXMAP;
    return pixmap_resources[index];
}

// Null for an index out of range. Unlike xd_icon_pixmap it does not look at _xd_initialised, so
// names can be asked for before any window exists.
const char *xd_icon_name(int index)
{
    if (index < 0 || index >= XD_ICON_COUNT)
        return nullptr;
    return xd_icon_names[index];
}

// Returns 0 for an index out of range, and also for a colour that was not loaded. Since 0 can be a
// real pixel value too, the result is no error test.
Pixel xd_pixel(int index)
{
    return index >= 0 && index < 3 ? pixel_resources[index] : 0;
}

// Loads the shared colours and icons. Each builder calls it right after creating its shell, so
// whichever window comes first does the work and the later calls return at once.
void initialise_objects(Widget w)
{
    if (_xd_initialised)
        return;
    // Raised before the loading and left up whatever comes of it: a colour or icon that fails is
    // not tried again by a later builder.
    _xd_initialised = 1;
    Widget top = w;
    // Climbs to the root of the widget tree, so the shared colours are converted in the context of
    // the top shell even when the first caller is a dialog nested below it.
    while (XtParent(top))
        top = XtParent(top);
    Display *display = XtDisplay(top);
    Screen *screen = DefaultScreenOfDisplay(display);

    // On a one-plane screen the names are not converted and pixel_resources keeps its zeros. On
    // other screens a refused name leaves just its own entry at 0.
    if (xd_screen_depth(top) != 1) {
        for (int i = 0; i < 3; i++) {
            XtArgVal v;
            if (convert_text(top, XmRPixel, pixel_names[i], &v))
                pixel_resources[i] = (Pixel)v;
        }
    }

    XpmAttributes attrs;
    memset(&attrs, 0, sizeof attrs);
    XpmColorSymbol *symbols = (XpmColorSymbol *)XtMalloc(3 * sizeof(XpmColorSymbol));
    static const char *const symbol_names[3] = {"buttonBackground", "iconColor2", "iconColor1"};
    for (int i = 0; i < 3; i++) {
        symbols[i].name = (char *)symbol_names[i];
        // A null value tells Xpm to use the pixel given next to it rather than look up a colour
        // name. That is how an icon's symbolic colours take on the pixels loaded above.
        symbols[i].value = nullptr;
        symbols[i].pixel = pixel_resources[i];
    }
    // Xpm reads only those attribute fields whose bits are set in valuemask, so a field filled in
    // below without its bit would be ignored.
    attrs.valuemask = XpmColorSymbols | XpmCloseness;
    attrs.colorsymbols = symbols;
    attrs.numsymbols = 3;
    // The tolerance for a colour that cannot be allocated: Xpm may then settle for an existing one
    // that differs by up to this much per channel, on X's scale of 0 to 65535.
    attrs.closeness = 40000;
    for (int i = 0; i < XD_ICON_COUNT; i++) {
        Pixmap p = 0;
        // The null before the attributes says that no shape mask is wanted. One attribute record
        // serves all icons, so it has to keep valid input settings through the whole loop.
        int rc = XpmCreatePixmapFromData(display, RootWindowOfScreen(screen), (char **)xd_icon_data[i], &p, nullptr,
                                         &attrs);
        // An icon that did not load is stored as XmUNSPECIFIED_PIXMAP, which a label can be given,
        // and the loop goes on with the next one.
        pixmap_resources[i] = rc == XpmSuccess ? p : XmUNSPECIFIED_PIXMAP;
    }
    // The symbol table is needed just for the calls in the loop, and attrs still points at it, so
    // it is freed after the last of them.
    XtFree((char *)symbols);
}

// ---- link callbacks ---------------------------------------------------

static Widget link_target(XtPointer client_data)
{
    // The client data is the address of an xd_links slot, not a widget. The slot is read at the
    // moment of the press, so a button can be wired before its dialog exists: create_mainShell
    // registers &xd_links[2], and create_openFileShell fills that slot whenever it runs. Until
    // then the slot is null and the link callbacks do nothing.
    Widget *slot = (Widget *)client_data;
    return slot ? *slot : nullptr;
}

// For a slot that holds a dialog's box: managing the box makes its dialog shell pop up. If the box
// is already managed, the call changes nothing.
void XDmanage_link(Widget, XtPointer client_data, XtPointer)
{
    if (Widget w = link_target(client_data))
        XtManageChild(w);
}

// The counterpart of XDmanage_link: unmanaging the box takes the dialog off the screen but keeps
// its widgets and their contents for the next time.
void XDunmanage_link(Widget, XtPointer client_data, XtPointer)
{
    if (Widget w = link_target(client_data))
        XtUnmanageChild(w);
}

// For a slot that holds a shell rather than a box. XtGrabNone leaves the other windows usable
// while the popup is up.
void XDpopup_link(Widget, XtPointer client_data, XtPointer)
{
    if (Widget w = link_target(client_data))
        XtPopup(w, XtGrabNone);
}

void XDpopdown_link(Widget, XtPointer client_data, XtPointer)
{
    if (Widget w = link_target(client_data))
        XtPopdown(w);
}

// Mapping needs a window, and a widget has one only after it is realized; an unrealized target is
// passed over. XDunmap_link makes the same test.
void XDmap_link(Widget, XtPointer client_data, XtPointer)
{
    if (Widget w = link_target(client_data))
        if (XtIsRealized(w))
            XtMapWidget(w);
}

// Unmapping hides the window but leaves the widget managed, so its parent keeps the space
// reserved. XDunmanage_link, in contrast, gives the space back.
void XDunmap_link(Widget, XtPointer client_data, XtPointer)
{
    if (Widget w = link_target(client_data))
        if (XtIsRealized(w))
            XtUnmapWidget(w);
}

// Sensitivity is inherited in Xt: a widget enabled here still ignores input while one of its
// ancestors is insensitive.
void XDenable_link(Widget, XtPointer client_data, XtPointer)
{
    if (Widget w = link_target(client_data))
        XtSetSensitive(w, True);
}

void XDdisable_link(Widget, XtPointer client_data, XtPointer)
{
    if (Widget w = link_target(client_data))
        XtSetSensitive(w, False);
}

// ---- the timeline window ------------------------------------------------

mainShell_s *create_mainShell(Display *display, char *app_name, int argc, char **argv)
{
    // Holds the named widgets that callbacks need later; purely structural ones, such as form5 or
    // label35, stay local and belong to the widget tree.
    mainShell_s *r = new_record<mainShell_s>();
    {
        // Exactly eight resources follow. Another one needs a larger array.
        Arg a[8];
        Cardinal n = 0;
        XtSetArg(a[n], XmNwidth, 800), n++;
        XtSetArg(a[n], XmNheight, 600), n++;
        XtSetArg(a[n], XmNallowShellResize, True), n++;
        XtSetArg(a[n], XmNtitle, "XYLView Timeline"), n++;
        XtSetArg(a[n], XmNbaseWidth, 600), n++;
        XtSetArg(a[n], XmNbaseHeight, 400), n++;
        XtSetArg(a[n], XmNargc, argc), n++;
        XtSetArg(a[n], XmNargv, argv), n++;
        // The root of the application's widget tree, created without a parent; the second string
        // is the class name under which resource files address the program. The shell is not
        // realized in this builder, so the caller has to do that before anything shows.
        r->mainShell = XtAppCreateShell(app_name, "XylView", applicationShellWidgetClass, display, a, n);
    }
    // Has to come before the toolbar below, whose buttons take their pictures from xd_icon_pixmap.
    initialise_objects(r->mainShell);

    r->mainF = mk(XmCreateForm, r->mainShell, "mainF", {V(XmNautoUnmanage, False)});
    r->mainMenuBar = mk(XmCreateMenuBar, r->mainF, "mainMenuBar");
    r->mainFileCB = mk(XmCreateCascadeButton, r->mainMenuBar, "mainFileCB",
                       {L(XmNlabelString, "File"), C(XmNmnemonic, XmRKeySym, "F")});
    r->mainFileM = mk(XmCreatePulldownMenu, r->mainMenuBar, "mainFileM");
    r->mainOpenB = mk(XmCreatePushButton, r->mainFileM, "mainOpenB", {L(XmNlabelString, "Open Tracefile...")});
    r->mainQuitB = mk(XmCreatePushButton, r->mainFileM, "mainQuitB",
                      {L(XmNlabelString, "Exit"), C(XmNmnemonic, XmRKeySym, "E"), L(XmNacceleratorText, "Ctrl+E")});
    r->mainBookmarkCB = mk(XmCreateCascadeButton, r->mainMenuBar, "mainBookmarkCB", {L(XmNlabelString, "Bookmarks")});
    r->mainBookmarkM = mk(XmCreatePulldownMenu, r->mainMenuBar, "mainBookmarkM");
    r->mainBookmarkAddB = mk(XmCreatePushButton, r->mainBookmarkM, "mainBookmarkAddB",
                             {V(XmNsensitive, True), L(XmNlabelString, "Add Bookmark")});
    Widget separator2 = mk(XmCreateSeparator, r->mainBookmarkM, "separator2");
    r->mainHelpCB = mk(XmCreateCascadeButton, r->mainMenuBar, "mainHelpCB",
                       {L(XmNlabelString, "Help"), C(XmNmnemonic, XmRKeySym, "H")});
    r->mainHelpM = mk(XmCreatePulldownMenu, r->mainMenuBar, "mainHelpM");
    r->mainHelpVersionB = mk(XmCreatePushButton, r->mainHelpM, "mainHelpVersionB",
                             {L(XmNlabelString, "On Version..."), C(XmNmnemonic, XmRKeySym, "O")});
    r->mainHelpB = mk(XmCreatePushButton, r->mainHelpM, "mainHelpB",
                      {L(XmNlabelString, "Help..."), C(XmNmnemonic, XmRKeySym, "H")});
    // Tells the menu bar which cascade is the Help menu, so that it is set apart at the end of the
    // bar.
    XtVaSetValues(r->mainMenuBar, XmNmenuHelpWidget, r->mainHelpCB, nullptr);

    // XmRESIZE_NONE keeps the form from changing its own size when a child asks for more room; its
    // size comes from its attachments in mainF.
    r->mainTimelineF = mk(XmCreateForm, r->mainF, "mainTimelineF", {V(XmNresizePolicy, XmRESIZE_NONE)});
    r->mainGraphForm = mk(XmCreateForm, r->mainTimelineF, "mainGraphForm", {V(XmNheight, 330)});
    r->mainTimelineGraph = mkc(xtXrtGraphWidgetClass, r->mainGraphForm, "mainTimelineGraph",
                               {V(XmNxrtAxisBoundingBox, True),
                                V(XmNxrtBorder, XRT_BORDER_3D_OUT),
                                V(XmNxrtDoubleBuffer, True),
                                V(XmNxrtFrontDataset, XRT_DATASET2),
                                V(XmNxrtGraphBorder, XRT_BORDER_ETCHED_IN),
                                V(XmNxrtGraphX, 0),
                                V(XmNxrtGraphY, 0),
                                V(XmNxrtType2, XRT_TYPE_PLOT),
                                F(XmNxrtXGrid, 3.40282e38f),
                                V(XmNxrtXTitle, (XtArgVal) "time (milliseconds)"),
                                F(XmNxrtY2Num, 3.40282e38f),
                                V(XmNxrtY2Precision, 0),
                                F(XmNxrtYAxisMult, 1.0f),
                                C(XmNxrtYGridDataStyle, XmRXrtDataStyle,
                                  "(LpatSolid FpatSolid \"grey\" 1 PointNone \"white\" 0)"),
                                V(XmNxrtYPrecision, 0),
                                V(XmNxrtYTitle, (XtArgVal) "virtual threads (vid)"),
                                V(XmNxrtYTitleRotation, XRT_ROTATE_90),
                                V(XmNx, 0),
                                V(XmNy, 0),
                                V(XmNwidth, 412),
                                V(XmNheight, 353)});
    Widget form7 = mk(XmCreateForm, r->mainGraphForm, "form7", {V(XmNheight, 732)});
    // Runs from 1 to 100 and starts at 100, with the maximum at the top, so the slider begins at
    // its upper end. The scroll bar beside it uses the same direction.
    r->mainYScale = mk(XmCreateScale, form7, "mainYScale",
                       {V(XmNheight, 15), V(XmNminimum, 1), V(XmNmaximum, 100), V(XmNvalue, 100),
                        V(XmNorientation, XmVERTICAL), V(XmNprocessingDirection, XmMAX_ON_TOP)});
    r->mainYScrollbar = mk(XmCreateScrollBar, form7, "mainYScrollbar",
                           {V(XmNheight, 15), V(XmNprocessingDirection, XmMAX_ON_TOP)});
    Widget form5 = mk(XmCreateForm, r->mainTimelineF, "form5");
    r->mainXScrollbar = mk(XmCreateScrollBar, form5, "mainXScrollbar",
                           {V(XmNheight, 15), V(XmNorientation, XmHORIZONTAL)});
    Widget form24 = mk(XmCreateForm, form5, "form24", {V(XmNborderWidth, 0)});
    // Runs from 10 to 70 and starts at 10, the left end. Together with the two labels around it
    // the row reads "Zoom Out ( slider ) Zoom In", so the window opens fully zoomed out. The
    // number is hidden.
    r->mainXScale = mk(XmCreateScale, form24, "mainXScale",
                       {V(XmNheight, 15), V(XmNshowValue, False), V(XmNminimum, 10), V(XmNmaximum, 70),
                        V(XmNvalue, 10), V(XmNorientation, XmHORIZONTAL)});
    Widget label35 = mk(XmCreateLabel, form24, "label35", {V(XmNborderWidth, 0), L(XmNlabelString, "Zoom Out (")});
    Widget label36 = mk(XmCreateLabel, form24, "label36", {L(XmNlabelString, ") Zoom In")});

    r->mainPannerFrame = mk(XmCreateFrame, r->mainF, "mainPannerFrame");
    r->mainPannerGraph = mkc(xtXrtGraphWidgetClass, r->mainPannerFrame, "mainPannerGraph",
                             {C(XmNxrtAxisFont, XmRFontList, "-adobe-times-medium-r-normal--10-100-75-75-p-54-iso8859-1"),
                              C(XmNxrtDataStyles2, XmRXrtDataStyles,
                                "((LpatSolid FpatSolid \"black\" 3 PointBox \"black\" 3))"),
                              V(XmNxrtDoubleBuffer, True),
                              V(XmNxrtFooterBorder, XRT_BORDER_NONE),
                              V(XmNxrtFooterBorderWidth, 0),
                              V(XmNxrtFooterX, 0),
                              V(XmNxrtFooterY, 0),
                              V(XmNxrtFooterXUseDefault, False),
                              V(XmNxrtFooterYUseDefault, False),
                              V(XmNxrtFrontDataset, XRT_DATASET2),
                              V(XmNxrtGraphMarginBottom, 0),
                              V(XmNxrtGraphMarginLeft, 0),
                              V(XmNxrtGraphMarginRight, 0),
                              V(XmNxrtGraphMarginTop, 0),
                              V(XmNxrtGraphMarginBottomUseDefault, False),
                              V(XmNxrtHeaderX, 0),
                              V(XmNxrtHeaderY, 0),
                              V(XmNxrtType2, XRT_TYPE_PLOT),
                              F(XmNxrtYAxisConst, 0.0f),
                              F(XmNxrtYAxisMult, 1.0f)});
    r->mainDetailFrame = mk(XmCreateFrame, r->mainF, "mainDetailFrame");
    r->mainDetailTable = mkc(xtXrtTableWidgetClass, r->mainDetailFrame, "mainDetailTable",
                             {V(XmNxrtTblAllowCellResize, False),
                              V(XmNxrtTblEditableContext, False),
                              C(XmNxrtTblFontListContext, XmRFontList,
                                "-dt-interface user-medium-r-normal-xs sans-10-100-72-72-m-60-iso8859-1"),
                              V(XmNxrtTblMode, XRTTBL_MODE_LIST),
                              V(XmNxrtTblSelectionPolicy, XRTTBL_SELECT_SINGLE),
                              V(XmNxrtTblTrackCursor, False),
                              V(XmNxrtTblTraversableContext, False)});
    r->mainToolbar = mkc(xmXrtToolbarWidgetClass, r->mainF, "mainToolbar", {V(XmNheight, 15)});
    r->mainToolbarNavForm = mk(XmCreateForm, r->mainToolbar, "mainToolbarNavForm");
    Widget label3 = mk(XmCreateLabel, r->mainToolbarNavForm, "label3", {L(XmNlabelString, "Navigate by...")});
    // The field cannot be typed into, so its text comes from the pick list or from code. It starts
    // with no entry picked.
    r->mainNavComboBox = mkc(xmXrtGearComboWidgetClass, r->mainToolbarNavForm, "mainNavComboBox",
                             {V(XmNxrtGearArrowType, XRTGEAR_ARROW_WITH_UNDERBAR),
                              V(XmNxrtGearPickListIndex, XRTGEAR_NONE), V(XmNeditable, False),
                              V(XmNcursorPositionVisible, False)});
    r->mainToolbarPrevB = mk(XmCreatePushButton, r->mainToolbar, "mainToolbarPrevB",
                             {V(XmNxrtGearPosition, 0), V(XmNlabelType, XmPIXMAP)});
    set_pixmaps(r->mainToolbarPrevB, XD_ICON_ARROW_LEFT, true);
    r->mainToolbarNextB = mk(XmCreatePushButton, r->mainToolbar, "mainToolbarNextB",
                             {V(XmNwidth, 40), V(XmNheight, 40), V(XmNlabelType, XmPIXMAP)});
    set_pixmaps(r->mainToolbarNextB, XD_ICON_ARROW_RIGHT, true);
    r->mainToolbarPlotB = mk(XmCreatePushButton, r->mainToolbar, "mainToolbarPlotB", {V(XmNlabelType, XmPIXMAP)});
    set_pixmaps(r->mainToolbarPlotB, XD_ICON_GRAPH, false);
    r->mainToolbarPrintB = mk(XmCreatePushButton, r->mainToolbar, "mainToolbarPrintB", {V(XmNlabelType, XmPIXMAP)});
    set_pixmaps(r->mainToolbarPrintB, XD_ICON_PRINTER, false);

    // Attachments.
    attach(r->mainMenuBar, FORM(), NONE, FORM(), FORM());
    // The top edge is a fixed 77 pixels below the top of the window, and the toolbar is fitted in
    // between the menu bar and this edge. With a menu bar 30 pixels high, the toolbar gets 47.
    attach(r->mainTimelineF, FORM(77), TO(r->mainDetailFrame), FORM(), FORM());
    // The lower part of the window is split by percentages. At the initial 800 by 600, the panner
    // starts at 486 (81 percent of 600) and ends at 160 from the left, while the detail table
    // starts at 168 (21 percent of 800). The one percent between them is the gap, 8 pixels here,
    // and it grows with the window.
    attach(r->mainPannerFrame, POS(81), FORM(), FORM(), POS(20));
    attach(r->mainDetailFrame, POS(81), FORM(), POS(21), FORM());
    // The timeline form is not attached back to the toolbar, which keeps the attachments free of a
    // cycle; a Motif form cannot resolve two children that each depend on the other.
    attach(r->mainToolbar, TO(r->mainMenuBar), TO(r->mainTimelineF), FORM(), NONE);
    attach(r->mainGraphForm, FORM(), TO(form5), FORM(), FORM());
    // No top attachment: the strip keeps its own height at the bottom, and the graph form above it
    // takes whatever remains. The right offset ends the strip 33 pixels before the form's edge.
    attach(form5, NONE, FORM(), FORM(), FORM(33));
    attach(r->mainTimelineGraph, FORM(), FORM(), FORM(), TO(form7));
    // Held at the right edge with no left attachment, so the strip with the vertical controls
    // keeps its natural width and the graph stretches up to it.
    attach(form7, FORM(), FORM(), NONE, FORM());
    attach(r->mainYScale, FORM(), FORM(), TO(r->mainYScrollbar), NONE);
    attach(r->mainYScrollbar, FORM(), FORM(), FORM(), NONE);
    attach(r->mainXScrollbar, FORM(), TO(form24), FORM(), FORM());
    attach(form24, NONE, FORM(), FORM(), FORM());
    // The slider has no width of its own to defend: it fills the space between the two labels,
    // which are pinned to the left and right ends.
    attach(r->mainXScale, FORM(), FORM(), TO(label35), TO(label36));
    attach(label35, FORM(), FORM(), FORM(), NONE);
    attach(label36, FORM(), FORM(), NONE, FORM());
    attach(label3, FORM(0), NONE, FORM(), FORM());
    attach(r->mainNavComboBox, TO(label3), NONE, FORM(), NONE);

    // Callbacks.
    cb(r->mainOpenB, XmNactivateCallback, XDmanage_link, &xd_links[2]);
    // One press of the button runs both callbacks, so the file dialog is requested and OnFileClose
    // is called with this record. The record is the client data, so it may be freed only once this
    // button can no longer be pressed.
    cb(r->mainOpenB, XmNactivateCallback, OnFileClose, r);
    cb(r->mainQuitB, XmNactivateCallback, XDmanage_link, &xd_links[3]);
    cb(r->mainBookmarkAddB, XmNactivateCallback, cb_add_bookmark);
    cb(r->mainHelpVersionB, XmNactivateCallback, XDmanage_link, &xd_links[4]);
    cb(r->mainHelpB, XmNactivateCallback, cb_help_stub);
    cb(r->mainTimelineGraph, XmNxrtResizeCallback, cb_graph_resize);
    cb(r->mainTimelineGraph, XmNxrtModifyCallback, cb_maingraph_modify);
    cb(r->mainTimelineGraph, XmNxrtTransformCallback, cb_maingraph_transform);
    // The same procedure serves XmNdragCallback, which fires while the slider moves, and
    // XmNvalueChangedCallback, which fires when the value is settled. Dragging thus updates the
    // graph as it goes, and the procedure has to be fit to run many times in a row. The other
    // scales and scroll bars are wired alike.
    cb(r->mainYScale, XmNdragCallback, cb_maingraph_yscale_changed);
    cb(r->mainYScale, XmNvalueChangedCallback, cb_maingraph_yscale_changed);
    cb(r->mainYScrollbar, XmNdragCallback, cb_maingraph_yscroll_changed);
    cb(r->mainYScrollbar, XmNvalueChangedCallback, cb_maingraph_yscroll_changed);
    cb(r->mainXScrollbar, XmNdragCallback, cb_maingraph_xscroll_changed);
    cb(r->mainXScrollbar, XmNvalueChangedCallback, cb_maingraph_xscroll_changed);
    cb(r->mainXScale, XmNvalueChangedCallback, cb_maingraph_xscale_changed);
    cb(r->mainXScale, XmNdragCallback, cb_maingraph_xscale_changed);
    cb(r->mainPannerGraph, XmNxrtModifyCallback, cb_panner_modify);
    cb(r->mainPannerGraph, XmNxrtTransformCallback, cb_panner_transform);
    cb(r->mainToolbarPlotB, XmNactivateCallback, cb_setup_plot_activity_stub);
    cb(r->mainToolbarPrintB, XmNactivateCallback, cb_raise_printShell);

    // Managing, children before their parents.
    manage({r->mainOpenB, r->mainQuitB});
    // Linking has to come before the cascade buttons are managed together below, so that the bar
    // appears with its menus in place.
    submenu(r->mainFileCB, r->mainFileM);
    manage({r->mainBookmarkAddB, separator2});
    submenu(r->mainBookmarkCB, r->mainBookmarkM);
    manage({r->mainHelpVersionB, r->mainHelpB});
    submenu(r->mainHelpCB, r->mainHelpM);
    manage({r->mainFileCB, r->mainBookmarkCB, r->mainHelpCB});
    manage({r->mainYScale, r->mainYScrollbar});
    manage({r->mainTimelineGraph, form7});
    manage({r->mainXScale, label35, label36});
    manage({r->mainXScrollbar, form24});
    manage({r->mainGraphForm, form5});
    manage({r->mainPannerGraph});
    manage({r->mainDetailTable});
    manage({label3, r->mainNavComboBox});
    manage({r->mainToolbarNavForm, r->mainToolbarPrevB, r->mainToolbarNextB, r->mainToolbarPlotB,
            r->mainToolbarPrintB});
    manage({r->mainMenuBar, r->mainTimelineF, r->mainPannerFrame, r->mainDetailFrame, r->mainToolbar});
    // The root form comes last. Each parent above was managed after its children, so the geometry
    // is settled from the inside out instead of being renegotiated for each widget.
    XtManageChild(r->mainF);
    return r;
}

// Frees the record alone; the widgets remain and are destroyed through their shell. Because
// mainOpenB holds the record as client data, the window has to be out of use by then. Null is
// accepted.
void delete_mainShell(mainShell_s *record)
{
    if (record)
        XtFree((char *)record);
}

// ---- the timeline window's dialogs ---------------------------------------

openFileShell_s *create_openFileShell(Widget parent)
{
    openFileShell_s *r = new_record<openFileShell_s>();
    r->openFileShell = dialog_shell(parent, "openFileShell", nullptr);
    initialise_objects(r->openFileShell);
    // Full application modal: while the dialog is up, the program's other windows take no input.
    // The pattern limits the list to names ending in .xyl at first; the user can change it in the
    // filter field.
    r->openFileFSB = mk(XmCreateFileSelectionBox, r->openFileShell, "openFileFSB",
                        {L(XmNdialogTitle, "Open File"), V(XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL),
                         L(XmNpattern, "*.xyl")});
    Widget box = r->openFileFSB;
    // The box made these parts itself. They are looked up and stored so that callbacks can reach
    // them, but they stay the property of the box and go when it goes.
    r->openFileFSB_apply_button = XmFileSelectionBoxGetChild(box, XmDIALOG_APPLY_BUTTON);
    r->openFileFSB_cancel_button = XmFileSelectionBoxGetChild(box, XmDIALOG_CANCEL_BUTTON);
    r->openFileFSB_help_button = XmFileSelectionBoxGetChild(box, XmDIALOG_HELP_BUTTON);
    r->openFileFSB_list = XmFileSelectionBoxGetChild(box, XmDIALOG_LIST);
    // A scrolled list sits inside a scrolled window, which is its parent. The directory list below
    // is handled the same way.
    r->openFileFSB_list_sw = XtParent(r->openFileFSB_list);
    r->openFileFSB_list_label = XmFileSelectionBoxGetChild(box, XmDIALOG_LIST_LABEL);
    r->openFileFSB_ok_button = XmFileSelectionBoxGetChild(box, XmDIALOG_OK_BUTTON);
    r->openFileFSB_selection_label = XmFileSelectionBoxGetChild(box, XmDIALOG_SELECTION_LABEL);
    r->openFileFSB_text = XmFileSelectionBoxGetChild(box, XmDIALOG_TEXT);
    r->openFileFSB_filter_label = XmFileSelectionBoxGetChild(box, XmDIALOG_FILTER_LABEL);
    r->openFileFSB_filter_text = XmFileSelectionBoxGetChild(box, XmDIALOG_FILTER_TEXT);
    r->openFileFSB_dir_list_label = XmFileSelectionBoxGetChild(box, XmDIALOG_DIR_LIST_LABEL);
    r->openFileFSB_dir_list = XmFileSelectionBoxGetChild(box, XmDIALOG_DIR_LIST);
    r->openFileFSB_dir_list_sw = XtParent(r->openFileFSB_dir_list);
    XtVaSetValues(r->openFileFSB_list, XmNscrollBarDisplayPolicy, XmSTATIC, nullptr);
    // From here on the "Open Tracefile..." button finds the dialog. Building a second dialog of
    // this kind would redirect the button to the newer one.
    xd_links[2] = box;

    // OK is observed twice: here through the box's own callback, and below through the activation
    // of the button itself. Pressing the button reaches both OnFileSelectionBoxOK and
    // OnOpenFileOk, so neither may assume it is the sole handler.
    cb(box, XmNokCallback, OnFileSelectionBoxOK);
    cb(r->openFileFSB_apply_button, XmNactivateCallback, OnOpenFileApply, r);
    // Cancel hides the box through its slot, and OnOpenFileCancel then has the record for whatever
    // else it does. Four callbacks of this dialog hold r as client data, so the record has to
    // outlive them.
    cb(r->openFileFSB_cancel_button, XmNactivateCallback, XDunmanage_link, &xd_links[2]);
    cb(r->openFileFSB_cancel_button, XmNactivateCallback, OnOpenFileCancel, r);
    cb(r->openFileFSB_help_button, XmNactivateCallback, OnOpenFileHelp, r);
    cb(r->openFileFSB_ok_button, XmNactivateCallback, OnOpenFileOk, r);
    return r;
}

quitShell_s *create_quitShell(Widget parent)
{
    quitShell_s *r = new_record<quitShell_s>();
    r->quitShell = dialog_shell(parent, "quitShell", "Quit");
    initialise_objects(r->quitShell);
    // XmNautoUnmanage is not turned off here, unlike in the template dialogs, so Motif itself
    // takes the box down after a press of OK or Cancel.
    r->quitMB = mk(XmCreateMessageBox, r->quitShell, "quitMB",
                   {V(XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL), V(XmNdialogType, XmDIALOG_QUESTION),
                    V(XmNmessageAlignment, XmALIGNMENT_CENTER), L(XmNmessageString, "Quit XYLView ?"),
                    L(XmNokLabelString, "OK")});
    r->quitMB_cancel_button = XmMessageBoxGetChild(r->quitMB, XmDIALOG_CANCEL_BUTTON);
    r->quitMB_help_button = XmMessageBoxGetChild(r->quitMB, XmDIALOG_HELP_BUTTON);
    r->quitMB_message_label = XmMessageBoxGetChild(r->quitMB, XmDIALOG_MESSAGE_LABEL);
    r->quitMB_ok_button = XmMessageBoxGetChild(r->quitMB, XmDIALOG_OK_BUTTON);
    r->quitMB_symbol_label = XmMessageBoxGetChild(r->quitMB, XmDIALOG_SYMBOL_LABEL);
    set(r->quitMB_message_label, {L(XmNlabelString, "Quit XYLView ?")});
    set(r->quitMB_ok_button, {L(XmNlabelString, "OK")});
    // The slot behind "Exit" in the File menu. The menu entry just shows this question; the
    // program is left through cb_quitApp on the OK button.
    xd_links[3] = r->quitMB;
    cb(r->quitMB_cancel_button, XmNactivateCallback, XDunmanage_link, &xd_links[3]);
    cb(r->quitMB_ok_button, XmNactivateCallback, cb_quitApp);
    return r;
}

printShell_s *create_printShell(Widget parent)
{
    printShell_s *r = new_record<printShell_s>();
    r->printShell = dialog_shell(parent, "printShell", "Print");
    initialise_objects(r->printShell);
    // The parts come back by value and are copied into the record. The box is already laid out,
    // with all but itself managed.
    PrintParts p = build_print_box(r->printShell, "printMB", "form4", "printLabel", "printName", "printMsgLabel",
                                   "separator6", "printB");
    r->printMB = p.box;
    r->printLabel = p.label;
    r->printName = p.name;
    r->printMsgLabel = p.msg;
    r->printB = p.print;
    r->cancelButton = p.cancel;
    xd_links[5] = r->printMB;
    cb(r->printB, XmNactivateCallback, printPS);
    // Cancel does two things: it hides the box and clears the message line, so an old message does
    // not greet the user the next time.
    cb(r->cancelButton, XmNactivateCallback, XDunmanage_link, &xd_links[5]);
    cb(r->cancelButton, XmNactivateCallback, cb_clear_printMsg);
    return r;
}

aboutShell_s *create_aboutShell(Widget parent)
{
    aboutShell_s *r = new_record<aboutShell_s>();
    r->aboutShell = dialog_shell(parent, "aboutShell", "About <AppName>");
    initialise_objects(r->aboutShell);
    r->aboutDT = mk(XmCreateMessageBox, r->aboutShell, "aboutDT",
                    {L(XmNdialogTitle, "About <AppName>"), V(XmNautoUnmanage, False),
                     V(XmNdialogType, XmDIALOG_TEMPLATE)});
    r->aboutOkButton = mk(XmCreatePushButton, r->aboutDT, "aboutOkButton", {L(XmNlabelString, "OK")});
    r->aboutLabel = mk(XmCreateLabel, r->aboutDT, "aboutLabel", {L(XmNlabelString, "XYLView 2.0")});
    xd_links[4] = r->aboutDT;
    cb(r->aboutOkButton, XmNactivateCallback, XDunmanage_link, &xd_links[4]);
    // Managing the two children does not show the dialog; that happens when "On Version..."
    // manages the box through slot 4.
    manage({r->aboutOkButton, r->aboutLabel});
    return r;
}

fileMsgShell_s *create_fileMsgShell(Widget parent)
{
    fileMsgShell_s *r = new_record<fileMsgShell_s>();
    r->fileMsgShell = dialog_shell(parent, "fileMsgShell", "Message");
    initialise_objects(r->fileMsgShell);
    // A modal notice that the user acknowledges with the box's cancel button, which is relabelled
    // "OK" below. The callbacks are therefore attached to fileMB_cancel_button although the screen
    // shows "OK".
    r->fileMB = mk(XmCreateMessageBox, r->fileMsgShell, "fileMB", {V(XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL)});
    r->fileMB_cancel_button = XmMessageBoxGetChild(r->fileMB, XmDIALOG_CANCEL_BUTTON);
    r->fileMB_help_button = XmMessageBoxGetChild(r->fileMB, XmDIALOG_HELP_BUTTON);
    r->fileMB_message_label = XmMessageBoxGetChild(r->fileMB, XmDIALOG_MESSAGE_LABEL);
    r->fileMB_ok_button = XmMessageBoxGetChild(r->fileMB, XmDIALOG_OK_BUTTON);
    r->fileMB_separator = XmMessageBoxGetChild(r->fileMB, XmDIALOG_SEPARATOR);
    set(r->fileMB_cancel_button, {L(XmNlabelString, "OK")});
    set(r->fileMB_message_label, {L(XmNlabelString, "Can not load file, check and reload")});
    xd_links[1] = r->fileMB;
    // Hiding goes through the slot like in the other dialogs, and cb_fileMsg_ok runs on the same
    // press.
    cb(r->fileMB_cancel_button, XmNactivateCallback, XDunmanage_link, &xd_links[1]);
    cb(r->fileMB_cancel_button, XmNactivateCallback, cb_fileMsg_ok);
    return r;
}

helpShell_s *create_helpShell(Widget parent)
{
    helpShell_s *r = new_record<helpShell_s>();
    {
        // A top-level popup shell instead of a dialog shell, so Help is a window of its own beside
        // the main one. XmUNMAP makes the window manager's close button just hide it; the widgets
        // and this record stay valid, and the window can be shown again.
        Args a(parent, {V(XmNallowShellResize, True), V(XmNtitle, (XtArgVal) "Help"), V(XmNdeleteResponse, XmUNMAP)});
        r->helpShell = XtCreatePopupShell("helpShell", topLevelShellWidgetClass, parent, a.list(), a.count());
    }
    initialise_objects(r->helpShell);
    r->helpForm = mk(XmCreateForm, r->helpShell, "helpForm",
                     {V(XmNwidth, 500), V(XmNheight, 450), V(XmNautoUnmanage, False)});
    // The colours are given through Col and drop out on a one-plane screen, where the text keeps
    // its default pair. The text is read-only and shows no cursor.
    r->helpTextWindow = mk(XmCreateScrolledText, r->helpForm, "helpTextWindow",
                           {Col(XmNforeground, "black"), Col(XmNbackground, "white"), V(XmNeditable, False),
                            V(XmNverifyBell, False), V(XmNcursorPositionVisible, False),
                            V(XmNeditMode, XmMULTI_LINE_EDIT), V(XmNscrollHorizontal, True),
                            V(XmNscrollVertical, True)});
    r->helpTextWindow_sw = XtParent(r->helpTextWindow);
    r->helpMenuBar = mk(XmCreateMenuBar, r->helpForm, "helpMenuBar");
    Widget cascade1 = mk(XmCreateCascadeButton, r->helpMenuBar, "cascade1", {L(XmNlabelString, "File")});
    Widget menu3 = mk(XmCreatePulldownMenu, r->helpMenuBar, "menu3");
    Widget button8 = mk(XmCreatePushButton, menu3, "button8", {L(XmNlabelString, "Exit")});
    r->helpTopics = mk(XmCreateCascadeButton, r->helpMenuBar, "helpTopics", {L(XmNlabelString, "Topics")});
    // The menu starts without entries: this builder links it to its cascade but puts nothing in
    // it.
    r->helpTopicMenu = mk(XmCreatePulldownMenu, r->helpMenuBar, "helpTopicMenu");
    r->helpSearchForm = mk(XmCreateForm, r->helpForm, "helpSearchForm", {V(XmNresizable, False)});
    r->helpLabel = mk(XmCreateLabel, r->helpSearchForm, "helpLabel",
                      {L(XmNlabelString, "Welcome to XYLView Help"),
                       C(XmNfontList, XmRFontList, "-adobe-courier-bold-r-normal--20-120-120-120-m-0-iso8859-1")});
    Widget separator7 = mk(XmCreateSeparator, r->helpSearchForm, "separator7");
    Widget label2 = mk(XmCreateLabel, r->helpSearchForm, "label2", {L(XmNlabelString, "Current Topic :")});
    r->helpTopicLabel = mk(XmCreateLabel, r->helpSearchForm, "helpTopicLabel",
                           {L(XmNlabelString, "Overview"),
                            C(XmNfontList, XmRFontList, "-adobe-courier-bold-r-normal--16-161-72-72-m-0-iso8859-1")});

    // The scrolled window is attached, not the text inside it, because form attachments count only
    // for the form's direct children.
    attach(r->helpTextWindow_sw, TO(r->helpSearchForm), FORM(), FORM(), FORM(0));
    attach(r->helpMenuBar, FORM(), NONE, FORM(), FORM());
    attach(r->helpSearchForm, TO(r->helpMenuBar), NONE, FORM(), FORM());
    attach(r->helpLabel, FORM(), NONE, FORM(), FORM());
    attach(separator7, TO(r->helpLabel), NONE, FORM(), FORM());
    attach(label2, TO(separator7), NONE, FORM(), NONE);
    attach(r->helpTopicLabel, TO(label2), NONE, FORM(20), NONE);

    XtManageChild(r->helpTextWindow);
    cb(button8, XmNactivateCallback, cb_help_popdown_stub);
    XtManageChild(button8);
    submenu(cascade1, menu3);
    submenu(r->helpTopics, r->helpTopicMenu);
    manage({cascade1, r->helpTopics});
    manage({r->helpLabel, separator7, label2, r->helpTopicLabel});
    manage({r->helpMenuBar, r->helpSearchForm});
    // Here the top form is managed at once, unlike a dialog's box. The window stays hidden all the
    // same, because a popup shell appears only when the shell itself is popped up.
    XtManageChild(r->helpForm);
    return r;
}

statusShell_s *create_statusShell(Widget parent)
{
    statusShell_s *r = new_record<statusShell_s>();
    r->statusShell = dialog_shell(parent, "statusShell", "Status");
    initialise_objects(r->statusShell);
    // The frame is the shell's child and is left unmanaged on purpose: managing it is what shows
    // the status window. Its contents are managed below, ready for that moment.
    r->statusFrame = mk(XmCreateFrame, r->statusShell, "statusFrame");
    r->statusForm = mk(XmCreateForm, r->statusFrame, "statusForm");
    r->statusLabel = mk(XmCreateLabel, r->statusForm, "statusLabel");
    // An offset of 40 pixels on all four sides pads the text and makes the form follow the size of
    // the label.
    attach(r->statusLabel, FORM(40), FORM(40), FORM(40), FORM(40));
    XtManageChild(r->statusLabel);
    XtManageChild(r->statusForm);
    return r;
}

listShell_s *create_listShell(Widget parent)
{
    listShell_s *r = new_record<listShell_s>();
    r->listShell = dialog_shell(parent, "listShell", "List Chooser");
    initialise_objects(r->listShell);
    r->listMB = mk(XmCreateMessageBox, r->listShell, "listMB",
                   {V(XmNautoUnmanage, False), V(XmNdialogType, XmDIALOG_TEMPLATE)});
    // Shows 20 rows at first. With XmRESIZE_IF_POSSIBLE the list widens for longer entries as far
    // as its parent allows, and gets a horizontal scroll bar beyond that.
    r->listList = mk(XmCreateScrolledList, r->listMB, "listList",
                     {V(XmNvisibleItemCount, 20), V(XmNlistSizePolicy, XmRESIZE_IF_POSSIBLE)});
    r->listList_sw = XtParent(r->listList);
    XtManageChild(r->listList);
    r->listDoneB = mk(XmCreatePushButton, r->listMB, "listDoneB", {L(XmNlabelString, "Done")});
    r->listApplyB = mk(XmCreatePushButton, r->listMB, "listApplyB", {L(XmNlabelString, "Apply")});
    r->listCancelB = mk(XmCreatePushButton, r->listMB, "listCancelB", {L(XmNlabelString, "Cancel")});
    // Each button has a procedure of its own here, whereas create_selectShell sends its three
    // buttons to one.
    cb(r->listDoneB, XmNactivateCallback, cb_l_done);
    cb(r->listApplyB, XmNactivateCallback, cb_l_apply);
    cb(r->listCancelB, XmNactivateCallback, cb_l_cancel);
    manage({r->listDoneB, r->listApplyB, r->listCancelB});
    return r;
}

threadlistShell_s *create_threadlistShell(Widget parent)
{
    threadlistShell_s *r = new_record<threadlistShell_s>();
    r->threadlistShell = dialog_shell(parent, "threadlistShell", nullptr);
    initialise_objects(r->threadlistShell);
    r->tl_form = mk(XmCreateForm, r->threadlistShell, "tl_form", {V(XmNautoUnmanage, False)});
    Widget form6 = mk(XmCreateForm, r->tl_form, "form6");
    Widget label4 = mk(XmCreateLabel, form6, "label4", {L(XmNlabelString, "Filter:")});
    // Created insensitive, as is the find field below, so the activate callbacks registered for
    // the two cannot fire from the keyboard until something enables them.
    r->tl_filter_tf = mk(XmCreateTextField, form6, "tl_filter_tf", {V(XmNsensitive, False)});
    Widget form10 = mk(XmCreateForm, r->tl_form, "form10");
    Widget label5 = mk(XmCreateLabel, form10, "label5", {L(XmNlabelString, "Find:")});
    r->tl_find_tf = mk(XmCreateTextField, form10, "tl_find_tf", {V(XmNsensitive, False)});
    Widget form21 = mk(XmCreateForm, r->tl_form, "form21");
    Widget label15 = mk(XmCreateLabel, form21, "label15", {L(XmNlabelString, "Symbol Table: ")});
    Widget optionMenu2 = mk(XmCreateOptionMenu, form21, "optionMenu2");
    Widget menu1 = mk(XmCreatePulldownMenu, optionMenu2, "menu1");
    Widget button6 = mk(XmCreatePushButton, menu1, "button6");
    Widget button16 = mk(XmCreatePushButton, menu1, "button16");
    r->tl_list = mk(XmCreateScrolledList, r->tl_form, "tl_list",
                    {V(XmNvisibleItemCount, 23), C(XmNfontList, XmRFontList, "lucidasanstypewriter"),
                     V(XmNlistSizePolicy, XmRESIZE_IF_POSSIBLE)});
    Widget form11 = mk(XmCreateForm, r->tl_form, "form11",
                       {V(XmNmarginWidth, 10), V(XmNmarginHeight, 10), V(XmNhorizontalSpacing, 10),
                        V(XmNverticalSpacing, 10)});
    r->tl_next_button = mk(XmCreatePushButton, form11, "tl_next_button", {L(XmNlabelString, "Next event on this thread")});
    r->tl_prev_button =
        mk(XmCreatePushButton, form11, "tl_prev_button", {L(XmNlabelString, "Previous event on this thread")});

    attach(form6, FORM(10), NONE, FORM(10), FORM(10));
    attach(form10, TO(form6, 10), NONE, FORM(10), FORM(10));
    attach(form21, TO(form10, 10), NONE, FORM(10), FORM(10));
    // The list is the stretching part: it is held between the symbol table row above and the
    // button form below, while the rows themselves keep their height. Its parent is attached
    // because the scrolled window is the form's child.
    attach(XtParent(r->tl_list), TO(form21, 10), TO(form11, 10), FORM(10), FORM(10));
    attach(form11, NONE, FORM(10), FORM(10), FORM(10));
    attach(label4, FORM(), FORM(), FORM(), NONE);
    attach(r->tl_filter_tf, FORM(), FORM(), TO(label4, 10), FORM());
    attach(label5, FORM(), FORM(), FORM(), NONE);
    attach(r->tl_find_tf, FORM(), FORM(), TO(label5, 10), FORM());
    attach(label15, FORM(), FORM(), FORM(), NONE);
    attach(optionMenu2, FORM(), FORM(), TO(label15), NONE);
    attach(r->tl_next_button, FORM(), NONE, FORM(), FORM());
    attach(r->tl_prev_button, TO(r->tl_next_button), FORM(), FORM(), FORM());

    cb(r->tl_filter_tf, XmNactivateCallback, cb_threadlist_filteractivate);
    cb(r->tl_find_tf, XmNactivateCallback, cb_threadlist_findactivate);
    // Both buttons share cb_tl_button without client data, so the widget passed as its first
    // argument is what tells "previous" from "next".
    cb(r->tl_prev_button, XmNactivateCallback, cb_tl_button);
    cb(r->tl_next_button, XmNactivateCallback, cb_tl_button);
    XtVaSetValues(optionMenu2, XmNsubMenuId, menu1, nullptr);

    manage({label4, r->tl_filter_tf});
    manage({label5, r->tl_find_tf});
    manage({button6, button16});
    // The window is never shown, so Motif never picks a default entry.
    XtVaSetValues(optionMenu2, XmNmenuHistory, button6, nullptr);
    manage({label15, optionMenu2});
    manage({r->tl_next_button, r->tl_prev_button});
    XtManageChild(r->tl_list);
    manage({form6, form10, form21, form11});
    return r;
}

// This and the functions below release the memory of new_record and nothing else: the widgets live
// on until their shell is destroyed, and an xd_links slot still names its box. Null is harmless,
// as XtFree ignores it. Callbacks that were given the record, as in create_openFileShell, must not
// run after this.
void delete_openFileShell(openFileShell_s *record) { XtFree((char *)record); }
void delete_quitShell(quitShell_s *record) { XtFree((char *)record); }
void delete_printShell(printShell_s *record) { XtFree((char *)record); }
void delete_aboutShell(aboutShell_s *record) { XtFree((char *)record); }
void delete_fileMsgShell(fileMsgShell_s *record) { XtFree((char *)record); }
void delete_helpShell(helpShell_s *record) { XtFree((char *)record); }
void delete_statusShell(statusShell_s *record) { XtFree((char *)record); }
void delete_listShell(listShell_s *record) { XtFree((char *)record); }
void delete_threadlistShell(threadlistShell_s *record) { XtFree((char *)record); }

// ---- the plot window ------------------------------------------------------

namespace {

// One axis's controls of the plot page: the metric option menu with its four
// entries and the field option menu with its "(Minor Menu)" placeholder.
struct AxisControls {
    // The first line belongs to the metric menu, the second to the field menu. no_slot is the
    // insensitive placeholder that keeps the field menu from being empty.
    Widget major, major_label, major_button, major_menu, latency, position, event1, event2;
    Widget minor, minor_label, minor_button, minor_menu, no_slot;
};

// Builds the controls of one axis but attaches and manages nothing; finish_axis does that later.
// The axis letter becomes the prefix of nearly all widget names. The pull-down's name is passed in
// whole because the two axes do not follow one scheme: "xControlMajorOptionMenu" for x,
// "yControlMajorM" for y.
AxisControls build_axis(Widget form, char axis, const char *major_label, const char *major_menu_name,
                        const char *position_label)
{
    AxisControls c;
    char name[64];
    // Puts the axis letter before the suffix: for 'y', "LatencyMenuItem" becomes
    // "yLatencyMenuItem". The result lies in one shared buffer and lasts until the next call,
    // which is enough because Xt keeps its own form of the name when the widget is created. Two
    // results cannot be used in the same call.
    auto nm = [&](const char *suffix) {
        snprintf(name, sizeof name, "%c%s", axis, suffix);
        return name;
    };
    c.major = mk(XmCreateOptionMenu, form, nm("ControlMajorOptionMenu"),
                 {V(XmNorientation, XmHORIZONTAL), L(XmNlabelString, major_label)});
    // An option menu creates its label and button gadgets itself; they are fetched so that they
    // can be enabled and disabled apart from the menu.
    c.major_label = XmOptionLabelGadget(c.major);
    c.major_button = XmOptionButtonGadget(c.major);
    // Label and button start out grey, here and for the field menu below, so an axis cannot be set
    // until something makes them sensitive.
    XtSetSensitive(c.major_label, False);
    c.major_menu = mk(XmCreatePulldownMenu, c.major, major_menu_name);
    c.latency = mk(XmCreatePushButton, c.major_menu, nm("LatencyMenuItem"), {L(XmNlabelString, "Latency")});
    c.position = mk(XmCreatePushButton, c.major_menu, nm("PositionMenuItem"), {L(XmNlabelString, position_label)});
    c.event1 = mk(XmCreatePushButton, c.major_menu, nm("Event1MenuItem"), {L(XmNlabelString, "First Event")});
    c.event2 = mk(XmCreatePushButton, c.major_menu, nm("Event2MenuItem"), {L(XmNlabelString, "Second Event")});
    XtSetSensitive(c.major_button, False);
    c.minor = mk(XmCreateOptionMenu, form, nm("ControlMinorOptionMenu"), {L(XmNlabelString, "Field:")});
    c.minor_label = XmOptionLabelGadget(c.minor);
    c.minor_button = XmOptionButtonGadget(c.minor);
    XtSetSensitive(c.minor_label, False);
    c.minor_menu = mk(XmCreatePulldownMenu, c.minor, nm("ControlMinorMenu"));
    c.no_slot = mk(XmCreatePushButton, c.minor_menu, nm("NoSlotButton"),
                   {V(XmNsensitive, False), L(XmNlabelString, "(Minor Menu)")});
    XtSetSensitive(c.minor_button, False);
    return c;
}

// The second half of build_axis, run once the rest of the page exists. It works on the widgets
// alone, so it does not matter that the struct has been copied into the record in between.
void finish_axis(const AxisControls &c)
{
    // Both menus hang from the left edge, the field menu at 300 pixels. It is not attached to the
    // metric menu, so it does not shift when a longer metric is chosen.
    attach(c.major, FORM(), FORM(), FORM(), NONE);
    attach(c.minor, FORM(), FORM(), FORM(300), NONE);
    // For an option menu the pull-down is set on the menu itself rather than on a cascade button.
    // It has to be linked before the history below can name one of its entries.
    XtVaSetValues(c.major, XmNsubMenuId, c.major_menu, nullptr);
    XtVaSetValues(c.minor, XmNsubMenuId, c.minor_menu, nullptr);
    manage({c.latency, c.position, c.event1, c.event2});
    XtManageChild(c.no_slot);
    // Motif takes no insensitive entry as an option menu's default: without
    // a history the field menu would show its cascade gadget's own name.
    XtVaSetValues(c.minor, XmNmenuHistory, c.no_slot, nullptr);
    manage({c.major, c.minor});
}

} // namespace

// Stores one axis's thirteen controls in their fields of the record.
#define STORE_AXIS(c, a)                                                                                              \
    do {                                                                                                               \
        r->a##ControlMajorOptionMenu = c.major;                                                                        \
        r->a##ControlMajorOptionMenu_label = c.major_label;                                                            \
        r->a##ControlMajorOptionMenu_button = c.major_button;                                                          \
        r->a##ControlMajorM = c.major_menu;                                                                            \
        r->a##LatencyMenuItem = c.latency;                                                                             \
        r->a##PositionMenuItem = c.position;                                                                           \
        r->a##Event1MenuItem = c.event1;                                                                               \
        r->a##Event2MenuItem = c.event2;                                                                               \
        r->a##ControlMinorOptionMenu = c.minor;                                                                        \
        r->a##ControlMinorOptionMenu_label = c.minor_label;                                                            \
        r->a##ControlMinorOptionMenu_button = c.minor_button;                                                          \
        r->a##ControlMinorMenu = c.minor_menu;                                                                         \
        r->a##NoSlotButton = c.no_slot;                                                                                \
    } while (0)

plotShell_s *create_plotShell(Widget parent)
{
    plotShell_s *r = new_record<plotShell_s>();
    {
        // A window of its own, not a dialog: XmNtransient is off, so the window manager does not
        // tie it to the main window. Closing it unmaps it, and the plots and the lists in it
        // survive until it is shown again.
        Args a(parent, {V(XmNwidth, 920), V(XmNheight, 570), V(XmNallowShellResize, True),
                        V(XmNtitle, (XtArgVal) "XYLView Plot Window"), V(XmNtransient, False), V(XmNbaseWidth, 0),
                        V(XmNdeleteResponse, XmUNMAP)});
        r->plotShell = XtCreatePopupShell("plotShell", topLevelShellWidgetClass, parent, a.list(), a.count());
    }
    initialise_objects(r->plotShell);

    r->plotForm = mk(XmCreateForm, r->plotShell, "plotForm", {V(XmNautoUnmanage, False)});
    Widget form25 = mk(XmCreateForm, r->plotForm, "form25", {V(XmNborderWidth, 0)});
    Widget label18 = mk(XmCreateLabel, form25, "label18",
                        {V(XmNborderWidth, 10), Col(XmNborderColor, "grey50"), L(XmNlabelString, "Create Dataset")});
    r->plotCollectForm = mk(XmCreateForm, form25, "plotCollectForm");
    Widget form26 = mk(XmCreateForm, r->plotCollectForm, "form26");
    Widget rowcol4 = mk(XmCreateRowColumn, form26, "rowcol4",
                        {V(XmNspacing, 10), V(XmNmarginWidth, 0), V(XmNorientation, XmHORIZONTAL)});
    Widget label37 = mk(XmCreateLabel, rowcol4, "label37", {L(XmNlabelString, "Create a set of\nindividual events:")});
    // With XmNrecomputeSize off the button keeps its size when its text is replaced, so the row
    // does not jump for a longer or shorter label.
    r->plotSingletonB = mk(XmCreatePushButton, rowcol4, "plotSingletonB",
                           {L(XmNlabelString, "Choose a type\nof event ..."), V(XmNrecomputeSize, False)});
    Widget form28 = mk(XmCreateForm, r->plotCollectForm, "form28");
    Widget label17 = mk(XmCreateLabel, form28, "label17",
                        {L(XmNlabelString, "Create a set of\nevent pairs (intervals):"),
                         V(XmNalignment, XmALIGNMENT_BEGINNING)});
    Widget form27 = mk(XmCreateForm, form28, "form27", {V(XmNborderWidth, 3), Col(XmNborderColor, "gray50")});
    // s_add_activity_menuitem in aspec.cpp adds entries at position 1 of this list, and does so
    // just when the global plotShell and this field are set. The window therefore has to exist
    // before definitions are made, if list positions are to match G_intervals. Single selection
    // means that at most one definition is chosen.
    r->plotCollectList = mk(XmCreateScrolledList, form27, "plotCollectList",
                            {V(XmNselectionPolicy, XmSINGLE_SELECT), V(XmNlistSizePolicy, XmRESIZE_IF_POSSIBLE)});
    r->plotCollectList_sw = XtParent(r->plotCollectList);
    r->plotNewAct = mk(XmCreatePushButton, form27, "plotNewAct", {L(XmNlabelString, "Create a new blank interval")});
    r->plotEdActButton =
        mk(XmCreatePushButton, form27, "plotEdActButton", {L(XmNlabelString, "Edit this interval definition ...")});
    r->plotDoCollectButton = mk(XmCreatePushButton, form27, "plotDoCollectButton",
                                {L(XmNlabelString, "Create a dataset from this\ninterval definition"),
                                 V(XmNrecomputeSize, False)});
    Widget label38 = mk(XmCreateLabel, form27, "label38", {L(XmNlabelString, "Interval Definitions")});

    Widget form20 = mk(XmCreateForm, r->plotForm, "form20", {V(XmNresizable, False), V(XmNborderWidth, 0)});
    Widget label31 = mk(XmCreateLabel, form20, "label31",
                        {V(XmNborderWidth, 10), Col(XmNborderColor, "grey50"), L(XmNlabelString, "Show Dataset")});
    r->plotIntervalOM = mk(XmCreateOptionMenu, form20, "plotIntervalOM",
                           {V(XmNorientation, XmHORIZONTAL), L(XmNlabelString, "Choose Dataset:")});
    r->plotIntervalOM_label = XmOptionLabelGadget(r->plotIntervalOM);
    r->plotIntervalOM_button = XmOptionButtonGadget(r->plotIntervalOM);
    r->plotIntervalMenu = mk(XmCreatePulldownMenu, r->plotIntervalOM, "plotIntervalMenu");
    // A placeholder that gives the menu something to show before there is a dataset. It is
    // insensitive, so it cannot be chosen.
    r->intervalButton = mk(XmCreatePushButton, r->plotIntervalMenu, "intervalButton",
                           {V(XmNsensitive, False), L(XmNlabelString, "(data set)  ")});
    // Its pages are ordinary forms created as its children; the tab buttons further down name the
    // form each of them brings up.
    r->plotTabManager = mkc(xmXrtTabManagerWidgetClass, form20, "plotTabManager",
                            {V(XmNxrtGearPageAttachPolicy, XRTGEAR_ATTACH_NONE)});
    r->plotScatterF = mk(XmCreateForm, r->plotTabManager, "plotScatterF");
    Widget form15 = mk(XmCreateForm, r->plotScatterF, "form15");
    Widget form2 = mk(XmCreateForm, form15, "form2");
    r->doPlotButton = mk(XmCreatePushButton, form2, "doPlotButton",
                         {V(XmNsensitive, False), L(XmNlabelString, "Refresh"), V(XmNrecomputeSize, False)});
    r->plotMsgLabel = mk(XmCreateLabel, form2, "plotMsgLabel",
                         {V(XmNwidth, 150), L(XmNlabelString, " "), V(XmNalignment, XmALIGNMENT_BEGINNING)});
    r->printButton = mk(XmCreatePushButton, form2, "printButton", {V(XmNsensitive, False), L(XmNlabelString, "Print...")});
    Widget frame11 = mk(XmCreateFrame, form15, "frame11");
    Widget xControlsForm = mk(XmCreateForm, frame11, "xControlsForm");
    AxisControls x = build_axis(xControlsForm, 'x', "X axis", "xControlMajorOptionMenu", "Time order");
    // The first argument is the local struct, the second the prefix pasted onto the field names,
    // so this line does r->xLatencyMenuItem = x.latency and so on. The macro also counts on a
    // local record pointer named r.
    STORE_AXIS(x, x);
    Widget frame12 = mk(XmCreateFrame, form15, "frame12");
    Widget yControlsForm = mk(XmCreateForm, frame12, "yControlsForm");
    AxisControls y = build_axis(yControlsForm, 'y', "Y Axis", "yControlMajorM", "Time Order");
    STORE_AXIS(y, y);
    r->plotGraph = mkc(xtXrtGraphWidgetClass, r->plotScatterF, "plotGraph",
                       {V(XmNxrtBarClusterWidth, 80), V(XmNwidth, 601), V(XmNheight, 352)});
    r->plotTableF = mk(XmCreateForm, r->plotTabManager, "plotTableF");
    Widget form23 = mk(XmCreateForm, r->plotTableF, "form23");
    r->groupByOMenu =
        mk(XmCreateOptionMenu, form23, "groupByOMenu", {L(XmNlabelString, "Group intervals by this data element:")});
    // Linked to its option menu below but given no entries here.
    r->groupByMenu = mk(XmCreatePulldownMenu, r->groupByOMenu, "groupByMenu");
    r->printTButton = mk(XmCreatePushButton, form23, "printTButton", {L(XmNlabelString, "Print...")});
    r->textTable = mk(XmCreateScrolledText, r->plotTableF, "textTable",
                      {V(XmNeditable, False), V(XmNpendingDelete, False), V(XmNverifyBell, False),
                       V(XmNcursorPositionVisible, False), V(XmNeditMode, XmMULTI_LINE_EDIT),
                       V(XmNautoShowCursorPosition, False)});
    r->plotScatterTab = mkc(xmXrtTabButtonWidgetClass, r->plotTabManager, "plotScatterTab",
                            {W(XmNxrtGearPageWidget, r->plotScatterF), V(XmNxrtGearPageNumber, 0),
                             V(XmNsensitive, False), L(XmNlabelString, "Plot")});
    r->plotTableTab = mkc(xmXrtTabButtonWidgetClass, r->plotTabManager, "plotTableTab",
                          {W(XmNxrtGearPageWidget, r->plotTableF), V(XmNxrtGearPageNumber, 1), V(XmNsensitive, False),
                           L(XmNlabelString, "Table")});
    // Shares both the form and page number 0 with the Plot tab: scatter plot and histogram are
    // drawn in the same plotGraph, and the page number by itself does not tell the two tabs apart.
    // The table is page 1. All three tabs start insensitive.
    r->plotHistoTab = mkc(xmXrtTabButtonWidgetClass, r->plotTabManager, "plotHistoTab",
                          {W(XmNxrtGearPageWidget, r->plotScatterF), V(XmNxrtGearPageNumber, 0),
                           V(XmNsensitive, False), L(XmNlabelString, "Histogram")});
    // An empty form used as a grey divider 10 pixels wide between the two halves of the window.
    Widget form29 = mk(XmCreateForm, r->plotForm, "form29", {V(XmNwidth, 10), Col(XmNbackground, "grey50")});

    // Attachments.
    attach(form25, FORM(10), FORM(10), FORM(10), NONE);
    // The halves are chained from left to right: form25 keeps its natural width, form29 stands 10
    // pixels after it, and this form takes the rest. Widening the window thus enlarges the plot
    // side and not the definitions.
    attach(form20, FORM(10), FORM(10), TO(form29, 10), FORM(10));
    attach(form29, FORM(20), FORM(20), TO(form25, 10), NONE);
    attach(label18, FORM(10), NONE, FORM(10), NONE);
    attach(r->plotCollectForm, TO(label18, 10), FORM(0), FORM(10), FORM(0));
    attach(form26, FORM(), NONE, FORM(), FORM());
    attach(form28, TO(form26), FORM(), FORM(), FORM());
    attach(rowcol4, FORM(), NONE, FORM(), NONE);
    attach(label17, FORM(), NONE, FORM(0), NONE);
    attach(form27, TO(label17, 10), FORM(), FORM(), FORM());
    // The list takes up the slack. The three buttons are stacked upwards from the bottom edge and
    // the caption is fixed at the top, so extra height goes to the list between them.
    attach(r->plotCollectList_sw, TO(label38, 10), TO(r->plotNewAct, 10), FORM(5), FORM(5));
    attach(r->plotNewAct, NONE, TO(r->plotEdActButton, 10), FORM(5), FORM(5));
    attach(r->plotEdActButton, NONE, TO(r->plotDoCollectButton, 10), FORM(5), FORM(5));
    attach(r->plotDoCollectButton, NONE, FORM(5), FORM(5), FORM(5));
    attach(label38, FORM(5), NONE, FORM(5), FORM(5));
    attach(label31, FORM(10), NONE, FORM(10), NONE);
    attach(r->plotIntervalOM, FORM(15), NONE, TO(label31, 50), NONE);
    attach(r->plotTabManager, TO(label31, 10), FORM(5), FORM(5), FORM(5));
    attach(form15, NONE, FORM(), FORM(), FORM());
    // A negative offset pushes the top edge 4 pixels beyond the form's own. The bottom follows the
    // control area, which has no top attachment and keeps its height.
    attach(r->plotGraph, FORM(-4), TO(form15), FORM(0), FORM());
    // This strip ends where frame11 begins, and frame11 starts 25 pixels below the top. The
    // message line and its two buttons therefore share a height of 25 pixels, whatever height they
    // would like. The frames of the x and y controls follow below.
    attach(form2, FORM(0), TO(frame11), FORM(), FORM());
    attach(frame11, FORM(25), NONE, FORM(), FORM());
    attach(frame12, TO(frame11), NONE, FORM(), FORM());
    attach(r->doPlotButton, FORM(), FORM(), NONE, FORM());
    // Laid out from the right: Refresh at the edge, Print 10 pixels to its left, and the message
    // over the remaining width.
    attach(r->plotMsgLabel, FORM(), FORM(), FORM(), TO(r->printButton));
    attach(r->printButton, FORM(), FORM(), NONE, TO(r->doPlotButton, 10));
    attach(form23, NONE, FORM(), FORM(), FORM());
    attach(XtParent(r->textTable), FORM(), TO(form23), FORM(), FORM());
    attach(r->groupByOMenu, FORM(5), FORM(5), FORM(5), NONE);
    attach(r->printTButton, FORM(8), NONE, NONE, FORM(5));

    // Callbacks.
    cb(r->plotSingletonB, XmNactivateCallback, cb_collect_singleton);
    cb(r->plotNewAct, XmNactivateCallback, cb_plot_new_act_stub);
    cb(r->plotEdActButton, XmNactivateCallback, cb_plot_ed_act_stub);
    cb(r->plotDoCollectButton, XmNactivateCallback, cb_plot_do_collect_stub);
    cb(r->plotTabManager, XmNxrtGearPageCallback, cb_plot_change_page);
    // Both Print buttons of the window, this one and the table page's, use slot 0 and so open the
    // same dialog, the one built by create_printpShell. Until that builder has run, the link does
    // nothing and just cb_raise_printpShell is called.
    cb(r->printButton, XmNactivateCallback, XDmanage_link, &xd_links[0]);
    cb(r->printButton, XmNactivateCallback, cb_raise_printpShell);
    cb(r->printTButton, XmNactivateCallback, XDmanage_link, &xd_links[0]);
    cb(r->printTButton, XmNactivateCallback, cb_raise_printpShell);

    // Pull-downs, the chosen entries of the x metric, field and dataset
    // menus, and managing bottom-up.
    XtVaSetValues(r->plotIntervalOM, XmNsubMenuId, r->plotIntervalMenu, nullptr);
    XtVaSetValues(r->groupByOMenu, XmNsubMenuId, r->groupByMenu, nullptr);
    manage({label37, r->plotSingletonB});
    XtManageChild(rowcol4);
    XtManageChild(r->plotCollectList);
    manage({r->plotNewAct, r->plotEdActButton, r->plotDoCollectButton, label38});
    manage({label17, form27});
    manage({form26, form28});
    manage({label18, r->plotCollectForm});
    XtManageChild(r->intervalButton);
    XtVaSetValues(r->plotIntervalOM, XmNmenuHistory, r->intervalButton, nullptr);  // insensitive, so set
    manage({r->doPlotButton, r->plotMsgLabel, r->printButton});
    finish_axis(x);
    // The x axis opens on "Second Event"; for y the choice is left to Motif. It is set after
    // finish_axis, which links the pull-down and manages its entries.
    XtVaSetValues(x.major, XmNmenuHistory, r->xEvent2MenuItem, nullptr);
    finish_axis(y);
    XtManageChild(xControlsForm);
    XtManageChild(yControlsForm);
    manage({form2, frame11, frame12});
    manage({form15, r->plotGraph});
    manage({r->groupByOMenu, r->printTButton});
    XtManageChild(r->textTable);
    XtManageChild(form23);
    // The pages and their tabs are all children of the tab manager and go in with one call, after
    // the contents of both pages have been managed.
    manage({r->plotScatterF, r->plotTableF, r->plotScatterTab, r->plotTableTab, r->plotHistoTab});
    manage({label31, r->plotIntervalOM, r->plotTabManager});
    manage({form25, form20, form29});
    // Managing the form does not bring the window up; its shell stays down until it is popped up.
    XtManageChild(r->plotForm);
    return r;
}

// As with the other records, the widgets are left alone. The global plotShell is not cleared here
// either, and aspec.cpp reads through it, so a caller that frees the record it points to has to
// reset it.
void delete_plotShell(plotShell_s *record) { XtFree((char *)record); }

// ---- the plot window's dialogs -------------------------------------------

iveditShell_s *create_iveditShell(Widget parent)
{
    iveditShell_s *r = new_record<iveditShell_s>();
    r->iveditShell = dialog_shell(parent, "iveditShell", "Edit Interval");
    initialise_objects(r->iveditShell);
    // The box is kept in iveditMB, which is not a field of this record. Running the builder again
    // would make it name the newer box.
    iveditMB = mk(XmCreateMessageBox, r->iveditShell, "iveditMB",
                  {V(XmNautoUnmanage, False), V(XmNdialogType, XmDIALOG_TEMPLATE)});
    Widget form3 = mk(XmCreateForm, iveditMB, "form3");
    // In a horizontal row-column with column packing, XmNnumColumns counts rows. The 21 cells
    // created below thus fall into 7 rows of 3: caption, value, button. Cells are placed in
    // creation order, so a new line has to add exactly three. XmNisAligned is off so that each
    // label keeps its own alignment.
    Widget rowcol6 = mk(XmCreateRowColumn, form3, "rowcol6",
                        {V(XmNnumColumns, 7), V(XmNorientation, XmHORIZONTAL), V(XmNpacking, XmPACK_COLUMN),
                         V(XmNisAligned, False)});
    std::vector<Widget> cells, buttons, forms;
    // Makes the first cell of a row, right-aligned against the value. Each of these helpers also
    // appends to cells, the list that is managed at the end.
    auto caption = [&](const char *name, const char *text, bool margin) {
        Widget w = margin ? mk(XmCreateLabel, rowcol6, name,
                               {L(XmNlabelString, text), V(XmNalignment, XmALIGNMENT_END), V(XmNmarginRight, 10)})
                          : mk(XmCreateLabel, rowcol6, name,
                               {L(XmNlabelString, text), V(XmNalignment, XmALIGNMENT_END)});
        cells.push_back(w);
        return w;
    };
    // Makes the value cell. Without a text no label string is set, and Motif then shows the
    // widget's name until a real value is put in.
    auto content = [&](const char *name, const char *text) {
        Widget w = text ? mk(XmCreateLabel, rowcol6, name,
                             {L(XmNlabelString, text), V(XmNalignment, XmALIGNMENT_BEGINNING)})
                        : mk(XmCreateLabel, rowcol6, name, {V(XmNalignment, XmALIGNMENT_BEGINNING)});
        cells.push_back(w);
        return w;
    };
    // Makes the button cell. Column packing gives all cells the same size, so the button sits in a
    // form that takes the stretching, while its top and left attachments let it keep its own size.
    // The form goes into cells and the button into buttons, since they have different parents.
    auto change = [&](const char *form_name, const char *button_name, bool at_origin) {
        Widget form = mk(XmCreateForm, rowcol6, form_name);
        Widget b = at_origin
                       ? mk(XmCreatePushButton, form, button_name, {L(XmNlabelString, "Change ..."), V(XmNx, 0), V(XmNy, 0)})
                       : mk(XmCreatePushButton, form, button_name, {L(XmNlabelString, "Change ...")});
        attach(b, FORM(), NONE, FORM(), NONE);
        cells.push_back(form);
        buttons.push_back(b);
        return b;
    };
    r->namelabel = caption("namelabel", "Name:", true);
    r->namecont = content("namecont", nullptr);
    r->iveditNameChangeB = change("form34", "iveditNameChangeB", false);
    r->p1label = caption("p1label", "First Event:", true);
    r->p1cont = content("p1cont", "p1content blah blah");
    r->iveditP1ChangeB = change("form33", "iveditP1ChangeB", true);
    r->p2label = caption("p2label", "Second Event:", true);
    r->p2cont = content("p2cont", nullptr);
    r->iveditP2ChangeB = change("form31", "iveditP2ChangeB", false);
    r->tmatchlabel = caption("tmatchlabel", "Second Event is on:", true);
    r->tmatchcont = content("tmatchcont", "(same thread)");
    // Takes the third cell of its row in place of a "Change ..." button, and so is added to cells
    // by hand.
    r->tmatchtoggle = mk(XmCreateToggleButton, rowcol6, "tmatchtoggle",
                         {L(XmNlabelString, "toggle"), V(XmNalignment, XmALIGNMENT_BEGINNING)});
    cells.push_back(r->tmatchtoggle);
    // The fifth row is a heading for the two match lines below it; its widgets are not needed
    // later and are not stored in the record.
    caption("label29", " Optional:", false);
    cells.push_back(mk(XmCreateLabel, rowcol6, "label28",
                       {L(XmNlabelString, "Match By Event Data"), V(XmNmarginRight, 0),
                        V(XmNalignment, XmALIGNMENT_BEGINNING)}));
    // A blank that fills the third cell of the heading row. Without it "First Event Data:" would
    // move up into that place and each later cell would be one column off.
    cells.push_back(mk(XmCreateLabel, rowcol6, "label30", {L(XmNlabelString, " ")}));
    r->m1label = caption("m1label", "First Event Data:", true);
    r->m1cont = content("m1cont", nullptr);
    r->iveditM1ChangeB = change("form30", "iveditM1ChangeB", false);
    r->m2label = caption("m2label", "Second Event Data:", true);
    r->m2cont = content("m2cont", nullptr);
    r->iveditM2ChangeB = change("form22", "iveditM2ChangeB", false);
    r->iveditDone = mk(XmCreatePushButton, iveditMB, "iveditDone", {L(XmNlabelString, "Done")});
    r->iveditApply = mk(XmCreatePushButton, iveditMB, "iveditApply", {L(XmNlabelString, "Apply")});
    r->iveditReset = mk(XmCreatePushButton, iveditMB, "iveditReset", {L(XmNlabelString, "Reset")});
    r->iveditCancel = mk(XmCreatePushButton, iveditMB, "iveditCancel", {L(XmNlabelString, "Cancel")});

    attach(rowcol6, FORM(), FORM(), FORM(), FORM());

    // All five "Change ..." buttons go to one procedure without client data, so it has to tell
    // them apart by the widget it receives. The four buttons at the bottom share cb_iveditB in the
    // same way.
    for (Widget b : buttons)
        cb(b, XmNactivateCallback, cb_iveditChangeB);
    cb(r->tmatchtoggle, XmNvalueChangedCallback, cb_iveditToggleB);
    for (Widget b : {r->iveditDone, r->iveditApply, r->iveditReset, r->iveditCancel})
        cb(b, XmNactivateCallback, cb_iveditB);

    for (Widget b : buttons)
        XtManageChild(b);
    // The buttons were managed inside their forms just before; now the 21 cells are managed in one
    // call, and the grid is laid out once.
    XtManageChildren(cells.data(), (Cardinal)cells.size());
    XtManageChild(rowcol6);
    manage({form3, r->iveditDone, r->iveditApply, r->iveditReset, r->iveditCancel});
    return r;
}

streditShell_s *create_streditShell(Widget parent)
{
    streditShell_s *r = new_record<streditShell_s>();
    r->streditShell = dialog_shell(parent, "streditShell", "Edit Name");
    initialise_objects(r->streditShell);
    // The prompt type shows a label and a text field without a list. The box's parts are fetched
    // below because the callbacks go on the parts and not on the box.
    r->streditSB = mk(XmCreateSelectionBox, r->streditShell, "streditSB", {V(XmNdialogType, XmDIALOG_PROMPT)});
    r->streditSB_apply_button = XmSelectionBoxGetChild(r->streditSB, XmDIALOG_APPLY_BUTTON);
    r->streditSB_cancel_button = XmSelectionBoxGetChild(r->streditSB, XmDIALOG_CANCEL_BUTTON);
    r->streditSB_help_button = XmSelectionBoxGetChild(r->streditSB, XmDIALOG_HELP_BUTTON);
    r->streditSB_ok_button = XmSelectionBoxGetChild(r->streditSB, XmDIALOG_OK_BUTTON);
    r->streditSB_selection_label = XmSelectionBoxGetChild(r->streditSB, XmDIALOG_SELECTION_LABEL);
    r->streditSB_text = XmSelectionBoxGetChild(r->streditSB, XmDIALOG_TEXT);
    set(r->streditSB_selection_label, {L(XmNlabelString, "Interval Name")});
    // Five widgets share cb_streditB. The text field is one of them, so pressing Return in it is
    // reported as well, and the procedure tells the sources apart by widget.
    for (Widget w : {r->streditSB_apply_button, r->streditSB_cancel_button, r->streditSB_help_button,
                     r->streditSB_ok_button, r->streditSB_text})
        cb(w, XmNactivateCallback, cb_streditB);
    return r;
}

selectShell_s *create_selectShell(Widget parent)
{
    selectShell_s *r = new_record<selectShell_s>();
    r->selectShell = dialog_shell(parent, "selectShell", "List Chooser");
    initialise_objects(r->selectShell);
    r->selectMB = mk(XmCreateMessageBox, r->selectShell, "selectMB",
                     {V(XmNautoUnmanage, False), V(XmNdialogType, XmDIALOG_TEMPLATE)});
    r->selectList = mk(XmCreateScrolledList, r->selectMB, "selectList",
                       {V(XmNvisibleItemCount, 20), V(XmNlistSizePolicy, XmRESIZE_IF_POSSIBLE)});
    XtManageChild(r->selectList);
    r->selectDoneB = mk(XmCreatePushButton, r->selectMB, "selectDoneB", {L(XmNlabelString, "Done")});
    r->selectApplyB = mk(XmCreatePushButton, r->selectMB, "selectApplyB", {L(XmNlabelString, "Apply")});
    r->selectCancelB = mk(XmCreatePushButton, r->selectMB, "selectCancelB", {L(XmNlabelString, "Cancel")});
    // One procedure for Done, Apply and Cancel, told apart by the widget it is called with.
    for (Widget w : {r->selectDoneB, r->selectApplyB, r->selectCancelB})
        cb(w, XmNactivateCallback, cb_select_butons);
    manage({r->selectDoneB, r->selectApplyB, r->selectCancelB});
    return r;
}

printpShell_s *create_printpShell(Widget parent)
{
    printpShell_s *r = new_record<printpShell_s>();
    r->printpShell = dialog_shell(parent, "printpShell", "Print");
    initialise_objects(r->printpShell);
    // The same layout as the timeline window's print dialog, under different widget names, so that
    // resource settings can address either one alone.
    PrintParts p = build_print_box(r->printpShell, "printpMB", "form1", "printpLabel", "printpName", "printpMsgLabel",
                                   "separator8", "printpB");
    r->printpMB = p.box;
    r->printpLabel = p.label;
    r->printpName = p.name;
    r->printpMsgLabel = p.msg;
    r->printpB = p.print;
    r->cancelButton = p.cancel;
    // Slot 0, the one both Print buttons of the plot window point at; the timeline window's print
    // dialog has slot 5.
    xd_links[0] = r->printpMB;
    // printPS also serves the Print button of the other dialog and gets no client data in either,
    // so the widget is what shows which window is meant.
    cb(r->printpB, XmNactivateCallback, printPS);
    cb(r->cancelButton, XmNactivateCallback, XDunmanage_link, &xd_links[0]);
    cb(r->cancelButton, XmNactivateCallback, cb_clear_printpMsg);
    return r;
}

hstatShell_s *create_hstatShell(Widget parent)
{
    hstatShell_s *r = new_record<hstatShell_s>();
    r->hstatShell = dialog_shell(parent, "hstatShell", "Histogram Bar Statistics");
    initialise_objects(r->hstatShell);
    r->hstatMB = mk(XmCreateMessageBox, r->hstatShell, "hstatMB",
                    {V(XmNautoUnmanage, False), V(XmNdialogType, XmDIALOG_TEMPLATE)});
    // The table shows 2 columns and 9 rows, and both scroll bars are switched off, so a tenth row
    // would be out of the user's reach. Content that grows needs XmNxrtTblVisibleRows raised with
    // it.
    r->hstatTable = mkc(xtXrtTableWidgetClass, r->hstatMB, "hstatTable",
                        {V(XmNxrtTblAllowCellResize, False), V(XmNxrtTblAllowResize, False),
                         V(XmNxrtTblBorderTypeContext, XRTTBL_BORDER_NONE),
                         V(XmNxrtTblDisplayHorizScrollBar, XRTTBL_DISPSB_NEVER),
                         V(XmNxrtTblDisplayVertScrollBar, XRTTBL_DISPSB_NEVER), V(XmNxrtTblEditableContext, False),
                         V(XmNxrtTblTrackCursor, False), V(XmNxrtTblTraversableContext, False),
                         V(XmNxrtTblVisibleColumns, 2), V(XmNxrtTblVisibleRows, 9)});
    r->hstatCloseB = mk(XmCreatePushButton, r->hstatMB, "hstatCloseB", {L(XmNlabelString, "Close")});
    // Closing goes through a procedure of its own: this dialog has no slot in xd_links, so the
    // link callbacks cannot reach it.
    cb(r->hstatCloseB, XmNactivateCallback, cb_hstat_hide);
    manage({r->hstatTable, r->hstatCloseB});
    return r;
}

// The same contract as for the records of the timeline window's dialogs: memory only, no widget
// destroyed, null accepted. For printpShell, slot 0 goes on naming the box, which stays right as
// long as the widgets exist.
void delete_iveditShell(iveditShell_s *record) { XtFree((char *)record); }
void delete_streditShell(streditShell_s *record) { XtFree((char *)record); }
void delete_selectShell(selectShell_s *record) { XtFree((char *)record); }
void delete_printpShell(printpShell_s *record) { XtFree((char *)record); }
void delete_hstatShell(hstatShell_s *record) { XtFree((char *)record); }
