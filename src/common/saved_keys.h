#pragma once
// Every settings-store key the game uses, in one place. Game code names keys only through
// these constants; the keys are case-sensitive and must stay exactly as written, since
// existing saves hold them. Each key is used with one type only (kSavedKeys).

#include "platform/store/value_type.h"

#include <array>
#include <string_view>

namespace hw::common {

inline constexpr std::string_view kTotalCoins = "totalCoins";              // int: coin bank
inline constexpr std::string_view kGameCoins = "GameCoins";                // int: coins of the current game
inline constexpr std::string_view kGoatNum = "GoatNum";                    // int 0..2: goat picked on the selection screen
inline constexpr std::string_view kAvailable1 = "available1";              // int: 1 = goat 1 owned
inline constexpr std::string_view kAvailable2 = "available2";              // int: 1 = goat 2 owned
inline constexpr std::string_view kAvailable = "available";                // int: HUD goat icon index, only ever 0
inline constexpr std::string_view kAvail = "avail";                        // int 0..2: goat in effect in the last game
inline constexpr std::string_view kWatchVideo1 = "WatchVideo1";            // int: videos left to unlock goat 1
inline constexpr std::string_view kWatchVideo2 = "WatchVideo2";            // int: videos left to unlock goat 2
inline constexpr std::string_view kAlreadyRated = "AlreadyRated";          // int: 1 = rating popup accepted
inline constexpr std::string_view kTickss = "tickss";                      // int: rating prompt counter
inline constexpr std::string_view kMusic = "music";                        // int: 0 = sound on, 1 = off
inline constexpr std::string_view kInstall = "install";                    // int: 1 once the main menu has run
inline constexpr std::string_view kFirsttimeInstall = "FirsttimeInstall";  // int: 1 once the video counters are set
inline constexpr std::string_view kCrimeRate = "crimeRate";                // float: crime level, +0.05 per kill
inline constexpr std::string_view kOk = "ok";                              // int: last goat bought with coins
inline constexpr std::string_view kPurchased1 = "purchased1";              // int: 1 = rating popup accepted
inline constexpr std::string_view kDisplayed = "displayed";                // int: 0 when the menu advert starts

/// Prefixes that `PopupManager.watchedvideo` completes with the goat's digit.
inline constexpr std::string_view kWatchVideoPrefix = "WatchVideo";
inline constexpr std::string_view kAvailablePrefix = "available";

struct SavedKey {
  std::string_view name;
  store::ValueType type;
};

inline constexpr std::array<SavedKey, 18> kSavedKeys{{
    {kTotalCoins, store::ValueType::Int},
    {kGameCoins, store::ValueType::Int},
    {kGoatNum, store::ValueType::Int},
    {kAvailable1, store::ValueType::Int},
    {kAvailable2, store::ValueType::Int},
    {kAvailable, store::ValueType::Int},
    {kAvail, store::ValueType::Int},
    {kWatchVideo1, store::ValueType::Int},
    {kWatchVideo2, store::ValueType::Int},
    {kAlreadyRated, store::ValueType::Int},
    {kTickss, store::ValueType::Int},
    {kMusic, store::ValueType::Int},
    {kInstall, store::ValueType::Int},
    {kFirsttimeInstall, store::ValueType::Int},
    {kCrimeRate, store::ValueType::Float},
    {kOk, store::ValueType::Int},
    {kPurchased1, store::ValueType::Int},
    {kDisplayed, store::ValueType::Int},
}};

/// The type the game uses for `name`; None when it is not a game key.
constexpr store::ValueType savedKeyType(std::string_view name) {
  for (const SavedKey& key : kSavedKeys)
    if (key.name == name) return key.type;
  return store::ValueType::None;
}

}  // namespace hw::common
