// windows_fixture.cpp: see windows_fixture.h.
#include "windows_fixture.h"

#include "auto_code.h"
#include "xylview_globals.h"
#include "xtest.h"

#include <Xrt/Graph.h>
#include <Xrt/PushButton.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// The first call does the work: it stores the display, then fills each global record from its
// builder, and later calls return at the early exit. Parents come before children, since each
// builder takes an existing shell widget.
Display *build_windows()
{
    static Display *display = nullptr;
    if (display)
        return display;
    display = xt_app().display;
    XrtGraphInitialize();
    XrtPushButtonInitialize();
    // Static storage keeps the argument strings and the array valid after this function returns.
    // The count passed is 1, as the closing null is not counted.
    static char arg0[] = "xylview";
    static char *argv[] = {arg0, nullptr};
    mainShell = create_mainShell(display, arg0, 1, argv);
    Widget top = mainShell->mainShell;
    printShell = create_printShell(top);
    aboutShell = create_aboutShell(top);
    openFileShell = create_openFileShell(top);
    plotShell = create_plotShell(top);
    Widget plot = plotShell->plotShell;
    iveditShell = create_iveditShell(plot);
    streditShell = create_streditShell(plot);
    selectShell = create_selectShell(plot);
    threadlistShell = create_threadlistShell(top);
    listShell = create_listShell(top);
    quitShell = create_quitShell(top);
    statusShell = create_statusShell(top);
    helpShell = create_helpShell(top);
    fileMsgShell = create_fileMsgShell(top);
    printpShell = create_printpShell(plot);
    hstatShell = create_hstatShell(plot);
    return display;
}

// The table reads every global record, so the windows must be built before it is filled. It is a
// plain local, filled afresh on each call.
Widget window_shell(const std::string &name)
{
    build_windows();
    struct Entry {
        const char *name;
        Widget shell;
    } const shells[] = {
        {"mainShell", mainShell->mainShell},           {"printShell", printShell->printShell},
        {"aboutShell", aboutShell->aboutShell},        {"openFileShell", openFileShell->openFileShell},
        {"plotShell", plotShell->plotShell},           {"iveditShell", iveditShell->iveditShell},
        {"streditShell", streditShell->streditShell},  {"selectShell", selectShell->selectShell},
        {"threadlistShell", threadlistShell->threadlistShell}, {"listShell", listShell->listShell},
        {"quitShell", quitShell->quitShell},           {"statusShell", statusShell->statusShell},
        {"helpShell", helpShell->helpShell},           {"fileMsgShell", fileMsgShell->fileMsgShell},
        {"printpShell", printpShell->printpShell},     {"hstatShell", hstatShell->hstatShell},
    };
    for (const Entry &e : shells)
        if (name == e.name)
            return e.shell;
    return nullptr;
}

std::string read_source_file(const std::string &relative)
{
    const char *src = getenv("XYL_SOURCE_DIR");
    std::ifstream in(std::string(src ? src : ".") + "/" + relative);
    std::stringstream s;
    // A file that failed to open inserts no characters, so the result is the empty string.
    s << in.rdbuf();
    return s.str();
}

// The tree of a window without the other windows whose shells hang from
// its shell (the timeline's dialogs, the plot window's dialogs): each has
// its own golden.
std::string own_tree(Widget shell)
{
    // A line starting with exactly two spaces and "popup " starts a skip. Lines indented by three
    // or more spaces are then dropped as its contents, and the first line indented less ends the
    // skip and is kept.
    std::istringstream in(xt_tree(shell));
    std::string line, out;
    bool skipping = false;
    while (std::getline(in, line)) {
        if (line.rfind("  popup ", 0) == 0) {
            skipping = true;
            continue;
        }
        if (skipping && line.rfind("   ", 0) == 0)
            continue;
        skipping = false;
        out += line + "\n";
    }
    return out;
}
