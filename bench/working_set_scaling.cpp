// How this machine's memory scales with threads, by the working set of
// each thread: every thread copies a buffer of its own into another, over
// and over, first alone and then with THREADS - 1 others doing the same.
// The host's workers each sweep their own frame's pictures, so where the
// scaling falls off here it falls off for them too: on SD a worker's
// pictures are a few MB, on HD about 28 MB.
//
// Usage: working_set_scaling [THREADS [REPS]]   (default 4 and 5)
// Prints, for each buffer size, the bytes per second of THREADS threads as
// a ratio to those of one, the best of REPS runs of each.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "host/frame_memory.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// Each thread copies this much per run, whatever its buffer's size, so
// that every run takes about as long.
constexpr std::size_t kBytesPerRun = 2048 * kMiB;
constexpr std::size_t kBufferSizes[] = {1 * kMiB, 2 * kMiB, 4 * kMiB, 8 * kMiB, 16 * kMiB, 32 * kMiB};
constexpr int kDefaultThreads = 4;
constexpr int kDefaultReps = 5;
constexpr unsigned char kSourceFill = 1;

using FrameBytes = std::vector<unsigned char, medianfilter::host::FrameAllocator<unsigned char>>;

// A source and a target buffer in the memory the host gives its frames
// (huge pages where the system has them), both touched before the clock
// starts so that no run pays for faulting them in.
struct CopyBuffers {
    explicit CopyBuffers(std::size_t bytes) : source(bytes, kSourceFill), target(bytes) {}
    FrameBytes source;
    FrameBytes target;
};

void CopyRepeatedly(CopyBuffers& buffers, std::size_t bytes) {
    for (std::size_t done = 0; done < kBytesPerRun; done += bytes) {
        std::memcpy(buffers.target.data(), buffers.source.data(), bytes);
        // The next copy must not be folded into this one.
        asm volatile("" : : "r"(buffers.target.data()) : "memory");
    }
}

// Seconds for `threads` threads to copy kBytesPerRun each.
double RunSeconds(std::vector<CopyBuffers>& buffers, int threads, std::size_t bytes) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&buffers, t, bytes] { CopyRepeatedly(buffers[t], bytes); });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double BestSeconds(std::vector<CopyBuffers>& buffers, int threads, std::size_t bytes, int reps) {
    double best = RunSeconds(buffers, threads, bytes);
    for (int rep = 1; rep < reps; ++rep) {
        best = std::min(best, RunSeconds(buffers, threads, bytes));
    }
    return best;
}

int PositiveArgument(int argc, char** argv, int index, int fallback) {
    if (argc <= index) {
        return fallback;
    }
    const int value = std::atoi(argv[index]);
    if (value < 1) {
        std::fprintf(stderr, "working_set_scaling: %s is not a positive number\n", argv[index]);
        std::exit(EXIT_FAILURE);
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    const int threads = PositiveArgument(argc, argv, 1, kDefaultThreads);
    const int reps = PositiveArgument(argc, argv, 2, kDefaultReps);
    std::printf("| MB copied per thread (source and target) | %d threads against 1 |\n|---|---|\n", threads);
    for (const std::size_t bytes : kBufferSizes) {
        std::vector<CopyBuffers> buffers;
        for (int t = 0; t < threads; ++t) {
            buffers.emplace_back(bytes);
        }
        const double alone = BestSeconds(buffers, 1, bytes, reps);
        const double together = BestSeconds(buffers, threads, bytes, reps);
        std::printf("| %zu + %zu | %.2f |\n", bytes / kMiB, bytes / kMiB, threads * alone / together);
    }
    return EXIT_SUCCESS;
}
