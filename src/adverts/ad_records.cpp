/*
 * Turns JSON text into the advert mask's records and looks up a calendar day. Each readRecord
 * overload names the keys its record takes, and the parse functions apply them to a whole text.
 * FindInfo then matches a date-time against the parsed days through the text that calendarDate
 * builds.
 */
#include "adverts/ad_records.h"

#include "platform/log/log.h"
#include "platform/web/json_fields.h"

#include <fmt/format.h>

namespace hw::adverts {

void readRecord(const nlohmann::json& j, AddressData& r) { HW_READ_FIELDS(j, r, country, province, city, ip, server_time) }
void readRecord(const nlohmann::json& j, AddressResponseBody& r) { HW_READ_FIELDS(j, r, code, data) }
void readRecord(const nlohmann::json& j, TimeBeijingResponseBody& r) { HW_READ_FIELDS(j, r, code, msg) }
// The calendar's "target" key is not listed here and is therefore ignored.
void readRecord(const nlohmann::json& j, SpecialDay& r) { HW_READ_FIELDS(j, r, holiday, name, wage, after, date, rest) }
void readRecord(const nlohmann::json& j, SpecialDayList& r) { HW_READ_FIELDS(j, r, specialDays) }

AddressResponseBody parseAddressResponse(std::string_view text) { return web::parseRecord<AddressResponseBody>(text); }

TimeBeijingResponseBody parseTimeResponse(std::string_view text) { return web::parseRecord<TimeBeijingResponseBody>(text); }

std::optional<SpecialDayList> parseSpecialDayList(std::string_view text) {
  // The final false turns exceptions off: malformed text yields a discarded value, tested on the
  // next line.
  const nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  SpecialDayList list;
  readRecord(j, list);
  return list;
}

std::string calendarDate(date::local_days day) {
  const date::year_month_day ymd{day};
  return fmt::format("{}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()));
}

// Dropping the time of day makes 2024-02-04 23:59:59 look for "2024-02-04"; the match is on text,
// so the zero padding matters.
const SpecialDay* SpecialDayList::FindInfo(date::local_seconds dateTime) const {
  const std::string key = calendarDate(date::floor<date::days>(dateTime));
  log::info("{}", key);
  for (const SpecialDay& d : specialDays)
    if (d.date == key) return &d;
  return nullptr;
}

}  // namespace hw::adverts
