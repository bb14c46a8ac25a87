// common.cpp: float arguments, enumerated-value converters, string lists,
// fonts and colours shared by the kit's classes.
#include "kit.h"

#include <Xrt/Graph.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <string>

// Turns floats, enumerated names, string lists, font lists and colour names into the forms the
// kit's widget classes store and draw with. For enumerated resources, register_graph_converters
// passes each name table to register_enum, which installs cvt_enum with that table as its
// argument; a later conversion goes through cvt_enum into enum_from_text. Tables registered this
// way stay for the life of the process, while looked-up colours stay in the caller's ColorTable.
// The string list helpers work as a pair: what copy_string_list allocates, free_string_list
// releases.
extern "C" XtArgVal XrtFloatToArgVal(double value)
{
    float f = (float)value;
    int32_t bits;
    memcpy(&bits, &f, sizeof bits);
    // Where XtArgVal is wider than 32 bits, the signed cast extends the top bit: -1.0 has bits
    // 0xBF800000 and gets all ones above them. The low word, which carries the float, is
    // unchanged.
    return (XtArgVal)bits;
}

extern "C" Boolean XrtFloatIsDefault(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return bits == XRT_FLOAT_DEFAULT_BITS;
}

namespace xrtk {
namespace {

struct EnumTable {
    const EnumName *names;
    int count;
};

Boolean cvt_enum(Display *d, XrmValue *args, Cardinal *nargs, XrmValue *from, XrmValue *to,
                 XtPointer *)
{
    if (*nargs != 1)
        return False;
    const EnumTable *t = (const EnumTable *)args[0].addr;
    const char *text = (const char *)from->addr;
    int v;
    if (!text || !enum_from_text(t->names, t->count, text, &v)) {
        XtDisplayStringConversionWarning(d, text ? text : "(null)", "enumerated value");
        return False;
    }
    // Holds the answer when the caller gives no storage. Each such conversion overwrites it, for
    // every enumerated type, so the value has to be copied out before the next one.
    static int result;
    if (to->addr) {
        // By the Xt converter convention, a buffer that is too small gets the needed size back
        // along with False, and no warning is issued.
        if (to->size < sizeof(int)) {
            to->size = sizeof(int);
            return False;
        }
        *(int *)to->addr = v;
    } else {
        result = v;
        to->addr = (XPointer)&result;
    }
    to->size = sizeof(int);
    return True;
}

bool same_name(const char *a, const char *b)
{
    for (; *a && *b; a++, b++)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b))
            return false;
    // True only if both strings ended together, so "Rotate9" does not match "Rotate90".
    return *a == *b;
}

const EnumName k_border[] = {
    {"BorderNone", XRT_BORDER_NONE},         {"Border3dOut", XRT_BORDER_3D_OUT},
    {"Border3dIn", XRT_BORDER_3D_IN},        {"BorderShadowOut", XRT_BORDER_SHADOW_OUT},
    {"BorderShadowIn", XRT_BORDER_SHADOW_IN}, {"BorderEtchedIn", XRT_BORDER_ETCHED_IN},
    {"BorderEtchedOut", XRT_BORDER_ETCHED_OUT}, {"BorderPlain", XRT_BORDER_PLAIN}};
const EnumName k_type[] = {{"TypePlot", XRT_TYPE_PLOT}, {"TypeBar", XRT_TYPE_BAR}};
const EnumName k_dataset[] = {{"Dataset1", XRT_DATASET1}, {"Dataset2", XRT_DATASET2}};
const EnumName k_rotate[] = {
    {"RotateNone", XRT_ROTATE_NONE}, {"Rotate90", XRT_ROTATE_90}, {"Rotate270", XRT_ROTATE_270}};
const EnumName k_origin[] = {{"OriginAuto", XRT_ORIGIN_AUTO},
                             {"OriginMin", XRT_ORIGIN_MIN},
                             {"OriginMax", XRT_ORIGIN_MAX},
                             {"OriginZero", XRT_ORIGIN_ZERO}};
const EnumName k_marker[] = {
    {"MarkerNone", XRT_MARKER_METHOD_NONE}, {"MarkerValue", XRT_MARKER_METHOD_VALUE}};

} // namespace

// Names are tried before numbers, ignoring case and surrounding white space: " rotate90 " gives
// XRT_ROTATE_90, and so does "2". A number is checked against the range below, not against the
// table. On failure *value is untouched; text must not be null.
bool enum_from_text(const EnumName *names, int count, const char *text, int *value)
{
    while (isspace((unsigned char)*text))
        text++;
    std::string s(text);
    while (!s.empty() && isspace((unsigned char)s.back()))
        s.pop_back();
    for (int i = 0; i < count; i++)
        if (same_name(names[i].name, s.c_str())) {
            *value = names[i].value;
            return true;
        }
    if (s.empty())
        return false;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number. The *end test refuses trailing characters, as in "2x".
    errno = 0;
    char *end;
    long v = strtol(s.c_str(), &end, 10);
    if (*end || errno || v < -100000 || v > 100000)
        return false;
    *value = (int)v;
    return true;
}

void register_enum(const char *rep, const EnumName *names, int count)
{
    // The tables live as long as the process: each converter's argument
    // points at its table (a deque keeps the addresses).
    static std::set<std::string> done;
    static std::deque<EnumTable> tables;
    // The first registration of a representation type wins; later calls for it do nothing. Only
    // the pointer to names is kept, so the array must be static.
    if (!done.insert(rep).second)
        return;
    tables.push_back(EnumTable{names, count});
    XtConvertArgRec arg{XtAddress, (XtPointer)&tables.back(), sizeof(EnumTable)};
    XtSetTypeConverter(XtRString, rep, cvt_enum, &arg, 1, XtCacheAll, nullptr);
}

void register_graph_converters()
{
    register_enum(XmRXrtBorder, k_border, sizeof k_border / sizeof k_border[0]);
    register_enum(XmRXrtType, k_type, sizeof k_type / sizeof k_type[0]);
    register_enum(XmRXrtDataset, k_dataset, sizeof k_dataset / sizeof k_dataset[0]);
    register_enum(XmRXrtRotate, k_rotate, sizeof k_rotate / sizeof k_rotate[0]);
    register_enum(XmRXrtOrigin, k_origin, sizeof k_origin / sizeof k_origin[0]);
    register_enum(XmRXrtMarkerMethod, k_marker, sizeof k_marker / sizeof k_marker[0]);
    register_style_converters();
}

char *copy_string(const char *s)
{
    return s ? XtNewString(s) : nullptr;
}

int string_list_count(const String *list)
{
    int n = 0;
    if (list)
        while (list[n])
            n++;
    return n;
}

// A null list stays null, while an empty one becomes an array holding just the terminator. Two
// strings take three slots.
String *copy_string_list(const String *list)
{
    if (!list)
        return nullptr;
    int n = string_list_count(list);
    String *out = (String *)XtMalloc(sizeof(String) * (n + 1));
    for (int i = 0; i < n; i++)
        out[i] = XtNewString(list[i]);
    out[n] = nullptr;
    return out;
}

void free_string_list(String *list)
{
    if (!list)
        return;
    for (int i = 0; list[i]; i++)
        XtFree(list[i]);
    XtFree((char *)list);
}

// Returns the first usable font in the list, or else a default loaded from the server. *own is
// True only for a loaded one, which the caller must release; a font from the list belongs to the
// list and lasts only as long as it does. The result is null if no default loads either.
XFontStruct *font_of(Display *d, XmFontList list, bool *own)
{
    *own = false;
    if (list) {
        XmFontContext ctx;
        if (XmFontListInitFontContext(&ctx, list)) {
            XFontStruct *found = nullptr;
            XmFontListEntry e;
            while (!found && (e = XmFontListNextEntry(ctx)) != nullptr) {
                XmFontType type;
                XtPointer f = XmFontListEntryGetFont(e, &type);
                if (type == XmFONT_IS_FONT)
                    found = (XFontStruct *)f;
                else if (type == XmFONT_IS_FONTSET && f) {
                    // A font set has no single XFontStruct, so its first member stands for it. The
                    // returned arrays belong to the font set and are not freed here.
                    XFontStruct **fonts;
                    char **names;
                    if (XFontsOfFontSet((XFontSet)f, &fonts, &names) > 0)
                        found = fonts[0];
                }
            }
            XmFontListFreeFontContext(ctx);
            if (found)
                return found;
        }
    }
    static const char *defaults[] = {"-*-helvetica-medium-r-normal--12-*-*-*-*-*-iso8859-1",
                                     "-*-helvetica-medium-r-normal-*-12-*", "fixed"};
    for (const char *name : defaults)
        if (XFontStruct *f = XLoadQueryFont(d, name)) {
            *own = true;
            return f;
        }
    return nullptr;
}

// Pixels are cached by name alone, so one table should serve a single display and colormap. The
// spelling matters: "Red" and "red" get separate entries.
unsigned long color_pixel(ColorTable &t, Display *d, Colormap cmap, const std::string &name,
                          unsigned long fallback)
{
    if (name.empty())
        return fallback;
    auto it = t.pixels.find(name);
    if (it != t.pixels.end())
        return it->second;
    XColor exact, screen;
    unsigned long p = fallback;
    if (XAllocNamedColor(d, cmap, name.c_str(), &screen, &exact))
        p = screen.pixel;
    // A failed lookup is stored too, so the server is not asked again and later calls return the
    // fallback given the first time.
    t.pixels.emplace(name, p);
    return p;
}

// Compares names by content, since equal resource names may sit at different addresses; entries
// with a null name are skipped.
bool args_have(const Arg *args, Cardinal n, const char *name)
{
    for (Cardinal i = 0; i < n; i++)
        if (args[i].name && strcmp(args[i].name, name) == 0)
            return true;
    return false;
}

} // namespace xrtk
