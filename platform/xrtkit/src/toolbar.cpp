// toolbar.cpp: the toolbar class (xmXrtToolbarWidgetClass): one row of
// children in an order of its own, set by each child's xrtGearPosition.
#include <Xrt/ToolbarP.h>

#include <Xm/XmP.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Lays out managed children in one row, from left to right, following an array of its own (order)
// and not the composite's child list. InsertChild and DeleteChild keep that array in step with the
// children, managed or not, and ConstraintSetValues moves a child within it when its position
// changes. places computes the geometry from the array without touching a widget; layout applies
// it and GeometryManager checks requests against it. Where the wanted size may have changed,
// ask_size runs before layout, because vertical centring depends on the height the parent granted.
#define OFF(field) XtOffsetOf(XrtToolbarRec, toolbar.field)

XtResource resources[] = {
    {(String)XmNmarginWidth, (String)XmCMarginWidth, (String)XmRHorizontalDimension, sizeof(Dimension),
     OFF(margin_width), (String)XtRImmediate, (XtPointer)2},
    {(String)XmNmarginHeight, (String)XmCMarginHeight, (String)XmRVerticalDimension, sizeof(Dimension),
     OFF(margin_height), (String)XtRImmediate, (XtPointer)0},
    {(String)XmNspacing, (String)XmCSpacing, (String)XmRHorizontalDimension, sizeof(Dimension), OFF(spacing),
     (String)XtRImmediate, (XtPointer)2},
};

// One value per child, held in the child's constraint record. The cast through intptr_t widens the
// integer to pointer size before it becomes an XtPointer.
XtResource constraints[] = {
    {(String)XmNxrtGearPosition, (String)XmCXrtGearPosition, (String)XtRInt, sizeof(int),
     XtOffsetOf(XrtToolbarConstraintRec, toolbar.position), (String)XtRImmediate,
     (XtPointer)(intptr_t)XRTGEAR_POSITION_LAST},
};

XrtToolbarPart &tb(Widget w)
{
    return ((XrtToolbarWidget)w)->toolbar;
}

// Valid only for children of a toolbar, whose constraint records have this layout.
int position_of(Widget child)
{
    return ((XrtToolbarConstraint)child->core.constraints)->toolbar.position;
}

void order_remove(Widget w, Widget child)
{
    XrtToolbarPart &t = tb(w);
    for (Cardinal i = 0; i < t.num_order; i++)
        if (t.order[i] == child) {
            // Closes the gap by moving the tail down one place; order among the others is kept. A
            // child that is not in the array leaves it unchanged.
            std::copy(t.order + i + 1, t.order + t.num_order, t.order + i);
            t.num_order--;
            return;
        }
}

// Position -1 or past the end appends; n inserts before the child at n.
void order_insert(Widget w, Widget child)
{
    XrtToolbarPart &t = tb(w);
    // Capacity goes 8, 16, 32 and so on. XtRealloc accepts the null pointer of an empty toolbar
    // and then simply allocates. The check must come before the shift, which writes one slot past
    // the current end.
    if (t.num_order == t.order_size) {
        t.order_size = t.order_size ? 2 * t.order_size : 8;
        t.order = (WidgetList)XtRealloc((char *)t.order, sizeof(Widget) * t.order_size);
    }
    int pos = position_of(child);
    // The sign is tested before the cast, as a negative number would turn into a huge Cardinal.
    // With A B C in the array, position 1 gives A, child, B, C. The other children's position
    // resources are not renumbered.
    Cardinal at = (pos < 0 || (Cardinal)pos >= t.num_order) ? t.num_order : (Cardinal)pos;
    // Copies from the back because source and target overlap to the right; a forward copy would
    // overwrite entries before they were moved.
    std::copy_backward(t.order + at, t.order + t.num_order, t.order + t.num_order + 1);
    t.order[at] = child;
    t.num_order++;
}

// Outer size, with both borders included. Callers that configure the child have to take the
// borders off again.
void child_size(Widget c, int *w, int *h)
{
    XtWidgetGeometry g;
    XtQueryGeometry(c, nullptr, &g);
    *w = ((g.request_mode & CWWidth) ? g.width : c->core.width) + 2 * c->core.border_width;
    *h = ((g.request_mode & CWHeight) ? g.height : c->core.height) + 2 * c->core.border_width;
}

void preferred(Widget w, Dimension *pw, Dimension *ph)
{
    XrtToolbarPart &t = tb(w);
    int width = 0, height = 0, n = 0;
    for (Cardinal i = 0; i < t.num_order; i++) {
        Widget c = t.order[i];
        if (!XtIsManaged(c))
            continue;
        int cw, ch;
        child_size(c, &cw, &ch);
        // n++ is zero for the first managed child, so spacing is counted only between children.
        // Widths 30, 40 and 20 with spacing and margin 2 give 90 + 4 + 4 = 98.
        width += cw + (n++ ? t.spacing : 0);
        height = std::max(height, ch);
    }
    *pw = std::max(1, width + 2 * t.margin_width);
    *ph = std::max(1, height + 2 * t.margin_height);
}

// Position and size as XtConfigureWidget takes them, so width and height exclude the border.
struct Place {
    Widget child;
    int x, y, width, height;
};

// Where each managed child goes, in the toolbar's order.
std::vector<Place> places(Widget w)
{
    XrtToolbarPart &t = tb(w);
    std::vector<Place> out;
    int x = t.margin_width;
    for (Cardinal i = 0; i < t.num_order; i++) {
        Widget c = t.order[i];
        // An unmanaged child takes neither room nor a gap but keeps its slot in the array, so it
        // returns to the same place when managed again.
        if (!XtIsManaged(c))
            continue;
        int cw, ch;
        child_size(c, &cw, &ch);
        int b = c->core.border_width;
        // Centred vertically: a child 20 high in a toolbar of 30 gets y 5. The cast keeps the sum
        // signed, so a child taller than the toolbar gets a negative y and is cut off evenly at
        // top and bottom.
        out.push_back({c, x, ((int)w->core.height - ch) / 2, std::max(1, cw - 2 * b), std::max(1, ch - 2 * b)});
        x += cw + t.spacing;
    }
    return out;
}

void layout(Widget w)
{
    for (const Place &p : places(w))
        XtConfigureWidget(p.child, p.x, p.y, p.width, p.height, p.child->core.border_width);
}

void ask_size(Widget w)
{
    Dimension pw, ph;
    preferred(w, &pw, &ph);
    // Asks whenever the wanted size differs, so the toolbar may shrink as well as grow. An
    // XtGeometryAlmost answer is accepted by asking again for exactly the offered size; after a
    // refusal the present size stays and layout works with that.
    if (pw != w->core.width || ph != w->core.height) {
        Dimension rw, rh;
        if (XtMakeResizeRequest(w, pw, ph, &rw, &rh) == XtGeometryAlmost)
            XtMakeResizeRequest(w, rw, rh, nullptr, nullptr);
    }
}

void Initialize(Widget, Widget w, ArgList, Cardinal *)
{
    XrtToolbarPart &t = tb(w);
    // Must be null and zero before the first child arrives, since order_insert passes the pointer
    // to XtRealloc.
    t.order = nullptr;
    t.num_order = t.order_size = 0;
}

void Destroy(Widget w)
{
    XtFree((char *)tb(w).order);
    tb(w).order = nullptr;
}

void InsertChild(Widget child)
{
    ((CompositeWidgetClass)xmManagerWidgetClass)->composite_class.insert_child(child);
    // Xt fills in a child's constraint resources before it calls insert_child, so the position can
    // already be read here.
    order_insert(XtParent(child), child);
}

void DeleteChild(Widget child)
{
    order_remove(XtParent(child), child);
    ((CompositeWidgetClass)xmManagerWidgetClass)->composite_class.delete_child(child);
}

void ChangeManaged(Widget w)
{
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
    Widget w = XtParent(child);
    if (req->request_mode & (CWX | CWY)) {
        // Only the place the toolbar gives: after a change of
        // xrtGearPosition the toolbar has moved the child itself, and the
        // toolkit asks to keep that position.
        for (const Place &p : places(w))
            if (p.child == child) {
                // Only the coordinates named in the request are compared. For a child placed at x
                // 34, a request for x 34 passes and one for x 40 is refused, along with any size
                // asked for in the same request.
                bool ok = (!(req->request_mode & CWX) || req->x == p.x) && (!(req->request_mode & CWY) || req->y == p.y);
                if (!ok)
                    return XtGeometryNo;
                if (req->request_mode & XtCWQueryOnly)
                    return XtGeometryYes;
                if (req->request_mode & CWX)
                    child->core.x = req->x;
                if (req->request_mode & CWY)
                    child->core.y = req->y;
                // A request for position alone ends here. One that also changes size goes on to
                // the code below, which may resize the toolbar and lays out the whole row again.
                if (!(req->request_mode & (CWWidth | CWHeight | CWBorderWidth)))
                    return XtGeometryYes;
            }
    }
    if (req->request_mode & XtCWQueryOnly)
        return XtGeometryYes;
    // Written before ask_size, because child_size uses these fields where the child's query answer
    // omits a dimension.
    if (req->request_mode & CWWidth)
        child->core.width = req->width;
    if (req->request_mode & CWHeight)
        child->core.height = req->height;
    if (req->request_mode & CWBorderWidth)
        child->core.border_width = req->border_width;
    ask_size(w);
    layout(w);
    return XtGeometryDone;
}

XtGeometryResult QueryGeometry(Widget w, XtWidgetGeometry *, XtWidgetGeometry *reply)
{
    Dimension pw, ph;
    preferred(w, &pw, &ph);
    reply->request_mode = CWWidth | CWHeight;
    reply->width = pw;
    reply->height = ph;
    return XtGeometryAlmost;
}

Boolean ConstraintSetValues(Widget old, Widget, Widget child, ArgList, Cardinal *)
{
    if (position_of(old) != position_of(child)) {
        Widget w = XtParent(child);
        // Removed first, so the new position counts among the other children. Moving A to 2 in A B
        // C D leaves B C D, then inserts before D, giving B C A D. The row's total size does not
        // depend on the order, so no resize request is needed.
        order_remove(w, child);
        order_insert(w, child);
        layout(w);
    }
    return False;
}

Boolean SetValues(Widget old, Widget, Widget w, ArgList, Cardinal *)
{
    XrtToolbarPart &o = tb(old), &t = tb(w);
    // These three feed into preferred, so the parent is asked again before the row is laid out.
    // True makes Xt redisplay the toolbar.
    if (o.margin_width != t.margin_width || o.margin_height != t.margin_height || o.spacing != t.spacing) {
        ask_size(w);
        layout(w);
        return True;
    }
    return False;
}

void Redisplay(Widget w, XEvent *ev, Region region)
{
    // Gadget children have no windows, so they are drawn from the toolbar's own expose handling.
    XmeRedisplayGadgets(w, ev, region);
}

} // namespace

extern "C" {

// The constraint part registers the position resource and sets the record size that position_of
// depends on. Entries are positional and must keep their order.
XrtToolbarClassRec xrtToolbarClassRec = {
    {
        /* superclass */ (WidgetClass)&xmManagerClassRec,
        /* class_name */ (String) "XrtToolbar",
        /* widget_size */ sizeof(XrtToolbarRec),
        /* class_initialize */ nullptr,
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
        /* destroy */ Destroy,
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
        /* resources */ constraints,
        /* num_resources */ XtNumber(constraints),
        /* constraint_size */ sizeof(XrtToolbarConstraintRec),
        /* initialize */ nullptr,
        /* destroy */ nullptr,
        /* set_values */ ConstraintSetValues,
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

WidgetClass xmXrtToolbarWidgetClass = (WidgetClass)&xrtToolbarClassRec;

} // extern "C"
