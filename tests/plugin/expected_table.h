#pragma once

// What the host must find in the filter's table, written out independently
// of the settings table the plug-in derives it from: texts as code page 932
// bytes (a hex escape followed by a hex-digit character splits the literal),
// each with its byte count before the NUL.

#include <array>
#include <cstdint>
#include <string_view>

namespace expected_table {

struct Text {
    std::string_view bytes;
    std::size_t byte_count;
};

inline constexpr uint32_t kTableFlags = 0x00080000;
inline constexpr int32_t kSliderCount = 5;
inline constexpr int32_t kCheckboxCount = 5;

// "メディアンフィルタ"
inline constexpr Text kDisplayName{"\x83\x81\x83\x66\x83\x42\x83\x41\x83\x93\x83\x74\x83\x42\x83\x8b\x83\x5e", 18};
// "version 0.05 by ＰＩＱ"
inline constexpr Text kInfoText{"version 0.05 by \x82\x6f\x82\x68\x82\x70", 22};

inline constexpr std::array<Text, kSliderCount> kSliderLabels = {{
    {"\x82\xb5\x82\xab\x82\xa2\x92\x6c", 8},  // しきい値
    {"\x89\xf1\x90\x94", 4},                  // 回数
    {"\xb2\xdd\xc0\xb0\x4c\x76", 6},          // ｲﾝﾀｰLv
    {"\xb2\xdd\xc0\xb0\x43\x6e\x74", 7},      // ｲﾝﾀｰCnt
    {"\xb2\xdd\xc0\xb0\x43\x74\x32", 7},      // ｲﾝﾀｰCt2
}};

inline constexpr std::array<Text, kCheckboxCount> kCheckboxLabels = {{
    {"\xb2\xdd\xc0\xb0\xda\xb0\xbd", 7},                                               // ｲﾝﾀｰﾚｰｽ
    {"\xb2\xdd\xc0\xb0\xda\xb0\xbd\x32\x50\x61\x73\x73\x94\xbb\x92\xe8", 16},          // ｲﾝﾀｰﾚｰｽ2Pass判定
    {"\xb2\xdd\xc0\xb0\xda\xb0\xbd\x94\xbb\x92\xe8\x95\x5c\x8e\xa6", 15},              // ｲﾝﾀｰﾚｰｽ判定表示
    {"\x91\x4f\x8c\xe3\xcc\xda\xb0\xd1\x82\xe0\x94\xbb\x92\xe8\x82\xc9\x8e\x67\x97\x70", 20},  // 前後ﾌﾚｰﾑも判定に使用
    {"\x33\x78\x33\x82\xc5\x8f\x88\x97\x9d", 9},                                       // 3x3で処理
}};

inline constexpr std::array<int32_t, kSliderCount> kSliderDefaults = {40, 1, 50, 50, 50};
inline constexpr std::array<int32_t, kSliderCount> kSliderMinimums = {0, 1, 0, 0, 0};
inline constexpr std::array<int32_t, kSliderCount> kSliderMaximums = {100, 5, 100, 100, 100};
inline constexpr std::array<int32_t, kCheckboxCount> kCheckboxDefaults = {1, 1, 0, 0, 0};

}  // namespace expected_table
