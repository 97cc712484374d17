// The goat's demo run headless in the Gameplay city: it ropes a pedestrian, walks and runs over
// two weapon pickups, climbs the ledge and jumps, reloads and switches weapons, flies on the jet
// down the street and back. Read back through the trace and the goat's own state, as a bug report would.
#include "app/game.h"
#include "platform/scene/scene_object.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "player/player_behaviour.h"
#include "player/weapon_base.h"
#include "support/demo_run.h"
#include "support/temp_dir.h"
#include "support/trace_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace hw {
namespace {

constexpr float kDelta = 1.0f / 60.0f;
constexpr int kFrames = 1800;
constexpr int kJetFrame = 860;  // the script's "down J"

struct Sample {
  math::Vec3 position;
  float flightAdvance = 0.0f;  // what one powered frame adds along z, by this frame's camera
  bool climbing = false;
  bool flyend = false;
  size_t weapons = 0;
  int pistolAmmo = -1;
  player::RagdollHelper::RagdollState ragdoll = player::RagdollHelper::RagdollState::animated;
  float vy = 0.0f;  // vertical speed, metres per second
  bool goatHidden = false;  // something other than the goat stands between the camera and its body,
                            // or its body is out of the view (60 degrees high, 16:9)
};

// Whether the goat's body is out of the camera's view, or a collider that is not part of the goat
// lies on the line from the camera to it.
bool goatHiddenFromCamera(const scene::SceneRuntime& rt, const scene::SceneObject& goat, const scene::SceneObject& cam) {
  const scene::SceneObject* target = rt.findByName("Player/Animator/Body");
  const auto* world = rt.service<physics::PhysicsWorld>();
  if (!target || !world) return false;
  const math::Vec3 to = target->position() - cam.position();
  const math::Vec3 local = cam.inverseTransformDirection(to);
  if (local.z <= 0.0f || std::fabs(std::atan2(local.y, local.z)) > glm::radians(30.0f) ||
      std::fabs(std::atan2(local.x, local.z)) > glm::radians(45.0f))
    return true;
  for (const auto& h : world->rayCastAll(cam.position(), to, math::length(to) - 0.05f)) {
    const scene::SceneObject* o = h.colliderObject();
    if (o && o != &goat && !o->isDescendantOf(&goat)) return true;
  }
  return false;
}

class WalkDemoRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const testing::TempDir dir("hornwild-walk-demo");
    const app::GameOptions o = testing::headlessPlayRun(dir.path(), "walk_demo.input");
    samples_ = new std::vector<Sample>();
    {
      app::Game game(o);
      ASSERT_TRUE(game.init());
      scene::ObjectRef goat = game.runtime().findByTag("Player");
      ASSERT_TRUE(goat);
      auto* body = goat->component<player::PlayerBehaviour>();
      for (int i = 0; i < kFrames; ++i) {
        game.runtime().runFrame(kDelta);
        ASSERT_TRUE(goat) << "frame " << i;
        Sample s{goat->position(), 0.21f * body->cam->up().z + 0.453f * body->cam->forward().z, body->climbing,
                 body->flyend, body->weapons.size()};
        for (const auto& w : body->weapons)
          if (w && w->weapon == "Pistol") s.pistolAmmo = w->currentAmmo;
        s.ragdoll = body->ragdollState();
        s.vy = body->rb->velocity().y;
        s.goatHidden = goatHiddenFromCamera(game.runtime(), *goat, *body->cam);
        samples_->push_back(s);
      }
      game.shutdown();
    }
    events_ = new std::vector<nlohmann::json>(testing::readTrace(*o.trace));
  }
  static void TearDownTestSuite() {
    delete samples_;
    delete events_;
  }
  static const Sample& at(int frame) { return samples_->at(static_cast<size_t>(frame)); }
  static float speedBetween(int a, int b) {
    math::Vec3 d = at(b).position - at(a).position;
    d.y = 0.0f;
    return math::length(d) / (static_cast<float>(b - a) * kDelta);
  }
  static std::map<std::string, std::vector<nlohmann::json>> delayedCalls() {
    std::map<std::string, std::vector<nlohmann::json>> calls;
    for (const auto& e : *events_)
      if (e["event"] == "delayed_call" && e["object"] == "Player") calls[e["operation"].get<std::string>()].push_back(e);
    return calls;
  }

  static inline std::vector<Sample>* samples_ = nullptr;
  static inline std::vector<nlohmann::json>* events_ = nullptr;
};

TEST_F(WalkDemoRun, RunsToTheEndAndRopesThePedestrianFirst) {
  ASSERT_EQ(samples_->size(), static_cast<size_t>(kFrames));
  bool caught = false, quit = false;
  for (const auto& e : *events_) {
    if (e["event"] == "object_spawned" && e["frame"].get<int>() < 150) caught = true;
    if (e["event"] == "application_quit") quit = true;
  }
  EXPECT_TRUE(caught) << "a ragdoll copy replaces the roped pedestrian";
  EXPECT_TRUE(quit);
}

TEST_F(WalkDemoRun, TheJetsDelayedCallsComeAtTheirTimesAfterThePress) {
  const float pressed = static_cast<float>(kJetFrame + 1) * kDelta;  // time after the press frame
  const struct {
    const char* operation;
    float after;  // seconds after the press
  } rows[] = {{"flyoncefalse", 0.51f}, {"flystart", 4.5f}, {"flyends", 9.0f}};
  auto calls = delayedCalls();
  for (const auto& r : rows) {
    ASSERT_EQ(calls[r.operation].size(), 1u) << r.operation;
    const double t = calls[r.operation][0]["time"].get<double>();
    EXPECT_NEAR(t - pressed, r.after, kDelta + 1e-3) << r.operation;
  }
}

TEST_F(WalkDemoRun, TheTracesGoatSamplesShowTheWalkingAndRunningSpeeds) {
  std::vector<nlohmann::json> goat;
  for (const auto& e : *events_)
    if (e["event"] == "goat") goat.push_back(e);
  ASSERT_GT(goat.size(), 40u) << "a sample every half second";
  auto speedAt = [&](double t) {
    for (const auto& g : goat)
      if (g["time"].get<double>() >= t) return std::hypot(g["velocity"][0].get<double>(), g["velocity"][2].get<double>());
    return -1.0;
  };
  EXPECT_NEAR(speedAt(200 * kDelta), 2.3, 0.1) << "walking";
  EXPECT_NEAR(speedAt(285 * kDelta), 4.6, 0.1) << "running";
  bool flying = false;
  for (const auto& g : goat) flying = flying || g["flynow"].get<bool>();
  EXPECT_TRUE(flying);
}

TEST_F(WalkDemoRun, TheGoatWalksRunsAndClimbsAsItsSpeedsSay) {
  EXPECT_NEAR(speedBetween(200, 240), 2.3f, 0.15f) << "walking";
  EXPECT_NEAR(speedBetween(275, 295), 4.6f, 0.25f) << "running";
  EXPECT_EQ(at(250).weapons, 1u) << "the pistol lies on the way";
  EXPECT_EQ(at(319).weapons, 2u) << "and the rifle";
  bool climbed = false;
  for (int i = 400; i < 720; ++i) climbed = climbed || at(i).climbing;
  EXPECT_TRUE(climbed);
  EXPECT_NEAR(at(680).position.y, 1.6f, 0.15f) << "on top of the ledge";
  EXPECT_LT(at(680).position.z, -8.5f);
}

TEST_F(WalkDemoRun, TheEmptyPistolReloadsAndTheJetCarriesTheGoatAlongTheCamera) {
  EXPECT_EQ(at(745).pistolAmmo, 0);
  EXPECT_EQ(at(840).pistolAmmo, 12) << "a reload of 1.2 s after the empty trigger";
  EXPECT_TRUE(at(kJetFrame + 10).flyend);
  float expected = 0.0f;
  for (int i = kJetFrame + 1; i <= kJetFrame + 150; ++i) expected += at(i).flightAdvance;
  const float advance = at(kJetFrame + 150).position.z - at(kJetFrame).position.z;
  EXPECT_GT(expected, 50.0f);
  EXPECT_NEAR(advance, expected, 1.5f) << "0.21 along the camera's up and 0.453 along its forward a frame";
}

TEST_F(WalkDemoRun, OnTheLedgeTheJumpKeyJumpsAtRest) {
  float top = 0.0f;
  for (int i = 690; i < 700; ++i) top = std::max(top, at(i).vy);
  EXPECT_NEAR(top, 7.0f / 1.1f, 0.3f);
}

TEST_F(WalkDemoRun, TheFlightGoesDownTheStreetAndBackAndEndsOnFoot) {
  const float out = at(kJetFrame + 290).position.z - at(kJetFrame).position.z;
  EXPECT_GT(out, 100.0f) << "0.453 a frame along the camera for the powered phase";
  EXPECT_LT(at(kJetFrame + 540).position.z, at(kJetFrame + 300).position.z - 50.0f) << "back after the turn";
  EXPECT_FALSE(at(kFrames - 60).flyend);
  EXPECT_EQ(at(kFrames - 1).ragdoll, player::RagdollHelper::RagdollState::animated);
  EXPECT_LT(at(kFrames - 60).position.y, 2.0f) << "back on the ground";
}

// The camera comes in front of what stands between it and the goat (the ledge, the walls of the
// street), so the goat is never out of sight for more than a moment: a third of a second at most,
// while its hips press against the ledge's face as the climb starts.
TEST_F(WalkDemoRun, TheGoatStaysInViewOfTheCamera) {
  int longest = 0, run = 0, worstFrame = -1;
  for (size_t i = 0; i < samples_->size(); ++i) {
    run = (*samples_)[i].goatHidden ? run + 1 : 0;
    if (run > longest) {
      longest = run;
      worstFrame = static_cast<int>(i);
    }
  }
  EXPECT_LE(longest, 20) << "the goat was hidden for " << longest << " frames up to frame " << worstFrame;
}

}  // namespace
}  // namespace hw
