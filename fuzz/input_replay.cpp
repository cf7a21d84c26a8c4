// Feeds a fuzz entry point inputs without a fuzzing engine, so that its
// checks run in every sanitizer build: the files of a corpus or of found
// faults (a path may be a file or a folder of them), and optionally seeded
// random inputs.
//
// Usage: replay [--random RUNS] [PATH...]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr size_t kMaxRandomInputBytes = 1 << 16;
constexpr unsigned kRandomSeed = 12345;

void RunRandomInputs(long runs) {
    std::mt19937 generator(kRandomSeed);
    std::uniform_int_distribution<size_t> length(0, kMaxRandomInputBytes);
    std::uniform_int_distribution<int> byte(0, 255);
    for (long run = 0; run < runs; ++run) {
        std::vector<uint8_t> input(length(generator));
        for (uint8_t& value : input) {
            value = static_cast<uint8_t>(byte(generator));
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}

std::vector<std::filesystem::path> InputFiles(const std::filesystem::path& path) {
    if (!std::filesystem::is_directory(path)) {
        return {path};
    }
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool RunFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<uint8_t> input{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    // Named first, so that the input that fails is the last one named.
    std::fprintf(stderr, "replay: %s\n", file.c_str());
    LLVMFuzzerTestOneInput(input.data(), input.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long random_runs = 0;
    long files = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--random") == 0 && i + 1 < argc) {
            random_runs = std::strtol(argv[++i], nullptr, 10);
            continue;
        }
        if (!std::filesystem::exists(argv[i])) {
            std::fprintf(stderr, "replay: no such file or folder: %s\n", argv[i]);
            return EXIT_FAILURE;
        }
        for (const std::filesystem::path& file : InputFiles(argv[i])) {
            if (!RunFile(file)) {
                return EXIT_FAILURE;
            }
            ++files;
        }
    }
    RunRandomInputs(random_runs);
    if (files + random_runs == 0) {
        std::fprintf(stderr, "replay: no input to run\n");
        return EXIT_FAILURE;
    }
    std::printf("replayed %ld files and %ld random inputs, all checks held\n", files, random_runs);
    return EXIT_SUCCESS;
}
