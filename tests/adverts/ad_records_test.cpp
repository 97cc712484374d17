/*
 * Checks how the service answers and the holiday list are read from JSON and how a day is looked
 * up in that list. The readers must cope with whatever text arrives: a field of the wrong type
 * falls back to its default, and broken input is never reported by an exception.
 */
#include "adverts/ad_records.h"

#include <gtest/gtest.h>

#include <random>

namespace hw::adverts {
namespace {

TEST(AdRecords, ReadByFieldName) {
  const auto a = parseAddressResponse(
      R"({"code": 200, "extra": [1], "data": {"country": "中国", "province": "广东", "city": "深圳市", "ip": "1.1.1.1", "server_time": 17}})");
  EXPECT_EQ(a.code, 200);
  EXPECT_EQ(a.data.province, "广东");
  EXPECT_EQ(a.data.city, "深圳市");
  EXPECT_EQ(a.data.ip, "1.1.1.1");
  EXPECT_EQ(a.data.server_time, 17);
  const auto t = parseTimeResponse(R"({"code": 1, "msg": 1709690400})");
  EXPECT_EQ(t.msg, 1709690400);
  // Numbers are not converted: a quoted number and one with a fraction both leave msg at 0, the
  // value ADManager's tests expect after an unusable answer.
  EXPECT_EQ(parseTimeResponse(R"({"msg": "1709690400"})").msg, 0);
  EXPECT_EQ(parseTimeResponse(R"({"msg": 1709690400.5})").msg, 0);
  const auto days = parseSpecialDayList(
      R"({"specialDays": [{"holiday": true, "name": "元旦", "wage": 3, "date": "2024-01-01", "rest": 1, "target": "x"}]})");
  ASSERT_TRUE(days);
  ASSERT_EQ(days->specialDays.size(), 1u);
  EXPECT_TRUE(days->specialDays[0].holiday);
  EXPECT_EQ(days->specialDays[0].wage, 3);
  EXPECT_FALSE(parseSpecialDayList("[]"));
}

TEST(AdRecords, FindInfoByCalendarDay) {
  // Two entries share a date on purpose: the first one in the list wins. The hour is ignored, but
  // the year counts, so 2025-05-01 finds nothing.
  SpecialDayList list;
  list.specialDays = {{true, "a", 0, false, "2024-05-01", 0}, {false, "b", 0, false, "2024-05-01", 0},
                      {false, "c", 0, false, "2024-10-12", 0}};
  const auto at = [](int y, unsigned m, unsigned d, int h) {
    return date::local_seconds{date::local_days{date::year{y} / date::month{m} / date::day{d}}} + std::chrono::hours(h);
  };
  ASSERT_NE(list.FindInfo(at(2024, 5, 1, 23)), nullptr);
  EXPECT_EQ(list.FindInfo(at(2024, 5, 1, 0))->name, "a");
  EXPECT_EQ(list.FindInfo(at(2024, 10, 12, 12))->name, "c");
  EXPECT_EQ(list.FindInfo(at(2024, 5, 2, 0)), nullptr);
  EXPECT_EQ(list.FindInfo(at(2025, 5, 1, 0)), nullptr);
  // Month and day are padded to two digits, the year is not.
  EXPECT_EQ(calendarDate(date::local_days{date::year{987} / 1 / 2}), "987-01-02");
}

// Mutated answers of each record: reading always returns.
TEST(AdRecords, RandomInputNeverThrows) {
  const std::vector<std::string> seeds{
      R"({"code":0,"data":{"country":"中国","province":"广东","city":"深圳市","ip":"1.1.1.1","server_time":1}})",
      R"({"code":1,"msg":1709690400})",
      R"({"specialDays":[{"holiday":true,"name":"元旦","wage":3,"after":false,"date":"2024-01-01","rest":1}]})",
  };
  // Besides JSON punctuation and the letters of its literals, this holds the three bytes of 中 and
  // 0xFF. They are picked singly, so edits also produce broken UTF-8.
  const std::string alphabet = "{}[]\":,0123456789.-eE truefalsnul\\\xe4\xb8\xad\xff";
  // The fixed seed makes a failing text come up again on the next run.
  std::mt19937 rng(99);
  for (const std::string& seed : seeds) {
    for (int i = 0; i < 5000; ++i) {
      std::string text = seed;
      const int edits = 1 + static_cast<int>(rng() % 6);
      for (int e = 0; e < edits; ++e) {
        // The check avoids a modulo by zero once the edits have emptied the text; then only the
        // insert can act.
        const size_t at = text.empty() ? 0 : rng() % text.size();
        const char c = alphabet[rng() % alphabet.size()];
        switch (rng() % 3) {
          case 0: if (!text.empty()) text.erase(at, 1); break;
          case 1: text.insert(at, 1, c); break;
          default: if (!text.empty()) text[at] = c; break;
        }
      }
      EXPECT_NO_THROW({
        parseAddressResponse(text);
        parseTimeResponse(text);
        parseSpecialDayList(text);
      }) << text;
    }
  }
}

}  // namespace
}  // namespace hw::adverts
