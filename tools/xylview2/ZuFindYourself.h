// The directory of the running program, found from its invocation name, the
// current directory and PATH, following symbolic links.
#ifndef XYLVIEW_ZUFINDYOURSELF_H
#define XYLVIEW_ZUFINDYOURSELF_H

// The directory that holds the running program, absolute and canonical,
// without a trailing slash (empty when it cannot be found). Computed on the
// first call from name (argv[0]); every later call returns the same text
// whatever its argument. The text is not to be freed.
const char *ZuGetRunDirectory(const char *name);

// Steps of ZuGetRunDirectory, for its tests.

// 1 when file exists, is no directory and has its owner-execute bit set.
int WeFoundItInThePath(const char *file);

// Tries name in each directory of list (null-terminated; "." and the empty
// entry mean cwd) and copies the first candidate WeFoundItInThePath accepts
// into dst (1024 characters). 1 when one was found; dst is empty otherwise.
// A candidate longer than 1023 characters is skipped.
int SearchThroughPath(const char *cwd, const char *name, char **list, char *dst);

// Follows path's symbolic links (at most 20), then makes the run directory of
// the file reached: canonical, cut at its last "/".
void LoadRunpath(const char *path);

#endif
