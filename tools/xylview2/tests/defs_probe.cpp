// defs_probe: the viewer's start-up steps of the configuration registry,
// run as their own process so that the program's own directory decides
// where the configuration directory is (tests copy or hard-link it as
// T/a/b/defs_probe beside T/lib/yvconfig/).
//
//   defs_probe [-w config_file] ... [-t trace] [-c entry] ... [-n count]
//
// After start-up (run directory, windows, defs_init_setup, the -w files in
// order, defs_init_make_menu) it prints "menu: none" or "menu:" and one
// "entry <label>" line per button of "Load Intervals"; "registered <path>"
// per registered file; with -t, loads the trace and prints "listed N";
// each -c activates the entry labelled so (before -t when given first)
// and prints "listed N" again. -n count:path registers path count times.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <Xm/Xm.h>

#include "ZuFindYourself.h"
#include "defs.h"
#include "intervals_fixture.h"
#include "windows_fixture.h"
#include "xtest.h"
#include "xylview_globals.h"

static void s_print_registry()
{
    for (int i = 0; i < defs_config_count(); i++)
        printf("registered %s\n", defs_config_path(i));
}

static Widget s_menu_button(Widget pulldown, const char *label)
{
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(pulldown, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    for (Cardinal i = 0; i < n; i++)
        if (label_text(kids[i]) == label)
            return kids[i];
    return nullptr;
}

int main(int argc, char **argv)
{
    ZuGetRunDirectory(argv[0]);
    build_windows();
    defs_init_setup();
    int i = 1;
    for (; i + 1 < argc && strcmp(argv[i], "-w") == 0; i += 2)
        defs_init_add_file(argv[i + 1]);
    defs_init_make_menu();

    Widget cascade = XtNameToWidget(mainShell->mainMenuBar, "mainConfigCB");
    Widget pulldown = nullptr;
    if (!cascade || !XtIsManaged(cascade)) {
        printf("menu: none\n");
    } else {
        printf("menu:\n");
        XtVaGetValues(cascade, XmNsubMenuId, &pulldown, nullptr);
        printf("label %s\n", label_text(cascade).c_str());
        WidgetList kids = nullptr;
        Cardinal n = 0;
        XtVaGetValues(pulldown, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
        for (Cardinal k = 0; k < n; k++)
            printf("entry %s %s\n", XtName(kids[k]), label_text(kids[k]).c_str());
    }
    for (; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "-t") == 0) {
            if (!load_for_intervals(argv[i + 1])) {
                printf("load failed\n");
                return 1;
            }
            printf("listed %d\n", G_interval_count);
        } else if (strcmp(argv[i], "-c") == 0) {
            Widget b = pulldown ? s_menu_button(pulldown, argv[i + 1]) : nullptr;
            if (!b) {
                printf("no entry %s\n", argv[i + 1]);
                return 1;
            }
            XtCallCallbacks(b, XmNactivateCallback, nullptr);
            printf("listed %d\n", G_interval_count);
        } else if (strcmp(argv[i], "-n") == 0) {
            // count:path
            char *colon = strchr(argv[i + 1], ':');
            int count = atoi(argv[i + 1]);
            for (int k = 0; colon && k < count; k++)
                defs_init_add_file(colon + 1);
        }
    }
    s_print_registry();
    fflush(stdout);
    return 0;
}
