// motif_minimal: the smallest Motif program, one form in an application
// shell titled "Minimal", for the start-up benchmark to compare with. It is
// no benchmark of its own (it runs until it is ended), so its name is not
// one of a benchmark's.
#include <Xm/Form.h>
#include <Xm/Xm.h>

int main(int argc, char **argv)
{
    XtAppContext app;
    Widget shell = XtVaOpenApplication(&app, "Minimal", nullptr, 0, &argc, argv, nullptr,
                                       applicationShellWidgetClass, XmNtitle, "Minimal", XmNwidth,
                                       400, XmNheight, 300, nullptr);
    Widget form = XmCreateForm(shell, (char *)"form", nullptr, 0);
    XtManageChild(form);
    XtRealizeWidget(shell);
    XtAppMainLoop(app);
    return 0;
}
