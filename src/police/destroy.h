#pragma once
// At start, detaches a list of objects from their parents so they stay in the scene on their own.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <vector>

namespace hw::police {

class Destroy : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Destroy";
  static void describe(scene::ClassBuilder<Destroy>& c);

  void start() override;

  std::vector<scene::ObjectRef> stuff;  // detached at start, keeping their world place
};

}  // namespace hw::police
