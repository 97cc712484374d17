/*
 * Makes each listed object a root of the scene at start, skipping references that resolve to
 * nothing.
 */
#include "police/destroy.h"

#include "platform/scene/class_builder.h"

namespace hw::police {

void Destroy::describe(scene::ClassBuilder<Destroy>& c) { c.field("stuff", &Destroy::stuff); }

void Destroy::start() {
  for (const scene::ObjectRef& ref : stuff)
    if (scene::SceneObject* o = ref.get()) o->setParent(nullptr, true);
}

}  // namespace hw::police
