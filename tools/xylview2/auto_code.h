// auto_code.h: the builders of the viewer's sixteen windows and dialogs,
// their records of widget handles, the shared resources (colour pixels and
// built-in icons) and the link callbacks that show and hide a dialog from a
// button of another window.
//
// Each builder allocates its record with XtMalloc, creates the window's
// widgets (dialog boxes stay unmanaged: managing the box shows the dialog)
// and returns the record; the fields are the widgets in the order the
// builder creates or fetches them, the shell first. Records and widgets live
// as long as the process. Windows are built once, at start-up, the timeline
// window first; the help and plot windows' shells are popped up and down.
#ifndef XYLVIEW_AUTO_CODE_H
#define XYLVIEW_AUTO_CODE_H

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

// The timeline window (32 widgets).
struct mainShell_s {
    Widget mainShell;
    Widget mainF;
    Widget mainMenuBar;
    Widget mainFileCB;
    Widget mainFileM;
    Widget mainOpenB;
    Widget mainQuitB;
    Widget mainBookmarkCB;
    Widget mainBookmarkM;
    Widget mainBookmarkAddB;
    Widget mainHelpCB;
    Widget mainHelpM;
    Widget mainHelpVersionB;
    Widget mainHelpB;
    Widget mainTimelineF;
    Widget mainGraphForm;
    Widget mainTimelineGraph;
    Widget mainYScale;
    Widget mainYScrollbar;
    Widget mainXScrollbar;
    Widget mainXScale;
    Widget mainPannerFrame;
    Widget mainPannerGraph;
    Widget mainDetailFrame;
    Widget mainDetailTable;
    Widget mainToolbar;
    Widget mainToolbarNavForm;
    Widget mainNavComboBox;
    Widget mainToolbarPrevB;
    Widget mainToolbarNextB;
    Widget mainToolbarPlotB;
    Widget mainToolbarPrintB;
};

// The open-file dialog (16 widgets).
struct openFileShell_s {
    Widget openFileShell;
    Widget openFileFSB;
    Widget openFileFSB_apply_button;
    Widget openFileFSB_cancel_button;
    Widget openFileFSB_help_button;
    Widget openFileFSB_list_sw;
    Widget openFileFSB_list;
    Widget openFileFSB_list_label;
    Widget openFileFSB_ok_button;
    Widget openFileFSB_selection_label;
    Widget openFileFSB_text;
    Widget openFileFSB_filter_label;
    Widget openFileFSB_filter_text;
    Widget openFileFSB_dir_list_label;
    Widget openFileFSB_dir_list_sw;
    Widget openFileFSB_dir_list;
};

// The quit question (7 widgets).
struct quitShell_s {
    Widget quitShell;
    Widget quitMB;
    Widget quitMB_cancel_button;
    Widget quitMB_help_button;
    Widget quitMB_message_label;
    Widget quitMB_ok_button;
    Widget quitMB_symbol_label;
};

// The timeline window's print dialog (7 widgets).
struct printShell_s {
    Widget printShell;
    Widget printMB;
    Widget printLabel;
    Widget printName;
    Widget printMsgLabel;
    Widget printB;
    Widget cancelButton;
};

// The about box (4 widgets).
struct aboutShell_s {
    Widget aboutShell;
    Widget aboutDT;
    Widget aboutOkButton;
    Widget aboutLabel;
};

// The load-error message (7 widgets).
struct fileMsgShell_s {
    Widget fileMsgShell;
    Widget fileMB;
    Widget fileMB_cancel_button;
    Widget fileMB_help_button;
    Widget fileMB_message_label;
    Widget fileMB_ok_button;
    Widget fileMB_separator;
};

// The help window (10 widgets).
struct helpShell_s {
    Widget helpShell;
    Widget helpForm;
    Widget helpTextWindow_sw;
    Widget helpTextWindow;
    Widget helpMenuBar;
    Widget helpTopics;
    Widget helpTopicMenu;
    Widget helpSearchForm;
    Widget helpLabel;
    Widget helpTopicLabel;
};

// The status popup (4 widgets).
struct statusShell_s {
    Widget statusShell;
    Widget statusFrame;
    Widget statusForm;
    Widget statusLabel;
};

// The second list chooser (never shown) (7 widgets).
struct listShell_s {
    Widget listShell;
    Widget listMB;
    Widget listList_sw;
    Widget listList;
    Widget listDoneB;
    Widget listApplyB;
    Widget listCancelB;
};

// The thread list window (never shown) (7 widgets).
struct threadlistShell_s {
    Widget threadlistShell;
    Widget tl_form;
    Widget tl_filter_tf;
    Widget tl_find_tf;
    Widget tl_list;
    Widget tl_prev_button;
    Widget tl_next_button;
};

// The plot window (54 widgets).
struct plotShell_s {
    Widget plotShell;
    Widget plotForm;
    Widget plotCollectForm;
    Widget plotSingletonB;
    Widget plotCollectList_sw;
    Widget plotCollectList;
    Widget plotNewAct;
    Widget plotEdActButton;
    Widget plotDoCollectButton;
    Widget plotIntervalOM;
    Widget plotIntervalOM_label;
    Widget plotIntervalOM_button;
    Widget plotIntervalMenu;
    Widget intervalButton;
    Widget plotTabManager;
    Widget plotScatterF;
    Widget doPlotButton;
    Widget plotMsgLabel;
    Widget printButton;
    Widget xControlMajorOptionMenu;
    Widget xControlMajorOptionMenu_label;
    Widget xControlMajorOptionMenu_button;
    Widget xControlMajorM;
    Widget xLatencyMenuItem;
    Widget xPositionMenuItem;
    Widget xEvent1MenuItem;
    Widget xEvent2MenuItem;
    Widget xControlMinorOptionMenu;
    Widget xControlMinorOptionMenu_label;
    Widget xControlMinorOptionMenu_button;
    Widget xControlMinorMenu;
    Widget xNoSlotButton;
    Widget yControlMajorOptionMenu;
    Widget yControlMajorOptionMenu_label;
    Widget yControlMajorOptionMenu_button;
    Widget yControlMajorM;
    Widget yLatencyMenuItem;
    Widget yPositionMenuItem;
    Widget yEvent1MenuItem;
    Widget yEvent2MenuItem;
    Widget yControlMinorOptionMenu;
    Widget yControlMinorOptionMenu_label;
    Widget yControlMinorOptionMenu_button;
    Widget yControlMinorMenu;
    Widget yNoSlotButton;
    Widget plotGraph;
    Widget plotTableF;
    Widget groupByOMenu;
    Widget groupByMenu;
    Widget printTButton;
    Widget textTable;
    Widget plotScatterTab;
    Widget plotTableTab;
    Widget plotHistoTab;
};

// The interval editor, Edit Interval (its message box is the global iveditMB) (23 widgets).
struct iveditShell_s {
    Widget iveditShell;
    Widget namelabel;
    Widget namecont;
    Widget iveditNameChangeB;
    Widget p1label;
    Widget p1cont;
    Widget iveditP1ChangeB;
    Widget p2label;
    Widget p2cont;
    Widget iveditP2ChangeB;
    Widget tmatchlabel;
    Widget tmatchcont;
    Widget tmatchtoggle;
    Widget m1label;
    Widget m1cont;
    Widget iveditM1ChangeB;
    Widget m2label;
    Widget m2cont;
    Widget iveditM2ChangeB;
    Widget iveditDone;
    Widget iveditApply;
    Widget iveditReset;
    Widget iveditCancel;
};

// The Edit Name prompt (8 widgets).
struct streditShell_s {
    Widget streditShell;
    Widget streditSB;
    Widget streditSB_apply_button;
    Widget streditSB_cancel_button;
    Widget streditSB_help_button;
    Widget streditSB_ok_button;
    Widget streditSB_selection_label;
    Widget streditSB_text;
};

// The List Chooser (6 widgets).
struct selectShell_s {
    Widget selectShell;
    Widget selectMB;
    Widget selectList;
    Widget selectDoneB;
    Widget selectApplyB;
    Widget selectCancelB;
};

// The plot window's print dialog (7 widgets).
struct printpShell_s {
    Widget printpShell;
    Widget printpMB;
    Widget printpLabel;
    Widget printpName;
    Widget printpMsgLabel;
    Widget printpB;
    Widget cancelButton;
};

// The Histogram Bar Statistics dialog (4 widgets).
struct hstatShell_s {
    Widget hstatShell;
    Widget hstatMB;
    Widget hstatTable;
    Widget hstatCloseB;
};

// The timeline window: an application shell named app_name, of class
// "XylView", on display, with the command line given.
mainShell_s *create_mainShell(Display *display, char *app_name, int argc, char **argv);
// The other windows, on the parent shell start-up gives each.
openFileShell_s *create_openFileShell(Widget parent);
quitShell_s *create_quitShell(Widget parent);
printShell_s *create_printShell(Widget parent);
aboutShell_s *create_aboutShell(Widget parent);
fileMsgShell_s *create_fileMsgShell(Widget parent);
helpShell_s *create_helpShell(Widget parent);
statusShell_s *create_statusShell(Widget parent);
listShell_s *create_listShell(Widget parent);
threadlistShell_s *create_threadlistShell(Widget parent);
plotShell_s *create_plotShell(Widget parent);
iveditShell_s *create_iveditShell(Widget parent);
streditShell_s *create_streditShell(Widget parent);
selectShell_s *create_selectShell(Widget parent);
printpShell_s *create_printpShell(Widget parent);
hstatShell_s *create_hstatShell(Widget parent);

// Each frees its record (when not null), never the widgets.
void delete_mainShell(mainShell_s *record);
void delete_openFileShell(openFileShell_s *record);
void delete_quitShell(quitShell_s *record);
void delete_printShell(printShell_s *record);
void delete_aboutShell(aboutShell_s *record);
void delete_fileMsgShell(fileMsgShell_s *record);
void delete_helpShell(helpShell_s *record);
void delete_statusShell(statusShell_s *record);
void delete_listShell(listShell_s *record);
void delete_threadlistShell(threadlistShell_s *record);
void delete_plotShell(plotShell_s *record);
void delete_iveditShell(iveditShell_s *record);
void delete_streditShell(streditShell_s *record);
void delete_selectShell(selectShell_s *record);
void delete_printpShell(printpShell_s *record);
void delete_hstatShell(hstatShell_s *record);

// One-time set-up, called by every builder with its new shell: the three
// colour pixels and the 21 built-in icons. Works on the first call only.
void initialise_objects(Widget w);

// The built-in icons by index; the four the timeline toolbar shows.
enum {
    XD_ICON_PRINTER = 0,
    XD_ICON_ARROW_LEFT = 18,
    XD_ICON_ARROW_RIGHT = 19,
    XD_ICON_GRAPH = 20,
    XD_ICON_COUNT = 21
};
// The pixmap of icon index after initialise_objects (XmUNSPECIFIED_PIXMAP
// for one that failed to build or out of range).
Pixmap xd_icon_pixmap(int index);
// The name of icon index ("printer_icon", ...), or null out of range.
const char *xd_icon_name(int index);
// Colour pixel index (0 "#b0b0c4c4dede", 1 "white", 2 "black"); 0 before
// initialise_objects and on a one-bit screen.
Pixel xd_pixel(int index);

// Depth of the default screen of w's display, as the builders see it:
// colours are converted only when it is not 1. xd_set_depth_override(1)
// makes the builders act as on a one-bit screen (Xvfb has no such screen);
// 0 takes the screen's own depth again.
int xd_screen_depth(Widget w);
void xd_set_depth_override(int depth);

// Link callbacks. Client data: the address of an xd_links slot; nothing
// happens when the address or the slot is null. The slot is read when the
// callback runs, so a button can be wired before its dialog is built.
void XDmanage_link(Widget w, XtPointer client_data, XtPointer call_data);
void XDunmanage_link(Widget w, XtPointer client_data, XtPointer call_data);
void XDpopup_link(Widget w, XtPointer client_data, XtPointer call_data);
void XDpopdown_link(Widget w, XtPointer client_data, XtPointer call_data);
void XDmap_link(Widget w, XtPointer client_data, XtPointer call_data);
void XDunmap_link(Widget w, XtPointer client_data, XtPointer call_data);
void XDenable_link(Widget w, XtPointer client_data, XtPointer call_data);
void XDdisable_link(Widget w, XtPointer client_data, XtPointer call_data);

#endif
