#include "host/snapshot_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host_error.h"
#include "host/preview_colour.h"

namespace medianfilter::host {
namespace {

constexpr int kRgbChannels = 3;
constexpr int kBitsPerChannel = 8;

std::vector<uint8_t> PanelRows(const FrameGeometry& geometry, const std::vector<const Pixel*>& panels) {
    const std::size_t row_bytes = static_cast<std::size_t>(geometry.width) * panels.size() * kRgbChannels;
    std::vector<uint8_t> rgb(row_bytes * static_cast<std::size_t>(geometry.height));
    std::size_t out = 0;
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (const Pixel* panel : panels) {
            for (int32_t x = 0; x < geometry.width; ++x) {
                const Rgb colour = PreviewColour(panel[PixelIndex(geometry, x, y)]);
                rgb[out++] = colour.red;
                rgb[out++] = colour.green;
                rgb[out++] = colour.blue;
            }
        }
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

void WritePanelsPng(const std::string& path, const FrameGeometry& geometry, const std::vector<const Pixel*>& panels) {
    const std::vector<uint8_t> rgb = PanelRows(geometry, panels);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw HostError("cannot create snapshot '" + path + "': " + std::strerror(errno));
    }
    const auto width = static_cast<png_uint_32>(static_cast<std::size_t>(geometry.width) * panels.size());
    const bool encoded = EncodePng(file, width, static_cast<png_uint_32>(geometry.height), rgb.data());
    const bool closed = std::fclose(file) == 0;
    if (!encoded || !closed) {
        throw HostError("snapshot '" + path + "': writing the PNG failed");
    }
}

}  // namespace medianfilter::host
