/*
 * Gives each scene object a slot and a fresh generation, so a handle kept after removal stops
 * resolving even when its slot is taken again.
 */
#include "platform/scene/object_ref.h"

#include "platform/scene/scene_object.h"

namespace hw::scene {

ObjectId ObjectSlots::add(SceneObject* object) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  uint32_t gen = nextGeneration_++;
  // Generation 0 means none, so a wrapped counter skips it.
  if (nextGeneration_ == 0) nextGeneration_ = 1;
  slots_[index] = {object, gen};
  return {index, gen};
}

void ObjectSlots::remove(ObjectId id) {
  // A stale or repeated id stops here, keeping its index from entering free_ twice.
  if (resolve(id) == nullptr) return;
  slots_[id.index] = {};
  free_.push_back(id.index);
}

ObjectRef::ObjectRef(const SceneObject* object) {
  if (object) {
    slots_ = &object->slots();
    id_ = object->id();
  }
}

}  // namespace hw::scene
