// The clock file: its checks, and the corrections with their cursor.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "clock.h"
#include "front_proc.h"

namespace {

// The shifts run 24, 16, 8, 0, so the highest byte goes first: 0xdeadbeef is stored as de ad be ef
// whatever the byte order of the machine.
void put32(std::string &s, uint32_t v)
{
    for (int i = 3; i >= 0; i--)
        s += (char)(v >> (8 * i));
}

void put_double(std::string &s, double d)
{
    // The bit pattern has to survive; a plain conversion to an integer would turn 0.5 into 0.
    uint64_t v = std::bit_cast<uint64_t>(d);
    put32(s, (uint32_t)(v >> 32));
    put32(s, (uint32_t)v);
}

// A clock file of the given ranks and rows {timestamp, deltas...}.
std::string clock_file(int ranks, const std::vector<std::vector<double>> &rows,
                       uint32_t magic = 0xdeadbeef)
{
    std::string s;
    put32(s, magic);
    put32(s, (uint32_t)ranks);
    for (int r = 0; r < ranks; r++) {
        put32(s, (uint32_t)r);
        // replace swaps four NULs for four letters, so the name stays 32 bytes and each rank entry
        // takes 36.
        s += std::string(32, '\0').replace(0, 4, "host");
    }
    for (auto &row : rows)
        for (double d : row)
            put_double(s, d);
    return s;
}

const std::vector<std::vector<double>> ROWS = {
    {10.0, 0.0, 0.5}, {20.0, 0.0, 0.7}, {30.0, 0.0, 0.9}};

int64_t ns(double seconds)
{
    return (int64_t)(seconds * 1e9);
}

struct ClockTest : ::testing::Test {
    front::temp_dir dir;
    std::string path = dir.file("clock");
    int open(const std::string &data)
    {
        front::write_file(path, data);
        return clock_open_file(path.c_str());
    }
    // The clock functions take no handle: the loaded table and its cursor are shared by the whole
    // process, so each test must drop them for the next one.
    void TearDown() override { clock_reset(); }
};

TEST_F(ClockTest, CorrectionsFollowTheRows)
{
    ASSERT_EQ(open(clock_file(2, ROWS)), 1);
    EXPECT_EQ(clock_get_adjustment(ns(10.5), 0), 0);
    EXPECT_EQ(clock_get_adjustment(ns(99.0), 0), 0);
    // The order of the steps matters. Times 15 and 12 both lie between rows 0 and 1, yet 15 gives
    // 0.5 s and 12, asked after 40, gives 0.7 s, because a lookup starts from where the last one
    // left the cursor.
    struct {
        double t;
        int64_t want;
    } steps[] = {{10.5, 500000000}, {15, 500000000}, {25, 700000000},
                 {40, 900000000},   {12, 700000000}};
    for (auto &s : steps)
        EXPECT_EQ(clock_get_adjustment(ns(s.t), 1), s.want) << s.t;
    EXPECT_EQ(clock_get_adjustment(ns(12), 2), 0);   // not below P
    EXPECT_EQ(clock_get_adjustment(ns(12), -1), 0);
    // Lookups outside 1 to P - 1 leave the cursor of rank 1 alone.
    EXPECT_EQ(clock_get_adjustment(ns(12), 1), 700000000);
}

TEST_F(ClockTest, ChangeOfRankRestartsAtRowZero)
{
    ASSERT_EQ(open(clock_file(3, {{10.0, 0.0, 0.5, -0.25}, {20.0, 0.0, 0.7, -0.5}})), 1);
    // Time 40 takes rank 1 to the last row. After the visit to rank 2 its time 5 gives 0.5 s, the
    // delta of row 0, so no position is kept per rank.
    EXPECT_EQ(clock_get_adjustment(ns(40), 1), 700000000);
    EXPECT_EQ(clock_get_adjustment(ns(5), 2), -250000000);
    EXPECT_EQ(clock_get_adjustment(ns(5), 1), 500000000);
}

TEST_F(ClockTest, FilesThatCannotBeUsed)
{
    std::string good = clock_file(2, ROWS);
    std::string hostile;
    put32(hostile, 0xdeadbeef);
    put32(hostile, 0x7fffffff);  // a rank count far beyond the file
    std::string negative;
    put32(negative, 0xdeadbeef);
    // Read as a signed 32-bit count this is -1.
    put32(negative, 0xffffffff);
    const std::string unusable[] = {
        clock_file(2, ROWS, 0xbeefdead),
        good.substr(0, 8 + 36 * 2 - 1),  // shorter than its header
        good.substr(0, 6),
        hostile,
        negative,
        "",
    };
    for (auto &data : unusable) {
        // The size tells the failing case: 152, 79, 6, 8, 8 or 0 bytes, the two of 8 being the
        // huge and the negative rank count.
        EXPECT_EQ(open(data), 0) << data.size();
        EXPECT_EQ(clock_get_adjustment(ns(15), 1), 0);
    }
    EXPECT_EQ(clock_open_file(dir.file("missing").c_str()), 0);
    EXPECT_EQ(clock_open_file(dir.path.c_str()), 0);
}

TEST_F(ClockTest, OnlyCompleteRowsCount)
{
    ASSERT_EQ(open(clock_file(2, {})), 1);  // header, no rows
    EXPECT_EQ(clock_get_adjustment(ns(15), 1), 0);
    std::string part = clock_file(2, ROWS);
    // A row here is 24 bytes and 23 remain of the last, so time 40 gets 0.7 s from row 1 and not
    // 0.9 s.
    part.resize(part.size() - 1);  // the last row is cut
    ASSERT_EQ(open(part), 1);
    EXPECT_EQ(clock_get_adjustment(ns(40), 1), 700000000);
    int32_t ranks;
    int64_t rows;
    // Success is 0 here, while clock_open_file reports it as 1.
    ASSERT_EQ(clock_check_image(reinterpret_cast<const uint8_t *>(part.data()), part.size(),
                                &ranks, &rows), 0);
    EXPECT_EQ(ranks, 2);
    EXPECT_EQ(rows, 2);
}

TEST_F(ClockTest, DeltasThatDoNotFitCorrectNothing)
{
    // In nanoseconds 1e300 is beyond int64_t and NaN has no integer value; C++ leaves both
    // conversions undefined, so the expected correction is 0.
    ASSERT_EQ(open(clock_file(2, {{10.0, 0.0, 1e300}, {20.0, 0.0, std::nan("")}})), 1);
    EXPECT_EQ(clock_get_adjustment(ns(5), 1), 0);
    EXPECT_EQ(clock_get_adjustment(ns(50), 1), 0);
}

TEST(ClockRank, CurrentRank)
{
    // This holds only while nothing earlier in the process has set a rank.
    EXPECT_EQ(clock_get_rank(), -1);
    clock_set_rank(3);
    // A negative rank is ignored, so the 3 stays.
    clock_set_rank(-2);
    EXPECT_EQ(clock_get_rank(), 3);
}

}  // namespace
