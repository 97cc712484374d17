#pragma once
// Adding to the coin bank: the bank is a saved 32-bit integer, so a sum past its range stays
// at the range's end rather than wrapping round to a negative balance.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace hw::common {

constexpr std::int32_t addToBank(std::int32_t bank, std::int64_t coins) {
  const std::int64_t sum = static_cast<std::int64_t>(bank) + coins;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace hw::menus
