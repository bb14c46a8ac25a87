// The X test helpers on a plain Motif window: tree dump, getters,
// attachments, clicks and keys through XTest, pixel probes through the
// colormap and screenshots.
#include <gtest/gtest.h>

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>

#include "xtest.h"

#include <fstream>

namespace {

struct Win {
    Widget form, label, button, text;
    int pressed = 0;
};

void pressed(Widget, XtPointer client, XtPointer)
{
    ((Win *)client)->pressed++;
}

// Builds the window on the first call and returns the same one afterwards, so clicks and typed
// text carry over when several tests run in one process.
Win &win()
{
    static Win *w;
    if (w)
        return *w;
    w = new Win;
    XtApp &app = xt_app();
    w->form = XmCreateForm(app.shell, (char *)"form", nullptr, 0);
    // The newline becomes a separator between two lines of the compound string, which the getter
    // test expects back as a newline.
    XmString s = XmStringCreateLtoR((char *)"two\nlines", (char *)XmFONTLIST_DEFAULT_TAG);
    Pixel red = 0;
    // The size includes the terminating null, so it is 4 for this colour name. The converter
    // writes the pixel into red through the address held in to.
    XrmValue from{(unsigned)sizeof("red"), (XPointer) "red"}, to{sizeof(Pixel), (XPointer)&red};
    XtConvertAndStore(w->form, XtRString, &from, XtRPixel, &to);
    w->label = XtVaCreateManagedWidget("label", xmLabelWidgetClass, w->form, XmNlabelString, s, XmNbackground, red,
                                       XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 7, XmNleftAttachment,
                                       XmATTACH_POSITION, XmNleftPosition, 20, nullptr);
    // The label keeps its own copy, so the string can be freed here.
    XmStringFree(s);
    w->button = XtVaCreateManagedWidget("button", xmPushButtonWidgetClass, w->form, XmNtopAttachment,
                                        XmATTACH_WIDGET, XmNtopWidget, w->label, nullptr);
    XtAddCallback(w->button, XmNactivateCallback, pressed, w);
    w->text = XtVaCreateManagedWidget("text", xmTextFieldWidgetClass, w->form, XmNtopAttachment, XmATTACH_WIDGET,
                                      XmNtopWidget, w->button, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    // Managed after its children exist, so the form works out the attachments with the whole set
    // at once.
    XtManageChild(w->form);
    xt_show(app.shell, 10, 20);
    return *w;
}

TEST(Harness, TreeDump)
{
    Win &w = win();
    EXPECT_EQ(xt_tree(XtParent(w.form)), "xtest (ApplicationShell)\n"
                                          "  form (XmForm) managed\n"
                                          "    label (XmLabel) managed\n"
                                          "    button (XmPushButton) managed\n"
                                          "    text (XmTextField) managed\n");
    EXPECT_EQ(xt_find(XtParent(w.form), "text"), w.text);
    EXPECT_EQ(xt_find(XtParent(w.form), "nothing"), nullptr);
}

TEST(Harness, Getters)
{
    Win &w = win();
    EXPECT_EQ(xt_get_xmstring(w.label, XmNlabelString), "two\nlines");
    // Printed as edge, kind and value: 7 is the offset from the form's top, 20 the position on the
    // form's scale.
    EXPECT_EQ(xt_attachments(w.label), "top=form 7 left=position 20");
    EXPECT_EQ(xt_attachments(w.button), "top=widget:label left=form");   // Motif's default left
    EXPECT_EQ(xt_attachments(w.text), "top=widget:button bottom=form left=form");
    EXPECT_EQ(xt_get_uchar(w.label, XmNtopAttachment), XmATTACH_FORM);
    EXPECT_TRUE(xt_get_bool(w.button, XmNsensitive));
}

TEST(Harness, ClickAndKeys)
{
    Win &w = win();
    ASSERT_TRUE(xt_click(w.button));
    EXPECT_EQ(w.pressed, 1);
    // Pressed on the label, released there: not the button's click.
    ASSERT_TRUE(xt_click(w.label));
    EXPECT_EQ(w.pressed, 1);
    ASSERT_TRUE(xt_click(w.text));
    ASSERT_TRUE(xt_key(w.text, "a"));
    ASSERT_TRUE(xt_key(w.text, "b", XT_SHIFT));
    char *v = XmTextFieldGetString(w.text);
    EXPECT_STREQ(v, "aB");
    // XmTextFieldGetString returns an allocated copy that the caller frees.
    XtFree(v);
    // A point outside the widget is refused.
    EXPECT_FALSE(xt_click(w.button, 5000, 5000));
}

TEST(Harness, PixelsAndScreenshot)
{
    Win &w = win();
    EXPECT_EQ(xt_pixel(w.label, 1, 1), 0xFF0000u);
    std::string path = xt_screenshot(XtParent(w.form), "harness");
    ASSERT_FALSE(path.empty());
    std::ifstream in(path, std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    // A PNG signature begins with a byte outside ASCII followed by the letters PNG, so the
    // comparison skips the first byte.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    // The depth in the name keeps screenshots of runs at different depths apart.
    EXPECT_NE(path.find("-d" + std::to_string(xt_depth()) + ".png"), std::string::npos);
}

} // namespace
