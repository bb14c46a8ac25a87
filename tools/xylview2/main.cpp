// main.cpp: the entry of xylview: sets up the removal of its temporary
// files when a signal ends it, opens the display, builds every window
// once, finds the configuration directory, parses the command line,
// realizes the two top-level windows, finishes the set-up that needs them
// and runs the event loop.
#include <X11/Intrinsic.h>
#include <Xrt/Graph.h>
#include <Xrt/PushButton.h>

#include <cstdio>
#include <cstdlib>

#include "ZuFindYourself.h"
#include "auto_code.h"
#include "defs.h"
#include "init.h"
#include "tempfile.h"
#include "xylview_globals.h"

// The display opened at start; read only here.
Display *display = nullptr;

int main(int argc, char **argv)
{
    // A program started with an empty argument vector still has a name.
    static char fallback_name[] = "xylview";
    static char *fallback_argv[] = {fallback_name, nullptr};
    if (argc < 1 || !argv || !argv[0]) {
        argc = 1;
        argv = fallback_argv;
    }

    // The viewer's temporary files go also when a signal ends it.
    tempfile_catch_signals();

    XtToolkitInitialize();
    G_app_context = XtCreateApplicationContext();
    // The toolkit takes its own options (-display, -geometry, -xrm, ...)
    // out of the argument vector here, before the viewer parses it.
    display = XtOpenDisplay(G_app_context, nullptr, "xylview", "XYLView", nullptr, 0, &argc, argv);
    if (!display) {
        printf("%s: can't open display, exiting...\n", argv[0]);
        fflush(stdout);
        exit(-1);
    }

    XrtGraphInitialize();
    XrtPushButtonInitialize();

    mainShell = create_mainShell(display, (char *)"xylview", argc, argv);
    Widget main_w = mainShell->mainShell;
    printShell = create_printShell(main_w);
    aboutShell = create_aboutShell(main_w);
    openFileShell = create_openFileShell(main_w);
    plotShell = create_plotShell(main_w);
    Widget plot_w = plotShell->plotShell;
    iveditShell = create_iveditShell(plot_w);
    streditShell = create_streditShell(plot_w);
    selectShell = create_selectShell(plot_w);
    threadlistShell = create_threadlistShell(main_w);
    listShell = create_listShell(main_w);
    quitShell = create_quitShell(main_w);
    statusShell = create_statusShell(main_w);
    helpShell = create_helpShell(main_w);
    fileMsgShell = create_fileMsgShell(main_w);
    printpShell = create_printpShell(plot_w);
    hstatShell = create_hstatShell(plot_w);

    // Cached for the configuration set-up, which asks again without a name.
    ZuGetRunDirectory(argv[0]);
    defs_init_setup();
    defs_init_make_menu();

    init_xylview(G_app_context, argc, argv);

    XtRealizeWidget(main_w);
    XtRealizeWidget(plot_w);

    init_deferred(G_app_context, argc, argv);

    XtAppMainLoop(G_app_context);
    exit(0);
}
