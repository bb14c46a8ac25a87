// viewer_process.h: runs the built xylview as a process on the test's X
// server and watches, as another client, the top-level windows it maps and
// unmaps (SubstructureNotify on the root window).
#ifndef XYLVIEW_VIEWER_PROCESS_H
#define XYLVIEW_VIEWER_PROCESS_H

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

// One map or unmap of a top-level window: "map Title" or "unmap Title".
using WindowEvents = std::vector<std::string>;

struct ViewerRun {
    bool exited = false;        // ended by itself (else it was stopped)
    int status = -1;            // exit status when exited
    std::string out, err;       // standard output and error
    WindowEvents windows;       // what the outside client saw, in order
    std::vector<double> times;  // seconds from the start to each of them
    double seconds = 0;         // from the start to the end or the stop
    bool watched = false;       // the outside client could open the display
};

struct ViewerOptions {
    std::string cwd;                    // working directory ("" = the test's)
    bool no_display = false;            // start it without DISPLAY
    double timeout = 20;                // seconds before it is stopped anyway
    // Called after each seen window event; true stops the viewer.
    std::function<bool(const WindowEvents &)> stop_when;
};

// Runs program with argv[0] "xylview" (or name) and args.
ViewerRun run_viewer(const std::string &program, const std::vector<std::string> &args,
                     const ViewerOptions &opt = {}, const char *name = "xylview");

// text without the two font-conversion warnings that the windows give on a
// server without those fonts.
std::string drop_font_warnings(const std::string &text);

// The title (WM_NAME) of window w, "" when it has none.
std::string window_title(Display *d, Window w);

#endif
