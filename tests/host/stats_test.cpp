/*
 * Checks the per-frame CSV that --stats writes, by running the whole program on a clip with known
 * flaws. A two-frame clip is built in memory and filtered in a temporary directory, and its CSV is
 * split into cells that the tests address by column number. An empty cell means that a count was
 * not taken, which differs from a count of 0, so the splitting has to keep empty cells, even at
 * the end of a row.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "tests/host/clip_builders.h"
#include "tests/host/program_runner.h"
#include "tests/host/test_files.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host::testing {
namespace {

// Eleven columns, numbered from 0 in the tests: a column added or moved here shifts the indices
// used below.
constexpr char kHeader[] =
    "frame,comb_count,bob_count,interlaced,display_shown,replaced_pass1,replaced_pass2,replaced_pass3,"
    "replaced_pass4,replaced_pass5,field_mode";

// Frame 0: flat, with three isolated impulses. Frame 1: a block whose rows
// alternate between dark and light, as a moving edge of woven fields does.
TestClip ImpulsesThenComb() {
    TestClip clip(64, 48, Format420());
    clip.AddFrame();
    FillLuma(clip, 0, 100);
    // The points lie far apart, so each stays an isolated impulse and the first pass should
    // replace exactly three samples.
    for (const auto& [x, y] : {std::pair{10, 10}, {30, 20}, {50, 30}}) {
        clip.SetLuma(0, x, y, 170);
    }
    AddCombedBlockFrame(clip);
    return clip;
}

std::vector<std::vector<std::string>> ReadRows(const std::string& text, std::string* header) {
    std::istringstream lines(text);
    std::getline(lines, *header);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');) {
            cells.push_back(cell);
        }
        // getline yields nothing after a final comma: "1," gives one cell. The empty last cell is
        // added here to keep the column count right.
        if (!line.empty() && line.back() == ',') {
            cells.emplace_back();
        }
        rows.push_back(cells);
    }
    return rows;
}

std::vector<std::vector<std::string>> RunWithStats(const TestClip& clip, std::vector<std::string> options,
                                                   std::string* header) {
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), clip.Bytes());
    options.insert(options.end(), {"--stats", dir.Path("stats.csv"), dir.Path("in.y4m"), dir.Path("out.y4m")});
    const ProgramRun run = RunMedianFilter(options);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    return ReadRows(ReadFile(dir.Path("stats.csv")), header);
}

TEST(Stats, OneRowPerFrameWithJudgementCountsAndReplacementsPerPass) {
    std::string header;
    const auto rows = RunWithStats(ImpulsesThenComb(), {"--passes", "2"}, &header);
    EXPECT_EQ(header, kHeader);
    ASSERT_EQ(rows.size(), 2u);
    // frame, comb, bob, interlaced, display, pass 1..5, field mode
    EXPECT_EQ(rows[0], (std::vector<std::string>{"0", "0", "", "0", "0", "3", "0", "", "", "", "0"}));
    // Stops the test before the indices up to 10 could reach past a short row.
    ASSERT_EQ(rows[1].size(), 11u);
    EXPECT_EQ(rows[1][0], "1");
    EXPECT_GT(std::stoi(rows[1][1]), 500);  // beyond the default comb count limit
    EXPECT_FALSE(rows[1][2].empty());       // so the two-pass check ran
    EXPECT_LE(std::stoi(rows[1][2]), 8500);
    EXPECT_EQ(rows[1][3], "1");
    EXPECT_EQ(rows[1][4], "0");
    EXPECT_FALSE(rows[1][6].empty());
    EXPECT_TRUE(rows[1][7].empty());
    EXPECT_EQ(rows[1][10], "1");
}

TEST(Stats, CountsNotTakenAreLeftEmpty) {
    std::string header;
    const auto without_judgement = RunWithStats(ImpulsesThenComb(), {"--no-interlace"}, &header);
    ASSERT_EQ(without_judgement.size(), 2u);
    // Without the judgement both counts are missing, but the interlaced flag is still written, as
    // 0.
    EXPECT_EQ(without_judgement[1][1], "");
    EXPECT_EQ(without_judgement[1][2], "");
    EXPECT_EQ(without_judgement[1][3], "0");

    const auto without_two_pass = RunWithStats(ImpulsesThenComb(), {"--no-two-pass"}, &header);
    EXPECT_FALSE(without_two_pass[1][1].empty());
    // Only the second count is dropped; the comb count alone then judges the frame interlaced.
    EXPECT_EQ(without_two_pass[1][2], "");
    EXPECT_EQ(without_two_pass[1][3], "1");
}

TEST(Stats, TheDisplayRunsNoPass) {
    std::string header;
    const auto rows = RunWithStats(ImpulsesThenComb(), {"--show-judgement", "--passes", "3"}, &header);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        EXPECT_EQ(row[4], "1");
        // Empty and not 0, although three passes were requested: showing the judgement takes the
        // place of filtering.
        EXPECT_EQ(row[5], "");
    }
}

}  // namespace
}  // namespace medianfilter::host::testing
