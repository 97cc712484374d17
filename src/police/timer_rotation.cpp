/*
 * Turns its object by rate times frame time, so frame rate doesn't change the speed.
 */
#include "police/timer_rotation.h"

#include "platform/scene/class_builder.h"

namespace hw::police {

void TimerRotation::describe(scene::ClassBuilder<TimerRotation>&) {}

void TimerRotation::frameStep() { object().rotateLocal({0.0f, 0.0f, kTurnRate * deltaTime()}); }

}  // namespace hw::police
