// The jet flight through the J key: its phases and their delayed calls, the per-frame
// displacement, and a J pressed again while powered or while gliding.
#include "goat_fixture.h"

namespace hw::player::testing {
namespace {

// Presses J on a settled goat and reads the three flight flags against the scene clock, counted
// from the end of the pressed frame. One press starts flynow, flyend and flyonce together; they
// end after about 0.5, 4.5 and 9 seconds, in the order flyonce, flynow, flyend. The later tests
// press or release J in between to show which of these ends can be moved and which stay as first
// scheduled.
class GoatFlightTest : public GoatFixture {
 protected:
  void SetUp() override {
    GoatFixture::SetUp();
    if (!HasFatalFailure()) settle();
  }
  // False means that at least one flame is missing or inactive, not that all are hidden; an empty
  // list also counts as not shown.
  bool firesShown() const {
    for (const auto& f : body->fires)
      if (!f || !f->activeSelf()) return false;
    return !body->fires.empty();
  }
};

TEST_F(GoatFlightTest, PhasesFollowTheDelayedCallsFromThePress) {
  ASSERT_FALSE(firesShown());
  ASSERT_TRUE(body->movement);
  in.hold(input::kJ);
  step();
  const float t0 = now();
  EXPECT_TRUE(body->flynow);
  EXPECT_TRUE(body->flyend);
  EXPECT_TRUE(body->flyonce);
  EXPECT_FALSE(rb->useGravity());
  EXPECT_TRUE(firesShown());
  EXPECT_FALSE(body->movement->activeSelf());
  EXPECT_FLOAT_EQ(camera->maxDistance, 3.5f);

  struct Row {
    float at;  // seconds after the press
    bool flynow, flyend, flyonce;
  };
  // J stays held: flyonce ends by its own delayed call.
  const Row rows[] = {{0.45f, true, true, true}, {0.6f, true, true, false}, {4.4f, true, true, false},
                      {4.6f, false, true, false}, {8.9f, false, true, false}, {9.1f, false, false, false}};
  // The rows must stay in rising order of time, because the clock only runs forward; each pair
  // sits just before and just after a delayed call.
  for (const Row& r : rows) {
    while (now() - t0 < r.at) step();
    EXPECT_EQ(body->flynow, r.flynow) << r.at;
    EXPECT_EQ(body->flyend, r.flyend) << r.at;
    EXPECT_EQ(body->flyonce, r.flyonce) << r.at;
    EXPECT_EQ(firesShown(), r.flynow) << r.at;
  }
  EXPECT_TRUE(rb->useGravity());
  EXPECT_TRUE(body->movement->activeSelf());
  EXPECT_FLOAT_EQ(camera->maxDistance, 2.0f);
}

TEST_F(GoatFlightTest, ReleasingJEndsTheFirstHalfSecondAtOnce) {
  in.hold(input::kJ);
  step();
  const float t0 = now();
  while (now() - t0 < 0.2f) step();
  EXPECT_TRUE(body->flyonce);
  in.release(input::kJ);
  step();
  EXPECT_FALSE(body->flyonce);
  EXPECT_TRUE(body->flynow);
}

TEST_F(GoatFlightTest, PoweredFramesMoveAlongTheCameraAxesWithoutDelta) {
  tap(input::kJ);
  for (int i = 0; i < 5; ++i) {
    const math::Vec3 before = goat->position();
    // The axes are read before the step, as the camera may turn during the frame that uses them.
    const math::Vec3 up = body->cam->up(), fwd = body->cam->forward();
    step();
    // Less what the body's own (gravity-free) velocity carried it over the frame.
    const math::Vec3 moved = goat->position() - before - rb->velocity() * kDelta;
    // The displacement is 0.21 along the camera's up and 0.453 along its forward. The two axes are
    // perpendicular, so the cross terms come to about 0. Being per frame and not scaled by delta,
    // 0.453 makes about 27 a second at 60 frames.
    EXPECT_NEAR(glm::dot(moved, up), 0.21f + 0.453f * glm::dot(fwd, up), 2e-3f) << i;
    EXPECT_NEAR(glm::dot(moved, fwd), 0.453f + 0.21f * glm::dot(fwd, up), 2e-3f) << i;
  }
}

TEST_F(GoatFlightTest, JWhilePoweredNeitherExtendsNorRestartsTheFlight) {
  tap(input::kJ);
  const float t0 = now();
  while (now() - t0 < 2.0f) step();
  // Gravity is already off in flight, so it is switched on by hand to make the second press's
  // effect visible.
  rb->setUseGravity(true);
  tap(input::kJ);
  EXPECT_FALSE(rb->useGravity()) << "the second press only switches gravity off";
  EXPECT_FALSE(body->flyonce);
  while (now() - t0 < 4.6f) step();
  EXPECT_FALSE(body->flynow) << "the powered phase still ends 4.5 s after the first press";
  while (now() - t0 < 9.1f) step();
  EXPECT_FALSE(body->flyend);
}

TEST_F(GoatFlightTest, AFlightRestartedWhileGlidingKeepsTheEarlierEndPending) {
  tap(input::kJ);
  const float t0 = now();
  while (now() - t0 < 5.0f) step();
  ASSERT_FALSE(body->flynow);
  ASSERT_TRUE(body->flyend);
  tap(input::kJ);
  EXPECT_TRUE(body->flynow);
  while (now() - t0 < 9.1f) step();
  // The second press came at about 5 s, so its own powered phase lasts until about 9.5 s, while
  // the first flight's end still falls due at 9 s and clears flyend in the middle of it.
  EXPECT_TRUE(body->flynow) << "the new powered phase runs on";
  EXPECT_FALSE(body->flyend) << "the first flight's flyends came due at 9 s";
  EXPECT_TRUE(body->movement->activeSelf());
}

}  // namespace
}  // namespace hw::player::testing
