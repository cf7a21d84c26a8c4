// The summary at the end of a run tells the same story as the statistics.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/host/clip_builders.h"
#include "tests/host/program_runner.h"
#include "tests/host/test_files.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host::testing {
namespace {

constexpr int kPassColumns = 5;
// Zero-based, so the pass counts are read from cells 5 to 9 of a row.
constexpr int kFirstPassColumn = 5;

// Figures counted from the statistics, column by column.
struct CsvFigures {
    int64_t frames = 0;
    int64_t interlaced = 0;
    int64_t progressive = 0;
    int64_t overturned = 0;
    int64_t field_mode = 0;
    int64_t replaced_per_pass[kPassColumns] = {};
};

// Expects a header line, then one row per frame. Each row needs at least ten cells, because the
// pass columns are indexed without a check.
CsvFigures CountCsv(const std::string& csv) {
    std::istringstream lines(csv);
    std::string line;
    // Reads the header away so that it is not counted as a frame.
    std::getline(lines, line);
    CsvFigures figures;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');) {
            cells.push_back(cell);
        }
        ++figures.frames;
        // Anything but 1 counts as progressive, an empty cell included. That suits runs in which
        // every frame is judged; it would not tell unjudged frames apart.
        const bool interlaced = cells[3] == "1";
        (interlaced ? figures.interlaced : figures.progressive) += 1;
        // A filled third cell together with a fourth that is not 1 marks an overturned frame. Such
        // a row adds one to progressive and one to overturned.
        figures.overturned += !cells[2].empty() && !interlaced ? 1 : 0;
        figures.field_mode += cells.back() == "1" ? 1 : 0;
        for (int pass = 0; pass < kPassColumns; ++pass) {
            const std::string& cell = cells[static_cast<std::size_t>(kFirstPassColumn + pass)];
            // An empty cell adds nothing; it is tested first because std::stoll throws on an empty
            // string.
            figures.replaced_per_pass[pass] += cell.empty() ? 0 : std::stoll(cell);
        }
    }
    return figures;
}

// Returns the number in the first capture group of the first match, so each pattern needs a group
// of digits. A missing figure records a failure without ending the test, and the -1 returned
// cannot pass for a real count.
int64_t Figure(const std::string& text, const std::string& pattern) {
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(pattern))) {
        ADD_FAILURE() << "no '" << pattern << "' in:\n" << text;
        return -1;
    }
    return std::stoll(match[1].str());
}

class RunSummary : public ::testing::Test {
protected:
    // The demo clip is made once and shared by the tests of this fixture, which only read it.
    // Their own output goes to dir_, which is new for each test.
    static void SetUpTestSuite() {
        demo_ = new TempDir;
        const ProgramRun made = RunMedianFilter({"-q", "--demo", demo_->Path("demo")});
        ASSERT_EQ(made.exit_code, 0) << made.standard_error;
    }
    static void TearDownTestSuite() {
        delete demo_;
        demo_ = nullptr;
    }

    static std::string DemoInput() { return demo_->Path("demo/input.y4m"); }

    static TempDir* demo_;
    TempDir dir_;
};

TempDir* RunSummary::demo_ = nullptr;

// The default settings judge the demo clip right; a low bob limit makes the
// two-pass check overturn woven frames; always and three passes fill the
// field and pass figures.
TEST_F(RunSummary, FiguresMatchTheStatisticsOfTheDemoClip) {
    const std::vector<std::vector<std::string>> settings = {
        {}, {"--inter-count2", "1", "--passes", "2"}, {"--interlace", "always", "--passes", "3"}};
    for (const std::vector<std::string>& options : settings) {
        std::vector<std::string> arguments = options;
        // The options come before the two file names. Each round uses the same output paths, so
        // the statistics are read back before the next run.
        arguments.insert(arguments.end(), {"--stats", dir_.Path("s.csv"), DemoInput(), dir_.Path("out.y4m")});
        const ProgramRun run = RunMedianFilter(arguments);
        ASSERT_EQ(run.exit_code, 0) << run.standard_error;
        const CsvFigures csv = CountCsv(ReadFile(dir_.Path("s.csv")));
        const std::string& text = run.standard_error;
        const std::string where = ::testing::PrintToString(options);

        EXPECT_EQ(Figure(text, "frames read (\\d+)"), csv.frames) << where;
        EXPECT_EQ(Figure(text, "written (\\d+)"), csv.frames) << where;
        EXPECT_EQ(Figure(text, "judged interlaced (\\d+)"), csv.interlaced) << where;
        EXPECT_EQ(Figure(text, "progressive (\\d+), not judged"), csv.progressive) << where;
        // All three settings judge every frame, which is what lets CountCsv split the rows into
        // just interlaced and progressive.
        EXPECT_EQ(Figure(text, "not judged (\\d+)"), 0) << where;
        EXPECT_EQ(Figure(text, "overturned by the two-pass check (\\d+)"), csv.overturned) << where;
        EXPECT_EQ(Figure(text, "filtered by field (\\d+)"), csv.field_mode) << where;
        int64_t total = 0;
        for (int pass = 0; pass < kPassColumns; ++pass) {
            total += csv.replaced_per_pass[pass];
            // Only passes that replaced something are looked up in the summary, whose passes are
            // numbered from 1 while the columns here start at 0. The total takes in every column
            // either way.
            if (csv.replaced_per_pass[pass] > 0) {
                EXPECT_EQ(Figure(text, "pass " + std::to_string(pass + 1) + ": (\\d+)"), csv.replaced_per_pass[pass])
                    << where;
            }
        }
        EXPECT_EQ(Figure(text, "pixels replaced (\\d+)"), total) << where;
        // The group holds the digits before the decimal point, so the rate must be at least 1.0 to
        // pass.
        EXPECT_GT(Figure(text, "(\\d+)\\.\\d frames per second"), 0) << where;
    }
}

TEST_F(RunSummary, TheChecksOfTheTrialsShowInTheFigures) {
    const ProgramRun overturning =
        RunMedianFilter({"--inter-count2", "1", DemoInput(), dir_.Path("out.y4m")});
    EXPECT_GT(Figure(overturning.standard_error, "overturned by the two-pass check (\\d+)"), 0);
    const ProgramRun never = RunMedianFilter({"--interlace", "never", DemoInput(), dir_.Path("out.y4m")});
    // With judging switched off, every frame written must be reported as not judged, so two
    // figures of the same summary are compared and no statistics file is needed.
    EXPECT_EQ(Figure(never.standard_error, "not judged (\\d+)"), Figure(never.standard_error, "written (\\d+)"));
    EXPECT_EQ(Figure(never.standard_error, "filtered by field (\\d+)"), 0);
}

TEST(RunSummaries, QuietPrintsNothing) {
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), SmoothClip(Format420(), 32, 16, 4, 9).Bytes());
    const ProgramRun run = RunMedianFilter({"-q", dir.Path("in.y4m"), dir.Path("out.y4m")});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.standard_error.empty()) << run.standard_error;
}

// A run that fails part-way still says how far it got, before the error.
TEST(RunSummaries, AFailedRunSummarisesTheFramesWritten) {
    TempDir dir;
    const std::string whole = SmoothClip(Format420(), 32, 16, 4, 9).Bytes();
    // The clip has four frames of at least 32 x 16 = 512 luma samples each, so dropping 100 bytes
    // cuts into the last one and leaves three whole.
    WriteFile(dir.Path("cut.y4m"), whole.substr(0, whole.size() - 100));
    const ProgramRun run = RunMedianFilter({dir.Path("cut.y4m"), dir.Path("out.y4m")});
    EXPECT_EQ(run.exit_code, 1);
    const std::size_t summary = run.standard_error.find("frames read 3, written 3");
    const std::size_t error = run.standard_error.find("truncated");
    // Both positions are checked against npos before they are compared: npos is the largest value,
    // so a missing error message would otherwise satisfy the order check.
    EXPECT_NE(summary, std::string::npos) << run.standard_error;
    EXPECT_NE(error, std::string::npos) << run.standard_error;
    EXPECT_LT(summary, error);
}

}  // namespace
}  // namespace medianfilter::host::testing
