/*
 * Builds the images a host would hand over for one planned frame. Each starts as padding from
 * BlankHostImage, and only the pixels in use are then overwritten, so the gaps between rows can be
 * checked later.
 */
#include "fuzz/host_frame.h"

#include "fuzz/image_content.h"

namespace medianfilter::fuzz {
namespace {

constexpr Pixel kStaleWork{0x2e2e, 0x2e2e, 0x2e2e};

std::vector<Pixel> DrawImage(FuzzInput& input, const FrameGeometry& geometry) {
    std::vector<Pixel> image = BlankHostImage(geometry);
    // With overlapping rows the image holds just one row, so indexing later rows could leave it;
    // it stays all padding.
    if (!RowsOverlap(geometry)) {
        FillImage(input, geometry, image);
    }
    return image;
}

std::vector<Pixel> StaleWork(const FrameGeometry& geometry) {
    std::vector<Pixel> image = BlankHostImage(geometry);
    if (!RowsOverlap(geometry)) {
        for (int32_t y = 0; y < geometry.height; ++y) {
            for (int32_t x = 0; x < geometry.width; ++x) {
                image[static_cast<std::size_t>(PixelIndex(geometry, x, y))] = kStaleWork;
            }
        }
    }
    return image;
}

}  // namespace

HostFrame DrawHostFrame(FuzzInput& input, const FramePlan& plan, bool neighbours_wanted) {
    HostFrame frame;
    frame.plan = plan;
    frame.original = DrawImage(input, plan.geometry);
    frame.stale_work = StaleWork(plan.geometry);
    // Otherwise the neighbours stay empty vectors, which the kernel comparison tests for, and
    // poisoned stays null.
    if (neighbours_wanted) {
        for (std::vector<Pixel>& image : frame.neighbours) {
            image = DrawImage(input, plan.geometry);
        }
        frame.poisoned = std::make_unique<PoisonedImage>(plan.geometry);
    }
    return frame;
}

}  // namespace medianfilter::fuzz
