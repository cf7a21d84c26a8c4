#include "tests/support/cross_tie_frame.h"

#include "filter/second_difference.h"

namespace medianfilter::test_support {
namespace {

constexpr int32_t kDigitCount = 5;
constexpr int32_t kColumnsPerCell = 3;
constexpr int32_t kUp = 0;
constexpr int32_t kLeft = 1;
constexpr int32_t kCentre = 2;
constexpr int32_t kRight = 3;
constexpr int32_t kDown = 4;
// The second differences of the rows above and below a cell, against the
// centre's sign.
constexpr int32_t kAlternationStep = 3000;
constexpr int32_t kFlatDigit = 2;

int16_t Wrapped(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

int16_t LumaOfDigit(const CrossLumaRange& range, int32_t digit) {
    return Wrapped(range.base + range.scale * ((1 << digit) - 1));
}

bool NeverACandidate(const CrossDigits& digits) {
    return digits[kUp] == digits[kCentre] && digits[kDown] == digits[kCentre];
}

// Colours of its own for every pixel of a frame of this size.
Pixel WithOwnColours(int16_t luma, int32_t x, int32_t y) {
    return Pixel{luma, Wrapped(x * 131 + y * 7), Wrapped(y * 173 - x * 3)};
}

// The luma two row steps beyond `near`, seen from `centre`, that gives the
// row step between them a second difference of the sign opposite to the
// centre's.
int16_t AlternatingOuterLuma(int16_t centre, int16_t near, int32_t centre_sign) {
    return Wrapped(2 * near - centre + centre_sign * kAlternationStep);
}

}  // namespace

CrossTieFrame LayOutCrossTies(int32_t row_step, int32_t cells_per_row) {
    std::vector<CrossCell> cells;
    const int32_t rows_per_cell_row = 4 * row_step + 1;
    int32_t index = 0;
    for (int32_t pattern = 0; pattern < kDigitCount * kDigitCount * kDigitCount * kDigitCount * kDigitCount;
         ++pattern) {
        CrossDigits digits{};
        int32_t rest = pattern;
        for (int32_t& digit : digits) {
            digit = rest % kDigitCount;
            rest /= kDigitCount;
        }
        if (NeverACandidate(digits)) {
            continue;
        }
        const int32_t x = kColumnsPerCell * (index % cells_per_row) + 1;
        const int32_t y = (index / cells_per_row) * rows_per_cell_row + 2 * row_step;
        cells.push_back(CrossCell{x, y, digits});
        ++index;
    }
    const int32_t cell_rows = (index + cells_per_row - 1) / cells_per_row;
    const int32_t width = kColumnsPerCell * cells_per_row;
    return CrossTieFrame{FrameGeometry{width, cell_rows * rows_per_cell_row, width}, cells};
}

void PaintCrossTies(const CrossTieFrame& frame, int32_t row_step, const CrossLumaRange& range, Pixel* image) {
    const FrameGeometry& geometry = frame.geometry;
    auto at = [&](int32_t x, int32_t y) -> Pixel& { return image[PixelIndex(geometry, x, y)]; };
    const int16_t flat = LumaOfDigit(range, kFlatDigit);
    for (int32_t y = 0; y < geometry.height; ++y) {
        for (int32_t x = 0; x < geometry.width; ++x) {
            at(x, y) = WithOwnColours(flat, x, y);
        }
    }
    const int32_t d = row_step;
    for (const CrossCell& cell : frame.cells) {
        const int32_t x = cell.x;
        const int32_t y = cell.y;
        const int16_t up = LumaOfDigit(range, cell.digits[kUp]);
        const int16_t centre = LumaOfDigit(range, cell.digits[kCentre]);
        const int16_t down = LumaOfDigit(range, cell.digits[kDown]);
        const int32_t centre_sign = SecondDifference(up, centre, down) > 0 ? 1 : -1;
        at(x, y - 2 * d).y = AlternatingOuterLuma(centre, up, centre_sign);
        at(x, y - d).y = up;
        at(x - 1, y).y = LumaOfDigit(range, cell.digits[kLeft]);
        at(x, y).y = centre;
        at(x + 1, y).y = LumaOfDigit(range, cell.digits[kRight]);
        at(x, y + d).y = down;
        at(x, y + 2 * d).y = AlternatingOuterLuma(centre, down, centre_sign);
    }
}

}  // namespace medianfilter::test_support
