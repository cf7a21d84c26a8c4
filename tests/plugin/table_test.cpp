// The table as a host finds it through GetFilterTable. On a 64-bit build the
// words that hold addresses are wider, so the logical content is tested; the
// exact 140-byte layout is the Windows test host's to check.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string_view>

#include "tests/plugin/expected_table.h"
#include "tests/plugin/loaded_plugin.h"

namespace plugin_test {
namespace {

using ::testing::ElementsAreArray;

// GoogleTest builds a new fixture for every test, so each test examines a freshly loaded copy of
// the library.
class TableTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so table() is not reached with a null export
    // pointer.
    void SetUp() override { ASSERT_TRUE(plugin_.loaded()) << plugin_.error(); }

    // Calls the export again on each use instead of keeping the pointer.
    const FilterTable& table() const { return *plugin_.GetFilterTable(); }

    void ExpectText(const char* text, const expected_table::Text& expected) const {
        // Leaves only this helper, not the calling test, so the remaining texts are still checked.
        // It also keeps strlen away from null.
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(plugin_.Contains(text));
        // This length and the string_view below both end at the first zero byte of the text.
        EXPECT_EQ(std::strlen(text), expected.byte_count);
        EXPECT_EQ(std::string_view(text), expected.bytes);
    }

    LoadedPlugin plugin_;
};

TEST_F(TableTest, FlagsAndEveryZeroWord) {
    const FilterTable& t = table();
    EXPECT_EQ(t.table_flags, expected_table::kTableFlags);
    EXPECT_EQ(t.reserved_4, 0u);
    EXPECT_EQ(t.reserved_8, 0u);
    EXPECT_EQ(t.reserved_64, 0u);
    EXPECT_EQ(t.reserved_76, 0u);
    EXPECT_EQ(t.reserved_80, 0u);
    EXPECT_EQ(t.reserved_88, 0u);
    EXPECT_EQ(t.reserved_92, 0u);
    EXPECT_THAT(t.reserved_tail, ::testing::Each(0u));
}

// These pointers are for a host to set in its own copy of the record, as NativeHost does, so the
// table must come with them null.
TEST_F(TableTest, HostFilledFieldsAreEmptyInTheLibrarysTable) {
    EXPECT_EQ(table().slider_values, nullptr);
    EXPECT_EQ(table().checkbox_values, nullptr);
    EXPECT_EQ(table().host_services, nullptr);
}

// dladdr resolves addresses of data as well as of functions, so Contains serves for the table
// itself.
TEST_F(TableTest, TableLiesInTheLibrary) {
    EXPECT_TRUE(plugin_.Contains(&table()));
}

// Each block ends its trace before the next text is checked, so a failure names the right one.
TEST_F(TableTest, DisplayNameAndInfoTextAreCodePage932Bytes) {
    {
        SCOPED_TRACE("display name");
        ExpectText(table().display_name, expected_table::kDisplayName);
    }
    {
        SCOPED_TRACE("info text");
        ExpectText(table().info_text, expected_table::kInfoText);
    }
}

TEST_F(TableTest, SliderLabelsByteForByte) {
    // The count is asserted first because the loop runs to the expected count; with a shorter
    // array it would read past the end.
    ASSERT_EQ(table().slider_count, expected_table::kSliderCount);
    // Covers null too, since Contains answers false for it, so the indexing below has an array to
    // read.
    ASSERT_TRUE(plugin_.Contains(table().slider_labels));
    for (int32_t i = 0; i < expected_table::kSliderCount; ++i) {
        SCOPED_TRACE(::testing::Message() << "slider " << i);
        ExpectText(table().slider_labels[i], expected_table::kSliderLabels[i]);
    }
}

TEST_F(TableTest, CheckboxLabelsByteForByte) {
    ASSERT_EQ(table().checkbox_count, expected_table::kCheckboxCount);
    ASSERT_TRUE(plugin_.Contains(table().checkbox_labels));
    for (int32_t i = 0; i < expected_table::kCheckboxCount; ++i) {
        SCOPED_TRACE(::testing::Message() << "checkbox " << i);
        ExpectText(table().checkbox_labels[i], expected_table::kCheckboxLabels[i]);
    }
}

TEST_F(TableTest, SliderRangesAndDefaults) {
    // The table gives bare pointers without lengths, so the expected count sets how many values
    // are compared. SliderLabelsByteForByte is what checks the table's own count.
    const auto values = [](const int32_t* array) { return std::span(array, expected_table::kSliderCount); };
    EXPECT_THAT(values(table().slider_defaults), ElementsAreArray(expected_table::kSliderDefaults));
    EXPECT_THAT(values(table().slider_minimums), ElementsAreArray(expected_table::kSliderMinimums));
    EXPECT_THAT(values(table().slider_maximums), ElementsAreArray(expected_table::kSliderMaximums));
}

TEST_F(TableTest, CheckboxDefaults) {
    // The length again comes from the expected count, which CheckboxLabelsByteForByte compares
    // with the table's.
    EXPECT_THAT(std::span(table().checkbox_defaults, expected_table::kCheckboxCount),
                ElementsAreArray(expected_table::kCheckboxDefaults));
}

TEST_F(TableTest, FourDistinctCallbacksInTheLibrary) {
    // Converted to plain addresses so that Contains can look them up and they can be sorted
    // together.
    const std::array<const void*, 4> callbacks = {
        reinterpret_cast<const void*>(table().proc_callback), reinterpret_cast<const void*>(table().init_callback),
        reinterpret_cast<const void*>(table().exit_callback), reinterpret_cast<const void*>(table().update_callback)};
    for (const void* callback : callbacks) {
        EXPECT_TRUE(plugin_.Contains(callback));
    }
    EXPECT_THAT(callbacks, ::testing::Not(::testing::Contains(nullptr)));
    std::array<const void*, 4> sorted = callbacks;
    // Sorting puts equal addresses side by side, where adjacent_find sees them: A, B, A, C becomes
    // A, A, B, C and fails.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two callbacks share an address";
}

}  // namespace
}  // namespace plugin_test
