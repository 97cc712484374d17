#pragma once
// The calendar the advert mask works by: working-day hours and the public holidays and
// adjusted working days of one year, as data. Nothing updates it; dates outside
// kHolidaySourceYear find no entry and fall back to the weekday and hour rule.

#include <array>
#include <string>
#include <string_view>

namespace hw::adverts {

inline constexpr int kHolidaySourceYear = 2024;
inline constexpr int kWorkDayStartHour = 7;  // a working day is masked after 07:00:00 ...
inline constexpr int kWorkDayEndHour = 19;   // ... and before 19:00:00 (both excluded)

struct HolidayEntry {
  std::string_view date;  // YYYY-MM-DD
  bool holiday;           // true: public holiday; false: adjusted working day
  std::string_view name;
  int wage;
  int after;  // 1 true, 0 false, -1: the entry carries no such key
  int rest;   // -1: the entry carries no such key
  std::string_view target;  // the holiday a working day belongs to; empty: no such key
};

extern const std::array<HolidayEntry, 38> kHolidayCalendar;

/// The calendar as the JSON text the mask parses: {"code":0,"holiday":{"MM-DD":{"holiday":...}}},
/// each entry beginning with its "holiday" key and holding no nested object.
std::string holidayCalendarText();

}  // namespace hw::adverts
