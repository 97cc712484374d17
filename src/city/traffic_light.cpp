/*
 * Paints a crossing's two groups of lamps from the shared lane graph, asking it afresh each frame,
 * so lamps and cars that query the same graph agree without any message between them.
 */
#include "city/traffic_light.h"

#include "platform/scene/class_builder.h"

#include "city/traffic_lanes.h"
#include "platform/graphics/shape_renderer.h"
#include "platform/scene/scene_runtime.h"

namespace hw::city {

namespace {

math::Vec4 colourOf(LightColour c) {
  switch (c) {
    case LightColour::Green: return {0.15f, 0.9f, 0.25f, 1.0f};
    case LightColour::Amber: return {1.0f, 0.7f, 0.05f, 1.0f};
    // Red shares the final return, which also covers a value outside the enum.
    case LightColour::Red: break;
  }
  return {0.95f, 0.12f, 0.1f, 1.0f};
}

}  // namespace

void TrafficLight::describe(scene::ClassBuilder<TrafficLight>& c) {
  c.field("lanes", &TrafficLight::lanes)
      .field("crossing", &TrafficLight::crossing)
      .field("lampsX", &TrafficLight::lampsX)
      .field("lampsZ", &TrafficLight::lampsZ);
}

// Resolved once: changing `lanes` after this has no effect.
void TrafficLight::start() { lanes_ = lanes ? lanes.get() : runtime().findComponent<TrafficLanes>(); }

void TrafficLight::frameStep() {
  // Without a lane graph the lamps keep the colour they have.
  if (!lanes_) return;
  const math::Vec4 x = colourOf(lanes_->light(crossing, 0));
  const math::Vec4 z = colourOf(lanes_->light(crossing, 1));
  for (const auto& lamp : lampsX)
    if (lamp) lamp->setColor(x);
  for (const auto& lamp : lampsZ)
    if (lamp) lamp->setColor(z);
}

}  // namespace hw::city
