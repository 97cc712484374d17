#pragma once
// The game's addresses and account settings, from content/settings.json: kept out of the code
// so a build for another store or back end changes a file, not a source.
//
//   {"storePageAddress": "https://...", "storeAppId": "...", "storeLanguage": "en",
//    "socialPageAddress": "...", "ipLookupAddress": "...", "timeServiceAddress": "...",
//    "timeServiceId": "...", "timeServiceKey": "...", "mailDomain": "@...",
//    "adPlacementFullScreen": "...", "adPlacementFullScreen2": "...", "adPlacementBanner": "...",
//    "adPlacementVideo": "..."}
//
// The time service's identifier and key are account secrets: no log line names their values.
//
// Every value is a text. A missing or damaged file is logged, naming the file, and every
// setting reads empty; a missing or mistyped key is logged and reads empty.

#include "platform/scene/service.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace hw::scene {
class SceneRuntime;
}

namespace hw::host {

class GameSettings : public scene::Service {
 public:
  /// Reads the file now (the runtime's service reads contentDir/settings.json).
  explicit GameSettings(const std::filesystem::path& file);

  const std::string& storePageAddress() const { return get("storePageAddress"); }
  const std::string& storeAppId() const { return get("storeAppId"); }
  const std::string& storeLanguage() const { return get("storeLanguage"); }
  const std::string& socialPageAddress() const { return get("socialPageAddress"); }
  /// Endpoint base; its user appends "/getIp".
  const std::string& ipLookupAddress() const { return get("ipLookupAddress"); }
  /// Endpoint base; its user appends "/api/time/getapi.php".
  const std::string& timeServiceAddress() const { return get("timeServiceAddress"); }
  const std::string& timeServiceId() const { return get("timeServiceId"); }
  const std::string& timeServiceKey() const { return get("timeServiceKey"); }
  /// Appended to the customer-service address the host gives ("@example.com").
  const std::string& mailDomain() const { return get("mailDomain"); }
  /// Advert placement identifiers of the build.
  const std::string& adPlacementFullScreen() const { return get("adPlacementFullScreen"); }
  const std::string& adPlacementFullScreen2() const { return get("adPlacementFullScreen2"); }
  const std::string& adPlacementBanner() const { return get("adPlacementBanner"); }
  const std::string& adPlacementVideo() const { return get("adPlacementVideo"); }

  /// address?id=APP&hl=LANG with both values percent-encoded; empty without an address.
  std::string storePageUrl() const;

  /// The file was read and held a JSON object.
  bool loaded() const { return loaded_; }

 private:
  const std::string& get(std::string_view key) const;

  std::unordered_map<std::string, std::string> values_;
  bool loaded_ = false;
};

}  // namespace hw::host
