// The table's model without X: which of overlapping context settings
// holds, settings kept for rows and columns that do not exist yet, cell
// values that grow the grid, rows added in reading order and deleted with
// their attributes.
#include <gtest/gtest.h>

#include "table_model.h"

namespace {

using namespace xrtk;

TEST(TableModelContexts, TheLatestCoveringSettingHolds)
{
    TableModel m;
    tm_resize(m, 4, 4);
    // (all rows, column 1), then (row 2, all columns): cell (2, 1) takes the
    // later one, whichever is the more specific.
    tm_set(m, TA_ALIGNMENT, XRTTBL_ALL, 1, 1);
    tm_set(m, TA_ALIGNMENT, 2, XRTTBL_ALL, 2);
    EXPECT_EQ(tm_get(m, TA_ALIGNMENT, 2, 1, -1), 2);
    EXPECT_EQ(tm_get(m, TA_ALIGNMENT, 3, 1, -1), 1);
    tm_set(m, TA_ALIGNMENT, XRTTBL_ALL, 1, 7);
    EXPECT_EQ(tm_get(m, TA_ALIGNMENT, 2, 1, -1), 7);
    // A wider setting replaces the narrower ones it covers for good.
    tm_set(m, TA_ALIGNMENT, 3, 3, 8);
    tm_set(m, TA_ALIGNMENT, XRTTBL_ALL, XRTTBL_ALL, 4);
    EXPECT_EQ(m.attrs[TA_ALIGNMENT].size(), 1u);
    EXPECT_EQ(tm_get(m, TA_ALIGNMENT, 3, 3, -1), 4);
    // Reading at a spanning context: the settings that cover all of it.
    tm_set(m, TA_ALIGNMENT, 0, 2, 5);
    EXPECT_EQ(tm_get(m, TA_ALIGNMENT, XRTTBL_ALL, 2, -1), 4);
    EXPECT_EQ(tm_get(m, TA_ALIGNMENT, 0, 2, -1), 5);
    EXPECT_FALSE(tm_has(m, TA_BORDER_TYPE, 0, 0));
}

TEST(TableModelContexts, SettingsWaitForTheirColumnAndRow)
{
    TableModel m;
    tm_resize(m, 1, 3);
    tm_set(m, TA_PIXEL_WIDTH, XRTTBL_ALL, 9, 0);
    tm_set(m, TA_PIXEL_HEIGHT, 5, XRTTBL_ALL, 40);
    EXPECT_EQ(m.columns, 3);
    EXPECT_EQ(m.rows, 1);
    tm_resize(m, 6, 10);
    EXPECT_EQ(tm_get(m, TA_PIXEL_WIDTH, 0, 9, -1), 0);
    EXPECT_EQ(tm_get(m, TA_PIXEL_HEIGHT, 5, 0, -1), 40);
    // All rows covers rows added later.
    tm_set(m, TA_PIXEL_WIDTH, XRTTBL_ALL, 1, 50);
    ASSERT_TRUE(tm_add_rows(m, 6, 100, nullptr, 0));
    EXPECT_EQ(tm_get(m, TA_PIXEL_WIDTH, 105, 1, -1), 50);
}

TEST(TableModelValues, AValuePastTheTableGrowsIt)
{
    TableModel m;
    tm_resize(m, 1, 1);
    EXPECT_TRUE(tm_set_value(m, 8, 1, "25%"));
    EXPECT_EQ(m.rows, 9);
    EXPECT_EQ(m.columns, 2);
    EXPECT_EQ(**tm_value(m, 8, 1), "25%");
    EXPECT_FALSE(tm_value(m, 8, 0)->has_value());
    EXPECT_FALSE(tm_set_value(m, 3, 0, "x"));
    // All rows of a column past the table: the column is added and every
    // row gets the value.
    EXPECT_TRUE(tm_set_value(m, XRTTBL_ALL, 3, "-"));
    EXPECT_EQ(m.columns, 4);
    EXPECT_EQ(**tm_value(m, 0, 3), "-");
    EXPECT_EQ(**tm_value(m, 8, 3), "-");
    // Negative rows other than all name no cell; a null value empties.
    EXPECT_FALSE(tm_set_value(m, -5, 0, "no"));
    EXPECT_EQ(m.rows, 9);
    tm_set_value(m, 8, 1, nullptr);
    EXPECT_FALSE(tm_value(m, 8, 1)->has_value());
}

TEST(TableModelRows, AddedInReadingOrderAndDeletedWithTheirAttributes)
{
    TableModel m;
    tm_resize(m, 0, 3);
    // Four texts, three per row: the second row has one cell.
    const char *t[] = {"a", "b", "c", "d"};
    ASSERT_TRUE(tm_add_rows(m, 0, 2, t, 4));
    EXPECT_EQ(**tm_value(m, 0, 2), "c");
    EXPECT_EQ(**tm_value(m, 1, 0), "d");
    EXPECT_FALSE(tm_value(m, 1, 1)->has_value());
    tm_set(m, TA_BORDER_TYPE, 1, 0, XRTTBL_BORDER_PLAIN);
    const char *u[] = {"x", nullptr, "z"};
    ASSERT_TRUE(tm_add_rows(m, 0, 1, u, 3));
    EXPECT_FALSE(tm_value(m, 0, 1)->has_value());
    EXPECT_EQ(tm_get(m, TA_BORDER_TYPE, 2, 0, -1), XRTTBL_BORDER_PLAIN);
    EXPECT_FALSE(tm_has(m, TA_BORDER_TYPE, 1, 0));
    // Count 0 does nothing, also at the end; bad positions are refused.
    EXPECT_TRUE(tm_delete_rows(m, 3, 0));
    EXPECT_FALSE(tm_delete_rows(m, 3, 1));
    EXPECT_FALSE(tm_add_rows(m, 4, 1, nullptr, 0));
    // Deleting row 0 moves the setting up with its row; deleting its row
    // drops it.
    ASSERT_TRUE(tm_delete_rows(m, 0, 1));
    EXPECT_EQ(tm_get(m, TA_BORDER_TYPE, 1, 0, -1), XRTTBL_BORDER_PLAIN);
    ASSERT_TRUE(tm_delete_rows(m, 1, 5));
    EXPECT_EQ(m.rows, 1);
    EXPECT_FALSE(tm_has(m, TA_BORDER_TYPE, 1, 0));
    EXPECT_EQ(**tm_value(m, 0, 0), "a");
}

} // namespace
