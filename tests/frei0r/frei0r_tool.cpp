// A frei0r host for the command-line tests: makes a clip of raw RGBA frames,
// runs the plug-in over such a clip exactly as ffmpeg's frei0r filter does
// (one instance, parameters in ffmpeg's "v|v|y|n" form), and checks that a
// clip filtered elsewhere (by melt) lost its impulses.
//
//   frei0r_tool clip WIDTH HEIGHT FRAMES OUTPUT
//   frei0r_tool apply PLUGIN WIDTH HEIGHT PARAMETERS INPUT OUTPUT
//   frei0r_tool check-cleaned WIDTH HEIGHT FRAMES FILTERED UNFILTERED

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/frei0r/loaded_effect.h"
#include "tests/frei0r/rgba_frames.h"

namespace frei0r_test {
namespace {

constexpr int kFailed = 1;
constexpr int kDone = 0;

// The impulses of an even frame of the clip: each frame has them a little
// lower than the frame before.
std::vector<Position> ClipImpulses(int index) {
    std::vector<Position> impulses;
    for (const Position& impulse : ImpulsePositions()) {
        impulses.push_back(Position{impulse.x, impulse.y + index % 3});
    }
    return impulses;
}

// Even frames carry impulses, odd frames are woven.
RgbaFrame ClipFrame(int width, int height, int index) {
    return index % 2 == 1 ? WovenFrame(width, height) : ImpulseFrame(width, height, ClipImpulses(index));
}

std::vector<uint32_t> ReadFrames(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> pixels(bytes.size() / sizeof(uint32_t));
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(pixels.size() * sizeof(uint32_t)),
              reinterpret_cast<char*>(pixels.data()));
    return pixels;
}

bool WriteFrames(const std::string& path, const std::vector<uint32_t>& pixels) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size() * 4));
    return static_cast<bool>(file);
}

int MakeClip(int width, int height, int frames, const std::string& output) {
    std::vector<uint32_t> clip;
    for (int index = 0; index < frames; ++index) {
        const RgbaFrame frame = ClipFrame(width, height, index);
        clip.insert(clip.end(), frame.pixels.begin(), frame.pixels.end());
    }
    return WriteFrames(output, clip) ? kDone : kFailed;
}

// ffmpeg's parameter forms: "y" and "n" for booleans, a number for doubles.
bool SetParameters(const LoadedEffect& effect, EffectHandle& instance, const std::string& text) {
    std::istringstream values(text);
    std::string value;
    for (int index = 0; std::getline(values, value, '|'); ++index) {
        f0r_param_info_t info{};
        effect.get_param_info(&info, index);
        if (info.type == F0R_PARAM_BOOL) {
            if (value != "y" && value != "n") {
                return false;
            }
            instance.Set(index, value == "y" ? 1.0 : 0.0);
        } else {
            instance.Set(index, std::strtod(value.c_str(), nullptr));
        }
    }
    return true;
}

int Apply(const std::string& plugin, int width, int height, const std::string& parameters, const std::string& input,
          const std::string& output) {
    LoadedEffect effect(plugin);
    if (!effect.error().empty()) {
        std::cerr << effect.error() << "\n";
        return kFailed;
    }
    EffectHandle instance(effect, width, height);
    if (!instance.constructed() || !SetParameters(effect, instance, parameters)) {
        std::cerr << "cannot make the instance or set its parameters\n";
        return kFailed;
    }
    const std::size_t frame_pixels = static_cast<std::size_t>(width) * height;
    const std::vector<uint32_t> clip = ReadFrames(input);
    std::vector<uint32_t> result(clip.size());
    std::vector<uint32_t> in(frame_pixels);
    std::vector<uint32_t> out(frame_pixels);
    for (std::size_t start = 0; start + frame_pixels <= clip.size(); start += frame_pixels) {
        std::copy(clip.begin() + start, clip.begin() + start + frame_pixels, in.begin());
        instance.Update(in, out);
        std::copy(out.begin(), out.end(), result.begin() + start);
    }
    return WriteFrames(output, result) ? kDone : kFailed;
}

// BT.601 luma on the 0..255 scale, weights in thousandths.
int Luma(const Rgba& colour) {
    constexpr int kRed = 299;
    constexpr int kGreen = 587;
    constexpr int kBlue = 114;
    constexpr int kSum = 1000;
    return (kRed * colour.red + kGreen * colour.green + kBlue * colour.blue) / kSum;
}

// At every impulse of the clip's even frames the unfiltered copy is still
// bright and the filtered one has come down to the background.
int CheckCleaned(int width, int height, int frames, const std::string& filtered_path,
                 const std::string& unfiltered_path) {
    constexpr int kClearDrop = 60;
    const std::size_t frame_pixels = static_cast<std::size_t>(width) * height;
    const std::vector<uint32_t> filtered = ReadFrames(filtered_path);
    const std::vector<uint32_t> unfiltered = ReadFrames(unfiltered_path);
    if (filtered.size() != frame_pixels * frames || unfiltered.size() != frame_pixels * frames) {
        std::cerr << "expected " << frames << " frames of " << width << "x" << height << ", got "
                  << filtered.size() << " and " << unfiltered.size() << " pixels\n";
        return kFailed;
    }
    int failures = 0;
    for (int index = 0; index < frames; index += 2) {
        const std::vector<uint32_t> before(unfiltered.begin() + index * frame_pixels,
                                           unfiltered.begin() + (index + 1) * frame_pixels);
        const std::vector<uint32_t> after(filtered.begin() + index * frame_pixels,
                                          filtered.begin() + (index + 1) * frame_pixels);
        for (const Position& impulse : ClipImpulses(index)) {
            const int bright = Luma(PixelAt(before, width, impulse.x, impulse.y));
            const int cleaned = Luma(PixelAt(after, width, impulse.x, impulse.y));
            const int background = Luma(PixelAt(before, width, impulse.x, impulse.y - 1));
            std::cout << "frame " << index << " impulse " << impulse.x << "," << impulse.y << ": luma " << bright
                      << " unfiltered, " << cleaned << " filtered, background " << background << "\n";
            if (bright - cleaned < kClearDrop || cleaned - background > kClearDrop / 2) {
                ++failures;
            }
        }
    }
    return failures == 0 ? kDone : kFailed;
}

}  // namespace
}  // namespace frei0r_test

int main(int argc, char** argv) {
    using namespace frei0r_test;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 5 && args[0] == "clip") {
        return MakeClip(std::stoi(args[1]), std::stoi(args[2]), std::stoi(args[3]), args[4]);
    }
    if (args.size() == 7 && args[0] == "apply") {
        return Apply(args[1], std::stoi(args[2]), std::stoi(args[3]), args[4], args[5], args[6]);
    }
    if (args.size() == 6 && args[0] == "check-cleaned") {
        return CheckCleaned(std::stoi(args[1]), std::stoi(args[2]), std::stoi(args[3]), args[4], args[5]);
    }
    std::cerr << "usage: frei0r_tool clip W H FRAMES OUT | apply PLUGIN W H PARAMS IN OUT |"
                 " check-cleaned W H FRAMES FILTERED UNFILTERED\n";
    return 2;
}
