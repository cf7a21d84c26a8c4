/*
 * Feeds header lines to ParseY4mHeader and checks both outcomes: an accepted line yields its size,
 * depth, chroma shifts and planes, and a refused one throws a HostError whose text names the
 * problem. The fixture's AcceptedFormats table drives the parsing test and also the check that a
 * refusal lists the accepted colourspaces. Frame sizes are compared with sums written out plane by
 * plane. The tests share no state, so they can run in any order.
 */
#include "host/y4m_header.h"

#include <gtest/gtest.h>

#include "host/host_error.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host {
namespace {

class AcceptedColourspace : public ::testing::TestWithParam<testing::ClipFormat> {};

TEST_P(AcceptedColourspace, GivesDepthAndSubsamplingAndKeepsTheLine) {
    const testing::ClipFormat expected = GetParam();
    // The C tag stands between other tags, so the colourspace has to end at the next space and the
    // X tags after it must not disturb the result.
    const std::string line = std::string("YUV4MPEG2 W33 H17 F30000:1001 Ib A10:11 C") + expected.colourspace +
                             " XYSCSS=ANY XCOLORRANGE=LIMITED";
    const Y4mHeader header = ParseY4mHeader(line);
    EXPECT_EQ(header.format.width, 33);
    EXPECT_EQ(header.format.height, 17);
    EXPECT_EQ(header.format.bit_depth, expected.bit_depth);
    EXPECT_EQ(header.format.chroma_shift_x, expected.shift_x);
    EXPECT_EQ(header.format.chroma_shift_y, expected.shift_y);
    // Compared as numbers, so the planes in the parsed format must keep the order of ClipPlanes:
    // kYuv 0, kYuvAlpha 1, kGrey 2.
    EXPECT_EQ(static_cast<int>(header.format.planes), static_cast<int>(expected.planes));
    EXPECT_EQ(header.line, line);
}

// The colourspace becomes part of the test's name, so each one in the table must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Each, AcceptedColourspace, ::testing::ValuesIn(testing::AcceptedFormats()),
                         [](const auto& info) { return std::string("C") + info.param.colourspace; });

TEST(Y4mHeader, WithoutColourspaceIsEightBitFourTwoZero) {
    const Y4mHeader header = ParseY4mHeader("YUV4MPEG2 W8 H6");
    EXPECT_EQ(header.format.bit_depth, 8);
    EXPECT_EQ(header.format.chroma_shift_x, 1);
    EXPECT_EQ(header.format.chroma_shift_y, 1);
}

TEST(Y4mHeader, FrameSizesRoundPartlyCoveredChromaUp) {
    const Y4mHeader header = ParseY4mHeader("YUV4MPEG2 W33 H17 C420");
    // Half of 33 rounds up to 17 and half of 17 to 9, which gives 561 + 306 = 867 bytes.
    EXPECT_EQ(FrameBytes(header.format), 33u * 17u + 2u * 17u * 9u);
    const Y4mHeader wide = ParseY4mHeader("YUV4MPEG2 W33 H17 C444p16");
    // Samples deeper than 8 bits take two bytes each, and all three planes have full size: 3366
    // bytes.
    EXPECT_EQ(FrameBytes(wide.format), 2u * 3u * 33u * 17u);
    const Y4mHeader dv = ParseY4mHeader("YUV4MPEG2 W33 H17 C411");
    // Chroma has a quarter of the width and the full height: (33 + 3) >> 2 = 9 columns by 17 rows.
    EXPECT_EQ(FrameBytes(dv.format), 33u * 17u + 2u * 9u * 17u);
    const Y4mHeader alpha = ParseY4mHeader("YUV4MPEG2 W33 H17 C444alpha");
    EXPECT_EQ(FrameBytes(alpha.format), 4u * 33u * 17u);
    const Y4mHeader grey = ParseY4mHeader("YUV4MPEG2 W33 H17 Cmono12");
    // Grey has luma only, and 12 bits still fill two bytes: 1122 bytes.
    EXPECT_EQ(FrameBytes(grey.format), 2u * 33u * 17u);
}

struct BadHeader {
    const char* name;
    const char* line;
    const char* message_part;
};

void PrintTo(const BadHeader& bad, std::ostream* out) {
    *out << bad.line;
}

class RejectedHeader : public ::testing::TestWithParam<BadHeader> {};

// The exception is caught by hand because its text is examined. An exception of another type
// leaves the body, and gtest reports it as a failure.
TEST_P(RejectedHeader, IsRefusedNamingTheProblem) {
    try {
        ParseY4mHeader(GetParam().line);
        FAIL() << "accepted " << GetParam().line;
    } catch (const HostError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message_part), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("input header"), std::string::npos) << error.what();
    }
}

// HugeWidth has twenty digits, more than 64 bits can hold, so overflow must be refused like any
// other bad number. ControlByte expects the escape byte to come back as a question mark.
INSTANTIATE_TEST_SUITE_P(
    Each, RejectedHeader,
    ::testing::Values(BadHeader{"WrongMagic", "YUV4MPEG W8 H8", "not a YUV4MPEG2 stream"},
                      BadHeader{"MagicRunOn", "YUV4MPEG2W8 H8", "not a YUV4MPEG2 stream"},
                      BadHeader{"NoWidth", "YUV4MPEG2 H8 C420", "no W tag"},
                      BadHeader{"NoHeight", "YUV4MPEG2 W8 C420", "no H tag"},
                      BadHeader{"ZeroWidth", "YUV4MPEG2 W0 H8", "W must be a whole number"},
                      BadHeader{"SignedHeight", "YUV4MPEG2 W8 H-8", "H must be a whole number"},
                      BadHeader{"HugeWidth", "YUV4MPEG2 W99999999999999999999 H8", "W must be a whole number"},
                      BadHeader{"BadRate", "YUV4MPEG2 W8 H8 F25", "F must be a ratio"},
                      BadHeader{"BadAspect", "YUV4MPEG2 W8 H8 Ax:1", "A must be a ratio"},
                      BadHeader{"BadInterlacing", "YUV4MPEG2 W8 H8 Iq", "I must be one of"},
                      BadHeader{"ElevenBits", "YUV4MPEG2 W8 H8 C420p11", "unsupported colourspace \"C420p11\""},
                      BadHeader{"FourOneZero", "YUV4MPEG2 W8 H8 C410", "unsupported colourspace \"C410\""},
                      BadHeader{"DeepAlpha", "YUV4MPEG2 W8 H8 C444alpha10", "unsupported colourspace"},
                      BadHeader{"ControlByte", "YUV4MPEG2 W8 H8 C42\x1b[0", "unsupported colourspace \"C42?[0\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Y4mHeader, ARefusedColourspaceNamesTheAcceptedOnesAndHowToGetOne) {
    try {
        ParseY4mHeader("YUV4MPEG2 W8 H8 C420p11");
        FAIL() << "accepted C420p11";
    } catch (const HostError& error) {
        const std::string message = error.what();
        for (const testing::ClipFormat& format : testing::AcceptedFormats()) {
            const std::string tag = std::string("C") + format.colourspace;
            // The character after the tag is part of the search, because a bare C420 would also be
            // found inside the refused C420p11.
            const bool listed = message.find(tag + ",") != std::string::npos || message.find(tag + ")") != std::string::npos;
            EXPECT_TRUE(listed) << tag << " missing from: " << message;
        }
        EXPECT_NE(message.find("-pix_fmt yuv420p"), std::string::npos) << message;
    }
}

// Whatever tag carries them, bytes of the input that a terminal would act on
// never reach the message.
TEST(Y4mHeader, ControlCharactersOfTheInputNeverReachTheMessage) {
    // Two literals are split because a hex escape takes in every hex digit that follows: \x07
    // directly before 20 would be read as one escape.
    const std::vector<std::string> lines = {
        "YUV4MPEG2 W8 H8 C4\x1b]0;owned\x07" "20",
        "YUV4MPEG2 W8\x1b[2J H8",
        "YUV4MPEG2 W8 H8 F25\x9b" "1",
        "YUV4MPEG2 W8 H8 I\r",
        "YUV4\x1b[31mMPEG2 W8 H8",
    };
    for (const std::string& line : lines) {
        try {
            ParseY4mHeader(line);
            // ADD_FAILURE lets the loop go on to the remaining lines, where FAIL would leave the
            // test.
            ADD_FAILURE() << "accepted " << ::testing::PrintToString(line);
        } catch (const HostError& error) {
            const std::string message = error.what();
            for (const char c : message) {
                // As an unsigned value 0x9b is 155 whether or not plain char is signed, and so
                // falls outside printable ASCII, 0x20 to 0x7e.
                const auto byte = static_cast<unsigned char>(c);
                EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << ::testing::PrintToString(message);
            }
            // The question mark shows that the byte was replaced, not that the offending text was
            // left out of the message.
            EXPECT_NE(message.find('?'), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace medianfilter::host
