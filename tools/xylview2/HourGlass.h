// HourGlass.h: an hourglass cursor on any widget's shell, used by the help
// viewer while it loads a text.
#ifndef XYLVIEW_HOURGLASS_H
#define XYLVIEW_HOURGLASS_H

#include <X11/Intrinsic.h>

// The hourglass cursor of dpy, created on the first call and kept for the
// process: 32 by 32 (hot spot 15, 15) when the display's best cursor size
// near 32 by 32 is at least that in both directions, else 16 by 16 (7, 7).
Cursor GetHourGlassCursor(Display *dpy);

// Defines (removes) the hourglass on the window of the nearest vendor shell
// at or above w, when it is realized, and flushes the display.
void TurnOnHourGlass(Widget w);
void TurnOffHourGlass(Widget w);

// The size query GetHourGlassCursor asks the display (XQueryBestCursor by
// default); tests replace it to stand for displays of other cursor sizes.
using hourglass_query_fn = Status (*)(Display *, Drawable, unsigned, unsigned, unsigned *,
                                      unsigned *);
extern hourglass_query_fn hourglass_query_best_cursor;

#endif
