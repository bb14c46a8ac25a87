// pushbutton.cpp: the kit's push button class (xmXrtPushButtonWidgetClass):
// Motif's push button under the kit's class name, the superclass of the
// tab button.
#include <Xrt/PushButtonP.h>

#include <Xm/XmP.h>

extern "C" {

XrtPushButtonClassRec xrtPushButtonClassRec = {
    {
        /* superclass */ (WidgetClass)&xmPushButtonClassRec,
        /* class_name */ (String) "XrtPushButton",
        /* widget_size */ sizeof(XrtPushButtonRec),
        /* class_initialize */ nullptr,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ nullptr,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ nullptr,
        /* num_actions */ 0,
        /* resources */ nullptr,
        /* num_resources */ 0,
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
        /* tm_table */ XtInheritTranslations,
        /* query_geometry */ XtInheritQueryGeometry,
        /* display_accelerator */ XtInheritDisplayAccelerator,
        /* extension */ nullptr,
    },
    {
        /* border_highlight */ XmInheritBorderHighlight,
        /* border_unhighlight */ XmInheritBorderUnhighlight,
        /* translations */ XtInheritTranslations,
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
};

WidgetClass xmXrtPushButtonWidgetClass = (WidgetClass)&xrtPushButtonClassRec;

void XrtPushButtonInitialize(void)
{
    XtInitializeWidgetClass(xmXrtPushButtonWidgetClass);
}

} // extern "C"
