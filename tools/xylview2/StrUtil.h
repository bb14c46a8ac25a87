// Text helpers of the viewer's path units.
#ifndef XYLVIEW_STRUTIL_H
#define XYLVIEW_STRUTIL_H

// A new copy of text without its leading and trailing white space (what the
// locale's character classification counts as space), for the caller to
// free with free(). A text longer than 1023 characters is cut to its first
// 1023 first. Null for a null text or when no memory is left.
char *NewStrNoWhite(const char *text);

#endif
