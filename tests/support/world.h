#pragma once
// A world-builder for behaviour tests: one-line grounds, boxes, pedestrians, cars and the goat
// rig, keys held by the test, and a recorder of what happened (delayed calls, store writes,
// trace lines) read back from the run's own trace file.

#include "platform/log/trace.h"
#include "platform/nav/character_motor.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/capsule_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_runtime.h"
#include "support/goat.h"
#include "support/held_input.h"
#include "support/scene_fixture.h"
#include "support/temp_dir.h"
#include "support/trace_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace hw::testing {

/// Records a runtime's trace to a file and reads it back by kind of event.
class Recorder {
 public:
  Recorder(scene::SceneRuntime& runtime, std::filesystem::path file) : trace_(traceOf(runtime)), file_(std::move(file)) {
    EXPECT_TRUE(trace_.open(file_.string())) << "cannot record to " << file_.string();
  }
  ~Recorder() { trace_.close(); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  const std::filesystem::path& file() const { return file_; }
  std::vector<nlohmann::json> events() const { return readTrace(file_); }

  /// Events named `event` whose `field` (when given) equals `value`.
  std::vector<nlohmann::json> where(std::string_view event, std::string_view field = {},
                                    const nlohmann::json& value = nullptr) const {
    return eventsWhere(events(), event, field, value);
  }
  std::vector<nlohmann::json> delayedCalls(std::string_view operation) const {
    return where("delayed_call", "operation", std::string(operation));
  }
  std::vector<nlohmann::json> storeWrites(std::string_view key) const {
    return where("store_write", "key", std::string(key));
  }
  std::vector<nlohmann::json> logLines(std::string_view level) const { return where("log", "level", std::string(level)); }

  /// Game time of the first delayed call of `operation`, or a negative number when none ran.
  double firstCallTime(std::string_view operation) const {
    auto calls = delayedCalls(operation);
    return calls.empty() ? -1.0 : calls.front()["time"].get<double>();
  }

 private:
  // The one place that knows where a runtime's trace lives.
  static log::Trace& traceOf(scene::SceneRuntime& runtime) { return runtime.trace(); }

  log::Trace& trace_;
  std::filesystem::path file_;
};

/// Sizes of the people of the play scene: a capsule standing on the object's origin.
inline constexpr float kPersonRadius = 0.3f;   // metres
inline constexpr float kPersonHeight = 1.8f;   // metres

class WorldFixture : public SceneFixture {
 protected:
  WorldFixture() : recorder_(rt(), dir_ / "trace.jsonl") {}

  /// The goat as the play scene has it (GoatRig::playSceneRig): it replaces the scene, so build
  /// it before anything else.
  const Goat& goat(std::vector<std::string> alsoFromGameplay = {},
                   nlohmann::json extraObjects = nlohmann::json::array()) {
    rig_ = buildGoat(rt(), GoatRig::playSceneRig(std::move(alsoFromGameplay), std::move(extraObjects)));
    return rig_;
  }

  /// A static street slab whose top is at `top`.
  scene::SceneObject& ground(float top = 0.0f, float extent = 200.0f) {
    return box("Ground", "Street", {0.0f, top - 0.5f, 0.0f}, {extent, 1.0f, extent});
  }

  /// A static box collider centred at `centre`.
  scene::SceneObject& box(std::string name, std::string tag, const math::Vec3& centre, const math::Vec3& size) {
    scene::SceneObject& o = rt().createObject(std::move(name));
    o.setTag(std::move(tag));
    o.setPosition(centre);
    auto& shape = o.addComponent<physics::BoxShape>();
    shape.size = size;
    shape.refresh();
    return o;
  }

  /// A person of the play scene: capsule collider on its feet, navigation agent and character motor.
  scene::SceneObject& pedestrian(std::string tag, const math::Vec3& feet) {
    scene::SceneObject& o = rt().createObject("Pedestrian " + tag);
    o.setTag(std::move(tag));
    o.setPosition(feet);
    auto& shape = o.addComponent<physics::CapsuleShape>();
    shape.center = {0.0f, kPersonHeight * 0.5f, 0.0f};
    shape.radius = kPersonRadius;
    shape.height = kPersonHeight;
    shape.refresh();
    o.addComponent<nav::NavAgent>();
    o.addComponent<nav::CharacterMotor>();
    return o;
  }

  /// A car body on a kinematic physics body, its centre at `centre`, facing +Z.
  scene::SceneObject& car(std::string tag, const math::Vec3& centre) {
    scene::SceneObject& o = box("Car " + tag, std::move(tag), centre, {1.8f, 1.4f, 4.2f});
    o.addComponent<physics::PhysicsBody>().setKinematic(true);
    return o;
  }

  /// The point on the camera's centre ray that lies `fromGoat` metres from the goat.
  math::Vec3 aimPoint(float fromGoat) const {
    const math::Vec3 c = rig_.cam->position();
    const math::Vec3 f = glm::normalize(rig_.cam->forward());
    const math::Vec3 g = rig_.goat->position();
    // |c + t f - g| = fromGoat, the far root.
    const math::Vec3 cg = c - g;
    const float b = glm::dot(f, cg);
    const float disc = b * b - (glm::dot(cg, cg) - fromGoat * fromGoat);
    EXPECT_GE(disc, 0.0f) << "the camera ray never comes " << fromGoat << " m from the goat";
    return c + f * (-b + std::sqrt(std::max(disc, 0.0f)));
  }

  /// A pedestrian standing where the camera's centre ray meets its capsule `fromGoat` metres from
  /// the goat (the ray hits its front within a few centimetres of that point).
  scene::SceneObject& pedestrianInSight(std::string tag, float fromGoat) {
    const math::Vec3 p = aimPoint(fromGoat);
    math::Vec3 flat = rig_.cam->forward();
    flat.y = 0.0f;
    flat = glm::normalize(flat);
    const math::Vec3 feet = p + flat * kPersonRadius - math::Vec3(0.0f, kPersonHeight * 0.5f, 0.0f);
    return pedestrian(std::move(tag), feet);
  }

  /// A car whose rear faces the camera, its rear centre where the camera's centre ray is
  /// `fromGoat` metres from the goat.
  scene::SceneObject& carInSight(std::string tag, float fromGoat) {
    math::Vec3 flat = rig_.cam->forward();
    flat.y = 0.0f;
    return car(std::move(tag), aimPoint(fromGoat) + glm::normalize(flat) * 2.1f);
  }

  /// A thin box standing across the camera's centre ray `fromGoat` metres from the goat.
  scene::SceneObject& boxInSight(std::string tag, float fromGoat, float size = 1.0f) {
    const math::Vec3 p = aimPoint(fromGoat);
    return box("Box " + tag, std::move(tag), p + glm::normalize(rig_.cam->forward()) * 0.05f, {size, size, 0.1f});
  }

  void hold(int key) { keys_.hold(key); }
  void release(int key) { keys_.release(key); }

  /// Steps `n` frames, stopping early once `done` holds; returns the frames stepped.
  template <class Done>
  int playUntil(Done&& done, int n, float delta = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) {
      if (done()) return i;
      frame(delta);
    }
    return n;
  }

  const Recorder& recorder() const { return recorder_; }
  const TempDir& dir() const { return dir_; }

  TempDir dir_;
  Recorder recorder_;
  HeldInput keys_{rt().input()};
  Goat rig_;
};

}  // namespace hw::testing
