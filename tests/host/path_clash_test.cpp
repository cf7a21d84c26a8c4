// Every file the program writes differs from every other one and from the
// input, however the paths spell them; a clash is refused as a bad command
// line, before anything is read or written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/host/clip_builders.h"
#include "tests/host/program_runner.h"
#include "tests/host/test_files.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host::testing {
namespace {

// Content of the files that a case makes before the run. Their bytes are compared afterwards, so
// opening one for writing, which would empty it, is enough to fail the test.
constexpr char kPrecious[] = "a file that must survive";

TestClip Clip() {
    return SmoothClip(Format420(), 32, 16, 2, 3);
}

// One refused command line and the words its error message must hold.
struct Clash {
    const char* name;
    // Builds the arguments in a directory holding in.y4m and the files the
    // case makes.
    std::function<std::vector<std::string>(const TempDir&)> arguments;
    const char* message_part;
    // The test works on a copy, in which it sets standard input and, if stdout_file is given,
    // standard output.
    ProgramInput input = {};
    const char* stdout_file = nullptr;  // standard output goes to this file of the directory
};

// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const Clash& clash, std::ostream* out) {
    *out << clash.name;
}

std::string At(const TempDir& dir, const char* name) {
    return dir.Path(name);
}

// The target need not exist: create_symlink does not look at it, and one case relies on that to
// make a dangling link.
void Link(const TempDir& dir, const char* target, const char* name) {
    std::filesystem::create_symlink(At(dir, target), At(dir, name));
}

// The lambdas only run later, inside the test, once its directory exists. They keep no pointer
// into this function, and the message strings are literals, which outlive it.
std::vector<Clash> Clashes() {
    const char* kSame = "are the same file";
    const char* kInput = "is the input file itself";
    return {
        {"StatsIsTheOutput",
         [](const TempDir& d) {
             // Neither name exists yet, so there is no file identity to compare: the paths
             // themselves have to give the clash away.
             return std::vector<std::string>{"--stats", At(d, "out.y4m"), At(d, "in.y4m"), At(d, "out.y4m")};
         },
         kSame},
        {"SnapshotIsTheOutput",
         [](const TempDir& d) {
             // The path follows a "0:" prefix, so the two arguments differ as strings and match
             // only once the prefix is taken off.
             return std::vector<std::string>{"--snapshot", "0:" + At(d, "out.png"), At(d, "in.y4m"), At(d, "out.png")};
         },
         kSame},
        {"SnapshotIsTheStats",
         [](const TempDir& d) {
             // The video output is a separate file here; the clash is between the two side files.
             return std::vector<std::string>{"--stats", At(d, "s.png"), "--snapshot", "1:" + At(d, "s.png"),
                                             At(d, "in.y4m"), At(d, "out.y4m")};
         },
         kSame},
        {"TwoSnapshotsInOneFile",
         [](const TempDir& d) {
             return std::vector<std::string>{"--snapshot", "0:" + At(d, "s.png"), "--snapshot", "1:" + At(d, "s.png"),
                                             At(d, "in.y4m"), At(d, "out.y4m")};
         },
         kSame},
        {"SpelledDifferently",
         [](const TempDir& d) {
             // The directory has to exist for "sub/.." to resolve on disk. Both spellings then
             // lead to out.y4m in the test's directory.
             std::filesystem::create_directory(At(d, "sub"));
             return std::vector<std::string>{"--stats", At(d, "sub/../out.y4m"), At(d, "in.y4m"),
                                             At(d, ".//out.y4m")};
         },
         kSame},
        {"ThroughALinkToAFileYetToBeMade",
         [](const TempDir& d) {
             // Opening link.csv for writing would create new.csv, the very file named as the
             // output, although neither name leads to an existing file beforehand.
             Link(d, "new.csv", "link.csv");
             return std::vector<std::string>{"--stats", At(d, "link.csv"), At(d, "in.y4m"), At(d, "new.csv")};
         },
         kSame},
        {"ThroughASymbolicLinkToTheOutput",
         [](const TempDir& d) {
             WriteFile(At(d, "out.y4m"), kPrecious);
             Link(d, "out.y4m", "link.csv");
             return std::vector<std::string>{"--stats", At(d, "link.csv"), At(d, "in.y4m"), At(d, "out.y4m")};
         },
         kSame},
        {"ThroughAHardLinkToTheStats",
         [](const TempDir& d) {
             WriteFile(At(d, "s.csv"), kPrecious);
             // A hard link is a second name for the same file, with no link to follow. Resolving
             // the paths leaves s.csv and s.png distinct, so only the identity of the file shows
             // the clash.
             std::filesystem::create_hard_link(At(d, "s.csv"), At(d, "s.png"));
             return std::vector<std::string>{"--stats", At(d, "s.csv"), "--snapshot", "0:" + At(d, "s.png"),
                                             At(d, "in.y4m"), At(d, "out.y4m")};
         },
         kSame},
        {"StatsThroughProcIntoTheVideoPipe",
         [](const TempDir& d) {
             // The output "-" puts the video on standard output, and on Linux /proc/self/fd/1
             // opens whatever the process has there.
             return std::vector<std::string>{"--stats", "/proc/self/fd/1", At(d, "in.y4m"), "-"};
         },
         kSame},
        {"StatsOnStandardOutputRedirectedIntoTheOutput",
         [](const TempDir& d) {
             // Here "-" sends the statistics to standard output, which the last field of the case
             // redirects into out.y4m, the video's own file.
             return std::vector<std::string>{"--stats", "-", At(d, "in.y4m"), At(d, "out.y4m")};
         },
         kSame, {}, "out.y4m"},
        {"OutputThroughASymbolicLinkToTheInput",
         [](const TempDir& d) {
             Link(d, "in.y4m", "link.y4m");
             return std::vector<std::string>{At(d, "in.y4m"), At(d, "link.y4m")};
         },
         kInput},
        {"OutputThroughProcIntoStandardInput",
         [](const TempDir&) { return std::vector<std::string>{"-", "/proc/self/fd/0"}; }, kInput},
    };
}

class PathClash : public ::testing::TestWithParam<Clash> {};

TEST_P(PathClash, IsRefusedBeforeAnythingIsWritten) {
    const Clash& clash = GetParam();
    TempDir dir;
    const std::string input = Clip().Bytes();
    WriteFile(dir.Path("in.y4m"), input);
    // This has to run before the directory is listed, since the case may make files and links that
    // the listing must catch.
    const std::vector<std::string> arguments = clash.arguments(dir);
    std::vector<std::pair<std::string, std::string>> before;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path(""))) {
        // The check follows links: a link to an existing file is recorded under its own name too,
        // while a dangling one is skipped.
        if (entry.is_regular_file()) {
            // These paths are later compared as strings with dir.Path(name), so both have to spell
            // the directory alike.
            before.emplace_back(entry.path().string(), ReadFile(entry.path().string()));
        }
    }
    ProgramInput program_input = clash.input;
    // Set for every case, though most name the file as an argument: the case with "-" and
    // /proc/self/fd/0 needs it.
    program_input.standard_input_file = dir.Path("in.y4m");
    if (clash.stdout_file != nullptr) {
        // The redirection itself empties the file, as a shell's would.
        program_input.standard_output_file = dir.Path(clash.stdout_file);
    }

    const ProgramRun run = RunMedianFilter(arguments, program_input);

    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.standard_error.find(clash.message_part), std::string::npos) << run.standard_error;
    EXPECT_TRUE(run.standard_output.empty());
    EXPECT_EQ(ReadFile(dir.Path("in.y4m")), input);
    for (const auto& [path, bytes] : before) {
        if (clash.stdout_file == nullptr || path != dir.Path(clash.stdout_file)) {
            EXPECT_EQ(ReadFile(path), bytes) << path;
        }
    }
    // Names that a refused run might have created. One that was there before is skipped, as its
    // bytes have just been compared. exists() follows links, so a link to a missing new.csv does
    // not count as the file.
    for (const char* made : {"out.y4m", "new.csv", "s.png", "out.png"}) {
        const bool was_there = std::any_of(before.begin(), before.end(),
                                           [&](const auto& file) { return file.first == dir.Path(made); });
        if (!was_there && (clash.stdout_file == nullptr || std::string(made) != clash.stdout_file)) {
            EXPECT_FALSE(std::filesystem::exists(dir.Path(made))) << made;
        }
    }
}

// The case name becomes part of the test name, so it has to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Each, PathClash, ::testing::ValuesIn(Clashes()),
                         [](const auto& info) { return std::string(info.param.name); });

// Devices such as /dev/null take every writer, and distinct files are fine.
TEST(PathClashes, DistinctFilesAndSharedDevicesAreAccepted) {
    TempDir dir;
    WriteFile(dir.Path("in.y4m"), Clip().Bytes());
    // The second command line also asks for two snapshots with the same number, 0, which is no
    // clash as long as the files differ.
    const std::vector<std::vector<std::string>> accepted = {
        {"--stats", "/dev/null", dir.Path("in.y4m"), "/dev/null"},
        {"--stats", dir.Path("s.csv"), "--snapshot", "0:" + dir.Path("a.png"), "--snapshot", "0:" + dir.Path("b.png"),
         dir.Path("in.y4m"), dir.Path("out.y4m")},
    };
    for (const std::vector<std::string>& arguments : accepted) {
        std::vector<std::string> quiet = arguments;
        quiet.insert(quiet.begin(), "-q");
        const ProgramRun run = RunMedianFilter(quiet);
        EXPECT_EQ(run.exit_code, 0) << ::testing::PrintToString(arguments) << run.standard_error;
    }
    // Both files come from the same "0:" request, so they must be identical. Comparing inside
    // EXPECT_TRUE keeps binary data out of the failure message.
    EXPECT_TRUE(ReadFile(dir.Path("a.png")) == ReadFile(dir.Path("b.png")));
}

}  // namespace
}  // namespace medianfilter::host::testing
