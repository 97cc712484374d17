/*
 * Stores the local position once in start and writes it back after each frame, overriding movement
 * made earlier in it.
 */
#include "player/ragdoll_resist.h"

#include "platform/scene/class_builder.h"

namespace hw::player {

void RagdollResist::describe(scene::ClassBuilder<RagdollResist>& c) { c.field("startPos", &RagdollResist::startPos); }

void RagdollResist::start() { startPos = object().localPosition(); }

void RagdollResist::afterFrameStep() { object().setLocalPosition(startPos); }

}  // namespace hw::player
