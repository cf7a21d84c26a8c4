#include "host/picture_conversion.h"

#include <gtest/gtest.h>

#include "host/y4m_header.h"
#include "tests/host/clip_builders.h"
#include "tests/host/y4m_fixture.h"

namespace medianfilter::host {
namespace {

using testing::TestClip;

struct Decoded {
    VideoFormat format;
    SampleConverter converter;
    std::vector<Pixel> image;
};

Decoded Decode(const TestClip& clip) {
    const VideoFormat format = ParseY4mHeader(clip.header_line()).format;
    Decoded decoded{format, SampleConverter(format.bit_depth), {}};
    DecodePicture(format, decoded.converter, clip.frame(0), decoded.image);
    return decoded;
}

std::size_t At(const TestClip& clip, int x, int y) {
    return static_cast<std::size_t>(y) * clip.width() + x;
}

TEST(PictureConversion, ChromaIsReplicatedOverThePixelsItCovers) {
    TestClip clip(5, 3, testing::Format420());
    clip.AddFrame();
    clip.SetChroma(0, 1, 2, 1, 240);  // covers only pixel (4, 2): the frame ends there
    clip.SetChroma(0, 2, 0, 0, 16);   // covers (0..1, 0..1)
    const Decoded decoded = Decode(clip);
    EXPECT_EQ(decoded.image[At(clip, 4, 2)].cb, 2048);
    EXPECT_EQ(decoded.image[At(clip, 3, 2)].cb, 0);
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        EXPECT_EQ(decoded.image[At(clip, x, y)].cr, -2048);
    }
    EXPECT_EQ(decoded.image[At(clip, 2, 0)].cr, 0);
}

TEST(PictureConversion, AChangedChromaSampleTakesTheRoundedAverageOfItsPixels) {
    TestClip clip(4, 4, testing::Format420());
    clip.AddFrame();
    const Decoded decoded = Decode(clip);
    std::vector<Pixel> result = decoded.image;
    // Three covered pixels keep 0, one goes to 1000: the average is 250.
    result[At(clip, 1, 1)].cb = 1000;
    std::vector<uint8_t> output;
    EncodePicture(decoded.format, decoded.converter, clip.frame(0), decoded.image.data(), result.data(), output);
    TestClip written = clip;
    written.SetFrameSamples(0, output);
    EXPECT_EQ(written.Chroma(0, 1, 0, 0), decoded.converter.ChromaFromFilter(250));
    EXPECT_EQ(written.Chroma(0, 1, 1, 0), 128u);
    EXPECT_EQ(written.Chroma(0, 2, 0, 0), 128u);
    EXPECT_EQ(written.Luma(0, 1, 1), 16u);
}

TEST(PictureConversion, UnchangedSamplesAreCopiedEvenWhereTheScaleWouldMoveThem) {
    // 16-bit samples share filter values, so only copying keeps them exact.
    TestClip clip = testing::SmoothClip(testing::AcceptedFormats()[9], 6, 4, 1, 1);
    clip.SetLuma(0, 2, 2, 12345);
    const Decoded decoded = Decode(clip);
    std::vector<Pixel> result = decoded.image;
    result[At(clip, 3, 1)].y = 4096;  // one pixel made white
    std::vector<uint8_t> output;
    EncodePicture(decoded.format, decoded.converter, clip.frame(0), decoded.image.data(), result.data(), output);
    TestClip expected = clip;
    expected.SetLuma(0, 3, 1, 60160);
    EXPECT_TRUE(output == expected.frame(0));
}

TEST(PictureConversion, RefusesSamplesThatAreNotOneFrame) {
    TestClip clip(4, 4, testing::Format420());
    clip.AddFrame();
    Decoded decoded = Decode(clip);
    std::vector<uint8_t> short_frame(clip.frame(0).begin(), clip.frame(0).end() - 1);
    EXPECT_THROW(DecodePicture(decoded.format, decoded.converter, short_frame, decoded.image), std::invalid_argument);
}

}  // namespace
}  // namespace medianfilter::host
