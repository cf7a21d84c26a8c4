// frei0r hosts run instances of one effect on several threads at once.

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "tests/frei0r/loaded_effect.h"
#include "tests/frei0r/rgba_frames.h"

namespace frei0r_test {
namespace {

constexpr int kRounds = 200;
constexpr int kWindow3x3 = 8;

struct Job {
    RgbaFrame input;
    std::vector<uint32_t> alone;
};

// Filters the job's frame kRounds times, starting together with the other
// thread, and reports whether every result equals the one the instance gave
// alone.
void RunRounds(EffectHandle& instance, const Job& job, std::latch& start, bool& all_equal) {
    all_equal = true;
    start.arrive_and_wait();
    std::vector<uint32_t> output(job.input.pixels.size());
    for (int round = 0; round < kRounds; ++round) {
        instance.Update(job.input.pixels, output, round);
        all_equal = all_equal && output == job.alone;
    }
}

TEST(EffectThreadsTest, TwoInstancesOfDifferentSizesOnTwoThreadsGiveTheResultsOfOne) {
    LoadedEffect effect(MEDIANFILTER_FREI0R_PATH);
    ASSERT_EQ(effect.error(), "");
    EffectHandle woven(effect, 64, 48);
    EffectHandle impulses(effect, 96, 64);
    ASSERT_TRUE(woven.constructed());
    ASSERT_TRUE(impulses.constructed());
    impulses.Set(kWindow3x3, 1.0);

    Job woven_job{WovenFrame(64, 48), {}};
    Job impulse_job{ImpulseFrame(96, 64, ImpulsePositions()), {}};
    woven_job.alone = woven.Filtered(woven_job.input.pixels);
    impulse_job.alone = impulses.Filtered(impulse_job.input.pixels);
    ASSERT_NE(woven_job.alone, woven_job.input.pixels);
    ASSERT_NE(impulse_job.alone, impulse_job.input.pixels);

    bool woven_equal = false;
    bool impulses_equal = false;
    std::latch start(2);
    std::thread first(RunRounds, std::ref(woven), std::cref(woven_job), std::ref(start), std::ref(woven_equal));
    std::thread second(RunRounds, std::ref(impulses), std::cref(impulse_job), std::ref(start),
                       std::ref(impulses_equal));
    first.join();
    second.join();
    EXPECT_TRUE(woven_equal);
    EXPECT_TRUE(impulses_equal);
}

}  // namespace
}  // namespace frei0r_test
