#pragma once
// Switching scene objects on and off by reference, as every menu screen does. A missing
// reference is a scene error that is skipped; an index out of range (a damaged store) shows
// nothing rather than reading past the list.

#include "platform/scene/object_ref.h"
#include "platform/scene/scene_object.h"

#include <vector>

namespace hw::menus {

inline void setActive(const scene::ObjectRef& o, bool active) {
  if (scene::SceneObject* p = o.get()) p->setActive(active);
}

inline void setAllActive(const std::vector<scene::ObjectRef>& list, bool active) {
  for (const scene::ObjectRef& o : list) setActive(o, active);
}

inline void setEntryActive(const std::vector<scene::ObjectRef>& list, int index, bool active) {
  if (index >= 0 && static_cast<size_t>(index) < list.size()) setActive(list[static_cast<size_t>(index)], active);
}

/// Deactivates every entry, then activates the one at `index`.
inline void showOnly(const std::vector<scene::ObjectRef>& list, int index) {
  setAllActive(list, false);
  setEntryActive(list, index, true);
}

}  // namespace hw::menus
