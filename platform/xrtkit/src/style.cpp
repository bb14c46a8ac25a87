// style.cpp: data styles: copies, the text form and the two converters
// ("XrtDataStyle" yields one style, "XrtDataStyles" a null-terminated
// array), registered when the graph class initialises.
#include "kit.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

const xrtk::EnumName k_lpat[] = {{"LpatNone", XRT_LPAT_NONE},
                                 {"LpatSolid", XRT_LPAT_SOLID},
                                 {"LpatLongDash", XRT_LPAT_LONG_DASH},
                                 {"LpatDotted", XRT_LPAT_DOTTED},
                                 {"LpatShortDash", XRT_LPAT_SHORT_DASH},
                                 {"LpatLongShortLongDash", XRT_LPAT_LSL_DASH},
                                 {"LpatDotDash", XRT_LPAT_DASH_DOT}};
const xrtk::EnumName k_fpat[] = {{"FpatNone", XRT_FPAT_NONE},
                                 {"FpatSolid", XRT_FPAT_SOLID},
                                 {"FpatHorizStripe", XRT_FPAT_HORIZ_STRIPE},
                                 {"FpatVertStripe", XRT_FPAT_VERT_STRIPE},
                                 {"FpatCrossHatch", XRT_FPAT_CROSS_HATCH}};
const xrtk::EnumName k_point[] = {{"PointNone", XRT_POINT_NONE},   {"PointDot", XRT_POINT_DOT},
                                  {"PointBox", XRT_POINT_BOX},     {"PointTri", XRT_POINT_TRI},
                                  {"PointDiamond", XRT_POINT_DIAMOND}, {"PointStar", XRT_POINT_STAR},
                                  {"PointCross", XRT_POINT_CROSS}, {"PointCircle", XRT_POINT_CIRCLE}};

// Tokens of the text form: "(", ")", a quoted string or a word.
struct Token {
    enum Kind { Open, Close, Quoted, Word, End, Bad } kind;
    std::string text;
};

// Reads the caller's text in place through p, so the text must outlive the lexer. At the end p
// stays on the null byte, so a further call gives End again.
struct Lexer {
    const char *p;
    Token next()
    {
        // The cast matters: isspace is undefined for a negative char, which a byte above 127 can
        // be.
        while (isspace((unsigned char)*p))
            p++;
        if (!*p)
            return {Token::End, ""};
        if (*p == '(') {
            p++;
            return {Token::Open, "("};
        }
        if (*p == ')') {
            p++;
            return {Token::Close, ")"};
        }
        if (*p == '"') {
            std::string s;
            // There is no escape character, so a quoted string can hold spaces and parentheses but
            // no quote. Two quotes side by side give a Quoted token with empty text.
            for (p++; *p && *p != '"'; p++)
                s += *p;
            // The closing quote is missing. No parse step accepts a Bad token, so the whole text
            // is refused.
            if (*p != '"')
                return {Token::Bad, s};
            p++;
            return {Token::Quoted, s};
        }
        std::string s;
        // A parenthesis or quote ends a word without a space before it: PointDot"red" gives the
        // word PointDot, then the quoted red.
        while (*p && !isspace((unsigned char)*p) && *p != '(' && *p != ')' && *p != '"')
            s += *p++;
        return {Token::Word, s};
    }
};

bool parse_enum(const Token &t, const xrtk::EnumName *names, int count, int *v)
{
    return t.kind == Token::Word && xrtk::enum_from_text(names, count, t.text.c_str(), v);
}

bool parse_size(const Token &t, int *v)
{
    // Six digits at most keep atoi within an int: 999999 is accepted and 1000000 refused. Signs
    // fail the digit test below, so a size is never negative.
    if (t.kind != Token::Word || t.text.empty() || t.text.size() > 6)
        return false;
    for (char c : t.text)
        if (!isdigit((unsigned char)c))
            return false;
    *v = atoi(t.text.c_str());
    return true;
}

bool parse_color(const Token &t, std::string *s)
{
    if (t.kind != Token::Quoted && t.kind != Token::Word)
        return false;
    *s = t.text;
    return true;
}

// One style after its "(" has been read, up to and including its ")".
bool parse_body(Lexer &lx, XrtDataStyle *out, std::string *color, std::string *pcolor)
{
    // Filled in a local, so *out keeps its old contents when a later token fails. The two strings
    // may have been changed by then.
    XrtDataStyle s{};
    // The || chain evaluates left to right and stops at the first failure, which fixes the field
    // order, as in LpatSolid FpatSolid "red" 1 PointDot "blue" 7. The counts 7, 5 and 8 must
    // follow the lengths of the tables above.
    if (!parse_enum(lx.next(), k_lpat, 7, &s.lpat) || !parse_enum(lx.next(), k_fpat, 5, &s.fpat) ||
        !parse_color(lx.next(), color) || !parse_size(lx.next(), &s.width) ||
        !parse_enum(lx.next(), k_point, 8, &s.point) || !parse_color(lx.next(), pcolor) ||
        !parse_size(lx.next(), &s.psize) || lx.next().kind != Token::Close)
        return false;
    *out = s;
    return true;
}

// The struct and both strings are separate Xt allocations, as XrtDataStyleFree expects.
XrtDataStyle *new_style(const XrtDataStyle &s, const std::string &color, const std::string &pcolor)
{
    XrtDataStyle *n = (XrtDataStyle *)XtMalloc(sizeof *n);
    *n = s;
    n->color = XtNewString(color.c_str());
    n->pcolor = XtNewString(pcolor.c_str());
    return n;
}

// Hands a converted pointer back by Xt's rules: into the caller's buffer when there is one, else
// through a static that holds only until the next conversion by either converter. A buffer that is
// too small gets the needed size and False.
Boolean store_pointer(XrmValue *to, void *value)
{
    static void *result;
    if (to->addr) {
        if (to->size < sizeof(void *)) {
            to->size = sizeof(void *);
            return False;
        }
        *(void **)to->addr = value;
    } else {
        result = value;
        to->addr = (XPointer)&result;
    }
    to->size = sizeof(void *);
    return True;
}

Boolean cvt_style(Display *d, XrmValue *, Cardinal *, XrmValue *from, XrmValue *to, XtPointer *)
{
    XrtDataStyle s;
    const char *text = (const char *)from->addr;
    // The parse allocates the two colour strings only when it succeeds, so the failure path has
    // nothing to free.
    if (!text || !XrtParseDataStyle(text, &s)) {
        XtDisplayStringConversionWarning(d, text ? text : "(null)", XmRXrtDataStyle);
        return False;
    }
    // The style goes into the toolkit's conversion cache and stays there.
    XrtDataStyle *n = (XrtDataStyle *)XtMalloc(sizeof *n);
    *n = s;
    return store_pointer(to, n);
}

Boolean cvt_styles(Display *d, XrmValue *, Cardinal *, XrmValue *from, XrmValue *to, XtPointer *)
{
    const char *text = (const char *)from->addr;
    XrtDataStyle **list = text ? XrtParseDataStyles(text) : nullptr;
    if (!list) {
        XtDisplayStringConversionWarning(d, text ? text : "(null)", XmRXrtDataStyles);
        return False;
    }
    return store_pointer(to, list);
}

} // namespace

extern "C" {

// A deep copy: the result shares no memory with the source, and a null colour stays null. The
// caller frees it with XrtDataStyleFree.
XrtDataStyle *XrtDataStyleCopy(const XrtDataStyle *style)
{
    if (!style)
        return nullptr;
    XrtDataStyle *n = (XrtDataStyle *)XtMalloc(sizeof *n);
    *n = *style;
    n->color = style->color ? XtNewString(style->color) : nullptr;
    n->pcolor = style->pcolor ? XtNewString(style->pcolor) : nullptr;
    return n;
}

void XrtDataStyleFree(XrtDataStyle *style)
{
    if (!style)
        return;
    // XtFree ignores null, so a style without colours needs no test here.
    XtFree((char *)style->color);
    XtFree((char *)style->pcolor);
    XtFree((char *)style);
}

int XrtDataStylesCount(XrtDataStyle *const *styles)
{
    int n = 0;
    if (styles)
        while (styles[n])
            n++;
    return n;
}

XrtDataStyle **XrtDataStylesCopy(XrtDataStyle *const *styles)
{
    if (!styles)
        return nullptr;
    int n = XrtDataStylesCount(styles);
    // One slot more than the styles, for the terminating null that the count and free loops stop
    // at.
    XrtDataStyle **out = (XrtDataStyle **)XtMalloc(sizeof(XrtDataStyle *) * (n + 1));
    for (int i = 0; i < n; i++)
        out[i] = XrtDataStyleCopy(styles[i]);
    out[n] = nullptr;
    return out;
}

void XrtDataStylesFree(XrtDataStyle **styles)
{
    if (!styles)
        return;
    for (int i = 0; styles[i]; i++)
        XrtDataStyleFree(styles[i]);
    XtFree((char *)styles);
}

// On success the caller owns the two colour strings in *out; on failure *out is untouched. Text
// after the closing parenthesis makes the parse fail.
Boolean XrtParseDataStyle(const char *text, XrtDataStyle *out)
{
    if (!text || !out)
        return False;
    Lexer lx{text};
    XrtDataStyle s;
    std::string color, pcolor;
    if (lx.next().kind != Token::Open || !parse_body(lx, &s, &color, &pcolor) ||
        lx.next().kind != Token::End)
        return False;
    s.color = XtNewString(color.c_str());
    s.pcolor = XtNewString(pcolor.c_str());
    *out = s;
    return True;
}

// The text is one outer pair of parentheses around one or more styles, as in ((...) (...)). The
// result is a null-terminated array to be released with XrtDataStylesFree.
XrtDataStyle **XrtParseDataStyles(const char *text)
{
    if (!text)
        return nullptr;
    Lexer lx{text};
    if (lx.next().kind != Token::Open)
        return nullptr;
    std::vector<XrtDataStyle *> list;
    bool ok = false;
    for (;;) {
        Token t = lx.next();
        if (t.kind == Token::Close) {
            // An empty list, "()", is refused, and so is text after the outer parenthesis.
            ok = !list.empty() && lx.next().kind == Token::End;
            break;
        }
        XrtDataStyle s;
        std::string color, pcolor;
        if (t.kind != Token::Open || !parse_body(lx, &s, &color, &pcolor))
            break;
        list.push_back(new_style(s, color, pcolor));
    }
    // One bad style spoils the list, so those already built are freed here before null is
    // returned.
    if (!ok) {
        for (XrtDataStyle *s : list)
            XrtDataStyleFree(s);
        return nullptr;
    }
    XrtDataStyle **out = (XrtDataStyle **)XtMalloc(sizeof(XrtDataStyle *) * (list.size() + 1));
    for (size_t i = 0; i < list.size(); i++)
        out[i] = list[i];
    out[list.size()] = nullptr;
    return out;
}

} // extern "C"

namespace xrtk {

void register_style_converters()
{
    // Xt keeps converters for the whole process, so one registration serves every later call.
    static bool done = false;
    if (done)
        return;
    done = true;
    XtSetTypeConverter(XtRString, XmRXrtDataStyle, cvt_style, nullptr, 0, XtCacheAll, nullptr);
    XtSetTypeConverter(XtRString, XmRXrtDataStyles, cvt_styles, nullptr, 0, XtCacheAll, nullptr);
}

} // namespace xrtk
