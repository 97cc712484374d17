/*
 * Gives each test its own runtime and physics world, and lets the test decide when time passes.
 * The builders create an object, place it, attach its components and refresh its shape; the test
 * then changes it, calls steps() to advance, and asks world() what casts find. EventLog can be
 * attached to an object to keep its contact and trigger callbacks as strings, in the order they
 * arrive.
 */
#pragma once
// A small physics world built in code: a runtime with the physics service, one-line builders
// for static and dynamic shapes, and a behaviour that records contact and trigger events.

#include "platform/log/log.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/register_components.h"
#include "platform/physics/sphere_shape.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene_runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hw::physics::testing {

/// Writes "enter:Other", "stay:Other", "exit:Other" (contacts) and "tenter:..." (triggers).
class EventLog : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "PhysicsTestEventLog";
  // Only an enter updates last; stay and exit leave the most recent entering contact in place.
  void contactEnter(const scene::Contact& c) override { add("enter", c.other.get()); last = c; }
  void contactStay(const scene::Contact& c) override { add("stay", c.other.get()); }
  void contactExit(const scene::Contact& c) override { add("exit", c.other.get()); }
  // Triggers are named after the object that carries the other shape.
  void triggerEnter(CollisionShape& other) override { events.push_back("tenter:" + other.object().name()); }
  void triggerStay(CollisionShape& other) override { events.push_back("tstay:" + other.object().name()); }
  void triggerExit(CollisionShape& other) override { events.push_back("texit:" + other.object().name()); }

  /// The events with runs of the same one collapsed ("stay:A" x 10 -> one "stay:A").
  std::vector<std::string> collapsed() const {
    // Only neighbours are merged: A, A, B, A becomes A, B, A, so events from two objects that
    // alternate stay as they are.
    std::vector<std::string> out;
    for (const auto& e : events)
      if (out.empty() || out.back() != e) out.push_back(e);
    return out;
  }

  std::vector<std::string> events;
  scene::Contact last;

 private:
  // A contact may arrive with no other object; it is written as "none".
  void add(const char* what, scene::SceneObject* other) { events.push_back(std::string(what) + ":" + (other ? other->name() : "none")); }
};

class PhysicsFixture : public ::testing::Test {
 protected:
  PhysicsFixture() {
    log::setConsoleEnabled(false);
    registerClasses(rt_.classes());
    world_ = &rt_.emplaceService<PhysicsWorld>();
  }

  // Static because it gets a shape and no PhysicsBody.
  scene::SceneObject& staticBox(const std::string& name, math::Vec3 position, math::Vec3 size = math::Vec3(1.0f),
                                scene::SceneObject* parent = nullptr) {
    scene::SceneObject& o = rt_.createObject(name, parent);
    o.setPosition(position);
    auto& box = o.addComponent<BoxShape>();
    box.size = size;
    // The size is a plain field, so the shape must be refreshed after it is set.
    box.refresh();
    return o;
  }
  scene::SceneObject& dynamicBox(const std::string& name, math::Vec3 position, float mass = 1.0f,
                                 math::Vec3 size = math::Vec3(1.0f)) {
    scene::SceneObject& o = rt_.createObject(name);
    o.setPosition(position);
    PhysicsBody& b = o.addComponent<PhysicsBody>();
    b.setMass(mass);
    auto& box = o.addComponent<BoxShape>();
    box.size = size;
    box.refresh();
    return o;
  }
  // The object must have a PhysicsBody: the pointer is dereferenced unchecked.
  static PhysicsBody& body(scene::SceneObject& o) { return *o.component<PhysicsBody>(); }
  void steps(int n) {
    // Each frame is 0.02 s, so 50 steps make one second; expected values across the tests are
    // worked out from this.
    for (int i = 0; i < n; ++i) rt_.runFrame(0.02f);
  }
  PhysicsWorld& world() { return *world_; }

  scene::SceneRuntime rt_;
  // Points at the service held by rt_, so it must not be used beyond the runtime's life.
  PhysicsWorld* world_ = nullptr;
};

}  // namespace hw::physics::testing
