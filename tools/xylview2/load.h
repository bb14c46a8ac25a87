// load.h: loading a trace onto the timeline, and the timeline's model of
// it (the axes, the pane, one graph data set per probe, the maps between
// points and events, the panner rectangle, the styles).
#ifndef XYLVIEW_LOAD_H
#define XYLVIEW_LOAD_H

#include <X11/Intrinsic.h>

struct yv_interval;

// Loads the merged trace at path (with the function names of executable
// and linkmap when given) and rebuilds the viewer around it. A file the
// library refuses is reported in the load-error dialog and changes
// nothing. A load that starts while another runs (from a callback run
// inside the status popup's loop) is ignored.
void load_tracefile(char *path, const char *executable, const char *linkmap);
// Drops the model of the loaded trace (the trace itself stays).
void load_unload_tracefile();
// When the loaded trace's file has changed since the load (another program
// cut it short or copied another file over it), says so once in the
// load-error dialog, naming the file: the trace must be loaded again. The
// trace stays shown and safe to use until then.
void load_check_tracefile();
// Checks the loaded trace's file after every button release and key event
// of the display's dispatch, so that a change is reported after the next
// action of the user.
void load_watch_tracefile(Display *display);
// Releases a list of interval definitions.
void load_free_interval_list(yv_interval *head);
// Releases the axes, the pane, the per-probe arrays and maps, the path and
// the data-field union; every global goes to null.
void load_free_event_data();

#endif
