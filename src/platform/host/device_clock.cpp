/*
 * Tells the time and the UTC offset, either from the system or from a fixed start that moves with
 * the run. parseFixed turns text into such a start, and fixed_ then decides the branch in now,
 * offsetAt and zoneName. A fixed clock stands at its start until installed has supplied the
 * runtime's clock.
 */
#include "platform/host/device_clock.h"

#include "platform/log/log.h"
#include "platform/scene/clock.h"
#include "platform/scene/scene_runtime.h"

#include <fmt/format.h>

#include <cmath>
#include <sstream>

namespace hw::host {

namespace {

std::optional<DeviceClock::Fixed> refuse(std::string* error, std::string_view text, std::string_view why) {
  if (error) *error = fmt::format("'{}': {}", text, why);
  return std::nullopt;
}

// Returns -1 at the first character that is not a digit, which also refuses signs and spaces. The
// callers pass two or four characters, so the value cannot overflow.
int digits(std::string_view s) {
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

std::optional<DeviceClock::Fixed> DeviceClock::parseFixed(std::string_view text, std::string* error) {
  constexpr std::string_view expect = "expects YYYY-MM-DDTHH:MM:SS followed by Z or an offset such as +08:00";
  // The length test comes first: 20 characters cover the 19 of date and time plus at least one for
  // the zone, so the indexing and substr calls below stay in range.
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
    return refuse(error, text, expect);
  const int year = digits(text.substr(0, 4)), month = digits(text.substr(5, 2)), day = digits(text.substr(8, 2));
  const int hour = digits(text.substr(11, 2)), minute = digits(text.substr(14, 2)), second = digits(text.substr(17, 2));
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
    return refuse(error, text, expect);
  const std::string_view zone = text.substr(19);
  int offsetMinutes = 0;
  if (zone == "Z") {
    offsetMinutes = 0;
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    const int oh = digits(zone.substr(1, 2)), om = digits(zone.substr(4, 2));
    // The last condition lets +14:00 through but refuses +14:01.
    if (oh < 0 || om < 0 || oh > 14 || om > 59 || (oh == 14 && om > 0))
      return refuse(error, text, "the offset must be within -14:00 to +14:00");
    offsetMinutes = (zone[0] == '-' ? -1 : 1) * (oh * 60 + om);
  } else {
    return refuse(error, text, expect);
  }
  const date::year_month_day ymd{date::year{year}, date::month{static_cast<unsigned>(month)},
                                 date::day{static_cast<unsigned>(day)}};
  // Catches days the calendar lacks, such as 30 February, before the date is turned into a day
  // count.
  if (!ymd.ok()) return refuse(error, text, "no such date");
  if (year < 1971 || year > 2037) return refuse(error, text, "the year must be 1971 to 2037");
  if (hour > 23 || minute > 59 || second > 59) return refuse(error, text, "no such time of day");
  const auto local = date::local_days{ymd} + std::chrono::hours(hour) + std::chrono::minutes(minute) +
                     std::chrono::seconds(second);
  Fixed fixed;
  fixed.offset = std::chrono::minutes(offsetMinutes);
  // UTC is local time minus the offset: 10:00:00 at +08:00 has an offset of 480 minutes and starts
  // at 02:00:00 UTC.
  fixed.start = date::sys_seconds{(local - fixed.offset).time_since_epoch()};
  return fixed;
}

DeviceClock::DeviceClock() {
  // A time zone database that cannot be read throws; the null zone left here makes offsetAt return
  // 0 and zoneName return UTC.
  try {
    zone_ = date::current_zone();
  } catch (const std::exception& e) {
    log::warn("device clock: cannot read the system's time zone ({}); using UTC", e.what());
    zone_ = nullptr;
  }
}

DeviceClock::DeviceClock(Fixed fixed) : fixed_(fixed) {}

// Keeps a plain pointer into the runtime, so a fixed clock must not be asked for the time once the
// runtime is gone.
void DeviceClock::installed(scene::SceneRuntime& runtime) { clock_ = &runtime.clock(); }

DeviceClock::Instant DeviceClock::now() const {
  if (!fixed_) return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  const double run = clock_ ? clock_->unscaledTime : 0.0;
  // Rounds to whole microseconds: 1.5 seconds of run time adds 1500000.
  return Instant{fixed_->start.time_since_epoch()} + std::chrono::microseconds(std::llround(run * 1e6));
}

std::chrono::seconds DeviceClock::offsetAt(Instant instant) const {
  if (fixed_) return fixed_->offset;
  if (!zone_) return std::chrono::seconds(0);
  // The zone is asked about the given instant, not the present, so the offset follows daylight
  // saving changes.
  return zone_->get_info(std::chrono::time_point_cast<std::chrono::seconds>(instant)).offset;
}

std::string DeviceClock::zoneName() const {
  if (!fixed_) return zone_ ? std::string(zone_->name()) : "UTC";
  const long minutes = fixed_->offset.count();
  // The sign is split off first because division and remainder would both come out negative: -330
  // minutes becomes 330, then 5 and 30, and reads -05:30.
  const long a = minutes < 0 ? -minutes : minutes;
  std::ostringstream out;
  out << (minutes < 0 ? '-' : '+') << (a / 60 < 10 ? "0" : "") << a / 60 << ':' << (a % 60 < 10 ? "0" : "") << a % 60;
  return out.str();
}

}  // namespace hw::host
