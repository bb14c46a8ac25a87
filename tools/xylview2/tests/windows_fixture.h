// windows_fixture.h: builds the viewer's sixteen windows as start-up does
// (the kit's graph and push-button classes first, then the builders in
// start-up's order with start-up's parents), once per test process.
#ifndef XYLVIEW_WINDOWS_FIXTURE_H
#define XYLVIEW_WINDOWS_FIXTURE_H

#include <X11/Intrinsic.h>

#include <string>

// Builds every window on the test display (once) and stores the records
// in the globals; returns the display.
Display *build_windows();

// A window's shell by its name ("mainShell" is the application shell
// "xylview"); null for an unknown name.
Widget window_shell(const std::string &name);

// The tree of a window (xt_tree) without the other windows whose shells
// hang from its shell (the timeline's dialogs, the plot window's dialogs):
// each of those has its own golden.
std::string own_tree(Widget shell);

// The text of a file under the source tree; "" when unreadable.
std::string read_source_file(const std::string &relative);

#endif
