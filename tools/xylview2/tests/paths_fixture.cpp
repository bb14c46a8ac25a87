// paths_fixture.cpp: the viewer's installed paths over buffers a test fills.
#include "paths_fixture.h"

#include "xylview_paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <sstream>

namespace {
// Holds the viewer's installed paths in static buffers. The path constants point at these buffers
// for good, so a new text set by a test is seen by code that already holds the pointers. The
// remaining functions create temporary folders and write or read whole files in them.
char s_help[4096];
char s_manpage[4096];
char s_print[4096];
} // namespace

const char *const xylview_help_file_name = s_help;
const char *const xylview_manpage_file_name = s_manpage;
const char *const xylview_print_command = s_print;

void paths_fixture_set(const std::string &help, const std::string &manpage,
                       const std::string &print_command)
{
    // Text beyond 4095 characters is cut. The "%s" format keeps percent signs in a print command
    // as they are.
    std::snprintf(s_help, sizeof s_help, "%s", help.c_str());
    std::snprintf(s_manpage, sizeof s_manpage, "%s", manpage.c_str());
    std::snprintf(s_print, sizeof s_print, "%s", print_command.c_str());
}

std::string paths_fixture_tmpdir()
{
    static std::vector<std::string> made;
    // The exit handler is registered once, on the first call, after the list exists; it therefore
    // runs before the list is destroyed.
    if (made.empty())
        std::atexit([] {
            // With an error code, a folder that cannot be removed does not throw during exit.
            std::error_code ec;
            for (const std::string &d : made)
                std::filesystem::remove_all(d, ec);
        });
    char templ[] = "/tmp/xylvpXXXXXX";
    const char *d = mkdtemp(templ);
    if (d)
        made.push_back(d);
    // An empty string tells the caller that no folder could be made.
    return d ? d : "";
}

void paths_fixture_write(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string paths_fixture_read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
