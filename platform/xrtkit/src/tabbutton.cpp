// tabbutton.cpp: the tab button class (xmXrtTabButtonWidgetClass): a push
// button that names a page of its tab manager and makes itself the
// manager's active tab when activated.
#include <Xrt/TabButtonP.h>
#include <Xrt/TabManagerP.h>

#include <Xm/XmP.h>

namespace {

#define OFF(field) XtOffsetOf(XrtTabButtonRec, tab_button.field)

XtResource resources[] = {
    {(String)XmNxrtGearPageWidget, (String)XmCXrtGearPageWidget, (String)XtRWidget, sizeof(Widget),
     OFF(page_widget), (String)XtRImmediate, (XtPointer) nullptr},
    {(String)XmNxrtGearPageNumber, (String)XmCXrtGearPageNumber, (String)XtRInt, sizeof(int), OFF(page_number),
     (String)XtRImmediate, (XtPointer)0},
};

// Button 1 released over the tab, or the keyboard's select or activate:
// the tab becomes active first, then the push button's own Activate runs
// the activateCallback.
void TabSelect(Widget w, XEvent *ev, String *, Cardinal *)
{
    if (ev && ev->type == ButtonRelease) {
        int x = ev->xbutton.x, y = ev->xbutton.y;
        if (x < 0 || y < 0 || x >= (int)w->core.width || y >= (int)w->core.height)
            return;
    }
    Widget parent = XtParent(w);
    if (parent && XrtIsTabManager(parent))
        _XrtTabManagerActivate(parent, w, ev);
}

XtActionsRec actions[] = {{(String) "XrtTabSelect", TabSelect}};

char translations[] = "<Btn1Down>:\tArm()\n"
                      "<Btn1Up>:\tXrtTabSelect() Activate() Disarm()\n"
                      ":<Key>osfSelect:\tXrtTabSelect() ArmAndActivate()\n"
                      ":<Key>osfActivate:\tXrtTabSelect() ArmAndActivate()\n"
                      "<EnterWindow>:\tEnter()\n"
                      "<LeaveWindow>:\tLeave()";

void Initialize(Widget, Widget w, ArgList, Cardinal *)
{
    ((XrtTabButtonWidget)w)->tab_button.active = False;
}

} // namespace

extern "C" {

XrtTabButtonClassRec xrtTabButtonClassRec = {
    {
        /* superclass */ (WidgetClass)&xrtPushButtonClassRec,
        /* class_name */ (String) "XrtTabButton",
        /* widget_size */ sizeof(XrtTabButtonRec),
        /* class_initialize */ nullptr,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ Initialize,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ actions,
        /* num_actions */ XtNumber(actions),
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressMaximal,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ nullptr,
        /* resize */ XtInheritResize,
        /* expose */ XtInheritExpose,
        /* set_values */ nullptr,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ XtInheritAcceptFocus,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ translations,
        /* query_geometry */ XtInheritQueryGeometry,
        /* display_accelerator */ XtInheritDisplayAccelerator,
        /* extension */ nullptr,
    },
    {
        /* border_highlight */ XmInheritBorderHighlight,
        /* border_unhighlight */ XmInheritBorderUnhighlight,
        // Motif's primitive merges these over the core translations when a
        // widget is made, so they must be the tab's own as well.
        /* translations */ translations,
        /* arm_and_activate */ XmInheritArmAndActivate,
        /* syn_resources */ nullptr,
        /* num_syn_resources */ 0,
        /* extension */ nullptr,
    },
    {
        /* setOverrideCallback */ XmInheritSetOverrideCallback,
        /* menuProcs */ XmInheritMenuProc,
        /* translations */ XtInheritTranslations,
        /* extension */ nullptr,
    },
    {/* extension */ nullptr},
    {/* extension */ nullptr},
    {/* extension */ nullptr},
};

WidgetClass xmXrtTabButtonWidgetClass = (WidgetClass)&xrtTabButtonClassRec;

} // extern "C"
