/*
 * Holds the holiday table and writes it out as JSON text for the advert mask. The mask cuts
 * entries out of that text with a regular expression instead of parsing the whole, so key order
 * and flat entries are part of the contract, not just style.
 */
#include "adverts/holiday_calendar.h"

#include <nlohmann/json.hpp>

namespace hw::adverts {

// 2024's public holidays and the weekend days worked in their place.
const std::array<HolidayEntry, 38> kHolidayCalendar{{
    {"2024-01-01", true, "元旦", 3, -1, 1, ""},
    {"2024-02-04", false, "春节前补班", 1, 0, 29, "春节"},
    {"2024-02-10", true, "初一", 3, -1, 35, ""},
    {"2024-02-11", true, "初二", 3, -1, 1, ""},
    {"2024-02-12", true, "初三", 3, -1, 1, ""},
    {"2024-02-13", true, "初四", 2, -1, 1, ""},
    {"2024-02-14", true, "初五", 2, -1, 1, ""},
    {"2024-02-15", true, "初六", 2, -1, 1, ""},
    {"2024-02-16", true, "初七", 2, -1, 1, ""},
    {"2024-02-17", true, "初八", 2, -1, 1, ""},
    {"2024-02-18", false, "春节后补班", 1, 1, 1, "春节"},
    {"2024-04-04", true, "清明节", 3, -1, 9, ""},
    {"2024-04-05", true, "清明节", 2, -1, 1, ""},
    {"2024-04-06", true, "清明节", 2, -1, 1, ""},
    {"2024-04-07", false, "清明节后补班", 1, 1, 1, "清明节"},
    {"2024-04-28", false, "劳动节前补班", 1, 0, 21, "劳动节"},
    {"2024-05-01", true, "劳动节", 3, -1, 24, ""},
    {"2024-05-02", true, "劳动节", 2, -1, 1, ""},
    {"2024-05-03", true, "劳动节", 3, -1, 1, ""},
    {"2024-05-04", true, "劳动节", 3, -1, 1, ""},
    {"2024-05-05", true, "劳动节", 3, -1, 1, ""},
    {"2024-05-11", false, "劳动节后补班", 1, 1, 5, "劳动节"},
    {"2024-06-08", true, "端午节", 2, -1, 1, ""},
    {"2024-06-09", true, "端午节", 2, -1, 1, ""},
    {"2024-06-10", true, "端午节", 3, -1, 1, ""},
    {"2024-09-14", false, "中秋节前补班", 1, 0, 90, "中秋节"},
    {"2024-09-15", true, "中秋节", 2, -1, 91, ""},
    {"2024-09-16", true, "中秋节", 2, -1, -1, ""},
    {"2024-09-17", true, "中秋节", 3, -1, -1, ""},
    {"2024-09-29", false, "国庆节前补班", 1, 0, 11, "国庆节"},
    {"2024-10-01", true, "国庆节", 3, -1, 13, ""},
    {"2024-10-02", true, "国庆节", 3, -1, 1, ""},
    {"2024-10-03", true, "国庆节", 3, -1, 1, ""},
    {"2024-10-04", true, "国庆节", 2, -1, -1, ""},
    {"2024-10-05", true, "国庆节", 2, -1, 1, ""},
    {"2024-10-06", true, "国庆节", 2, -1, 1, ""},
    {"2024-10-07", true, "国庆节", 2, -1, 1, ""},
    {"2024-10-12", false, "国庆节后补班", 1, 1, -1, "国庆节"},
}};

std::string holidayCalendarText() {
  // Ordered: the mask finds entries by an object that begins with its "holiday" key.
  nlohmann::ordered_json days = nlohmann::ordered_json::object();
  for (const HolidayEntry& e : kHolidayCalendar) {
    nlohmann::ordered_json entry;
    // Must stay the first key, because the pattern looks for a brace directly followed by
    // "holiday".
    entry["holiday"] = e.holiday;
    entry["name"] = e.name;
    entry["wage"] = e.wage;
    // -1 omits the key, 0 writes false and 1 writes true.
    if (e.after >= 0) entry["after"] = e.after == 1;
    entry["date"] = e.date;
    if (e.rest >= 0) entry["rest"] = e.rest;
    if (!e.target.empty()) entry["target"] = e.target;
    // Dropping the first five characters turns "2024-02-04" into the key "02-04", which is unique
    // only while the table covers a single year.
    days[std::string(e.date.substr(5))] = std::move(entry);
  }
  nlohmann::ordered_json root;
  // Has to come before "holiday": otherwise the root itself would begin with {"holiday" and the
  // pattern would match from there, swallowing the first day's entry.
  root["code"] = 0;
  root["holiday"] = std::move(days);
  return root.dump();
}

}  // namespace hw::adverts
