#pragma once
// Sits on a loose thing of the city (a parked bike, a bin). Touched by a ragdoll bone within
// 0.56 s of a press of the attack key, or by a wheel, it flies off along the goat's neck,
// spinning, for 2.2 s after the touch. Timing is delayed calls of its own operations.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::rope {

class groundcheckscript : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "groundcheckscript";
  static void describe(scene::ClassBuilder<groundcheckscript>& c);

  static constexpr float kWindow = 0.56f;        // seconds the attack window stays open after a press
  static constexpr float kBoneDelay = 0.4f;      // seconds from a bone's touch to the fly-off
  static constexpr float kWheelDelay = 0.1f;     // seconds from a wheel's touch to the fly-off
  static constexpr float kFlyOffEnd = 2.2f;      // seconds from a touch to the end of the fly-off
  static constexpr float kSpin = 5.0f;           // spin step per frame, degrees per axis
  static constexpr float kNeckUp = 0.13f;        // share of the neck's up axis moved per frame
  static constexpr float kNeckForward = 0.15f;   // share of the neck's forward axis moved per frame

  /// The instance that started last (GameRun::grounds); nothing reads it.
  static groundcheckscript* grounds(scene::SceneRuntime& runtime);

  void start() override;
  void frameStep() override;
  void contactEnter(const scene::Contact& contact) override;
  void onDestroyed() override;

  void supersion();
  void supersi();
  void jussgoi();

  scene::ObjectRef root;     // the object this behaviour moves (scene)
  scene::ObjectRef playerr;  // the goat, found by its name "Player"
  scene::ObjectRef cams;     // the goat's neck, whose axes steer the fly-off
  bool hmm = false;          // not used
  bool justgoi = false;      // fly-off under way
  bool haha = false;         // attack window open

 private:
  void findPlayer();
};

}  // namespace hw::rope
