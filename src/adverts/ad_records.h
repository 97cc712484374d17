#pragma once
// The records the advert mask reads from the network and from its calendar. Reading is
// tolerant: a missing key or a key of the wrong type leaves the field at 0, false or empty,
// other keys are ignored, and text that is not JSON gives an empty record.

#include <date/date.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hw::adverts {

struct AddressData {
  std::string country;
  std::string province;
  std::string city;
  std::string ip;
  int server_time = 0;
};

struct AddressResponseBody {
  int code = 0;
  AddressData data;
};

struct TimeBeijingResponseBody {
  int code = 0;
  int msg = 0;  // Unix seconds
};

struct SpecialDay {
  bool holiday = false;  // true: public holiday; false: adjusted working day
  std::string name;
  int wage = 0;
  bool after = false;
  std::string date;  // YYYY-MM-DD
  int rest = 0;
};

struct SpecialDayList {
  std::vector<SpecialDay> specialDays;
  /// The first entry for the date-time's calendar day (logged as YYYY-MM-DD), or nullptr.
  const SpecialDay* FindInfo(date::local_seconds dateTime) const;
};

AddressResponseBody parseAddressResponse(std::string_view text);
TimeBeijingResponseBody parseTimeResponse(std::string_view text);
/// nullopt when the text is not a JSON object.
std::optional<SpecialDayList> parseSpecialDayList(std::string_view text);

/// The year's digits, "-", two-digit month, "-", two-digit day.
std::string calendarDate(date::local_days day);

}  // namespace hw::adverts
