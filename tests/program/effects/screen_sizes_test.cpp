// Falling bands, peel and pinch on odd and the largest screens: thousands of ticks by the rule
// without leaking a context or an object.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "program/effects/effect_models.h"
#include "program/effects/effect_run.h"

using namespace morvelle::testing;

namespace {

// One model for each effect, stepping the model screen as the effect's rule says.
struct AnyModel {
    // The bands model is built only for its own effect: its constructor is handed the run's
    // generator, and a number taken there would put another effect's draws out of step.
    AnyModel(int effect, EffectRun& r) : effect(effect), r(r) {
        if (effect == kEffectFallingBands)
            bands.emplace(r.screen.width, r.screen.height, r.random);
    }
    void tick() {
        if (effect == kEffectFallingBands)
            bands->tick(r.screen, r.snapshot, r.random);
        if (effect == kEffectPeel)
            peel.tick(r.screen, r.snapshot, r.random);
        if (effect == kEffectPinch)
            pinch.tick(r.screen, r.random);
    }
    int effect;
    // Held by reference, so the run must outlive the model; the test declares the run first.
    EffectRun& r;
    std::optional<BandsModel> bands;
    PeelModel peel;
    PinchModel pinch;
};

struct SizeCase {
    int width, height, effect;
};
void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " effect " << c.effect;
}

class EffectOddScreenTest : public ::testing::TestWithParam<SizeCase> {};

// At each tick the model steps first, on its own screen and generator, and its screen is then
// compared whole with the program's. The draws are compared once, after the run. One model serves
// all 3000 ticks, so the effect must not change on the way.
TEST_P(EffectOddScreenTest, RunsThousandsOfTicksByTheRuleWithoutLeaking) {
    const SizeCase& c = GetParam();
    EffectRun r(clock_choosing(c.effect), UniqueDesktop(c.width, c.height));
    r.run.write_control_ini("[ScreenSaver.Morvelle]\nRestart=0\n");
    AnyModel model(c.effect, r);
    auto& gdi = r.run.platform().gdi();
    // Falling bands keeps three objects alive between ticks and the other two effects one. The
    // count must stay exact at every tick and be zero once the saver has ended.
    const size_t objects = c.effect == kEffectFallingBands ? 3 : 1;
    long ticks = 0;
    r.run.run_saver_ticks(3000, [&](long tick) {
        // Keeps the last tick seen, so that a run that ends early fails below instead of passing
        // on fewer checks.
        ticks = tick;
        model.tick();
        ASSERT_TRUE(r.screen.matches(r.run.screen())) << "tick " << tick;
        ASSERT_EQ(gdi.live_contexts(), 0u);
        ASSERT_EQ(gdi.live_objects(), objects);
    });
    EXPECT_EQ(ticks, 3000);
    EXPECT_EQ(gdi.live_objects(), 0u);
    ExpectSameDraws(r.random);
}

// Seven sizes for each of three effects, 21 cases. The long thin screens reach a side of 8192 with
// only 65,536 pixels, which keeps thousands of compared ticks affordable.
std::vector<SizeCase> OddSizes() {
    std::vector<SizeCase> cases;
    const std::pair<int, int> sizes[] = {{1, 1},   {2, 3},    {15, 31}, {31, 15},
                                         {33, 65}, {8192, 8}, {8, 8192}};
    for (int effect : {kEffectFallingBands, kEffectPeel, kEffectPinch})
        for (auto [w, h] : sizes) cases.push_back({w, h, effect});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, EffectOddScreenTest, ::testing::ValuesIn(OddSizes()));

class EffectHugeScreenTest : public ::testing::TestWithParam<int> {};

// No pixel model here: 8192 x 8192 is 67,108,864 pixels, too many to compare at each tick. Only
// the effect, the tick count and the live contexts and objects are checked.
TEST_P(EffectHugeScreenTest, LargestScreenRunsAFewTicksWithoutLeaking) {
    const int effect = GetParam();
    HeadlessRun run(HeadlessRun::Options{8192, 8192, clock_choosing(effect)});
    run.write_control_ini("[ScreenSaver.Morvelle]\nRestart=0\n");
    auto& gdi = run.platform().gdi();
    long ticks = 0;
    run.run_saver_ticks(4, [&](long tick) {
        ticks = tick;
        ASSERT_EQ(currentEffect, effect);
        ASSERT_EQ(gdi.live_contexts(), 0u);
    });
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(gdi.live_objects(), 0u);
    EXPECT_EQ(gdi.live_contexts(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectHugeScreenTest,
                         ::testing::Values(kEffectFallingBands, kEffectPeel, kEffectPinch));

}  // namespace
