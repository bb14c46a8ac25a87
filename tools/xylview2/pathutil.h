// The viewer's path entry points: the base name of a path, and the
// expanded, canonical, absolute form of a path typed by the user.
#ifndef XYLVIEW_PATHUTIL_H
#define XYLVIEW_PATHUTIL_H

// The part of path after its last "/" (a pointer into it), path itself when
// it has none, null for a null path.
const char *pathutil_get_basename(const char *path);

// dst (1024 characters) = src expanded (ZuExpandPath), made canonical and,
// when relative, put after the current directory. 0 on success; -1 with dst
// empty and a message on standard error when it does not fit or the current
// directory cannot be read.
int pathutil_get_path(const char *src, char *dst);

#endif
