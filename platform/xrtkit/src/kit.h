// kit.h: helpers the kit's classes share: enumerated-value converters,
// string and string-list copies, fonts from font lists, colours by name,
// the float resource entry.
#ifndef XRTKIT_KIT_H
#define XRTKIT_KIT_H

#include <Xrt/Xrt.h>

#include <cstdint>
#include <map>
#include <string>

// A float resource entry whose default is the unset mark
// XRT_FLOAT_DEFAULT: Xt copies an XtRImmediate default as an int of the
// resource's size, so the mark goes in as its bits.
#define XRTK_FLOAT_RES(name, cls, type, field)                                          \
    {(String)name, (String)cls, (String)XtRFloat, sizeof(float), XtOffsetOf(type, field), \
     (String)XtRImmediate, (XtPointer)(uintptr_t)XRT_FLOAT_DEFAULT_BITS}

namespace xrtk {

// One name of an enumerated representation type.
struct EnumName {
    const char *name;
    int value;
};

// Registers the String-to-rep converter of an enumerated type: it takes a
// name of the table (case does not matter) or a decimal number, and yields
// an int. Registering the same rep again does nothing.
void register_enum(const char *rep, const EnumName *names, int count);

// Looks a name up as the converter does; false when it is none of them.
bool enum_from_text(const EnumName *names, int count, const char *text, int *value);

// The graph's enumerated types and the two data-style converters.
void register_graph_converters();
void register_style_converters();

// Copies of strings and null-terminated string lists in Xt memory (null
// for null).
char *copy_string(const char *s);
String *copy_string_list(const String *list);
void free_string_list(String *list);
int string_list_count(const String *list);

// The font to draw with: the first font of the font list, or the kit's
// default (a 12-point Helvetica, else "fixed") when the list is null or
// holds none. *own tells whether the caller must free it.
XFontStruct *font_of(Display *d, XmFontList list, bool *own);

// Pixels of colour names, allocated once per colormap and name. An empty
// or unknown name gives `fallback`.
struct ColorTable {
    std::map<std::string, unsigned long> pixels;
};
unsigned long color_pixel(ColorTable &t, Display *d, Colormap cmap, const std::string &name,
                          unsigned long fallback);

// True when the argument list names the resource (set_values uses it to
// see a resource set again to the same value).
bool args_have(const Arg *args, Cardinal n, const char *name);

} // namespace xrtk

#endif
