#include "host/frame_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace medianfilter::host {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Each size is allocated, filled to its last byte and released: around the
// huge page, where allocation and release must agree on which alignment
// the block was made with (the sanitizers report a mismatch), and at the
// size of a 1080-line picture.
TEST(FrameMemory, BuffersOnEitherSideOfAHugePageAreAlignedAndWhole) {
    struct Case {
        std::size_t bytes;
        std::size_t alignment;
    };
    const Case cases[] = {
        {1, 64}, {64, 64}, {kHugePage - 1, 64}, {kHugePage, kHugePage}, {kHugePage + 1, kHugePage},
        {std::size_t{1920} * 1080 * sizeof(Pixel), kHugePage},
    };
    for (const Case& c : cases) {
        void* memory = AllocateFrameMemory(c.bytes);
        ASSERT_NE(memory, nullptr) << c.bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % c.alignment, 0u) << c.bytes;
        std::memset(memory, 0xA5, c.bytes);
        EXPECT_EQ(static_cast<unsigned char*>(memory)[c.bytes - 1], 0xA5) << c.bytes;
        ReleaseFrameMemory(memory, c.bytes);
    }
}

TEST(FrameMemory, APictureGrowsAndKeepsItsPixels) {
    PixelPicture picture(16, Pixel{1, 2, 3});
    picture.resize(kHugePage / sizeof(Pixel) + 1, Pixel{4, 5, 6});
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(picture.data()) % kHugePage, 0u);
    EXPECT_EQ(picture[15].cr, 3);
    EXPECT_EQ(picture.back().y, 4);
}

}  // namespace
}  // namespace medianfilter::host
