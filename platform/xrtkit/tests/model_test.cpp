// The kit's parts that need no X server: data objects, the data-style text
// form, the graph model's mapping and picking, and the table's context
// attributes.
#include <gtest/gtest.h>

#include "graph_model.h"
#include "table_model.h"

#include <Xrt/Xrt.h>

#include <cstring>

namespace {

TEST(XrtData, GeneralSetsHaveTheirOwnPoints)
{
    XrtData *d = XrtDataCreate(XRT_DATA_GENERAL, 2, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(XrtDataNSets(d), 2);
    EXPECT_EQ(XrtDataNPoints(d, 1), 0);
    const float x[] = {1, 2, 3}, y[] = {4, 5, 6};
    // Writing points 0 to 2 extends this set from 0 to 3 points and leaves the other set empty;
    // the y values then fill points that exist.
    ASSERT_TRUE(XrtDataSetXValues(d, 1, 0, 3, x));
    ASSERT_TRUE(XrtDataSetYValues(d, 1, 0, 3, y));
    EXPECT_EQ(XrtDataNPoints(d, 1), 3);
    EXPECT_EQ(XrtDataNPoints(d, 0), 0);
    EXPECT_EQ(XrtDataGetX(d, 1, 2), 3.0f);
    EXPECT_EQ(XrtDataGetY(d, 1, 0), 4.0f);
    // Outside the data: the hole value, and refusals.
    EXPECT_TRUE(XrtFloatIsDefault(XrtDataGetY(d, 1, 3)));
    // Set 2 is just past the last valid set, 1. A getter answers with the hole value, a setter
    // with False.
    EXPECT_TRUE(XrtFloatIsDefault(XrtDataGetX(d, 2, 0)));
    EXPECT_FALSE(XrtDataSetPoint(d, 2, 0, 1, 1));
    EXPECT_FALSE(XrtDataSetXValues(d, 0, -1, 1, x));
    EXPECT_FALSE(XrtDataSetNPoints(d, -1, 4));
    EXPECT_EQ(XrtDataGetDisplay(d, 0), XRT_DISPLAY_SHOW);
    EXPECT_TRUE(XrtDataSetDisplay(d, 0, XRT_DISPLAY_HIDE));
    EXPECT_EQ(XrtDataGetDisplay(d, 0), XRT_DISPLAY_HIDE);
    EXPECT_FALSE(XrtDataSetDisplay(d, 0, 7));
    XrtDataDestroy(d);
    EXPECT_EQ(XrtDataCreate(3, 1, 1), nullptr);
    EXPECT_EQ(XrtDataCreate(XRT_DATA_ARRAY, -1, 1), nullptr);
}

TEST(XrtData, ArraySetsShareTheirX)
{
    XrtData *d = XrtDataCreate(XRT_DATA_ARRAY, 2, 2);
    const float x[] = {10, 20};
    XrtDataSetXValues(d, 0, 0, 2, x);
    EXPECT_EQ(XrtDataGetX(d, 1, 1), 20.0f);
    // The count is shared as well as x: changed through set 1, it is read back as 5 through set 0.
    XrtDataSetNPoints(d, 1, 5);
    EXPECT_EQ(XrtDataNPoints(d, 0), 5);
    XrtDataDestroy(d);
}

TEST(XrtStyle, ParsesTheTextForm)
{
    // The third case covers the looser forms: names in lower case, numbers for named values (1 for
    // XRT_FPAT_NONE, 6 for XRT_POINT_STAR), an unquoted colour and extra spaces.
    struct Case {
        const char *text;
        XrtDataStyle want;
    } cases[] = {
        {"(LpatSolid FpatSolid \"grey\" 1 PointNone \"white\" 0)",
         {XRT_LPAT_SOLID, XRT_FPAT_SOLID, "grey", 1, XRT_POINT_NONE, "white", 0, 0, nullptr}},
        {"(LpatSolid FpatSolid \"black\" 3 PointBox \"black\" 3)",
         {XRT_LPAT_SOLID, XRT_FPAT_SOLID, "black", 3, XRT_POINT_BOX, "black", 3, 0, nullptr}},
        {"  ( lpatnone 1 \"light blue\" 0 6 red 7 )  ",
         {XRT_LPAT_NONE, XRT_FPAT_NONE, "light blue", 0, XRT_POINT_STAR, "red", 7, 0, nullptr}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        XrtDataStyle s;
        ASSERT_TRUE(XrtParseDataStyle(c.text, &s));
        EXPECT_EQ(s.lpat, c.want.lpat);
        EXPECT_EQ(s.fpat, c.want.fpat);
        EXPECT_STREQ(s.color, c.want.color);
        EXPECT_EQ(s.width, c.want.width);
        EXPECT_EQ(s.point, c.want.point);
        EXPECT_STREQ(s.pcolor, c.want.pcolor);
        EXPECT_EQ(s.psize, c.want.psize);
        EXPECT_EQ(s.res1, 0);
        // The parser allocates both colour strings with the Xt allocator, and the caller owns
        // them.
        XtFree((char *)s.color);
        XtFree((char *)s.pcolor);
    }
    // Zeroed first, so the null colour checked below shows that a refused text, here one with a
    // point size of 1000000, leaves the result's colour unset.
    XrtDataStyle untouched = {};
    EXPECT_FALSE(XrtParseDataStyle("(LpatSolid FpatSolid \"grey\" 1 PointNone \"white\" 1000000)", &untouched));
    EXPECT_FALSE(XrtParseDataStyle(nullptr, &untouched));
    EXPECT_EQ(untouched.color, nullptr);
}

TEST(XrtStyle, CopiesAreDeep)
{
    XrtDataStyle a = {XRT_LPAT_SOLID, XRT_FPAT_SOLID, "red", 1, XRT_POINT_DOT, "red", 7, 0, nullptr};
    XrtDataStyle b = {XRT_LPAT_NONE, XRT_FPAT_NONE, nullptr, 0, XRT_POINT_BOX, "blue", 7, 0, nullptr};
    XrtDataStyle *list[] = {&a, &b, nullptr};
    XrtDataStyle **copy = XrtDataStylesCopy(list);
    ASSERT_EQ(XrtDataStylesCount(copy), 2);
    EXPECT_NE(copy[0], &a);
    // Different addresses show that the string was duplicated too; the next check compares its
    // contents.
    EXPECT_NE(copy[0]->color, a.color);
    EXPECT_STREQ(copy[0]->color, "red");
    // A missing colour is copied as null, not as an empty string.
    EXPECT_EQ(copy[1]->color, nullptr);
    copy[1]->psize = 0;   // the panner's variant leaves the original alone
    EXPECT_EQ(b.psize, 7);
    XrtDataStylesFree(copy);
    EXPECT_EQ(XrtDataStylesCopy(nullptr), nullptr);
}

// Lays out a 400 by 300 graph with axes 0 to 100 and 0 to 10. The model keeps the data pointer in
// its settings, so d has to outlive the use of the model; null stands for no data.
xrtk::GraphModel laid_out(const XrtData *d)
{
    xrtk::GraphSettings s;
    s.width = 400;
    s.height = 300;
    s.data = d;
    s.x.min = 0;
    s.x.max = 100;
    s.y.min = 0;
    s.y.max = 10;
    xrtk::GraphModel m;
    xrtk::gm_update(m, s);
    return m;
}

// Gathers the facts anew from the data on each call, so they agree with what the model points to.
// Dataset 2 reads data2; other numbers read the first data.
bool pick(const xrtk::GraphModel &m, int dataset, int px, int py, xrtk::Pick *p)
{
    xrtk::DataFacts f;
    xrtk::gm_facts(dataset == 2 ? m.settings.data2 : m.settings.data, &f);
    return xrtk::gm_pick(m, dataset, px, py, XRT_PICK_FOCUS_XY, f, p);
}

TEST(GraphModel, MapAndUnmapAreInverse)
{
    xrtk::GraphModel m = laid_out(nullptr);
    int px, py;
    ASSERT_TRUE(xrtk::gm_unmap(m, 1, 25.0, 7.5, &px, &py));
    double x, y;
    bool inside;
    ASSERT_TRUE(xrtk::gm_map(m, 1, px, py, &x, &y, &inside));
    // Unmapping gives whole pixels. With at most 400 pixels for 100 units, a pixel is at least
    // 0.25 units wide, hence the tolerance of 0.5.
    EXPECT_NEAR(x, 25.0, 0.5);
    EXPECT_NEAR(y, 7.5, 0.1);
    EXPECT_TRUE(inside);
    // Larger y is higher up.
    int px2, py2;
    xrtk::gm_unmap(m, 1, 25.0, 9.0, &px2, &py2);
    EXPECT_LT(py2, py);
    EXPECT_FALSE(xrtk::gm_map(m, 3, px, py, &x, &y, &inside));
}

TEST(GraphModel, PickTakesTheNearestShownPoint)
{
    XrtData *d = XrtDataCreate(XRT_DATA_GENERAL, 2, 2);
    XrtDataSetPoint(d, 0, 0, 10, 1);
    XrtDataSetPoint(d, 0, 1, 50, 5);
    XrtDataSetPoint(d, 1, 0, 52, 5);
    XrtDataSetPoint(d, 1, 1, 90, 9);
    xrtk::GraphModel m = laid_out(d);
    int px, py;
    // The points at 50 and 52 are close together on the screen, so aiming exactly at 52 decides
    // for set 1. Once that set is hidden, the same pixel goes to set 0's point at 50.
    xrtk::gm_unmap(m, 1, 52.0, 5.0, &px, &py);
    xrtk::Pick p;
    ASSERT_TRUE(pick(m, 1, px, py, &p));
    EXPECT_EQ(p.set, 1);
    EXPECT_EQ(p.point, 0);
    EXPECT_EQ(p.distance, 0);
    // A hidden set is not picked.
    XrtDataSetDisplay(d, 1, XRT_DISPLAY_HIDE);
    m = laid_out(d);
    ASSERT_TRUE(pick(m, 1, px, py, &p));
    EXPECT_EQ(p.set, 0);
    EXPECT_EQ(p.point, 1);
    // No data: nothing picked.
    ASSERT_TRUE(pick(m, 2, px, py, &p));
    // Dataset 2 has no data in this model; the pick still succeeds and reports set -1.
    EXPECT_EQ(p.set, -1);
    XrtDataDestroy(d);
}

TEST(TableModel, LatestContextSettingWins)
{
    xrtk::TableModel m;
    xrtk::tm_resize(m, 3, 4);
    xrtk::tm_set(m, xrtk::TA_EDITABLE, XRTTBL_ALL, XRTTBL_ALL, 0);
    xrtk::tm_set(m, xrtk::TA_EDITABLE, 1, 2, 1);
    // The last argument is the fallback for an attribute without a setting. 9 differs from both
    // stored values, so a wrong fallback would be noticed.
    EXPECT_EQ(xrtk::tm_get(m, xrtk::TA_EDITABLE, 1, 2, 9), 1);
    EXPECT_EQ(xrtk::tm_get(m, xrtk::TA_EDITABLE, 0, 2, 9), 0);
    // An all-cells setting replaces the cell's own.
    xrtk::tm_set(m, xrtk::TA_EDITABLE, XRTTBL_ALL, XRTTBL_ALL, 0);
    EXPECT_EQ(xrtk::tm_get(m, xrtk::TA_EDITABLE, 1, 2, 9), 0);
    // Widths belong to the column whatever the row of the context.
    xrtk::tm_set(m, xrtk::TA_PIXEL_WIDTH, XRTTBL_ALL, XRTTBL_ALL, XRTTBL_VARIABLE);
    xrtk::tm_set(m, xrtk::TA_PIXEL_WIDTH, 2, 3, 0);
    // Read through row 0 although it was set through row 2.
    EXPECT_EQ(xrtk::tm_get(m, xrtk::TA_PIXEL_WIDTH, 0, 3, -1), 0);
    EXPECT_EQ(xrtk::tm_get(m, xrtk::TA_PIXEL_WIDTH, 0, 1, -1), XRTTBL_VARIABLE);
    EXPECT_EQ(xrtk::tm_get(m, xrtk::TA_ALIGNMENT, 0, 1, 42), 42);
}

TEST(TableModel, RowsMoveWithTheirAttributes)
{
    xrtk::TableModel m;
    xrtk::tm_resize(m, 0, 2);
    const char *r0[] = {"a", "b"};
    ASSERT_TRUE(xrtk::tm_add_rows(m, 0, 1, r0, 2));
    const char *r1[] = {"c", "d", "e", "f"};
    ASSERT_TRUE(xrtk::tm_add_rows(m, 0, 2, r1, 4));
    EXPECT_EQ(m.rows, 3);
    // Inserting two rows at 0 pushes the old one down: the rows are now c d, e f, a b.
    EXPECT_EQ(**xrtk::tm_value(m, 1, 1), "f");
    EXPECT_EQ(**xrtk::tm_value(m, 2, 0), "a");
    xrtk::tm_set(m, xrtk::TA_PIXEL_HEIGHT, 2, XRTTBL_ALL, 40);
    ASSERT_TRUE(xrtk::tm_delete_rows(m, 0, 1));
    // The height was given to row 2, which became row 1 when row 0 went.
    EXPECT_EQ(xrtk::tm_get(m, xrtk::TA_PIXEL_HEIGHT, 1, 0, 0), 40);
    EXPECT_EQ(**xrtk::tm_value(m, 1, 1), "b");
    // Deleting more rows than there are stops at the last; bad positions
    // are refused.
    ASSERT_TRUE(xrtk::tm_delete_rows(m, 0, 10));
    EXPECT_EQ(m.rows, 0);
    EXPECT_FALSE(xrtk::tm_delete_rows(m, 0, 1));
    // The table is empty now, so row 1 lies past the end and is refused.
    EXPECT_FALSE(xrtk::tm_add_rows(m, 1, 1, nullptr, 0));
    EXPECT_EQ(xrtk::tm_value(m, 0, 0), nullptr);
}

} // namespace
