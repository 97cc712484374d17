#pragma once
// The target tag table: the tags of scene objects on which every rope phase, the police and
// the attackers branch. Tags are exact, case-sensitive strings.

#include <optional>
#include <span>
#include <string_view>

namespace hw::common {

enum class TargetKind {
  Pedestrian,         // "1" to "5", "girl", "Human"
  Officer,            // "police"
  OtherVehicle,       // "Vehicle"
  ParkedCar,          // "StationaryVehicle"
  TrafficCar,         // "MovingVehicle"
  PoliceCar,          // "policeai"
  Bike,               // "yellow", "red", "black"
  ParkedBike,         // "StationaryBike"
};

/// How the catch distance compares: below it, or at most it.
enum class Reach { Below, AtMost };

struct TargetTag {
  std::string_view tag;
  TargetKind kind;
  float aimRange;            // metres; the rope attaches only when the aimed point is closer than this (0: never)
  bool switchOffNavigation;  // on aiming, the navigation agent and character motor are switched off
  float catchDistance;       // metres between the rope points at which the pull catches
  Reach catchReach;
  int ragdollTemplate;       // index into `ragdoll` (-1: none; the officer uses `policeragdoll`)
  int hitSound;              // index into `die` (-1: none)
};

inline constexpr TargetTag kTargetTags[] = {
    {"1", TargetKind::Pedestrian, 30.0f, true, 12.0f, Reach::Below, 0, 0},
    {"2", TargetKind::Pedestrian, 30.0f, false, 12.0f, Reach::Below, 1, 0},
    {"3", TargetKind::Pedestrian, 30.0f, true, 12.0f, Reach::Below, 2, 0},
    {"4", TargetKind::Pedestrian, 30.0f, true, 12.0f, Reach::Below, 3, 0},
    {"5", TargetKind::Pedestrian, 30.0f, false, 12.0f, Reach::Below, 4, 0},
    {"girl", TargetKind::Pedestrian, 30.0f, false, 17.0f, Reach::Below, 6, 1},
    {"Human", TargetKind::Pedestrian, 30.0f, true, 12.0f, Reach::Below, 5, 0},
    {"police", TargetKind::Officer, 30.0f, true, 8.0f, Reach::Below, -1, 0},
    {"Vehicle", TargetKind::OtherVehicle, 30.0f, false, 10.0f, Reach::Below, -1, -1},
    {"StationaryVehicle", TargetKind::ParkedCar, 30.0f, false, 30.0f, Reach::AtMost, -1, -1},
    {"MovingVehicle", TargetKind::TrafficCar, 50.0f, false, 50.0f, Reach::AtMost, -1, -1},
    {"policeai", TargetKind::PoliceCar, 50.0f, false, 50.0f, Reach::AtMost, -1, -1},
    {"yellow", TargetKind::Bike, 50.0f, false, 50.0f, Reach::AtMost, 2, 0},
    {"red", TargetKind::Bike, 50.0f, false, 50.0f, Reach::AtMost, 3, 0},
    {"black", TargetKind::Bike, 50.0f, false, 50.0f, Reach::AtMost, 4, 0},
    {"StationaryBike", TargetKind::ParkedBike, 0.0f, false, 0.0f, Reach::Below, -1, -1},
};

/// The row of a tag, or nothing for a tag the rope ignores.
const TargetTag* findTargetTag(std::string_view tag);

/// Tags the close probe takes: every tag of the table.
bool closeProbeTakes(std::string_view tag);

/// True when an aimed point `d` metres from the goat is close enough to attach the rope.
inline bool inAimRange(const TargetTag& t, float d) { return d < t.aimRange; }

/// True when a rope length of `d` catches a target of this row.
inline bool catches(const TargetTag& t, float d) {
  return t.catchReach == Reach::Below ? d < t.catchDistance : d <= t.catchDistance;
}

/// Further tags and names the player side tests.
inline constexpr std::string_view kTagBone = "Bone";
inline constexpr std::string_view kTagStreet = "Street";
inline constexpr std::string_view kTagWheel = "wheel";
inline constexpr std::string_view kPlayerName = "Player";
inline constexpr std::string_view kTagPlayer = "Player";

}  // namespace hw::common
