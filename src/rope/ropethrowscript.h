#pragma once
// The rope controller on the goat. Each frame it counts its timers, watches the saved crime
// rate, reads the keys K, 2 and 1, shoots the rope at what the camera looks at, pulls and
// carries what the rope holds, and runs the attack and the knock-down. Its physics step probes
// the object right in front of the goat. State is flags, branching is on target tags, and
// timing is delayed calls of its own operations (never cancelled).

#include "common/goat_rig.h"
#include "platform/animation/animation_controller.h"
#include "platform/audio/sound_clip_ref.h"
#include "platform/audio/sound_source.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "rope/coin_awards.h"
#include "common/target_tags.h"

#include <string>
#include <utility>
#include <vector>

namespace hw::graphics {
class LineShape;
class ParticleBurst;
}
namespace hw::player {
class PlayerBehaviour;
}

namespace hw::rope {

class ropethrowscript : public common::GoatRope {
 public:
  static constexpr std::string_view kTypeName = "ropethrowscript";
  static void describe(scene::ClassBuilder<ropethrowscript>& c);

  /// The one rope controller of the play scene (GameRun::ropethrow), set when it starts; none
  /// once it is gone.
  static ropethrowscript* ropethrow(scene::SceneRuntime& runtime);
  /// The close probe takes what it hits at this distance or nearer.
  static constexpr float kCloseProbeReach = 1.7f;

  void start() override;
  void frameStep() override;
  void physicsStep() override;
  void onDestroyed() override;
  void applicationQuit() override;

  // Operations (by name: delayed calls and button bindings).
  void RayShoot();
  void supers();
  void jussgo();
  void lookfal();
  void stopObjecthit();
  void stopPoliceObjecthit();
  void destoryobject();
  void rotationApply();
  void rotationApplyMoving();
  void rotationApplyNear();
  void rotationApplyNearState();
  void leanoff();
  void nearoff();
  void destroyHuman();
  void destroyPolice();
  void Kills();
  void Call_Fun();
  void Police();
  void PoliceOff();
  void instloading();
  void closeLoading();
  void showratings();
  void instad();
  void clrpolice();
  void oks();
  void cancels();

  // Data, with construction values. Fields nobody reads are kept: scenes set them.
  float timeLeft = 60.0f;
  float ratingleft = 180.0f;
  float ratinglefts = 300.0f;
  audio::SoundClipRef death;
  scene::ObjectRef hitObject;
  physics::HitRecord superrays;
  // Effects that only draw: a flash where the attack or the rope meets a person, dust where
  // the rope stops a car.
  scene::ComponentRef<graphics::ParticleBurst> hitFlash;
  scene::ComponentRef<graphics::ParticleBurst> dust;
  bool takeoff = false;
  bool goathit = false;
  bool objecthit = false;
  bool justgo = false;
  bool superhit = false;
  scene::ObjectRef pulledObject;
  scene::ObjectRef empty;
  scene::ObjectRef ads;
  scene::ObjectRef ratingss;
  scene::ObjectRef loadings;
  scene::ComponentRef<animation::AnimationController> plani;
  scene::ComponentRef<player::PlayerBehaviour> pbb;
  scene::ObjectRef gb;
  scene::ObjectRef neck;
  int rayscount = 1;
  int length = 0;
  float jrlt = 0.0f;
  bool nowtravel = false;
  // lookonce, pullnear, cancelpull, ragdollcreated, policeState, centerHit: GoatRope.
  bool lean = false;
  bool near = false;
  bool policeragdollcreated = false;
  bool killState = false;
  float currentRecoilrope = 0.0f;
  float horiz = 0.0f;
  float verti = 0.0f;
  float vehicleMass = 0.0f;
  bool equipped = false;
  bool wallhit = false;
  bool inair = false;
  bool shoot = false;
  int groundcheck = 0;
  math::Vec3 tgpos{0.0f};
  math::Vec3 _recoil{0.0f};
  physics::HitRecord hit;
  physics::HitRecord shoothit;
  physics::HitRecord attackhit;
  scene::ObjectRef rgdobject;
  scene::ObjectRef ragdollobject;
  scene::ObjectRef policeragdoll;
  scene::ObjectRef policergdobject;
  scene::ObjectRef policeragdollobject;
  std::vector<scene::ObjectRef> ragdoll;
  math::Vec3 offset{0.0f};
  int killCount = 0;
  scene::ObjectRef policeCar;
  scene::ObjectRef policeCarPosition;
  scene::ObjectRef deathAudio;
  std::vector<scene::ComponentRef<audio::SoundSource>> die;
  std::vector<scene::ObjectRef> controls;
  bool dis = false;
  bool destroyed = false;

  /// Pays one award of the coin table (and books its kill).
  void pay(CoinAward award);
  /// The spin step shared with the ground check: about `a` degrees per axis plus the object's
  /// rotation quaternion components taken as degrees.
  static void spinStep(scene::SceneObject& o, float a);

 private:
  // The phases of the frame step, in their order.
  void countDown(float dt);
  void checkCrime();
  void easeSpread();
  void pullPhase();
  void carryPhase();
  // The attack (2 key), the super carry while `justgo`, the knock-down while `objecthit`.
  void superCarry();
  void attack();
  void knockDown(scene::SceneObject& o);
  /// What the attack ray's hit does by its tag: lets the rope go, stops vehicles, takes drivers.
  void attackHit(scene::SceneObject& o);
  /// A bike's rider becomes a ragdoll copy where the attack ray met the bike.
  scene::SceneObject* riderCopy(const std::string& tag);

  void pullVehicle(const common::TargetTag& row, scene::SceneObject& target);
  void carryVehicle(const common::TargetTag& row, scene::SceneObject& target);
  void release(scene::SceneObject& target);
  /// Hides the rope line and ends the pull and the carry.
  void releaseRope();

  void pullPerson(const common::TargetTag& row, scene::SceneObject& target);
  void carryPerson(const common::TargetTag& row);
  void resetGame();

  graphics::LineShape* ropeLine() const;
  /// Plays an effect at a world point, when the scene gives one.
  static void playEffect(const scene::ComponentRef<graphics::ParticleBurst>& effect, const math::Vec3& at);
  scene::SceneObject* cameraObject() const;
  /// The object the rope holds, when it still exists.
  scene::SceneObject* target() const { return centerHit.object(); }
  const common::TargetTag* targetRow() const;

  // Shared steps of the pull and carry phases.
  void attach(const math::Vec3& end);
  /// Rope point 0 := the rope origin; rope point 1 := the object's position.
  void attachTo(const scene::SceneObject& o);
  /// Distance from the object to rope point 0.
  float ropeStartDistance(const scene::SceneObject& o) const;
  /// Turns the rope's target (or `pulledObject`) about its own axes by a camera axis times `scale`.
  void turnByCamera(scene::SceneObject* o, const math::Vec3& axis, float scale);
  void dragStep(scene::SceneObject& o, float f) const;
  /// Moves the object along the neck's up axis by `u`, then along its forward axis by `f`.
  void neckCarry(scene::SceneObject& o, float u, float f) const;
  static void lift(scene::SceneObject& o, float h);
  /// Rope point 1 := the object; the object is dragged along the rope and spun.
  void followOnRope(scene::SceneObject& o) const;
  /// The ragdoll a person, officer or rider of this row turns into; none when the scene lacks it.
  const scene::SceneObject* ragdollTemplateFor(const common::TargetTag& row) const;
  /// A ragdoll copy of the row's template at the object the rope hit, and its rope bone.
  std::pair<scene::SceneObject*, scene::SceneObject*> ropedCopy(const common::TargetTag& row);
  scene::SceneObject* ragdollCopy(const scene::SceneObject* templ, const scene::SceneObject& source);
  static void setGravity(scene::SceneObject& copy, bool on);
  void setCameraDistance(float d) const;
  void playHitSound(int index) const;
};

}  // namespace hw::rope
