#include "platform/host/device_clock.h"

#include "platform/scene/scene_runtime.h"

#include <gtest/gtest.h>

namespace hw::host {
namespace {

TEST(DeviceClock, ParseFixed) {
  struct Row {
    std::string text;
    bool ok;
    long long unix;
    int offsetMinutes;
  };
  const std::vector<Row> rows{
      {"2024-03-06T10:00:00+08:00", true, 1709690400, 480},
      {"2024-03-06T02:00:00Z", true, 1709690400, 0},
      {"2024-03-05T21:00:00-05:00", true, 1709690400, -300},
      {"2024-03-06T07:30:00+05:30", true, 1709690400, 330},
      {"2024-02-29T00:00:00Z", true, 1709164800, 0},
      {"2023-02-29T00:00:00Z", false, 0, 0},
      {"2024-13-01T00:00:00Z", false, 0, 0},
      {"2024-03-06T24:00:00Z", false, 0, 0},
      {"2024-03-06T10:00:60Z", false, 0, 0},
      {"2024-03-06T10:00:00", false, 0, 0},
      {"2024-03-06T10:00:00+8:00", false, 0, 0},
      {"2024-03-06T10:00:00+15:00", false, 0, 0},
      {"2024-03-06T10:00:00+08:00x", false, 0, 0},
      {"2024-03-06 10:00:00Z", false, 0, 0},
      {"1970-01-01T00:00:00Z", false, 0, 0},
      {"2038-01-01T00:00:00Z", false, 0, 0},
      {"", false, 0, 0},
      {"yesterday", false, 0, 0},
  };
  for (const Row& r : rows) {
    std::string error;
    const auto fixed = DeviceClock::parseFixed(r.text, &error);
    EXPECT_EQ(fixed.has_value(), r.ok) << r.text << ": " << error;
    if (!fixed) {
      EXPECT_NE(error.find(r.text.empty() ? "''" : r.text), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(fixed->start.time_since_epoch().count(), r.unix) << r.text;
    EXPECT_EQ(fixed->offset.count(), r.offsetMinutes) << r.text;
  }
}

TEST(DeviceClock, FixedClockAdvancesWithUnscaledRunTime) {
  scene::SceneRuntime rt;
  auto& clock = rt.emplaceService<DeviceClock>(*DeviceClock::parseFixed("2024-03-06T10:00:00+08:00"));
  EXPECT_TRUE(clock.isFixed());
  EXPECT_EQ(clock.zoneName(), "+08:00");
  EXPECT_EQ(date::format("%F %T", date::floor<std::chrono::seconds>(clock.localNow())), "2024-03-06 10:00:00");
  rt.clock().timeScale = 0.0f;
  for (int i = 0; i < 150; ++i) rt.runFrame(0.02f);
  EXPECT_EQ(date::format("%F %T", date::floor<std::chrono::seconds>(clock.localNow())), "2024-03-06 10:00:03");
  EXPECT_EQ(clock.offsetAt(clock.now()).count(), 8 * 3600);
  DeviceClock west(*DeviceClock::parseFixed("2024-03-06T10:00:00-09:30"));
  EXPECT_EQ(west.zoneName(), "-09:30");
}

TEST(DeviceClock, SystemClockUsesTheSystemZone) {
  DeviceClock clock;
  EXPECT_FALSE(clock.isFixed());
  EXPECT_FALSE(clock.zoneName().empty());
  const auto now = clock.now();
  EXPECT_EQ(clock.toLocal(now).time_since_epoch() - now.time_since_epoch(), clock.offsetAt(now));
}

}  // namespace
}  // namespace hw::host
