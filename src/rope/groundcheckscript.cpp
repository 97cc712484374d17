/*
 * Throws the object in root along the neck axes after a touch that counts. contactEnter judges the
 * touch and queues the two calls that switch justgoi on and off; frameStep moves root while that
 * flag is set, and also opens the attack window haha on a key press. findPlayer takes the neck
 * from the player's ropethrowscript; without a neck nothing moves.
 */
#include "rope/groundcheckscript.h"

#include "platform/scene/class_builder.h"

#include "platform/input/input.h"
#include "platform/input/key_codes.h"
#include "platform/scene/scene_runtime.h"
#include "rope/ropethrowscript.h"
#include "common/game_run.h"
#include "common/target_tags.h"

namespace hw::rope {

using scene::SceneObject;

groundcheckscript* groundcheckscript::grounds(scene::SceneRuntime& runtime) {
  return common::GameRun::of(runtime).grounds.get();
}

void groundcheckscript::describe(scene::ClassBuilder<groundcheckscript>& c) {
  c.field("root", &groundcheckscript::root)
      .field("playerr", &groundcheckscript::playerr)
      .field("cams", &groundcheckscript::cams)
      .field("hmm", &groundcheckscript::hmm)
      .field("justgoi", &groundcheckscript::justgoi)
      .field("haha", &groundcheckscript::haha)
      .operation("supersion", &groundcheckscript::supersion)
      .operation("supersi", &groundcheckscript::supersi)
      .operation("jussgoi", &groundcheckscript::jussgoi);
}

void groundcheckscript::start() {
  common::GameRun::of(runtime()).grounds = this;
  findPlayer();
}

void groundcheckscript::onDestroyed() {
  // Cleared just when the entry is still this instance, so destroying an older one leaves a newer
  // registration in place.
  if (common::GameRun& run = common::GameRun::of(runtime()); run.grounds.get() == this) run.grounds = nullptr;
}

void groundcheckscript::findPlayer() {
  playerr = runtime().findByName(common::kPlayerName);
  if (SceneObject* p = playerr.get())
    if (auto* rope = p->component<ropethrowscript>()) cams = rope->neck;
}

void groundcheckscript::frameStep() {
  if (!playerr) findPlayer();
  SceneObject* r = root.get();
  const SceneObject* n = cams.get();
  if (justgoi && r && n) {
    ropethrowscript::spinStep(*r, kSpin);
    math::Vec3 p = r->position();
    p = math::lerp(p, p + n->up(), kNeckUp);
    p = math::lerp(p, p + n->forward(), kNeckForward);
    r->setPosition(p);
  }
  if (input().keyDown(input::k2)) {
    haha = true;
    callLater("supersion", kWindow);
  }
}

void groundcheckscript::contactEnter(const scene::Contact& contact) {
  const SceneObject* other = contact.other.get();
  if (!other) return;
  const bool wheel = other->tag() == common::kTagWheel;
  if (!(wheel || (other->tag() == common::kTagBone && haha))) return;
  // A wheel counts at any time, a bone just inside the attack window. Both delays run from the
  // touch, so a wheel gives 2.1 s of flight and a bone 1.8 s.
  callLater("supersi", wheel ? kWheelDelay : kBoneDelay);
  callLater("jussgoi", kFlyOffEnd);
}

void groundcheckscript::supersion() { haha = false; }
void groundcheckscript::supersi() { justgoi = true; }
void groundcheckscript::jussgoi() { justgoi = false; }

}  // namespace hw::rope
