#pragma once
// The police escalation of the play scene: each frame it reads the saved crime rate and, when
// the rate has entered a band other than the one served last, spawns that band's wave of
// attackers at their markers and of police cars at theirs.

#include "platform/physics/hit_record.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <cstdint>

namespace hw::police {

/// The crime band of a rate, 1 to 3, or 0 outside every band; compared in single precision.
int crimeBand(float crimeRate);

class PoliceCarInstant : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "PoliceCarInstant";
  static void describe(scene::ClassBuilder<PoliceCarInstant>& c);

  static constexpr float kProbeLength = 15.0f;  // metres below "Body"
  static constexpr float kCarShift = 15.0f;     // metres along world x when the probe finds a building

  void onCreated() override;
  void frameStep() override;
  void onDestroyed() override;

  /// Clears the crime rate and the game's coins; an ordinary operation nothing in the game calls.
  void onApplicationQuit();

  scene::ObjectRef policeCar;    // template of the police car
  scene::ObjectRef pos1;         // first car's marker
  scene::ObjectRef pos2;         // second car's marker (band 3)
  scene::ObjectRef pos3;         // not read
  scene::ObjectRef pos4;         // first attacker's marker
  scene::ObjectRef pos5;         // second attacker's marker
  scene::ObjectRef pos6;         // third attacker's marker (band 3)
  scene::ObjectRef hum1;         // attacker template
  scene::ObjectRef hum2;         // attacker template
  bool CanCreatepolice = false;  // not read
  int32_t policeCount = 0;       // band of the last car wave; 0 before the first
  int32_t humanCount = 0;        // band of the last attacker wave; 0 before the first
  physics::HitRecord rays;       // the last ground probe
  physics::HitRecord hit1;       // not read
  physics::HitRecord hit2;       // not read
  bool check = false;            // the last ground probe hit something
  bool humCheck1 = false;        // not read
  bool humCheck2 = false;        // not read
  scene::ObjectRef detect;       // the probe's origin: the object named "Body"
  scene::ObjectRef car1;
  scene::ObjectRef car2;
  scene::ObjectRef human1;
  scene::ObjectRef human2;
  scene::ObjectRef human3;
  scene::ObjectRef humDetect1;  // first object tagged "neck_c"; not read
  scene::ObjectRef humDetect2;  // first object tagged "neck_f"; not read
  bool play = false;            // not read

 private:
  scene::SceneObject* spawnAt(const scene::ObjectRef& source, const scene::ObjectRef& marker);
  void attackerWave(int band);
  void carWave(int band);
  void clearGame();
  float crimeRate() const;
};

}  // namespace hw::police
