/*
 * Runs tables of short strings through the help text's line wrapping and through the two readers
 * of stream header tags, comparing each answer with the expected one.
 */
#include "host/help_text.h"

#include <gtest/gtest.h>

#include "host/header_tags.h"

namespace medianfilter::host {
namespace {

TEST(WrapText, BreaksAtSpacesWithinTheWidth) {
    struct Case {
        const char* text;
        std::size_t width;
        const char* wrapped;
    };
    for (const Case& c : {
             // "one two" has exactly 7 characters and still fits a width of 7. A word longer than
             // the width is not split but gets a line of its own, and runs of spaces shrink to
             // one.
             Case{"one two three", 7, "one two\nthree"},
             Case{"one two three", 8, "one two\nthree"},
             Case{"one two three", 13, "one two three"},
             Case{"a verylongword b", 4, "a\nverylongword\nb"},
             Case{"  spaced   out  ", 20, "spaced out"},
             Case{"", 10, ""},
         }) {
        EXPECT_EQ(WrapText(c.text, c.width), c.wrapped) << c.text << " at " << c.width;
    }
}

TEST(HeaderTags, InterlacingIsTheLetterOfTheITag) {
    struct Case {
        const char* line;
        std::optional<char> letter;
    };
    for (const Case& c : {
             Case{"YUV4MPEG2 W8 H8 F25:1 It A1:1", 't'},
             Case{"YUV4MPEG2 W8 H8 Ib", 'b'},
             Case{"YUV4MPEG2 Ip W8 H8", 'p'},
             Case{"YUV4MPEG2 W8 H8 Im XINFO=It", 'm'},
             Case{"YUV4MPEG2 W8 H8 XINTERLACE=It", std::nullopt},
             Case{"YUV4MPEG2 W8 H8", std::nullopt},
         }) {
        EXPECT_EQ(InterlacingTag(c.line), c.letter) << c.line;
    }
}

TEST(HeaderTags, FullRangeOnlyWhereTheHeaderSaysSo) {
    struct Case {
        const char* line;
        bool full;
    };
    for (const Case& c : {
             Case{"YUV4MPEG2 W8 H8 C420jpeg XYSCSS=420JPEG XCOLORRANGE=FULL", true},
             Case{"YUV4MPEG2 W8 H8 XCOLORRANGE=FULL C420jpeg", true},
             Case{"YUV4MPEG2 W8 H8 C420jpeg XCOLORRANGE=LIMITED", false},
             Case{"YUV4MPEG2 W8 H8 C420jpeg", false},
             Case{"YUV4MPEG2 W8 H8 XCOLORRANGE=FULLER", false},
             Case{"YUV4MPEG2 W8 H8 YXCOLORRANGE=FULL", false},
         }) {
        EXPECT_EQ(DeclaresFullRange(c.line), c.full) << c.line;
    }
}

}  // namespace
}  // namespace medianfilter::host
