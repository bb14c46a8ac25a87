// defs.h: the registry of interval configuration files and the main
// window's "Load Intervals" menu.
//
// The configuration directory is "../../lib/yvconfig" beside the program's
// own directory. Its file "main" is registered at start when it exists,
// the config_file files of -w follow, and each choice in the menu adds its
// file; at most 100 files are registered. At every trace load, and after
// each menu choice, every registered file is read into the interval list
// in registration order; with none registered the list gets the begin/end
// probe pairs of the trace instead.
#ifndef XYLVIEW_DEFS_H
#define XYLVIEW_DEFS_H

#include <X11/Intrinsic.h>

// Once at start, after the run directory is known and before the command
// line is parsed: resets the registry, resolves the directory, registers
// "main".
void defs_init_setup();
// Registers path when it resolves and exists; otherwise the system error
// number (ENOENT for a path that does not resolve).
int defs_init_add_file(const char *path);
// Once at start, after defs_init_setup: builds the "Load Intervals" menu
// from the directory's entries (not "." or ","-names, not "SCCS").
void defs_init_make_menu();
// Reads every registered file into the interval list, or adds the
// begin/end pair definitions when none is registered.
void defs_scan_config_files();

// The registered files, for those who show or check them.
int defs_config_count();
const char *defs_config_path(int i);

#endif
