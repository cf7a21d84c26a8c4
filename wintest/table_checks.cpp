/*
 * Checks the filter table inside the loaded library against the expected values and logs each
 * result. The table's address comes from GetFilterTable; its words are then read as 32-bit
 * addresses or numbers, and the addresses are followed to texts, labels and value arrays. Failed
 * expectations are logged and the run goes on, except where a null address leaves nothing to read.
 * The host's words are expected to be zero, so the checks need a table that no host has filled
 * yet.
 */
#include "wintest/table_checks.h"

#include <cstring>
#include <string>

#include "tests/plugin/expected_table.h"
#include "wintest/host_layout.h"

namespace wintest {
namespace {

// Compares the length before the bytes, so memcmp reads no further than the text's own NUL and a
// longer text with the right beginning still fails. The address must lead to readable memory,
// because strlen runs until it meets a NUL; the callers test InsideImage first for that reason.
bool SameText(uint32_t address, const expected_table::Text& expected) {
    const char* text = WordAddress<const char>(address);
    return text != nullptr && std::strlen(text) == expected.byte_count &&
           std::memcmp(text, expected.bytes.data(), expected.byte_count) == 0;
}

// The array holds one address per label, so each check takes two steps: read word i, then follow
// it to the text. A null array is logged once as a failure and ends the function, since there are
// no words to read.
template <std::size_t kCount>
void CheckLabels(const PluginLibrary& plugin, CheckLog& log, uint32_t array_address,
                 const std::array<expected_table::Text, kCount>& expected, const std::string& kind) {
    log.Expect(plugin.InsideImage(array_address), kind + " label array lies in the library");
    if (array_address == 0) {
        return;
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        const uint32_t label = ReadWord(WordAddress<void>(array_address), i * kWordBytes);
        // The order matters: an address outside the library fails here without being followed.
        log.Expect(plugin.InsideImage(label) && SameText(label, expected[i]),
                   kind + " label " + std::to_string(i) + ": " + std::to_string(expected[i].byte_count) +
                       " bytes of code page 932 and a NUL");
    }
}

// Logs one result for the whole array. The loop condition tests `same` first, so nothing is read
// when the array lies outside the library, and the first wrong value ends the comparison.
template <std::size_t kCount>
void CheckValues(const PluginLibrary& plugin, CheckLog& log, uint32_t array_address,
                 const std::array<int32_t, kCount>& expected, const std::string& what) {
    bool same = plugin.InsideImage(array_address);
    for (std::size_t i = 0; same && i < kCount; ++i) {
        // Words are read unsigned; the cast lets them be compared with the signed expected values.
        same = static_cast<int32_t>(ReadWord(WordAddress<void>(array_address), i * kWordBytes)) == expected[i];
    }
    log.Expect(same, what);
}

void CheckWords(const unsigned char* table, CheckLog& log) {
    log.Expect(ReadWord(table, table::kTableFlags) == expected_table::kTableFlags, "table_flags 0x00080000");
    for (std::size_t offset : table::kZeroWords) {
        log.Expect(ReadWord(table, offset) == 0, "word +" + std::to_string(offset) + " is 0");
    }
    for (std::size_t offset : table::kHostWords) {
        log.Expect(ReadWord(table, offset) == 0, "host's word +" + std::to_string(offset) + " is 0 in the library");
    }
    log.Expect(ReadWord(table, table::kSliderCount) == expected_table::kSliderCount, "five sliders");
    log.Expect(ReadWord(table, table::kCheckboxCount) == expected_table::kCheckboxCount, "five checkboxes");
}

void CheckTexts(const PluginLibrary& plugin, const unsigned char* table, CheckLog& log) {
    const uint32_t name = ReadWord(table, table::kDisplayName);
    const uint32_t info = ReadWord(table, table::kInfoText);
    log.Expect(plugin.InsideImage(name) && SameText(name, expected_table::kDisplayName),
               "display name: 18 bytes of code page 932 and a NUL");
    log.Expect(plugin.InsideImage(info) && SameText(info, expected_table::kInfoText),
               "info text: 22 bytes of code page 932 and a NUL");
}

void CheckCallbacks(const PluginLibrary& plugin, const unsigned char* table, CheckLog& log) {
    const std::array<std::pair<std::size_t, const char*>, 4> callbacks = {{
        {table::kProcCallback, "proc"},
        {table::kInitCallback, "init"},
        {table::kExitCallback, "exit"},
        {table::kUpdateCallback, "update"},
    }};
    for (const auto& [offset, name] : callbacks) {
        log.Expect(plugin.InsideImage(ReadWord(table, offset)), std::string(name) + " callback lies in the library");
    }
    // Starting j at i + 1 compares each pair once and no callback with itself: four callbacks give
    // six comparisons. A table with one address entered twice would pass the checks above and fail
    // here.
    for (std::size_t i = 0; i < callbacks.size(); ++i) {
        for (std::size_t j = i + 1; j < callbacks.size(); ++j) {
            log.Expect(ReadWord(table, callbacks[i].first) != ReadWord(table, callbacks[j].first),
                       std::string(callbacks[i].second) + " and " + callbacks[j].second + " callbacks differ");
        }
    }
}

}  // namespace

void RunTableChecks(const PluginLibrary& plugin, CheckLog& log) {
    log.BeginCase("GetFilterTable and the table's words");
    // Two calls are needed to see whether the address stays the same; all later checks use the
    // first result.
    const HostCallResult first = plugin.CallGetFilterTable();
    const HostCallResult second = plugin.CallGetFilterTable();
    log.Expect(first.stack_drift == 0, "GetFilterTable leaves the stack to the caller (cdecl)");
    log.Expect(first.value == second.value, "GetFilterTable returns the same address every time");
    // Tests the first and the last byte; with 140 bytes the last is at offset 139, hence the - 1.
    log.Expect(plugin.InsideImage(first.value) && plugin.InsideImage(first.value + table::kBytes - 1),
               "all 140 bytes of the table lie in the library");
    log.Expect(plugin.Writable(first.value), "the table may be filled in place by a host");
    // The expectations above have already been logged, so a null table still shows up as failures
    // before the checks stop.
    if (first.value == 0) {
        return;
    }
    const unsigned char* table = WordAddress<const unsigned char>(first.value);
    CheckWords(table, log);

    log.BeginCase("table texts, labels and arrays");
    CheckTexts(plugin, table, log);
    CheckLabels(plugin, log, ReadWord(table, table::kSliderLabels), expected_table::kSliderLabels, "slider");
    CheckLabels(plugin, log, ReadWord(table, table::kCheckboxLabels), expected_table::kCheckboxLabels, "checkbox");
    CheckValues(plugin, log, ReadWord(table, table::kSliderDefaults), expected_table::kSliderDefaults,
                "slider defaults 40, 1, 50, 50, 50");
    CheckValues(plugin, log, ReadWord(table, table::kSliderMinimums), expected_table::kSliderMinimums,
                "slider minimums 0, 1, 0, 0, 0");
    CheckValues(plugin, log, ReadWord(table, table::kSliderMaximums), expected_table::kSliderMaximums,
                "slider maximums 100, 5, 100, 100, 100");
    CheckValues(plugin, log, ReadWord(table, table::kCheckboxDefaults), expected_table::kCheckboxDefaults,
                "checkbox defaults 1, 1, 0, 0, 0");
    CheckCallbacks(plugin, table, log);
}

}  // namespace wintest
