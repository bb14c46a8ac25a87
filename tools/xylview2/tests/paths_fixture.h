// paths_fixture.h: the installed paths of the viewer (help text, manual
// page, print command) as a test sets them; paths_fixture.cpp defines the
// viewer's path constants over these buffers in place of the generated unit.
#ifndef XYLVIEW_PATHS_FIXTURE_H
#define XYLVIEW_PATHS_FIXTURE_H

#include <string>

void paths_fixture_set(const std::string &help, const std::string &manpage,
                       const std::string &print_command);

// A new private folder under /tmp for the test's files, removed with its
// content when the test process ends.
std::string paths_fixture_tmpdir();

void paths_fixture_write(const std::string &path, const std::string &text);
std::string paths_fixture_read(const std::string &path);

#endif
