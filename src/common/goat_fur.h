#pragma once
// The fur of the three goats of the shop, by goat number (GameRun::goatnum): 0 Billy, 1 Shadow,
// 2 Goldie. Each has a coat and a shade, the darker fur of the belly and the legs. The menu's
// goats are painted in these, and the goat in play takes the chosen one's.

#include "platform/math/math.h"

#include <string_view>

namespace hw::common {

struct GoatFur {
  math::Vec4 coat;   // RGBA 0..1: body, neck, head, ears
  math::Vec4 shade;  // RGBA 0..1: belly and legs
  math::Vec4 tail() const { return glm::mix(coat, shade, 0.4f); }
};

inline constexpr int kGoatCount = 3;

/// The fur of goat `goat`; a number outside 0 ... 2 gets goat 0's.
GoatFur goatFur(int goat);
/// The goat's name as the shop shows it; goat 0's for a number outside 0 ... 2.
std::string_view goatName(int goat);

}  // namespace hw::common
