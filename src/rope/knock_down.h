#pragma once
// The knock-down of a person or officer the attack took, per tag: whether it turns to face the
// goat first, which guard flag lets one copy be made per knock-down, how the copy is thrown
// along the goat's neck, and what it pays. The template and the hit sound come from the target
// tag table.

#include "rope/coin_awards.h"

#include <string_view>

namespace hw::rope {

struct KnockDownRow {
  std::string_view tag;
  bool facesGoat;     // turned towards the goat before the copy is made
  bool officer;       // guarded by `policeragdollcreated` (else `ragdollcreated`)
  float neckUp;       // neck carry of the copy: share of the neck's up axis
  float neckForward;  // then: share of the neck's forward axis
  float spin;         // spin step of the copy, degrees per axis
  bool pushBone;      // the copy's bone at child path 2, 0 is pushed instead of carried and spun
  CoinAward award;
};

inline constexpr KnockDownRow kKnockDowns[] = {
    {"1", true, false, 0.11f, 0.251f, 10.0f, false, CoinAward::PedestrianKnockDown},
    {"2", true, false, 0.13f, 0.251f, 8.0f, false, CoinAward::PedestrianKnockDown},
    {"3", true, false, 0.11f, 0.251f, 10.0f, false, CoinAward::PedestrianKnockDown},
    {"4", true, false, 0.11f, 0.251f, 10.0f, false, CoinAward::PedestrianKnockDown},
    {"5", true, false, 0.11f, 0.251f, 10.0f, false, CoinAward::PedestrianKnockDown},
    {"girl", true, false, 0.11f, 0.251f, 10.0f, false, CoinAward::PedestrianKnockDown},
    {"Human", true, false, 0.0f, 0.0f, 0.0f, true, CoinAward::PedestrianKnockDown},
    {"police", false, true, 0.11f, 0.251f, 10.0f, false, CoinAward::OfficerKnockDown},
};

inline constexpr float kKnockDownTurnRate = 0.1f;  // slerp factor per second towards the goat
inline constexpr float kKnockDownPush = 1000.0f;   // newtons along the pushed bone's forward axis

/// The row of a tag the knock-down turns into a copy, or nothing.
inline const KnockDownRow* findKnockDown(std::string_view tag) {
  for (const KnockDownRow& r : kKnockDowns)
    if (r.tag == tag) return &r;
  return nullptr;
}

}  // namespace hw::rope
