#pragma once
// The device's wall clock and time zone. By default the system clock and the system's zone
// (/etc/localtime); a run may instead fix both (--clock 2024-03-06T10:00:00+08:00): the clock
// then starts at that instant, keeps that UTC offset, and advances with the run's unscaled
// time, so a test or a replay sees the same calendar every time.

#include "platform/scene/service.h"

#include <date/tz.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace hw::scene {
struct Clock;
}

namespace hw::host {

class DeviceClock : public scene::Service {
 public:
  using Instant = date::sys_time<std::chrono::microseconds>;
  using LocalTime = date::local_time<std::chrono::microseconds>;

  /// A start instant and the offset of the zone it is read in.
  struct Fixed {
    date::sys_seconds start;
    std::chrono::minutes offset{0};
  };
  /// "YYYY-MM-DDTHH:MM:SS" followed by "Z", "+HH:MM" or "-HH:MM" (offsets up to 14 hours),
  /// years 1971 to 2037. nullopt, with the reason in `error`, for anything else.
  static std::optional<Fixed> parseFixed(std::string_view text, std::string* error = nullptr);

  /// The system's clock and zone; a zone that cannot be read is logged and taken as UTC.
  DeviceClock();
  explicit DeviceClock(Fixed fixed);

  Instant now() const;
  LocalTime localNow() const { return toLocal(now()); }
  LocalTime toLocal(Instant instant) const { return LocalTime{(instant + offsetAt(instant)).time_since_epoch()}; }
  std::chrono::seconds offsetAt(Instant instant) const;
  /// The zone's name ("Asia/Shanghai"), or the fixed offset ("+08:00").
  std::string zoneName() const;
  bool isFixed() const { return fixed_.has_value(); }

  void installed(scene::SceneRuntime& runtime) override;

 private:
  const scene::Clock* clock_ = nullptr;  // the runtime's, for a fixed clock's advance
  std::optional<Fixed> fixed_;
  const date::time_zone* zone_ = nullptr;
};

}  // namespace hw::host
