// Climbing a ledge with the path follower, and the follower on its own.
#include "goat_fixture.h"

#include "platform/physics/box_shape.h"
#include "player/ik_control.h"

namespace hw::player::testing {
namespace {

// Puts a box wall in front of the settled goat and follows a climb from the first frame with the
// jump key to standing on top. The ledge tests vary height, tag and key to show what starts a
// climb; once it starts, the path maker holds three points set from the wall's top and keeps the
// physics body kinematic until the last one is done. The second fixture runs the same path maker
// on a bare object, without scene or goat, to pin down how it changes points and how fast it
// moves.
class GoatClimbTest : public GoatFixture {
 protected:
  void SetUp() override {
    GoatFixture::SetUp();
    if (!HasFatalFailure()) settle();
  }
  // A wall `height` tall whose face is 0.4 ahead of the goat (+X, away from the city's props).
  void wall(float height, const char* tag) {
    auto& o = rt().createObject("Wall");
    o.setTag(tag);
    // The box is 2 wide and centred 1.4 ahead, so its near face is at 1.4 - 1 = 0.4. The object
    // itself stays at the goat's height, and the box centre is raised by half the height to stand
    // on it.
    o.setPosition(goat->position() + math::Vec3(1.4f, 0.0f, 0.0f));
    auto& box = o.addComponent<physics::BoxShape>();
    box.size = {2.0f, height, 4.0f};
    box.center = {0.0f, height * 0.5f, 0.0f};
    box.refresh();
    top = o.position().y + height;
    face = math::lookRotation(math::kRight);
    // Both the stored rotation and the transform are turned, so the goat faces the wall from the
    // next frame on.
    body->rotationAux = face;
    body->transformToRotate->setRotation(face);
  }
  math::Quat face{1.0f, 0.0f, 0.0f, 0.0f};
  float top = 0.0f;  // world height of the wall's top
};

TEST_F(GoatClimbTest, HoldingJumpAtAClimbableLedgeCarriesTheGoatUpAlongThePath) {
  wall(1.6f, "Climbable");
  in.hold(input::kSpace);
  step();
  EXPECT_TRUE(body->climbHit);
  EXPECT_TRUE(body->climbing);
  EXPECT_NEAR(body->climbY, top, 1e-3f);
  TransformPathMaker& path = *body->pathMaker;
  EXPECT_TRUE(path.play);
  EXPECT_TRUE(rb->isKinematic());
  // An ASSERT, since the lines below index the points.
  ASSERT_EQ(path.points.size(), 3u);
  EXPECT_NEAR(path.points[0].y, top - 1.5f, 1e-3f);
  EXPECT_NEAR(path.points[1].y, top + 0.8f, 1e-3f);
  EXPECT_NEAR(path.points[2].y, top + 1.3f, 1e-3f);
  EXPECT_FLOAT_EQ(path.points[1].z, 1.0f);
  EXPECT_FLOAT_EQ(path.pointsTime[1], 1.0f);
  EXPECT_FLOAT_EQ(path.pointsTime[2], 1.0f);
  in.release(input::kSpace);
  // The path and the Climb animation need not end in the same frame, so both are waited for. The
  // limit of 600 frames, ten seconds, turns a climb that never ends into a failed check instead of
  // a hang.
  for (int i = 0; i < 600 && (path.play || body->playerAnimator->isInState("Climb")); ++i) step();
  EXPECT_FALSE(path.play);
  EXPECT_EQ(path.state, 0);
  EXPECT_FALSE(rb->isKinematic());
  settle();
  EXPECT_GT(goat->position().y, top - 0.05f) << "on top of the ledge";
  EXPECT_LT(goat->position().y, top + 0.3f) << "at most on its capsule's round over the edge";
}

struct LedgeRow {
  const char* name;
  float height;
  const char* tag;
  bool climbHit, climbing;
};

class GoatLedgeTest : public GoatClimbTest, public ::testing::WithParamInterface<LedgeRow> {};

TEST_P(GoatLedgeTest, OnlyAClimbableLedgeHigherThanOneStartsAClimb) {
  wall(GetParam().height, GetParam().tag);
  in.hold(input::kSpace);
  step();
  EXPECT_EQ(body->climbHit, GetParam().climbHit);
  EXPECT_EQ(body->climbing, GetParam().climbing);
  EXPECT_EQ(body->pathMaker->play, GetParam().climbing);
  EXPECT_LT(rb->velocity().y, 1.0f) << "no jump with a ledge in reach";
}

// The first row fails to climb by height alone and the second by tag alone; the third meets both
// conditions. The names become part of the test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Goat, GoatLedgeTest,
                         ::testing::Values(LedgeRow{"low_climbable", 0.9f, "Climbable", true, false},
                                           LedgeRow{"high_plain_wall", 1.6f, "Untagged", true, false},
                                           LedgeRow{"high_climbable", 1.6f, "Climbable", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoatClimbTest, WithoutTheJumpKeyOrAutomaticClimbNothingStarts) {
  wall(1.6f, "Climbable");
  step(3);
  EXPECT_TRUE(body->climbHit);
  EXPECT_FALSE(body->climbing);
  // No key is held at any point here, so this flag alone has to start the climb.
  controller->automaticClimb = true;
  step();
  EXPECT_TRUE(body->climbing);
}

TEST_F(GoatClimbTest, WhileClimbingTheHandsReachForTheEdge) {
  wall(1.6f, "Climbable");
  in.hold(input::kSpace);
  step();
  // The hand weight builds up over frames, so it is read some way into the climb and not on its
  // first frame.
  step(20);
  IKControl& ik = *body->ikControll;
  EXPECT_GT(ik.handWeight, 0.3f);
  EXPECT_NEAR(ik.leftHandPos.y, top, 0.05f);
  EXPECT_NEAR(ik.rightHandPos.y, top, 0.05f);
  EXPECT_NEAR(math::distance(ik.leftHandPos, ik.rightHandPos), 0.6f, 0.02f);
}

class PathMakerTest : public hw::testing::SceneFixture {
 protected:
  PathMakerTest() {
    auto& o = rt().createObject("Follower");
    body = &o.addComponent<physics::PhysicsBody>();
    // With gravity off, only the path moves the follower, and the positions can be predicted
    // exactly.
    body->setUseGravity(false);
    path = &o.addComponent<TransformPathMaker>();
    path->points = {{0.0f, 1.0f, 2.0f}, {1.0f, 2.0f, 3.0f}, {0.0f, 3.0f, 4.0f}};
    path->pointsTime = {1.0f, 1.0f, 1.0f};
    frame(1.0f / 60.0f);
  }
  physics::PhysicsBody* body = nullptr;
  TransformPathMaker* path = nullptr;
};

TEST_F(PathMakerTest, NextStateWalksThePointsAndResetsAfterTheLast) {
  path->Play();
  EXPECT_TRUE(path->play);
  EXPECT_TRUE(body->isKinematic());
  EXPECT_EQ(path->correctPosition, math::Vec3(0.0f, 1.0f, 2.0f));
  path->NextState();
  EXPECT_EQ(path->state, 1);
  EXPECT_EQ(path->correctPosition, math::Vec3(1.0f, 2.0f, 3.0f));
  path->NextState();
  // Three points mean states 0, 1 and 2; this third call steps past the last one, which stops the
  // path and hands the body back to physics.
  path->NextState();
  EXPECT_FALSE(path->play);
  EXPECT_EQ(path->state, 0);
  EXPECT_FALSE(body->isKinematic());
}

TEST_F(PathMakerTest, MoveToClosesItsRateTimesDeltaOfTheGapEachFrame) {
  path->Play();
  math::Vec3 p = path->object().position();
  for (int i = 0; i < 5; ++i) {
    frame(1.0f / 60.0f);
    // The rate is 1 here, so each frame closes 1/60 of what is left: a gap of 2.4 shrinks by 0.04.
    // The steps get smaller as the point comes nearer.
    const math::Vec3 expected = p + (path->correctPosition - p) / 60.0f;
    EXPECT_NEAR(math::distance(path->object().position(), expected), 0.0f, 1e-5f) << i;
    p = path->object().position();
  }
}

TEST_F(PathMakerTest, PlayWhilePlayingKeepsTheCurrentPoint) {
  path->Play();
  path->NextState();
  path->Play();
  // Play on a running path must not go back to state 0, or repeated calls would hold the follower
  // at its first point.
  EXPECT_EQ(path->state, 1);
  EXPECT_EQ(path->correctPosition, math::Vec3(1.0f, 2.0f, 3.0f));
}

}  // namespace
}  // namespace hw::player::testing
