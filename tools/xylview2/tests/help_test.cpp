// X tests of the help viewer: the Topics entries made from a help file's
// "&&" lines, the text without the markers, scrolling to a topic (the
// first occurrence of its title anywhere), the manual page source and the
// way back, and that the files are read only when they must be.
#include <gtest/gtest.h>

#include <X11/IntrinsicP.h>
#include <X11/CompositeP.h>
#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/MessageB.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ZuFindYourself.h"
#include "auto_code.h"
#include "auto_editable_stubs.h"
#include "defs.h"
#include "etable.h"
#include "help.h"
#include "navigate.h"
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

// A label as the user reads it: white space runs (the line breaks of
// two-line buttons among them) as one blank, none at the ends.
std::string plain(const std::string &text)
{
    std::string r;
    for (char c : text) {
        bool blank = c == ' ' || c == '\n' || c == '\t';
        if (blank && (r.empty() || r.back() == ' '))
            continue;
        r += blank ? ' ' : c;
    }
    while (!r.empty() && r.back() == ' ')
        r.pop_back();
    return r;
}

// Every text a user can read on a control or a title under w: label
// strings (labels, buttons, cascades, toggles, tabs), accelerator texts,
// the boxes' titles and messages, the shells' titles; pop-up children
// too, but for the two windows that never show.
void collect_labels(Widget w, std::set<std::string> *out)
{
    if (XtIsShell(w)) {
        std::string name = XtName(w);
        if (name == "threadlistShell" || name == "listShell")
            return;
        if (XtIsWMShell(w))
            out->insert(plain(xt_get_string(w, XmNtitle)));
    }
    if (XmIsLabel(w) || XmIsLabelGadget(w)) {
        out->insert(plain(xt_get_xmstring(w, XmNlabelString)));
        out->insert(plain(xt_get_xmstring(w, XmNacceleratorText)));
    }
    if (XmIsBulletinBoard(w)) {
        out->insert(plain(xt_get_xmstring(w, XmNdialogTitle)));
        if (XmIsMessageBox(w))
            out->insert(plain(xt_get_xmstring(w, XmNmessageString)));
    }
    if (XtIsComposite(w)) {
        CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
        for (Cardinal i = 0; i < c->composite.num_children; i++)
            collect_labels(c->composite.children[i], out);
    }
    if (XtIsWidget(w))
        for (Cardinal i = 0; i < w->core.num_popups; i++)
            collect_labels(w->core.popup_list[i], out);
}

// The texts of a document written in double quotes, a line break inside
// one read as a blank; in a manual page only those of its text lines (a
// request line quotes its arguments).
std::vector<std::string> quoted(const std::string &doc, bool roff)
{
    std::string text;
    size_t line = 0;
    while (line < doc.size()) {
        size_t end = doc.find('\n', line);
        if (end == std::string::npos)
            end = doc.size();
        bool request = roff && end > line && (doc[line] == '.' || doc[line] == '\'');
        if (!request)
            text += doc.substr(line, end - line);
        text += '\n';
        line = end + 1;
    }
    std::vector<std::string> r;
    for (size_t a = text.find('"'); a != std::string::npos; a = text.find('"', a)) {
        size_t b = text.find('"', a + 1);
        EXPECT_NE(b, std::string::npos) << "an unclosed quote: " << text.substr(a, 60);
        if (b == std::string::npos)
            break;
        r.push_back(plain(text.substr(a + 1, b - a - 1)));
        a = b + 1;
    }
    return r;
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

// The help text and the manual page write the label of each control in
// double quotes: each such text is on the windows as the viewer builds
// them, with what start-up and the help window add (the "Load Intervals"
// menu of the configuration folder beside the build's programs, the
// Topics entries), or in the label tables of the navigation list and the
// event table's columns.
TEST(Help, EveryQuotedLabelOfTheHelpAndTheManualPageIsOnTheWindows)
{
    std::string help = read_source_file("tools/xylview2/doc/xylview.help");
    std::string man = read_source_file("tools/xylview2/doc/xylview.1");
    ASSERT_FALSE(help.empty());
    ASSERT_FALSE(man.empty());
    Help h = setup(help);
    paths_fixture_write(h.man, man);
    char exe[PATH_MAX];
    ASSERT_TRUE(realpath("/proc/self/exe", exe));
    ZuGetRunDirectory(exe);
    defs_init_setup();
    defs_init_make_menu();
    open_help();

    std::set<std::string> labels;
    collect_labels(mainShell->mainShell, &labels);
    for (const char *const *l = navby_list; *l; l++)
        labels.insert(*l);
    for (const char *l : std_label_list)
        labels.insert(l);
    labels.erase("");
    ASSERT_TRUE(labels.count("Load Intervals")) << "the build's configuration folder gives the menu";
    ASSERT_TRUE(labels.count("Man Page"));
    choose("The plot window");
    xt_screenshot(helpShell->helpShell, "help-text");

    std::vector<std::string> in_help = quoted(help, false), in_man = quoted(man, true);
    EXPECT_GT(in_help.size(), 50u);
    EXPECT_GT(in_man.size(), 20u);
    for (const std::string &q : in_help)
        EXPECT_TRUE(labels.count(q)) << "xylview.help quotes \"" << q << "\", which no control shows";
    for (const std::string &q : in_man)
        EXPECT_TRUE(labels.count(q)) << "xylview.1 quotes \"" << q << "\", which no control shows";
}
