// X tests of a trace file that another program changes while the viewer
// shows it, on the real windows under Xvfb driven by XTest: the file cut
// short, a shorter trace copied over it and a rewrite of the same size,
// each followed by Next. The viewer goes on; after the action the
// load-error dialog names the file and says that it must be loaded again
// (once), and File > Open loads it again. Screenshots of the message go to
// the artifacts folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <Xm/FileSB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <map>
#include <string>

#include "fixture.h"
#include "select.h"
#include "select_xfixture.h"
#include "xtest.h"
#include "xylu_api.h"
#include "xylview_globals.h"

using namespace xylu_fixture;

namespace {

const std::string k_changed = " has changed since it was loaded: reload it with File > Open";

// A merged job of a few dozen pages, kept for the process.
const merged_trace &job(const std::vector<std::string> &args, const std::string &name)
{
    static temp_dir *dir = new temp_dir;
    static std::map<std::string, merged_trace> made;
    auto it = made.find(name);
    if (it == made.end()) {
        merged_trace m = merge_job(dir->file(name), args);
        EXPECT_TRUE(m.ok) << m.error;
        it = made.emplace(name, m).first;
    }
    return it->second;
}

const merged_trace &shown_job()
{
    return job({"--seed", "41", "--ranks", "4", "--events", "2000", "--idle-ns", "0"}, "shown");
}

const merged_trace &small_job()
{
    return job({"--seed", "42", "--ranks", "2", "--events", "100", "--idle-ns", "0"}, "small");
}

// Writes bytes over path in place, as cp does: the file is opened with
// truncation, which takes the loaded pages past the new end away, and is
// written again.
void overwrite_in_place(const std::string &path, const std::string &bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    close(fd);
}

int cur()
{
    return G_cur_evt ? xylu_event_index(G_cur_evt) : -1;
}

bool message_shown()
{
    return XtIsManaged(fileMsgShell->fileMB);
}

std::string message()
{
    return xt_get_xmstring(fileMsgShell->fileMB_message_label, XmNlabelString);
}

// Presses a toolbar button with XTest and lets the viewer act.
void press(Widget button)
{
    ASSERT_TRUE(xt_click(button));
    xt_pump();
}

// The message's OK: it goes and the open-file dialog comes up.
void dismiss_message()
{
    ASSERT_TRUE(message_shown());
    press(fileMsgShell->fileMB_cancel_button);
    EXPECT_FALSE(message_shown());
}

// File > Open through the menu bar, then path in the dialog's text and OK.
void open_through_the_menu(const std::string &path)
{
    Widget fsb = openFileShell->openFileFSB;
    if (XtIsManaged(fsb))
        press(XmFileSelectionBoxGetChild(fsb, XmDIALOG_CANCEL_BUTTON));
    ASSERT_FALSE(XtIsManaged(fsb));
    press(mainShell->mainFileCB);
    press(mainShell->mainOpenB);
    ASSERT_TRUE(XtIsManaged(fsb));
    XmTextSetString(XmFileSelectionBoxGetChild(fsb, XmDIALOG_TEXT), (char *)path.c_str());
    press(XmFileSelectionBoxGetChild(fsb, XmDIALOG_OK_BUTTON));
}

class Change : public ::testing::Test {
protected:
    temp_dir d;
    std::string path;
    std::string original;
    void SetUp() override
    {
        original = read_file(shown_job().path);
        ASSERT_GT(original.size(), 64 * 1024u);
        path = d.file("shown.xyl");
        write_file(path, original);
        ASSERT_TRUE(sel_load(path));
        if (message_shown())
            XtUnmanageChild(fileMsgShell->fileMB);
        if (XtIsManaged(openFileShell->openFileFSB))
            XtUnmanageChild(openFileShell->openFileFSB);
        xt_pump();
    }
    void TearDown() override { sel_unload(); }
};

}  // namespace

// Cut to 1024 bytes under the viewer: Next goes on, and after it the
// message names the file; more actions end nothing and say it no more;
// File > Open of the file still cut short is refused and keeps the trace;
// once the file is whole again File > Open loads it.
TEST_F(Change, CutShortIsReportedAfterNextAndFileOpenLoadsItAgain)
{
    xylu_tracefile *shown = G_tfp;
    const int events = xylu_tracefile_event_count(G_tfp);
    ASSERT_EQ(truncate(path.c_str(), 1024), 0);
    press(mainShell->mainToolbarNextB);
    EXPECT_EQ(cur(), 1);
    ASSERT_TRUE(message_shown());
    EXPECT_EQ(message(), path + k_changed);
    xt_screenshot(fileMsgShell->fileMsgShell, "change-cut-message");

    // OK brings up the open-file dialog; leaving it, the user goes on with
    // the trace shown: the message does not come back.
    dismiss_message();
    press(XmFileSelectionBoxGetChild(openFileShell->openFileFSB, XmDIALOG_CANCEL_BUTTON));
    for (int i = 0; i < 5; i++)
        press(mainShell->mainToolbarNextB);
    press(mainShell->mainToolbarPrevB);
    EXPECT_EQ(cur(), 5);
    EXPECT_FALSE(message_shown());
    select_event_by_evtptr(xylu_event_by_index(G_tfp, events - 1));
    press(mainShell->mainToolbarPrevB);
    EXPECT_EQ(cur(), events - 2);
    EXPECT_FALSE(message_shown());
    xt_screenshot(mainShell->mainShell, "change-cut-timeline");

    // The file as it is now cannot be loaded: the trace shown stays.
    open_through_the_menu(path);
    EXPECT_EQ(G_tfp, shown);
    ASSERT_TRUE(message_shown());
    EXPECT_EQ(message(), "Can not load file, check and reload");
    dismiss_message();
    press(XmFileSelectionBoxGetChild(openFileShell->openFileFSB, XmDIALOG_CANCEL_BUTTON));

    // Whole again, it loads as the trace it was.
    write_file(path, original);
    open_through_the_menu(path);
    ASSERT_NE(G_tfp, nullptr);
    EXPECT_NE(G_tfp, shown);
    EXPECT_FALSE(message_shown());
    EXPECT_EQ(xylu_tracefile_event_count(G_tfp), events);
    EXPECT_EQ(xylu_tracefile_changed(G_tfp), 0);
    EXPECT_EQ(cur(), 0);
    press(mainShell->mainToolbarNextB);
    EXPECT_EQ(cur(), 1);
    EXPECT_FALSE(message_shown());
    EXPECT_EQ(xt_get_string(mainShell->mainShell, XmNtitle), "XYLView 2.0 Timeline - shown.xyl");
}

// A shorter trace copied over the one shown (cp truncates first) while an
// event past its end is current: the same message after Next, and File >
// Open loads the trace now in the file.
TEST_F(Change, ShorterTraceCopiedOverIsReportedAndFileOpenLoadsIt)
{
    const std::string small = read_file(small_job().path);
    ASSERT_LT(small.size(), original.size() / 4);
    const int mid = xylu_tracefile_event_count(G_tfp) / 2;
    select_clear_selection();
    select_event_by_evtptr(xylu_event_by_index(G_tfp, mid));
    overwrite_in_place(path, small);
    press(mainShell->mainToolbarNextB);
    EXPECT_EQ(cur(), mid + 1);
    ASSERT_TRUE(message_shown());
    EXPECT_EQ(message(), path + k_changed);
    xt_screenshot(fileMsgShell->fileMsgShell, "change-copied-over-message");
    dismiss_message();
    open_through_the_menu(path);
    ASSERT_NE(G_tfp, nullptr);
    EXPECT_FALSE(message_shown());
    xylu_tracefile *tf = xylu_loaded_tracefile(xylu_load_tracefile(small_job().path.c_str()));
    ASSERT_NE(tf, nullptr);
    EXPECT_EQ(xylu_tracefile_event_count(G_tfp), xylu_tracefile_event_count(tf));
    xylu_unload_tracefile(tf);
    press(mainShell->mainToolbarNextB);
    EXPECT_EQ(cur(), 1);
    EXPECT_FALSE(message_shown());
}

// A rewrite that keeps the size (a block of the file copied over another)
// ends nothing and needs no message: the reader's checks keep every read
// within the mapping.
TEST_F(Change, RewriteOfTheSameSizeNeedsNoMessage)
{
    std::string same = original;
    same.replace(same.size() / 3, same.size() / 3, original.substr(0, same.size() / 3));
    overwrite_in_place(path, same);
    for (int i = 0; i < 8; i++)
        press(mainShell->mainToolbarNextB);
    press(mainShell->mainToolbarPrevB);
    EXPECT_EQ(cur(), 7);
    select_event_by_evtptr(xylu_event_by_index(G_tfp, xylu_tracefile_event_count(G_tfp) / 2));
    press(mainShell->mainToolbarNextB);
    EXPECT_FALSE(message_shown());
    xt_screenshot(mainShell->mainShell, "change-same-size");
}
