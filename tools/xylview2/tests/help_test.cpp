// X tests of the help viewer: the Topics entries made from a help file's
// "&&" lines, the text without the markers, scrolling to a topic (the
// first occurrence of its title anywhere), the manual page source and the
// way back, and that the files are read only when they must be.
#include <gtest/gtest.h>

#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <string>
#include <vector>

#include "auto_code.h"
#include "auto_editable_stubs.h"
#include "help.h"
#include "paths_fixture.h"
#include "windows_fixture.h"
#include "xtest.h"
#include "xylview_globals.h"

namespace {

// Runs the help window against small files made for each test. A test calls setup to write the
// help text and manual page, register their paths and build the windows, then open_help, and from
// there acts only through the menu entries' callbacks. Results are read back from the widgets of
// the global helpShell: the menu's children, the text and the topic label. The paths in Help let a
// test rewrite a file between two actions, which shows whether the viewer read it again.
struct Help {
    std::string dir, help, man;
};

// With write_help false the help file is not written, though its path is still registered; the
// manual page is written either way. The paths are set before the windows are built and the help
// is opened.
Help setup(const std::string &help_text, bool write_help = true)
{
    Help h;
    h.dir = paths_fixture_tmpdir();
    h.help = h.dir + "/xylview.help.1";
    h.man = h.dir + "/xylview.1";
    if (write_help)
        paths_fixture_write(h.help, help_text);
    paths_fixture_write(h.man, ".TH XYLVIEW 1\n.SH NAME\nxylview \\- viewer\n");
    paths_fixture_set(h.help, h.man, "/bin/false");
    xt_app();
    build_windows();
    return h;
}

// Help>"Help..." as the timeline window calls it.
void open_help()
{
    cb_help_stub(mainShell->mainHelpB, nullptr, nullptr);
    xt_pump();
}

// Copies the child pointers, since XmNchildren hands out the menu's own array, which the caller
// must neither free nor keep. The separator is included, in menu order.
std::vector<Widget> entries()
{
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(helpShell->helpTopicMenu, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    return std::vector<Widget>(kids, kids + n);
}

// Widget names, not the labels shown on the entries.
std::vector<std::string> entry_names()
{
    std::vector<std::string> r;
    for (Widget w : entries())
        r.push_back(XtName(w));
    return r;
}

Widget entry(const std::string &name)
{
    for (Widget w : entries())
        if (name == XtName(w))
            return w;
    return nullptr;
}

// The assertion leaves only this function when the entry is missing; the calling test goes on.
void choose(const std::string &name)
{
    Widget w = entry(name);
    ASSERT_NE(w, nullptr) << name;
    XtCallCallbacks(w, XmNactivateCallback, nullptr);
    xt_pump();
}

std::string text()
{
    // Motif returns an allocated copy, so it is freed here once r holds the text.
    char *s = XmTextGetString(helpShell->helpTextWindow);
    std::string r = s ? s : "";
    XtFree(s);
    return r;
}

std::string topic_label()
{
    return xt_get_xmstring(helpShell->helpTopicLabel, XmNlabelString);
}

// The line (from 0) of the text's top character.
int top_line()
{
    std::string t = text();
    long top = XmTextGetTopCharacter(helpShell->helpTextWindow);
    // Counts the newlines before the top character, so a text scrolled to its start gives 0.
    // Character positions match byte offsets here because the test texts are ASCII.
    int n = 0;
    for (long i = 0; i < top && i < (long)t.size(); i++)
        n += t[i] == '\n';
    return n;
}

// Every line ends in a newline, so a "&&" appended after the filler starts a line of its own.
std::string filler(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += "filler line " + std::to_string(i) + "\n";
    return s;
}

} // namespace

TEST(Help, TopicsFromMarkerLinesAndTextWithoutMarkers)
{
    setup("&&Intro\nfirst words\n&&  Zoom and pan\ndrag to zoom\n");
    open_help();
    // Blanks after "&&" are dropped from the entry's name but stay in the text, as the second
    // topic shows.
    EXPECT_EQ(entry_names(), (std::vector<std::string>{"Intro", "Zoom and pan", "sep", "Man Page"}));
    EXPECT_EQ(text(), "Intro\nfirst words\n  Zoom and pan\ndrag to zoom\n");
    EXPECT_EQ(topic_label(), "Intro");
    xt_screenshot(helpShell->helpShell, "help_topics");
}

TEST(Help, TopicScrollsToTheFirstOccurrenceOfItsTitle)
{
    // "Zoom" occurs in a sentence of the intro (line 1) before its heading.
    setup("&&Intro\nSee Zoom below.\n" + filler(100) + "&&Zoom\nzooming\n" + filler(100) +
          "&&Last\nend\n");
    open_help();
    choose("Last");
    // Two intro lines, 100 of filler, the Zoom heading and its line, and 100 more of filler put
    // "Last" at 2 + 100 + 2 + 100 = 204.
    EXPECT_EQ(top_line(), 204);
    EXPECT_EQ(topic_label(), "Last");
    choose("Zoom");
    EXPECT_EQ(top_line(), 1);
    EXPECT_EQ(topic_label(), "Zoom");
}

TEST(Help, TopicUnderAnEmptyFirstLineIsNotOneLineOff)
{
    setup("\n&&Intro\n" + filler(80) + "&&Second\n" + filler(80));
    open_help();
    choose("Second");
    // The empty line is 0, Intro is 1 and the filler takes 2 to 81, which leaves 82 for Second.
    EXPECT_EQ(top_line(), 82);
    choose("Intro");
    EXPECT_EQ(top_line(), 1);
}

TEST(Help, FileWithoutTopicsGivesOneEntryThatSetsTheLabel)
{
    setup("plain help\nno markers\n");
    open_help();
    EXPECT_EQ(entry_names(), (std::vector<std::string>{"XYLView Help", "sep", "Man Page"}));
    EXPECT_EQ(topic_label(), "XYLView Help");
    choose("Man Page");
    EXPECT_EQ(topic_label(), "Man Page");
    // Coming back from the manual page must also restore the help text, checked below.
    choose("XYLView Help");
    EXPECT_EQ(topic_label(), "XYLView Help");
    EXPECT_EQ(text(), "plain help\nno markers\n");
}

TEST(Help, MissingFileShowsItsMessage)
{
    setup("", false);
    open_help();
    EXPECT_EQ(text(), "Help docs does not exist. Check the doc install");
    EXPECT_EQ(entry_names(), (std::vector<std::string>{"XYLView Help", "sep", "Man Page"}));
    EXPECT_EQ(topic_label(), "XYLView Help");
    EXPECT_EQ(XtClass(entry("sep")), xmSeparatorWidgetClass);
}

TEST(Help, SecondOpeningReadsNothingAndAddsNoEntries)
{
    Help h = setup("&&Intro\nwords\n");
    open_help();
    // Changed on disk between the openings, so a second read would show up in both the entries and
    // the text.
    paths_fixture_write(h.help, "&&Other\nchanged\n");
    open_help();
    EXPECT_EQ(entry_names(), (std::vector<std::string>{"Intro", "sep", "Man Page"}));
    EXPECT_EQ(text(), "Intro\nwords\n");
}

TEST(Help, ManPageShowsTheSourceOnceAndTopicsComeBack)
{
    Help h = setup("&&Intro\nwords\n&&More\nmore words\n");
    open_help();
    choose("Man Page");
    EXPECT_EQ(text(), ".TH XYLVIEW 1\n.SH NAME\nxylview \\- viewer\n");
    EXPECT_EQ(topic_label(), "Man Page");
    // Shown already: the second choice does not read the file again.
    paths_fixture_write(h.man, "changed\n");
    choose("Man Page");
    EXPECT_EQ(text(), ".TH XYLVIEW 1\n.SH NAME\nxylview \\- viewer\n");
    // A topic reloads the help text (as it is now), then scrolls; the
    // entries stay those of set-up.
    paths_fixture_write(h.help, "&&Intro\nnew words\n&&More\nmore words\n&&Extra\n");
    choose("More");
    EXPECT_EQ(text(), "Intro\nnew words\nMore\nmore words\nExtra\n");
    EXPECT_EQ(topic_label(), "More");
    EXPECT_EQ(entry_names(), (std::vector<std::string>{"Intro", "More", "sep", "Man Page"}));
}

TEST(Help, InstalledHelpTextHasEachTitleFirstOnItsOwnLine)
{
    std::string src = read_source_file("tools/xylview2/doc/xylview.help");
    ASSERT_FALSE(src.empty());
    Help h = setup(src);
    open_help();
    std::string t = text();
    for (Widget w : entries()) {
        std::string name = XtName(w);
        // These two entries do not come from "&&" lines, so the help text need not contain them.
        if (name == "sep" || name == "Man Page")
            continue;
        // Choosing a topic scrolls to the first match of its title, so an earlier mention in a
        // sentence would take the reader to the wrong place.
        size_t at = t.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_TRUE(at == 0 || t[at - 1] == '\n') << name;
        // A title that ends the text without a newline fails too, as the compared part is then
        // empty.
        EXPECT_EQ(t.compare(at + name.size(), 1, "\n"), 0) << name;
    }
}
