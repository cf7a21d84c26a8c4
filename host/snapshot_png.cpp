/*
 * Joins equally sized pictures side by side under a common label strip and encodes them as one RGB
 * PNG. LayOut fixes the dimensions, PanelRows builds the whole picture in memory, EncodePng passes
 * its rows to libpng, and WritePanelsPng closes the stream and turns a failure into a HostError.
 * PanelLayout carries the sizes between these steps, so the buffer and the PNG header agree.
 */
#include "host/snapshot_png.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/host_error.h"
#include "host/snapshot_label.h"

namespace medianfilter::host {
namespace {

constexpr int kRgbChannels = 3;
constexpr int kBitsPerChannel = 8;

struct PanelLayout {
    int32_t width;   // of the whole picture
    int32_t height;
    int32_t strip_height;
    int32_t label_scale;
};

// The label with the most lines sets one strip height for all panels, which keeps the pictures
// level. With no label lines the strip is zero. Three panels of 720 x 576 give a width of 2160 and
// a height of 576 plus the strip.
PanelLayout LayOut(const FrameGeometry& geometry, const std::vector<SnapshotPanel>& panels) {
    std::size_t lines = 0;
    for (const SnapshotPanel& panel : panels) {
        lines = std::max(lines, panel.label.size());
    }
    const int32_t scale = LabelScale(geometry.height);
    const int32_t strip = lines == 0 ? 0 : LabelStripHeight(static_cast<int32_t>(lines), scale);
    return PanelLayout{geometry.width * static_cast<int32_t>(panels.size()), geometry.height + strip, strip, scale};
}

// The strips start black, as the label's ground.
std::vector<uint8_t> PanelRows(const FrameGeometry& geometry, const std::vector<SnapshotPanel>& panels,
                               const PanelLayout& layout, SampleRange range) {
    const std::size_t row_bytes = static_cast<std::size_t>(layout.width) * kRgbChannels;
    std::vector<uint8_t> rgb(row_bytes * static_cast<std::size_t>(layout.height));
    // Skips the strip, then only moves forward: each output row takes row y of every panel in
    // turn, so the panel loop has to sit inside the row loop.
    std::size_t out = row_bytes * static_cast<std::size_t>(layout.strip_height);
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (const SnapshotPanel& panel : panels) {
            for (int32_t x = 0; x < geometry.width; ++x) {
                const Rgb colour = PreviewColour(panel.image[PixelIndex(geometry, x, y)], range);
                rgb[out++] = colour.red;
                rgb[out++] = colour.green;
                rgb[out++] = colour.blue;
            }
        }
    }
    RgbCanvas canvas{layout.width, layout.height, rgb};
    for (std::size_t i = 0; i < panels.size(); ++i) {
        // Each label starts at its own panel's left edge: with frames 720 wide, panel 2 starts at
        // column 1440.
        DrawLabel(canvas, static_cast<int32_t>(i) * geometry.width, 0, geometry.width, panels[i].label,
                  layout.label_scale);
    }
    return rgb;
}

// libpng reports errors by longjmp, so nothing with a destructor lives here.
bool EncodePng(std::FILE* file, png_uint_32 width, png_uint_32 height, const uint8_t* rgb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Must come before the libpng calls below: an error in any of them returns here a second time,
    // with setjmp non-zero, and this one branch frees both structures.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, kBitsPerChannel, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * kRgbChannels;
    for (png_uint_32 row = 0; row < height; ++row) {
        png_write_row(png, rgb + row * row_bytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void WritePanelsPng(std::FILE* file, const std::string& path, const FrameGeometry& geometry,
                    const std::vector<SnapshotPanel>& panels, SampleRange range) {
    if (file == nullptr) {
        throw HostError("cannot write snapshot '" + path + "': " + std::strerror(errno));
    }
    const PanelLayout layout = LayOut(geometry, panels);
    const std::vector<uint8_t> rgb = PanelRows(geometry, panels, layout, range);
    const bool encoded = EncodePng(file, static_cast<png_uint_32>(layout.width),
                                   static_cast<png_uint_32>(layout.height), rgb.data());
    // Flush and close run even when encoding failed, so the stream is not left open. Buffered
    // bytes may fail to reach the file only at this point, hence both results count.
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!encoded || !flushed || !closed) {
        throw HostError("snapshot '" + path + "': writing the PNG failed");
    }
}

}  // namespace medianfilter::host
