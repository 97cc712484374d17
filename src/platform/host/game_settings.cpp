/*
 * Loads the known text settings from a JSON file once, at construction, and answers lookups from
 * the resulting map. A missing or malformed file is logged and leaves the map empty, and a setting
 * that is absent or not a text reads as an empty string, so callers need to handle empty values.
 */
#include "platform/host/game_settings.h"

#include "platform/host/url.h"
#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <fstream>

namespace hw::host {

namespace {

constexpr std::array<std::string_view, 13> kKeys{
    "storePageAddress", "storeAppId",     "storeLanguage",          "socialPageAddress",     "ipLookupAddress",
    "timeServiceAddress", "timeServiceId", "timeServiceKey",        "mailDomain",            "adPlacementFullScreen",
    "adPlacementFullScreen2", "adPlacementBanner", "adPlacementVideo"};
// get returns a reference, so a missing key needs a string that outlives the call.
const std::string kEmpty;

}  // namespace

GameSettings::GameSettings(const std::filesystem::path& file) {
  const std::string name = file.string();
  std::ifstream in(file);
  if (!in) {
    log::error("{}: cannot read the game settings file; store, social and time service addresses are empty", name);
    return;
  }
  // With exceptions switched off, a syntax error yields a discarded value, which is tested next.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    log::error("{}: not a JSON object of settings; store, social and time service addresses are empty", name);
    return;
  }
  // Set before the entries are looked at, so a file with unknown or mistyped settings still counts
  // as loaded.
  loaded_ = true;
  for (const auto& [key, value] : j.items()) {
    if (key == "$comment") continue;
    if (std::find(kKeys.begin(), kKeys.end(), key) == kKeys.end()) {
      log::warn("{}: unknown setting '{}'; ignored", name, key);
      continue;
    }
    if (!value.is_string()) {
      log::error("{}: setting '{}' expects a text; it reads empty", name, key);
      continue;
    }
    values_[key] = value.get<std::string>();
  }
  for (std::string_view key : kKeys)
    if (!j.contains(key)) log::warn("{}: no setting '{}'; it reads empty", name, key);
}

const std::string& GameSettings::get(std::string_view key) const {
  auto it = values_.find(std::string(key));
  return it == values_.end() ? kEmpty : it->second;
}

std::string GameSettings::storePageUrl() const {
  // Without an address the result is empty, not a bare query. Otherwise id 12 and language en
  // append ?id=12&hl=en to the address, which itself goes in unencoded.
  if (storePageAddress().empty()) return {};
  return storePageAddress() + "?id=" + percentEncode(storeAppId()) + "&hl=" + percentEncode(storeLanguage());
}

}  // namespace hw::host
