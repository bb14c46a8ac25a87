// xylview_globals.cpp: definitions of the viewer's process-wide state
// (see xylview_globals.h).
#include "xylview_globals.h"

// Gives the viewer's shared state its single storage. Every initialiser here is a constant, so the
// values are in place before any constructor or callback of another unit runs, and code can tell
// an unloaded trace or an unbuilt window by testing for null. The pointers are plain ones, so
// nothing is released through them at exit.
XtAppContext G_app_context = nullptr;

hstatShell_s *hstatShell = nullptr;
printpShell_s *printpShell = nullptr;
fileMsgShell_s *fileMsgShell = nullptr;
helpShell_s *helpShell = nullptr;
statusShell_s *statusShell = nullptr;
listShell_s *listShell = nullptr;
threadlistShell_s *threadlistShell = nullptr;
streditShell_s *streditShell = nullptr;
selectShell_s *selectShell = nullptr;
iveditShell_s *iveditShell = nullptr;
Widget iveditMB = nullptr;
plotShell_s *plotShell = nullptr;
openFileShell_s *openFileShell = nullptr;
mainShell_s *mainShell = nullptr;
quitShell_s *quitShell = nullptr;
printShell_s *printShell = nullptr;
aboutShell_s *aboutShell = nullptr;

// 0 or 1; the timeline's thread axis starts at 0.5 or -0.5 to match.
int G_start_vid = 0;

xylu_tracefile *G_tfp = nullptr;
char *G_tracefile_path = nullptr;
yv_pane_t *G_panes = nullptr;
yv_pane_t *G_cur_pane = nullptr;
Widget G_graph = nullptr;
Widget G_panner = nullptr;
yv_axis_t *G_x_axis = nullptr;
yv_axis_t *G_y_axis = nullptr;
int G_smooth_scroll = 0;
xylu_event *G_cur_evt = nullptr;
XrtData *G_data = nullptr;
float **G_xdata = nullptr;
float **G_ydata = nullptr;
int *G_set_point_counter = nullptr;
int **G_set_point_2_event = nullptr;
int *G_event_2_point = nullptr;
XrtData *G_panner_data = nullptr;
yv_datafields_t *G_datafields = nullptr;
XrtDataStyle **G_graph_styles = nullptr;
XrtDataStyle **G_panner_styles = nullptr;
XrtDataStyle **G_plot_styles = nullptr;

// Written when a band start is accepted; its values belong to the band that G_zoom_in_progress
// marks.
yv_point_t G_zoom_begin = {};
int G_zoom_in_progress = 0;
yv_point_t G_pan_begin = {};
yv_point_t G_pan_end = {};
yv_point_t G_pan_movestart = {};
int G_pan_in_progress = 0;

xylview_selectionset_t *G_selected_events = nullptr;
int G_nav_method = 0;

int G_interval_count = 0;
yv_interval *G_intervals = nullptr;
yv_interval *G_single_interval = nullptr;
