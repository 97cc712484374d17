#pragma once
// A simple follow camera: keeps its object behind and above a target, looking at it.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"

namespace hw::player {

class Smooth : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Smooth";
  static void describe(scene::ClassBuilder<Smooth>& c);

  void afterFrameStep() override;

  scene::ObjectRef target;
  float distance = 10.0f;        // metres behind the target, horizontally
  float height = 5.0f;           // metres above the target
  float heightDamping = 2.0f;    // per second
  float rotationDamping = 3.0f;  // per second
  scene::ObjectRef cam;          // not used
  float y = 0.0f;                // not used
};

/// Blends angle a towards b (degrees) along the shorter way round, t clamped to 0 … 1.
float lerpAngle(float a, float b, float t);

}  // namespace hw::player
