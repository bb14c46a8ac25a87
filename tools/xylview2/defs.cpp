// defs.cpp: the registry of interval configuration files and the main
// window's "Load Intervals" menu.
//
// The registry only grows: "main" of the configuration directory at start,
// the -w config_file files while the command line is parsed, and one entry
// per menu choice (the same file chosen twice is registered twice). Every
// registered file is read again at each load, so a menu choice re-reads
// the files read before and their definitions are listed again.
#include "defs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

#include <Xm/CascadeB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include "ZuFindYourself.h"
#include "aspec.h"
#include "pathutil.h"
#include "xylu_config.h"
#include "xylview_globals.h"

enum { MAX_CONFIGS = 100, PATH_SIZE = 1024 };

static const char s_config_subdir[] = "../../lib/yvconfig";

static char *s_configs[MAX_CONFIGS];
static int s_config_count = 0;
static char *s_config_dir = nullptr;
static int s_found_main = 0;

static void s_add_config(const char *path);
static void s_menu_item_callback(Widget w, XtPointer client_data, XtPointer call_data);
static bool s_menu_entry(const char *name);

void defs_init_setup()
{
    // The scripts of every later load run in processes forked from a
    // helper made now, while no trace makes the viewer large.
    (void)xylu_config_prepare();
    for (int i = 0; i < s_config_count; i++) {
        free(s_configs[i]);
        s_configs[i] = nullptr;
    }
    s_config_count = 0;
    s_found_main = 0;
    free(s_config_dir);
    s_config_dir = nullptr;

    // The run directory was computed from the invocation name at start;
    // later calls return it whatever their argument.
    char path[PATH_SIZE];
    char canonical[PATH_SIZE];
    snprintf(path, sizeof path, "%s/%s", ZuGetRunDirectory(""), s_config_subdir);
    if (pathutil_get_path(path, canonical) != 0)
        return;
    s_config_dir = strdup(canonical);
    if (!s_config_dir)
        return;

    char main_path[PATH_SIZE];
    struct stat st;
    if (snprintf(main_path, sizeof main_path, "%s/main", s_config_dir) < PATH_SIZE &&
        stat(main_path, &st) == 0) {
        s_add_config(main_path);
        s_found_main = 1;
    }
}

int defs_init_add_file(const char *path)
{
    if (!path)
        return EINVAL;
    char resolved[PATH_SIZE];
    if (pathutil_get_path(path, resolved) != 0)
        return ENOENT;
    struct stat st;
    if (stat(resolved, &st) != 0)
        return errno;
    s_add_config(resolved);
    return 0;
}

void defs_init_make_menu()
{
    if (!s_config_dir || !mainShell)
        return;
    DIR *dir = opendir(s_config_dir);
    if (!dir)
        return;
    int count = 0;
    while (readdir(dir))
        count++;
    rewinddir(dir);
    // Nothing besides ".", ".." (and "main", which is read anyway): no menu.
    if (count < 3 || (count == 3 && s_found_main)) {
        closedir(dir);
        return;
    }

    Widget bar = mainShell->mainMenuBar;
    Widget cascade = XmCreateCascadeButton(bar, const_cast<char *>("mainConfigCB"), nullptr, 0);
    XmString label = XmStringCreateLocalized(const_cast<char *>("Load Intervals"));
    XtVaSetValues(cascade, XmNlabelString, label, nullptr);
    XmStringFree(label);
    Widget pulldown = XmCreatePulldownMenu(bar, const_cast<char *>("mainConfigM"), nullptr, 0);
    XtVaSetValues(cascade, XmNsubMenuId, pulldown, nullptr);

    while (struct dirent *e = readdir(dir)) {
        if (!s_menu_entry(e->d_name))
            continue;
        char *name = strdup(e->d_name);
        if (!name)
            continue;
        Widget b = XmCreatePushButton(pulldown, const_cast<char *>("button"), nullptr, 0);
        XmString s = XmStringCreateLocalized(name);
        XtVaSetValues(b, XmNlabelString, s, nullptr);
        XmStringFree(s);
        XtAddCallback(b, XmNactivateCallback, s_menu_item_callback, name);
        XtManageChild(b);
    }
    closedir(dir);
    XtManageChild(cascade);
}

void defs_scan_config_files()
{
    if (s_config_count == 0) {
        aspec_init_default_activities();
        return;
    }
    for (int i = 0; i < s_config_count; i++)
        xylu_read_config_file(s_configs[i], aspec_add_activity_spec_strings, G_tfp);
}

int defs_config_count() { return s_config_count; }

const char *defs_config_path(int i)
{
    return (i >= 0 && i < s_config_count) ? s_configs[i] : nullptr;
}

// ---- file-local helpers ----------------------------------------------------

// Further registrations past the 100th are ignored.
static void s_add_config(const char *path)
{
    if (s_config_count >= MAX_CONFIGS)
        return;
    char *copy = strdup(path);
    if (!copy) {
        fputs("malloc failed\n", stderr);
        return;
    }
    s_configs[s_config_count++] = copy;
}

// A menu entry registers its file (the path beside the run directory, as
// the menu was built from) and reads all registered files again.
static void s_menu_item_callback(Widget, XtPointer client_data, XtPointer)
{
    if (!G_tfp)
        return;
    char path[PATH_SIZE];
    int n = snprintf(path, sizeof path, "%s/%s/%s", ZuGetRunDirectory(""), s_config_subdir,
                     static_cast<const char *>(client_data));
    if (n < 0 || n >= PATH_SIZE)
        return;  // would not fit the path buffer: registered nowhere
    s_add_config(path);
    defs_scan_config_files();
}

static bool s_menu_entry(const char *name)
{
    if (name[0] == '.' || name[0] == ',')
        return false;
    return strcmp(name, "SCCS") != 0;
}
