#include "player/controller.h"

#include "platform/scene/class_builder.h"

namespace hw::player {

void Controller::describe(scene::ClassBuilder<Controller>& c) {
  c.field("xAxis", &Controller::xAxis).field("yAxis", &Controller::yAxis);
}

}  // namespace hw::player
