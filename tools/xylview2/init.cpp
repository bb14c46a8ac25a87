// init.cpp: the command line of the viewer (options, the trace operand and
// the -w sub-options), the set-up that must wait until the windows are
// realized, and the one-shot work procedure that loads the trace named on
// the command line.
#include "init.h"

#include <Xm/Xm.h>
#include <Xrt/Graph.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "defs.h"
#include "load.h"
#include "pan.h"
#include "pathutil.h"
#include "plot.h"
#include "select.h"
#include "status.h"
#include "xmisc.h"
#include "xylview_globals.h"

namespace {

// Command line: the trace file points into the argument vector; the
// executable and link map are private copies.
char *s_tracefile = nullptr;
char *s_executable = nullptr;
char *s_linkmap = nullptr;

const char k_version[] = "XYLView 2.0";
const char k_build_date[] = "Aug 18 2000";

// The translation tables below call these actions by name, so a name changed here must change in
// the table that uses it too.
XtActionsRec actions[] = {
    {(String) "pan_move_pan_begin", pan_move_pan_begin},
    {(String) "pan_move_pan_update", pan_move_pan_update},
    {(String) "pan_move_pan_end", pan_move_pan_end},
    {(String) "select_pick_event", select_pick_event},
    {(String) "select_picktoggle_event", select_picktoggle_event},
    {(String) "plot_pick_activity", plot_pick_activity},
};

// The Shift line has to come before the plain one: the toolkit takes the first entry that matches,
// and a Btn1Up without modifiers also matches a click with Shift held. ModifyStart, ZoomUpdate and
// ModifyEnd are not in the actions table, so the graph widget has to supply them.
const char graph_translations[] =
    "Shift<Btn1Up>:\t\tselect_picktoggle_event()\t\n"
    "\t<Btn1Up>:\t\tselect_pick_event()\t\t\n"
    "\t<Btn2Down>:\t\tModifyStart(Zoom)\t\n"
    "\t<Btn2Motion>:\t\tZoomUpdate()\t\t\n"
    "\t<Btn2Up>:\t\tModifyEnd(Zoom)";

const char panner_translations[] =
    "<Btn2Down>:\t\tModifyStart(Zoom)\t\n"
    "\t<Btn2Motion>:\t\tZoomUpdate()\t\t\n"
    "\t<Btn2Up>:\t\tModifyEnd(Zoom)\t\t\n"
    "\t<Btn1Down>:\t\tpan_move_pan_begin()\t\n"
    "\t<Btn1Motion>:\t\tpan_move_pan_update()\t\n"
    "\t<Btn1Up>:\t\tpan_move_pan_end()";

const char plotter_translations[] = "<Btn1Up>:\t\tplot_pick_activity()";

XrtDataStyle grid_style = {XRT_LPAT_SOLID, XRT_FPAT_SOLID, "grey", 1, XRT_POINT_NONE, "white", 7,
                           0, nullptr};

void s_usage();
void s_parse_args(int argc, char **argv);
void s_parse_wizard(char *list);
Boolean s_load_tracefile_workproc(XtPointer client_data);

} // namespace

// May not return: -V, -h and a malformed command line end the process here, before any window is
// realized.
void init_xylview(XtAppContext, int argc, char **argv)
{
    s_parse_args(argc, argv);
}

void init_deferred(XtAppContext app, int argc, char **argv)
{
    (void)argc;
    // Registered before the tables are merged, because a realized widget looks up its action names
    // as soon as its translations change.
    XtAppAddActions(app, actions, XtNumber(actions));

    struct {
        Widget w;
        const char *text;
    } merges[] = {
        {mainShell->mainTimelineGraph, graph_translations},
        {mainShell->mainPannerGraph, panner_translations},
        {plotShell->plotGraph, plotter_translations},
    };
    // Overriding replaces just the bindings that collide with the new ones; the widget's other
    // bindings stay.
    for (auto &m : merges)
        XtOverrideTranslations(m.w, XtParseTranslationTable(m.text));

    XtVaSetValues(mainShell->mainTimelineGraph, XmNxrtYGridDataStyle, &grid_style, nullptr);

    char title[1024];
    // Without a program name the base is empty and the title is "About " alone.
    const char *base = argv && argv[0] ? pathutil_get_basename(argv[0]) : "";
    snprintf(title, sizeof title, "About %s", base);
    XmString t = xmisc_xmstring(title);
    XtVaSetValues(aboutShell->aboutDT, XmNdialogTitle, t, nullptr);
    // The widget keeps its own copy of a compound string, so this one is released right after it
    // is set.
    XmStringFree(t);
    XmString v = xmisc_xmstring(k_version);
    XtVaSetValues(aboutShell->aboutLabel, XmNlabelString, v, nullptr);
    XmStringFree(v);

    XtUnmanageChild(fileMsgShell->fileMB_help_button);
    XtUnmanageChild(fileMsgShell->fileMB_ok_button);
    load_watch_tracefile(XtDisplay(mainShell->mainShell));

    // A work procedure runs when no events are pending, so the windows can be drawn before the
    // load occupies the program.
    if (s_tracefile)
        XtAppAddWorkProc(app, s_load_tracefile_workproc, nullptr);
    else
        XtManageChild(openFileShell->openFileFSB);
}

const char *init_tracefile()
{
    return s_tracefile;
}

const char *init_executable()
{
    return s_executable;
}

const char *init_linkmap()
{
    return s_linkmap;
}

Boolean init_load_tracefile_workproc(XtPointer client_data)
{
    return s_load_tracefile_workproc(client_data);
}

namespace {

void s_usage()
{
    fprintf(stderr, "Usage: xylview [-V] [-h] [-w wizard-options] [-f tracefile]\n");
    exit(1);
}

// An error is only noted while options are read, and usage is printed at the end, so the effects
// of later options, such as the -w help text, still happen first.
void s_parse_args(int argc, char **argv)
{
    int error = 0;
    int c;
    // "+": stop at the first operand, as the standard parser does.
    while ((c = getopt(argc, argv, "+c:f:m:zx:hw:V")) != -1) {
        switch (c) {
        case 'f':
            // With -f given twice the last one wins; nothing is freed, as the string belongs to
            // the argument vector.
            s_tracefile = optarg;
            break;
        case 'z':
            G_start_vid = 1;
            break;
        case 'V':
            fprintf(stderr, "%s version: %s (Build: %s)\n", pathutil_get_basename(argv[0]), k_version,
                    k_build_date);
            // Order matters: "-V -h" prints the version and exits with 0, while "-h -V" prints the
            // version and then ends in usage with status 1.
            if (!error)
                exit(0);
            break;
        case 'w':
            s_parse_wizard(optarg);
            break;
        default:  // -h, -c, -m, -x, unknown options, missing arguments
            error = 1;
            break;
        }
    }
    int operands = argc - optind;
    // "xylview a" loads a, but "xylview -f a b" has one operand and a trace already set, so it
    // falls to the error branch, as do two operands.
    if (operands == 1 && !s_tracefile)
        s_tracefile = argv[optind];
    else if (operands > 0)
        error = 1;
    if (error)
        s_usage();
}

// Copies a path value into a new string, replacing the earlier one.
void s_replace_copy(char **slot, const char *value)
{
    // The old string goes first, so value must not point into it. Freeing the initial null is
    // harmless.
    free(*slot);
    *slot = strdup(value);
}

// The -w list: comma-separated sub-options NAME or NAME=VALUE. A value
// keeps everything after the first "="; an empty token is an unknown
// sub-option without a value.
void s_parse_wizard(char *list)
{
    if (!list || !*list)
        return;
    const char *p = list;
    for (;;) {
        // Each round takes the text up to the next comma, or to the end of the list; "a,b" gives
        // "a", then "b".
        const char *end = strchr(p, ',');
        size_t len = end ? (size_t)(end - p) : strlen(p);
        std::string token(p, len);
        const char *value = nullptr;
        size_t eq = token.find('=');
        if (eq != std::string::npos) {
            // Overwriting the "=" splits the token in place: "link_map=a=b" becomes the name
            // "link_map" and the value "a=b". Both point into token, which dies at the end of the
            // round, so a value that is kept must be copied.
            token[eq] = '\0';
            value = token.c_str() + eq + 1;
        }
        const char *name = token.c_str();
        if (strcmp(name, "help") == 0) {
            fprintf(stderr,
                    "\n-w help           -- prints this message\n"
                    "-w config_file    -- loads a config file (no docs on syntax)\n"
                    "-w link_map       -- specify an ascii link map for decoding symbols\n"
                    "-w executable     -- specify an ELF executable with a symbol table\n");
        } else if (strcmp(name, "config_file") == 0 || strcmp(name, "link_map") == 0 ||
                   strcmp(name, "executable") == 0) {
            // "link_map" and "link_map=" both end here, the first with a null value and the second
            // with an empty one. Past this test the first letter is enough to tell the three names
            // apart; a new name sharing one would take the wrong branch.
            if (!value || !*value)
                fprintf(stderr, "-w %s: missing value\n", name);
            else if (name[0] == 'c')
                (void)defs_init_add_file(value);
            else if (name[0] == 'l')
                s_replace_copy(&s_linkmap, value);
            else
                s_replace_copy(&s_executable, value);
        } else {
            fprintf(stderr, "Unknown wizard option passed to -w: %s\n", value ? value : "NULL");
        }
        // Tested after the token is handled, so the last one is not lost; a trailing comma yields
        // one more, empty token.
        if (!end)
            break;
        p = end + 1;
    }
}

// The load runs to its end inside this call, and the status window is hidden whether or not it
// succeeded, since load_tracefile shows its own failure dialog. With no trace named,
// load_tracefile returns at once.
Boolean s_load_tracefile_workproc(XtPointer)
{
    status_show(mainShell->mainShell, statusShell->statusShell, "loading tracefile ... ");
    load_tracefile(s_tracefile, s_executable, s_linkmap);
    status_hide(statusShell->statusFrame);
    return True;
}

} // namespace
