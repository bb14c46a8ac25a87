// tabmanager.cpp: the tab manager class (xmXrtTabManagerWidgetClass): a row
// of tab buttons over pages that fill the area under it; the active tab's
// page alone is mapped.
#include <Xrt/TabButtonP.h>
#include <Xrt/TabManagerP.h>

#include <Xm/DrawP.h>
#include <Xm/XmP.h>

#include "kit.h"

#include <algorithm>

namespace {

// Arranges tab buttons in a row and gives all other managed children the same area beneath them,
// with one page mapped at a time. active_tab is the state that decides; show_pages derives
// active_page and each button's active flag from it. Changes of the managed set, of size or of the
// active tab lead to layout, which measures with preferred, places the children and ends in
// show_pages. Choices made through SetValues or _XrtTabManagerActivate pass through change_tab,
// which runs the page callbacks before and after the switch. InsertChild and DeleteChild set
// active_tab directly, without callbacks.
const xrtk::EnumName k_attach[] = {{"attach_none", XRTGEAR_ATTACH_NONE}, {"attach_all", XRTGEAR_ATTACH_ALL}};

void ClassInitialize()
{
    // Xt runs class_initialize once, before the first widget of the class is created, so the names
    // are registered before that widget's resources are fetched. The count must follow the length
    // of k_attach.
    xrtk::register_enum(XmRXrtGearAttachPolicy, k_attach, 2);
}

#define OFF(field) XtOffsetOf(XrtTabManagerRec, tab_manager.field)

// With XtRImmediate the last field is the default itself and not an address, hence the casts of
// small integers to XtPointer. Each size must match the type of the field that OFF points at,
// because Xt copies that many bytes.
XtResource resources[] = {
    {(String)XmNxrtGearActiveTabWidget, (String)XmCXrtGearActiveTabWidget, (String)XtRWidget, sizeof(Widget),
     OFF(active_tab), (String)XtRImmediate, (XtPointer) nullptr},
    {(String)XmNxrtGearActivePageWidget, (String)XmCXrtGearActivePageWidget, (String)XtRWidget, sizeof(Widget),
     OFF(active_page), (String)XtRImmediate, (XtPointer) nullptr},
    {(String)XmNxrtGearPageAttachPolicy, (String)XmCXrtGearPageAttachPolicy, (String)XmRXrtGearAttachPolicy,
     sizeof(int), OFF(page_attach_policy), (String)XtRImmediate, (XtPointer)XRTGEAR_ATTACH_ALL},
    {(String)XmNxrtGearPageCallback, (String)XtCCallback, (String)XtRCallback, sizeof(XtCallbackList),
     OFF(page_callback), (String)XtRCallback, (XtPointer) nullptr},
    {(String)XmNmarginWidth, (String)XmCMarginWidth, (String)XmRHorizontalDimension, sizeof(Dimension),
     OFF(margin_width), (String)XtRImmediate, (XtPointer)2},
    {(String)XmNmarginHeight, (String)XmCMarginHeight, (String)XmRVerticalDimension, sizeof(Dimension),
     OFF(margin_height), (String)XtRImmediate, (XtPointer)2},
};

XrtTabManagerPart &tp(Widget w)
{
    return ((XrtTabManagerWidget)w)->tab_manager;
}

bool is_tab(Widget w)
{
    return XrtIsTabButton(w);
}

// Accepts null, which lets callers pass active_tab while there is none. A non-null argument must
// be a tab button, since the cast is not checked.
Widget page_of(Widget tab)
{
    return tab ? ((XrtTabButtonWidget)tab)->tab_button.page_widget : nullptr;
}

// Maps the active page only (every page stays managed).
void show_pages(Widget w)
{
    CompositeWidget cw = (CompositeWidget)w;
    Widget active = page_of(tp(w).active_tab);
    tp(w).active_page = active;
    // Tabs only get their flag updated and are never unmapped here. The XtIsWidget test keeps
    // gadgets out of the mapping call, as they have no window of their own to map.
    for (Cardinal i = 0; i < cw->composite.num_children; i++) {
        Widget c = cw->composite.children[i];
        if (is_tab(c)) {
            ((XrtTabButtonWidget)c)->tab_button.active = (c == tp(w).active_tab);
            continue;
        }
        if (XtIsWidget(c))
            XtSetMappedWhenManaged(c, c == active);
    }
}

// Tabs add up in width and count by the tallest, while pages share one area and count by the
// largest in each direction. Two tabs of 60x20 and 80x20 over a page of 200x100, with margins and
// shadow of 2 and no borders, give tabs_h 22, width max(140, 208) = 208 and height 22 + 100 + 8 =
// 130. The extra 2 in tabs_h is the room the active tab needs. Results are at least 1 because X
// allows no window of size zero.
void preferred(Widget w, Dimension *pw, Dimension *ph, Dimension *tabs_h)
{
    CompositeWidget cw = (CompositeWidget)w;
    XrtTabManagerPart &t = tp(w);
    int tw = 0, th = 0, pgw = 0, pgh = 0;
    for (Cardinal i = 0; i < cw->composite.num_children; i++) {
        Widget c = cw->composite.children[i];
        if (!XtIsManaged(c))
            continue;
        XtWidgetGeometry g;
        XtQueryGeometry(c, nullptr, &g);
        // The child's own answer counts where it gives one; otherwise its present size does.
        int cwid = (g.request_mode & CWWidth) ? g.width : c->core.width;
        int chei = (g.request_mode & CWHeight) ? g.height : c->core.height;
        cwid += 2 * c->core.border_width;
        chei += 2 * c->core.border_width;
        if (is_tab(c)) {
            tw += cwid;
            th = std::max(th, chei);
        } else {
            pgw = std::max(pgw, cwid);
            pgh = std::max(pgh, chei);
        }
    }
    int sh = ((XmManagerWidget)w)->manager.shadow_thickness;
    *tabs_h = th + 2;
    *pw = std::max(1, std::max(tw, pgw + 2 * (t.margin_width + sh)));
    *ph = std::max(1, th + 2 + pgh + 2 * (t.margin_height + sh));
}

void layout(Widget w)
{
    CompositeWidget cw = (CompositeWidget)w;
    XrtTabManagerPart &t = tp(w);
    Dimension pw, ph, tabs_h;
    preferred(w, &pw, &ph, &tabs_h);
    // Kept for Redisplay, which starts the page frame at this height.
    t.tab_height = tabs_h;
    int x = 0;
    for (Cardinal i = 0; i < cw->composite.num_children; i++) {
        Widget c = cw->composite.children[i];
        if (!XtIsManaged(c) || !is_tab(c))
            continue;
        XtWidgetGeometry g;
        XtQueryGeometry(c, nullptr, &g);
        int cwid = (g.request_mode & CWWidth) ? g.width : c->core.width;
        int chei = (g.request_mode & CWHeight) ? g.height : c->core.height;
        // An inactive tab spans 2 to chei + 2 and the active one 0 to chei + 2, so tabs of equal
        // height share a bottom edge.
        bool active = c == t.active_tab;
        // The active tab stands two pixels taller, joined to its page.
        int y = active ? 0 : 2;
        XtConfigureWidget(c, x, y, std::max(1, cwid), std::max(1, active ? chei + 2 : chei), c->core.border_width);
        // XtConfigureWidget takes sizes without the border, so both borders are added here to find
        // where the next tab starts.
        x += cwid + 2 * c->core.border_width;
    }
    int sh = ((XmManagerWidget)w)->manager.shadow_thickness;
    // The mirror of the sums in preferred: at 208x130 with tabs_h 22 and margins and shadow of 2,
    // pages start at (4, 26) and measure 200x100. A change to one sum needs the same change in the
    // other.
    int px = t.margin_width + sh, py = tabs_h + t.margin_height + sh;
    // Signed arithmetic, because a small tab manager makes these negative; the max with 1 below
    // then keeps the configured size valid.
    int pwid = (int)w->core.width - 2 * px, phei = (int)w->core.height - py - t.margin_height - sh;
    for (Cardinal i = 0; i < cw->composite.num_children; i++) {
        Widget c = cw->composite.children[i];
        if (!XtIsManaged(c) || is_tab(c))
            continue;
        int b = c->core.border_width;
        XtConfigureWidget(c, px, py, std::max(1, pwid - 2 * b), std::max(1, phei - 2 * b), b);
    }
    // Comes last, so a page is mapped only after it has been given its place.
    show_pages(w);
}

// Asks the parent for the preferred size while the tab manager has none;
// once it has a size it keeps it (whatever xrtGearPageAttachPolicy says:
// the policy is stored and read back only), and pages fill what it has.
void ask_size(Widget w)
{
    Dimension pw, ph, tabs_h;
    preferred(w, &pw, &ph, &tabs_h);
    if (w->core.width && w->core.height)
        return;
    if (pw != w->core.width || ph != w->core.height) {
        Dimension rw, rh;
        // On XtGeometryAlmost the parent has granted nothing yet but has offered a compromise in
        // rw and rh; asking for exactly that accepts it.
        if (XtMakeResizeRequest(w, pw, ph, &rw, &rh) == XtGeometryAlmost)
            XtMakeResizeRequest(w, rw, rh, nullptr, nullptr);
    }
}

void InsertChild(Widget child)
{
    // The superclass method must run before show_pages, as it puts the child in the children list
    // that show_pages walks.
    Widget w = XtParent(child);
    ((CompositeWidgetClass)xmManagerWidgetClass)->composite_class.insert_child(child);
    // The first tab added is the active tab at once, sensitive or not.
    if (is_tab(child) && !tp(w).active_tab)
        tp(w).active_tab = child;
    if (!is_tab(child) && XtIsWidget(child))
        XtSetMappedWhenManaged(child, child == page_of(tp(w).active_tab));
    show_pages(w);
}

void DeleteChild(Widget child)
{
    Widget w = XtParent(child);
    XrtTabManagerPart &t = tp(w);
    ((CompositeWidgetClass)xmManagerWidgetClass)->composite_class.delete_child(child);
    // The child has already left the list, so the search cannot pick it again. The first remaining
    // tab in child order takes over, or none if no tab is left.
    if (t.active_tab == child) {
        t.active_tab = nullptr;
        CompositeWidget cw = (CompositeWidget)w;
        for (Cardinal i = 0; i < cw->composite.num_children && !t.active_tab; i++)
            if (is_tab(cw->composite.children[i]))
                t.active_tab = cw->composite.children[i];
    }
    if (t.active_page == child)
        t.active_page = nullptr;
    show_pages(w);
}

void ChangeManaged(Widget w)
{
    // Size first, then layout, because layout divides whatever size the widget has by then. The
    // last call lets Motif update keyboard traversal for the new set of children.
    ask_size(w);
    layout(w);
    XmeNavigChangeManaged(w);
}

void Resize(Widget w)
{
    layout(w);
}

XtGeometryResult GeometryManager(Widget child, XtWidgetGeometry *req, XtWidgetGeometry *)
{
    // Position belongs to the layout, so a request naming x or y is refused whole, even if it also
    // asks for a size.
    if (req->request_mode & (CWX | CWY))
        return XtGeometryNo;
    if (req->request_mode & XtCWQueryOnly)
        return XtGeometryYes;
    // Stored before measuring, since preferred and layout fall back to these fields where the
    // child's query answer leaves a dimension out. The layout still decides the outcome: a page
    // gets the page area whatever size it asked for.
    if (req->request_mode & CWWidth)
        child->core.width = req->width;
    if (req->request_mode & CWHeight)
        child->core.height = req->height;
    if (req->request_mode & CWBorderWidth)
        child->core.border_width = req->border_width;
    Widget w = XtParent(child);
    ask_size(w);
    layout(w);
    return XtGeometryDone;
}

XtGeometryResult QueryGeometry(Widget w, XtWidgetGeometry *, XtWidgetGeometry *reply)
{
    Dimension pw, ph, tabs_h;
    preferred(w, &pw, &ph, &tabs_h);
    // The proposal is ignored and both dimensions are always filled in, so the parent reads the
    // wanted size from the reply.
    reply->request_mode = CWWidth | CWHeight;
    reply->width = pw;
    reply->height = ph;
    return XtGeometryAlmost;
}

void Redisplay(Widget w, XEvent *ev, Region region)
{
    XmManagerWidget mw = (XmManagerWidget)w;
    XrtTabManagerPart &t = tp(w);
    int sh = mw->manager.shadow_thickness;
    // Dimension is unsigned, so the height test guards the subtraction against wrapping when the
    // tabs take up the whole widget.
    if (sh > 0 && w->core.height > t.tab_height)
        XmeDrawShadows(XtDisplay(w), XtWindow(w), mw->manager.top_shadow_GC, mw->manager.bottom_shadow_GC, 0,
                       t.tab_height, w->core.width, w->core.height - t.tab_height, sh, XmSHADOW_OUT);
    // Gadgets have no window and get no expose events, so their parent must pass the drawing on.
    XmeRedisplayGadgets(w, ev, region);
}

void Initialize(Widget, Widget w, ArgList, Cardinal *)
{
    XrtTabManagerPart &t = tp(w);
    // Tabs are chosen among the children as they come; a value given at
    // creation cannot name one yet.
    t.active_tab = nullptr;
    t.active_page = nullptr;
    t.tab_height = 0;
    t.in_change = False;
    if (((XmManagerWidget)w)->manager.shadow_thickness == 0)
        ((XmManagerWidget)w)->manager.shadow_thickness = 2;
}

void change_tab(Widget w, Widget tab, XEvent *ev)
{
    XrtTabManagerPart &t = tp(w);
    Widget prev = t.active_tab;
    // in_change stays set while the callbacks run, so a callback that picks another tab has no
    // effect: the nested call returns here and is not queued.
    if (tab == prev || t.in_change)
        return;
    t.in_change = True;
    // tab must not be null, since its page number is read directly; prev may be. During the first
    // callback active_tab and active_page still name the old pair, and by the second layout has
    // switched both.
    XrtGearPageCallbackStruct cb{XRTGEAR_REASON_PAGE_CHANGING, ev, tab, page_of(tab),
                                 ((XrtTabButtonWidget)tab)->tab_button.page_number, prev, page_of(prev)};
    XtCallCallbackList(w, t.page_callback, &cb);
    t.active_tab = tab;
    layout(w);
    cb.reason = XRTGEAR_REASON_PAGE_CHANGED;
    XtCallCallbackList(w, t.page_callback, &cb);
    t.in_change = False;
}

Boolean SetValues(Widget old, Widget, Widget w, ArgList, Cardinal *)
{
    XrtTabManagerPart &o = tp(old), &t = tp(w);
    Boolean redraw = False;
    // Only looked at when the tab did not change in the same call, so a tab takes precedence over
    // a page. The page is turned into a tab choice and handled by the next block; if no tab names
    // it, the old values stand.
    if (t.active_page != o.active_page && t.active_tab == o.active_tab) {
        // A page chosen: the first tab that names it.
        Widget page = t.active_page;
        t.active_page = o.active_page;
        CompositeWidget cw = (CompositeWidget)w;
        for (Cardinal i = 0; i < cw->composite.num_children; i++) {
            Widget c = cw->composite.children[i];
            if (is_tab(c) && page_of(c) == page) {
                t.active_tab = c;
                break;
            }
        }
    }
    if (t.active_tab != o.active_tab) {
        Widget tab = t.active_tab;
        // Put back first, because change_tab compares against active_tab and reports it as the
        // previous tab. Left at the new value, the call would return at once without callbacks or
        // layout.
        t.active_tab = o.active_tab;
        if (tab && XtParent(tab) == w && is_tab(tab))
            change_tab(w, tab, nullptr);
        else
            XtAppWarning(XtWidgetToApplicationContext(w), "xrtGearActiveTabWidget: not a tab of this tab manager");
        redraw = True;
    }
    if (t.margin_width != o.margin_width || t.margin_height != o.margin_height) {
        layout(w);
        redraw = True;
    }
    return redraw;
}

} // namespace

extern "C" {

// Xt reads these records by position, so entries must keep their order. No constraint resources
// are added, so the constraint record is the manager's own size.
XrtTabManagerClassRec xrtTabManagerClassRec = {
    {
        /* superclass */ (WidgetClass)&xmManagerClassRec,
        /* class_name */ (String) "XrtTabManager",
        /* widget_size */ sizeof(XrtTabManagerRec),
        /* class_initialize */ ClassInitialize,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ Initialize,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ nullptr,
        /* num_actions */ 0,
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressMaximal,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ nullptr,
        /* resize */ Resize,
        /* expose */ Redisplay,
        /* set_values */ SetValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ XtInheritTranslations,
        /* query_geometry */ QueryGeometry,
        /* display_accelerator */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* geometry_manager */ GeometryManager,
        /* change_managed */ ChangeManaged,
        /* insert_child */ InsertChild,
        /* delete_child */ DeleteChild,
        /* extension */ nullptr,
    },
    {
        /* resources */ nullptr,
        /* num_resources */ 0,
        /* constraint_size */ sizeof(XmManagerConstraintRec),
        /* initialize */ nullptr,
        /* destroy */ nullptr,
        /* set_values */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* translations */ XtInheritTranslations,
        /* syn_resources */ nullptr,
        /* num_syn_resources */ 0,
        /* syn_constraint_resources */ nullptr,
        /* num_syn_constraint_resources */ 0,
        /* parent_process */ XmInheritParentProcess,
        /* extension */ nullptr,
    },
    {/* extension */ nullptr},
};

WidgetClass xmXrtTabManagerWidgetClass = (WidgetClass)&xrtTabManagerClassRec;

// The entry point for a user's choice: the event is handed on to the page callbacks, whereas
// SetValues passes null. Arguments that do not fit together are ignored without a warning.
void _XrtTabManagerActivate(Widget manager, Widget tab, XEvent *event)
{
    if (!manager || !XrtIsTabManager(manager) || !tab || XtParent(tab) != manager || !is_tab(tab))
        return;
    change_tab(manager, tab, event);
}

} // extern "C"
