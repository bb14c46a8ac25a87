// viewer_process.cpp: see viewer_process.h.
#include "viewer_process.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// Binary mode keeps the bytes as written; a file that cannot be opened gives an empty string.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// mkstemp writes the final name into the array and creates the file. It has to exist already,
// because the child opens it by name without O_CREAT.
std::string temp_file()
{
    char name[] = "/tmp/xylview-run-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0)
        close(fd);
    return name;
}

// The windows watched belong to another process and may be gone by the
// time their name is asked: such errors are no failure of the watcher.
int ignore_x_errors(Display *, XErrorEvent *)
{
    // Returning is enough: Xlib's default handler would end the test process instead.
    return 0;
}

} // namespace

std::string window_title(Display *d, Window w)
{
    char *name = nullptr;
    std::string t;
    // The text belongs to Xlib, so it is copied before it is freed.
    if (XFetchName(d, w, &name) && name)
        t = name;
    XFree(name);
    return t;
}

std::string drop_font_warnings(const std::string &text)
{
    static const char *const warnings[] = {
        "Warning: Cannot convert string \"-dt-interface user-medium-r-normal-xs "
        "sans-10-100-72-72-m-60-iso8859-1\" to type FontStruct\n",
        "Warning: Cannot convert string \"lucidasanstypewriter\" to type FontStruct\n",
    };
    std::string s = text;
    for (const char *w : warnings) {
        // Removes one copy of each warning at most, and only an exact match with its newline; a
        // repeated or different warning stays in the text for the caller to see.
        size_t at = s.find(w);
        if (at != std::string::npos)
            s.erase(at, strlen(w));
    }
    return s;
}

// Starts the program in a child with its output sent to files, then alternates between asking
// whether it has ended and reading window events. A stop only sends the signal; the loop goes on
// until waitpid has reaped the child.
ViewerRun run_viewer(const std::string &program, const std::vector<std::string> &args,
                     const ViewerOptions &opt, const char *name)
{
    ViewerRun run;
    // A server still taking down the windows of a viewer stopped a moment
    // ago can refuse a new connection for a short while: try again.
    Display *d = XOpenDisplay(nullptr);
    // Up to 100 tries 20 ms apart, so about two seconds at most. Without a display the program is
    // still run, just not watched.
    for (int i = 0; !d && i < 100; i++) {
        usleep(20000);
        d = XOpenDisplay(nullptr);
    }
    run.watched = d != nullptr;
    if (d) {
        // The handler is set for the whole process and stays in place after the return.
        XSetErrorHandler(ignore_x_errors);
        // Selected before the fork, and synced so that the server has acted on it; otherwise the
        // first windows could be mapped unseen.
        XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
        XSync(d, False);
    }
    std::string out_path = temp_file(), err_path = temp_file();
    // Taken before the fork, so the times include starting the process.
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(out_path.c_str(), O_WRONLY | O_TRUNC);
        int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
        dup2(out, 1);
        dup2(err, 2);
        // The child leaves by _exit, so the exit handlers and buffered output it inherited from
        // the test do not run twice. A status of 126 means the directory change failed, 127 that
        // the program could not be started.
        if (!opt.cwd.empty() && chdir(opt.cwd.c_str()) != 0)
            _exit(126);
        // Done in the child, so the test keeps its own DISPLAY and goes on watching.
        if (opt.no_display)
            unsetenv("DISPLAY");
        // The vector borrows the characters of args and name, which live until execv replaces the
        // process; the list must end with a null pointer.
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(name));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // Titles of the windows seen so far, by id (a window may lose its
    // name before an unmap is seen).
    std::map<Window, std::string> titles;
    // An unmap event does not say whether the window was override-redirect, so those ids are
    // remembered from their map events.
    std::set<Window> hidden;
    bool stopped = false;
    int wstatus = 0;
    auto drain = [&]() {
        // The sync brings in what the server has already sent; False keeps those events in the
        // queue for the loop.
        XSync(d, False);
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            // What follows a stop is the server taking the windows down.
            if (stopped || (ev.type != MapNotify && ev.type != UnmapNotify))
                continue;
            // Override-redirect windows (menus, Motif's drag window) are
            // no windows of the viewer's own.
            if (ev.type == MapNotify && ev.xmap.override_redirect) {
                hidden.insert(ev.xmap.window);
                continue;
            }
            Window w = ev.type == MapNotify ? ev.xmap.window : ev.xunmap.window;
            if (hidden.count(w))
                continue;
            // The name is asked for now, not when the event happened, so a window destroyed since
            // then has none; the title remembered from its map then labels the unmap.
            std::string t = window_title(d, w);
            if (t.empty())
                t = titles[w];
            else
                titles[w] = t;
            run.windows.push_back((ev.type == MapNotify ? "map " : "unmap ") + t);
            // Added together with the window entry, so both lists share the same index.
            run.times.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            // The callback sees the list with the newest event included. After a stop the
            // remaining events are still read from the queue but no longer recorded.
            if (!stopped && opt.stop_when && opt.stop_when(run.windows)) {
                run.seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                kill(pid, SIGKILL);
                stopped = true;
            }
        }
    };
    for (;;) {
        // WNOHANG keeps the loop turning while the child runs; wstatus is only meaningful once its
        // pid comes back.
        pid_t r = waitpid(pid, &wstatus, WNOHANG);
        if (r == pid)
            break;
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!stopped && elapsed > opt.timeout) {
            kill(pid, SIGKILL);
            stopped = true;
        }
        if (d) {
            drain();
            // Waits for the next X event, but for 5 ms at most, so the end of the child or the
            // timeout is noticed soon even when no window changes.
            pollfd p = {ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 5);
        } else {
            usleep(5000);
        }
    }
    // Catches events that arrived between the last read and the end of the child, such as its
    // final unmaps.
    if (d)
        drain();
    if (!d)
        fprintf(stderr, "viewer_process: cannot open display %s\n", XDisplayName(nullptr));
    if (!stopped)
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A viewer killed by a signal, by us or by a crash, counts as not exited and has status -1.
    run.exited = !stopped && WIFEXITED(wstatus);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    // Read only after the child is reaped, so all it wrote is in the files.
    run.out = slurp(out_path);
    run.err = slurp(err_path);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    if (d)
        XCloseDisplay(d);
    return run;
}
