// tempfile.h: the viewer's temporary files (the latency report, a print
// job's PostScript file): private files made with mkstemp, removed when
// they are done with, and removed too when the viewer is ended by SIGTERM,
// SIGHUP or SIGINT. The print command gets such a file by its path, so a
// file cannot be unlinked while it is in use: its path is kept here, in a
// fixed buffer that the signal handler reads.
#ifndef XYLVIEW_TEMPFILE_H
#define XYLVIEW_TEMPFILE_H

#include <string>

// A new private file (mode 0600) named xylviewXXXXXX, in TMPDIR when that
// is an absolute path, else in /tmp, kept for removal on a signal. Returns
// its descriptor (close-on-exec) and its path in path; or -1, with in path
// the name that could not be made (too long a folder, no free place among
// the kept files, or mkstemp's failure, errno set).
int tempfile_make(std::string &path);

// Unlinks path and no longer keeps it.
void tempfile_remove(const std::string &path);

// Installs the handlers of SIGTERM, SIGHUP and SIGINT: each unlinks the
// kept files of this process, then ends it by the same signal. A signal
// that is ignored (a viewer started by nohup, or in the background by a
// shell without job control) stays ignored. A process forked from the
// viewer that is ended by one of these signals leaves the viewer's files.
void tempfile_catch_signals();

#endif
