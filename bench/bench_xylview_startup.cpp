// bench_xylview_startup: how long xylview takes to put its first windows on
// the screen. A separate X client watches the root window's children
// (SubstructureNotify); each run starts xylview without a trace in a fixed
// folder and stops it at the map of the window titled "Open File", taking
// the times of that map and of the map of "XYLView Timeline". The minimal
// Motif program (one form in a shell) runs the same number of times, in the
// same run, for comparison. Then once more in a folder of many files, which
// the file selection box reads.
//
//   bench_xylview_startup [--runs N] [--files N]   (defaults 10 and 5000)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "viewer_process.h"

namespace {

struct Times {
    std::vector<double> timeline, open_file;
};

double best(std::vector<double> v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Seconds to the first map of the window titled title, or -1.
double time_of(const ViewerRun &r, const std::string &title)
{
    for (size_t i = 0; i < r.windows.size(); i++)
        if (r.windows[i] == "map " + title)
            return r.times[i];
    return -1;
}

bool saw(const WindowEvents &ev, const std::string &what)
{
    return std::find(ev.begin(), ev.end(), what) != ev.end();
}

Times run_viewer_times(int runs, const std::string &dir)
{
    Times t;
    for (int i = 0; i < runs; i++) {
        ViewerOptions opt;
        opt.cwd = dir;
        opt.timeout = 30;
        opt.stop_when = [](const WindowEvents &ev) { return saw(ev, "map Open File"); };
        ViewerRun r = run_viewer(XYLVIEW_BIN, {}, opt);
        double a = time_of(r, "XYLView Timeline"), b = time_of(r, "Open File");
        if (a < 0 || b < 0) {
            fprintf(stderr, "bench_xylview_startup: run %d did not show its windows\n", i);
            continue;
        }
        t.timeline.push_back(a * 1000);
        t.open_file.push_back(b * 1000);
    }
    return t;
}

std::vector<double> run_minimal_times(int runs, const std::string &dir)
{
    std::vector<double> v;
    for (int i = 0; i < runs; i++) {
        ViewerOptions opt;
        opt.cwd = dir;
        opt.timeout = 30;
        opt.stop_when = [](const WindowEvents &ev) { return saw(ev, "map Minimal"); };
        ViewerRun r = run_viewer(MOTIF_MINIMAL_BIN, {}, opt, "motif_minimal");
        double a = time_of(r, "Minimal");
        if (a >= 0)
            v.push_back(a * 1000);
    }
    return v;
}

std::string make_dir(int files)
{
    char tmpl[] = "/tmp/bench-xylview-XXXXXX";
    if (!mkdtemp(tmpl)) {
        perror("mkdtemp");
        exit(1);
    }
    for (int i = 0; i < files; i++) {
        char name[64];
        snprintf(name, sizeof name, "/trace-%05d.xyl", i);
        FILE *f = fopen((std::string(tmpl) + name).c_str(), "w");
        if (f)
            fclose(f);
    }
    return tmpl;
}

void remove_dir(const std::string &dir, int files)
{
    for (int i = 0; i < files; i++) {
        char name[64];
        snprintf(name, sizeof name, "/trace-%05d.xyl", i);
        unlink((dir + name).c_str());
    }
    rmdir(dir.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 10, files = 5000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--runs"))
            runs = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--files"))
            files = atoi(argv[i + 1]);
    }
    if (runs < 1 || files < 0 || !getenv("DISPLAY")) {
        fprintf(stderr, "usage: bench_xylview_startup [--runs N] [--files N] (with DISPLAY set)\n");
        return 2;
    }
    std::string empty = make_dir(0);
    // One run of each first, so that both start from warm file caches.
    run_viewer_times(1, empty);
    run_minimal_times(1, empty);
    Times t = run_viewer_times(runs, empty);
    std::vector<double> m = run_minimal_times(runs, empty);
    remove_dir(empty, 0);
    std::string many = make_dir(files);
    Times tm = run_viewer_times(runs, many);
    remove_dir(many, files);
    if (t.timeline.empty() || m.empty() || tm.timeline.empty())
        return 1;

    printf("runs: %d\n", runs);
    printf("xylview_timeline_map_best: %.1f ms\n", best(t.timeline));
    printf("xylview_timeline_map_median: %.1f ms\n", median(t.timeline));
    printf("xylview_open_file_map_best: %.1f ms\n", best(t.open_file));
    printf("xylview_open_file_map_median: %.1f ms\n", median(t.open_file));
    printf("motif_minimal_map_best: %.1f ms\n", best(m));
    printf("motif_minimal_map_median: %.1f ms\n", median(m));
    printf("xylview_to_minimal_median_ratio: %.2f x\n", median(t.timeline) / median(m));
    printf("xylview_timeline_map_median_%d_files: %.1f ms\n", files, median(tm.timeline));
    printf("xylview_open_file_map_median_%d_files: %.1f ms\n", files, median(tm.open_file));
    return 0;
}
