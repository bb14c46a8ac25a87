// xylview_paths.h: the files and the program the viewer uses from its
// installation: the help text, the manual page source and the print command.
// The xylview program links the unit generated from the configured install
// prefix (xylview_paths.cpp.in); a test program links its own unit in its
// place with the paths of its fixtures.
#ifndef XYLVIEW_PATHS_H
#define XYLVIEW_PATHS_H

extern const char *const xylview_help_file_name;
extern const char *const xylview_manpage_file_name;
extern const char *const xylview_print_command;

#endif
