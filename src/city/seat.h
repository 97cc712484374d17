#pragma once
// What the car and bike seats share: keeping a driver on the seat point and throwing one out.

#include "platform/audio/sound_clip_ref.h"
#include "platform/scene/scene_object.h"

#include <vector>

namespace hw::scene {
class SceneRuntime;
}

namespace hw::city {

/// The driver's position and rotation := the seat point's.
void keepSeated(scene::SceneObject& driver, const scene::SceneObject& sitPoint);

/// The driver falls out as a limp body: clears the rope controller's police flag when the saved
/// crime rate is above 1, frees every body and collider of the figure, plays one of `clips` (picked
/// at random) on the figure's sound source and lets it go into the scene where it is. `landing`,
/// when given, is where the figure is put first (a car's door handle).
void throwOut(scene::SceneObject& driver, const scene::SceneObject* landing,
              const std::vector<audio::SoundClipRef>& clips);

}  // namespace hw::city
