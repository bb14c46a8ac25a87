// xylview_globals.h: the viewer's process-wide state: the window records
// of the sixteen windows and dialogs, and the G_ globals of the loaded
// trace, the timeline model, the viewport, the selection and the interval
// definitions. All are zero or null at start; start-up stores the window
// records once, a trace load fills the model.
//
// The record types of the model are declared here and completed by the
// units that own them (load, select, aspec, plot).
#ifndef XYLVIEW_GLOBALS_H
#define XYLVIEW_GLOBALS_H

#include <X11/Intrinsic.h>
#include <Xrt/Xrt.h>

#include "auto_code.h"

struct xylu_tracefile;
struct xylu_event;
struct yv_axis_t;
struct yv_pane_t;
struct yv_datafields_t;
struct yv_interval;
struct xylview_selectionset_t;

// One position on a graph: pixel and data coordinates.
struct yv_point_t {
    int xpix;
    int ypix;
    double x;
    double y;
};

extern XtAppContext G_app_context;

// Window records, in their declaration order; null until start-up.
extern hstatShell_s *hstatShell;
extern printpShell_s *printpShell;
extern fileMsgShell_s *fileMsgShell;
extern helpShell_s *helpShell;
extern statusShell_s *statusShell;
extern listShell_s *listShell;
extern threadlistShell_s *threadlistShell;
extern streditShell_s *streditShell;
extern selectShell_s *selectShell;
extern iveditShell_s *iveditShell;
extern Widget iveditMB;
extern plotShell_s *plotShell;
extern openFileShell_s *openFileShell;
extern mainShell_s *mainShell;
extern quitShell_s *quitShell;
extern printShell_s *printShell;
extern aboutShell_s *aboutShell;

// Command line.
extern int G_start_vid;

// The loaded trace and the timeline model.
extern xylu_tracefile *G_tfp;
extern char *G_tracefile_path;
extern yv_pane_t *G_panes;
extern yv_pane_t *G_cur_pane;
extern Widget G_graph;
extern Widget G_panner;
extern yv_axis_t *G_x_axis;
extern yv_axis_t *G_y_axis;
extern int G_smooth_scroll;
extern xylu_event *G_cur_evt;
extern XrtData *G_data;
extern float **G_xdata;
extern float **G_ydata;
extern int *G_set_point_counter;
extern int **G_set_point_2_event;
extern int *G_event_2_point;
extern XrtData *G_panner_data;
extern yv_datafields_t *G_datafields;
extern XrtDataStyle **G_graph_styles;
extern XrtDataStyle **G_panner_styles;
extern XrtDataStyle **G_plot_styles;

// Rubber-band zoom and panner drag.
extern yv_point_t G_zoom_begin;
extern int G_zoom_in_progress;
extern yv_point_t G_pan_begin;
extern yv_point_t G_pan_end;
extern yv_point_t G_pan_movestart;
extern int G_pan_in_progress;

// Selection and navigation.
extern xylview_selectionset_t *G_selected_events;
extern int G_nav_method;

// Interval definitions.
extern int G_interval_count;
extern yv_interval *G_intervals;
extern yv_interval *G_single_interval;

#endif
