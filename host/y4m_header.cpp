/*
 * Turns the text line that opens a YUV4MPEG2 stream into a frame format, or throws a HostError
 * that quotes the offending text. The line is cut at spaces into views, each view is dispatched on
 * its first letter, and the values found gather in one struct until all tokens are read. Only then
 * are the size checked for presence and the colourspace looked up in a fixed table, which also
 * supplies the list of accepted names. The views borrow from the caller's line, so what outlives
 * the call is copied.
 */
#include "host/y4m_header.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/host_error.h"
#include "host/quoted_text.h"

namespace medianfilter::host {
namespace {

// One row of the table. The tag omits the leading C, the shifts are log2 of the chroma subsampling
// (4:1:1 has 2 and 0), and rows that name no planes are plain YUV.
struct Colourspace {
    std::string_view tag;
    int32_t bit_depth;
    int32_t chroma_shift_x;
    int32_t chroma_shift_y;
    PlaneSet planes = PlaneSet::kYuv;
};

// Every layout that ffmpeg's YUV4MPEG2 muxer writes (and grey at 14 bits,
// which it does not, for symmetry with the other depths).
constexpr std::array<Colourspace, 29> kColourspaces = {{
    {"420jpeg", 8, 1, 1},
    {"420paldv", 8, 1, 1},
    {"420mpeg2", 8, 1, 1},
    {"420", 8, 1, 1},
    {"422", 8, 1, 0},
    {"444", 8, 0, 0},
    {"411", 8, 2, 0},
    {"444alpha", 8, 0, 0, PlaneSet::kYuvAlpha},
    {"mono", 8, 0, 0, PlaneSet::kGrey},
    {"420p9", 9, 1, 1},
    {"422p9", 9, 1, 0},
    {"444p9", 9, 0, 0},
    {"mono9", 9, 0, 0, PlaneSet::kGrey},
    {"420p10", 10, 1, 1},
    {"422p10", 10, 1, 0},
    {"444p10", 10, 0, 0},
    {"mono10", 10, 0, 0, PlaneSet::kGrey},
    {"420p12", 12, 1, 1},
    {"422p12", 12, 1, 0},
    {"444p12", 12, 0, 0},
    {"mono12", 12, 0, 0, PlaneSet::kGrey},
    {"420p14", 14, 1, 1},
    {"422p14", 14, 1, 0},
    {"444p14", 14, 0, 0},
    {"mono14", 14, 0, 0, PlaneSet::kGrey},
    {"420p16", 16, 1, 1},
    {"422p16", 16, 1, 0},
    {"444p16", 16, 0, 0},
    {"mono16", 16, 0, 0, PlaneSet::kGrey},
}};

// How a user gets an accepted layout from anything ffmpeg reads.
constexpr char kConversionHint[] =
    "ffmpeg gives one with -pix_fmt yuv420p, yuv422p, yuv444p, yuv411p, yuva444p or gray, or a deeper form "
    "such as yuv422p10le, yuv420p12le or gray16le";

// A stream without a C tag is 4:2:0 with JPEG siting by the format's convention.
constexpr std::string_view kDefaultColourspace = "420jpeg";
constexpr std::string_view kInterlacingModes = "ptbm?";

HostError HeaderError(const std::string& problem) {
    return HostError("input header: " + problem);
}


// Runs of spaces yield no empty tokens, so callers may read token[0] unchecked. The views are
// valid only while the text lives.
std::vector<std::string_view> SplitTokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further space, find gives npos; clamping it to the size makes the last token
        // end there and the next start pass the end, which stops the loop.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) {
            tokens.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return tokens;
}

// Digits only: a sign, a space or an empty string gives nullopt.
std::optional<int64_t> ParseDecimal(std::string_view digits, int64_t limit) {
    if (digits.empty()) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // Testing after every digit keeps the value from overflowing on long input. With limit
        // 65536, "65537" goes from 6553 to 65537 and is refused.
        if (value > limit) {
            return std::nullopt;
        }
    }
    return value;
}

int32_t ParseDimension(std::string_view token) {
    const std::optional<int64_t> value = ParseDecimal(token.substr(1), kMaxHeaderDimension);
    if (!value || *value == 0) {
        throw HeaderError(std::string(1, token[0]) + " must be a whole number from 1 to " +
                          std::to_string(kMaxHeaderDimension) + ", found " + QuotedPrefix(token));
    }
    return static_cast<int32_t>(*value);
}

// Rates and aspects are passed through untouched; they only have to be ratios.
void CheckRatio(std::string_view token) {
    // Terms that fit 32 bits pass, zero included, so 0:0 is accepted. A second colon fails as a
    // non-digit in the second term.
    constexpr int64_t kRatioTermLimit = INT32_MAX;
    const std::string_view ratio = token.substr(1);
    const std::size_t colon = ratio.find(':');
    const bool well_formed = colon != std::string_view::npos &&
                             ParseDecimal(ratio.substr(0, colon), kRatioTermLimit).has_value() &&
                             ParseDecimal(ratio.substr(colon + 1), kRatioTermLimit).has_value();
    if (!well_formed) {
        throw HeaderError(std::string(1, token[0]) + " must be a ratio N:D, found " + QuotedPrefix(token));
    }
}

void CheckInterlacing(std::string_view token) {
    if (token.size() != 2 || kInterlacingModes.find(token[1]) == std::string_view::npos) {
        throw HeaderError("I must be one of Ip, It, Ib, Im, I?, found " + QuotedPrefix(token));
    }
}

// The match is exact and case-sensitive. The reference points into the static table, so it stays
// valid.
const Colourspace& FindColourspace(std::string_view tag) {
    for (const Colourspace& colourspace : kColourspaces) {
        if (colourspace.tag == tag) {
            return colourspace;
        }
    }
    throw HeaderError("unsupported colourspace " + QuotedPrefix("C" + std::string(tag)) + " (accepted: " +
                      AcceptedColourspaces() + "); " + kConversionHint);
}

// An empty optional means the tag never came, which zero could not tell apart from a bad value.
struct HeaderTags {
    std::optional<int32_t> width;
    std::optional<int32_t> height;
    std::string_view colourspace = kDefaultColourspace;
};

// A repeated tag overwrites the earlier one, so the last W, H or C counts.
void ReadTag(std::string_view token, HeaderTags& tags) {
    switch (token[0]) {
        case 'W': tags.width = ParseDimension(token); break;
        case 'H': tags.height = ParseDimension(token); break;
        case 'F':
        case 'A': CheckRatio(token); break;
        case 'I': CheckInterlacing(token); break;
        case 'C': tags.colourspace = token.substr(1); break;
        default: break;  // X extensions and tags of later versions pass through
    }
}

}  // namespace

std::string AcceptedColourspaces() {
    std::string list;
    for (const Colourspace& colourspace : kColourspaces) {
        list += (list.empty() ? "C" : ", C") + std::string(colourspace.tag);
    }
    return list;
}

Y4mHeader ParseY4mHeader(const std::string& line) {
    const std::vector<std::string_view> tokens = SplitTokens(line);
    const std::string magic_and_space = std::string(kY4mMagic) + " ";
    // The space is part of the match, so a longer first word is refused. Passing also proves that
    // tokens[0] is the magic, which is why the loop starts at 1.
    if (line.compare(0, magic_and_space.size(), magic_and_space) != 0) {
        throw HeaderError("not a YUV4MPEG2 stream: it starts with " + QuotedPrefix(line));
    }
    HeaderTags tags;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        ReadTag(tokens[i], tags);
    }
    if (!tags.width || !tags.height) {
        // When both are missing, W is the one reported.
        throw HeaderError(std::string("no ") + (tags.width ? "H" : "W") + " tag: the frame size is unknown");
    }
    const Colourspace& colourspace = FindColourspace(tags.colourspace);
    Y4mHeader header;
    header.format = VideoFormat{*tags.width, *tags.height, colourspace.bit_depth, colourspace.chroma_shift_x,
                                colourspace.chroma_shift_y, "C" + std::string(tags.colourspace), colourspace.planes};
    header.line = line;
    return header;
}

}  // namespace medianfilter::host
