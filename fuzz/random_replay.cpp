// Feeds the fuzz entry point seeded random inputs, so that the same checks
// run in every sanitizer build without a fuzzing engine.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr int kDefaultRuns = 400;
constexpr size_t kMaxInputBytes = 1 << 16;

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : kDefaultRuns;
    std::mt19937 generator(12345);
    std::uniform_int_distribution<size_t> length(0, kMaxInputBytes);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int run = 0; run < runs; ++run) {
        std::vector<uint8_t> input(length(generator));
        for (uint8_t& value : input) {
            value = static_cast<uint8_t>(byte(generator));
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%d passed, 0 failed\n", runs);
    return 0;
}
