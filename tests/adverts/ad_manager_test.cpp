/*
 * Runs an ADManager inside a game runtime and checks when the open-screen advert is let through.
 * The AdvertWorld fixes the device clock, the scene gives the mask kind and release time, and the
 * first frame sets TimeShowAD, enableMask and currentMask. Once the release time is reached, the
 * rule for the kind settles currentMask, either at once from the device clock or some frames later
 * from a MaskServer answer; OpenScreenVido then reads the flags. Log lines are checked as well, so
 * rewording one in the manager fails tests here.
 */
#include "adverts/ad_manager.h"

#include "adverts/advert_world.h"
#include "adverts/holiday_calendar.h"
#include "platform/web/loopback_server.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hw::adverts {
namespace {

using testing::AdvertWorld;
using testing::managerScene;
using namespace std::chrono_literals;

// Builds a wall-clock reading, not an instant: no zone takes part, the clock parts are just added
// to local midnight. The microseconds are there for the rounding cases around half a second.
host::DeviceClock::LocalTime wall(int y, unsigned mo, unsigned d, int h, int mi, int s, int micro = 0) {
  return host::DeviceClock::LocalTime{date::local_days{date::year{y} / date::month{mo} / date::day{d}} +
                                      std::chrono::hours(h) + std::chrono::minutes(mi) + std::chrono::seconds(s) +
                                      std::chrono::microseconds(micro)};
}

int count(const std::vector<std::string>& calls, const std::string& method) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), method));
}

// Zero is 08:00 on 1970-01-01, so the stamp equals Unix time only if the reading was taken on
// UTC+8: 2024-02-02 19:00 there is 11:00 UTC, 1706871600. Midnight of the first day lies eight
// hours before zero and gives -28800. Fractions are rounded, not cut: 1.5 and 2.5 both give 2,
// while 2.500001 gives 3.
TEST(ADManagerTime, GetTimeStampCountsWallSecondsFromEightOClock) {
  struct Row {
    host::DeviceClock::LocalTime t;
    int stamp;
  };
  const std::vector<Row> rows{
      {wall(1970, 1, 1, 8, 0, 0), 0},
      {wall(2024, 2, 2, 19, 0, 0), 1706871600},
      {wall(1970, 1, 1, 0, 0, 0), -28800},
      {wall(1970, 1, 1, 8, 0, 0, 500000), 0},   // a tie goes to the even neighbour
      {wall(1970, 1, 1, 8, 0, 1, 500000), 2},
      {wall(1970, 1, 1, 8, 0, 2, 500000), 2},
      {wall(1970, 1, 1, 8, 0, 2, 500001), 3},
      {wall(1970, 1, 1, 8, 0, 0, 499999), 0},
      {wall(2024, 3, 6, 10, 0, 0), 1709690400},
  };
  for (const Row& r : rows) EXPECT_EQ(ADManager::GetTimeStamp(r.t), r.stamp) << date::format("%F %T", r.t);
}

// Unlike GetTimeStamp, which is fixed to eight o'clock, GetDateTime starts from the epoch as the
// device's own offset shows it: zero seconds reads 19:00 on the previous day at -05:00, and 60
// seconds reads 05:31 at +05:30. The two undo each other only on a UTC+8 device.
TEST(ADManagerTime, GetDateTimeAddsSecondsToTheEpochInTheDevicesZone) {
  struct Row {
    std::string clock;
    int seconds;
    std::string expected;
  };
  const std::vector<Row> rows{
      {"2024-03-06T10:00:00+08:00", 0, "1970-01-01 08:00:00"},
      {"2024-03-06T10:00:00Z", 0, "1970-01-01 00:00:00"},
      {"2024-03-06T10:00:00-05:00", 0, "1969-12-31 19:00:00"},
      {"2024-03-06T10:00:00+08:00", 1706871600, "2024-02-02 19:00:00"},
      {"2024-03-06T10:00:00+05:30", 60, "1970-01-01 05:31:00"},
  };
  for (const Row& r : rows) {
    AdvertWorld w(r.clock);
    w.load(managerScene(1));
    ASSERT_TRUE(w.manager());
    EXPECT_EQ(date::format("%F %T", w.manager()->GetDateTime(r.seconds)), r.expected) << r.clock;
  }
  AdvertWorld w("2024-03-06T10:00:00+08:00");
  w.load(managerScene(1));
  ADManager& m = *w.manager();
  EXPECT_EQ(date::format("%F %T", m.GetDateTime(std::string("1706871600")).value()), "2024-02-02 19:00:00");
  // The text form takes plain digits only, so a sign, a letter or an exponent yields no value
  // instead of a partly read number. The upper limit lies between 922337203685 and 922337203686,
  // far below where a signed 64-bit count of seconds would overflow. Leading zeros do not count
  // against it.
  for (const std::string bad : {"", "12a", "-5", "1e9", "922337203686", "9999999999999999999", "99999999999999999999"})
    EXPECT_FALSE(m.GetDateTime(bad).has_value()) << bad;
  EXPECT_TRUE(m.GetDateTime(std::string("922337203685")).has_value());
  EXPECT_EQ(date::format("%F %T", m.GetDateTime(std::string("00000000000000060")).value()), "1970-01-01 08:01:00");
  EXPECT_EQ(date::format("%F %T", m.GetDateTime(std::string("0")).value()), "1970-01-01 08:00:00");
}

// The release is at 20:00 on the next day, with two exceptions. On a Friday before noon it is that
// same evening; from Friday noon through Sunday it moves to Monday. The 11:59 and 12:00 rows pin
// the Friday boundary, and the Thursday noon row shows that noon matters on Friday alone.
TEST(ADManagerTime, ChangeTimestampReleasesOnTheNextWeekdayEvening) {
  struct Row {
    std::string clock;
    std::string release;  // local wall clock
  };
  const std::vector<Row> rows{
      {"2024-03-04T09:00:00+08:00", "2024-03-05 20:00:00"},  // Monday
      {"2024-03-06T23:59:59+08:00", "2024-03-07 20:00:00"},  // Wednesday
      {"2024-03-07T12:00:00+08:00", "2024-03-08 20:00:00"},  // Thursday
      {"2024-03-08T11:59:00+08:00", "2024-03-08 20:00:00"},  // Friday morning
      {"2024-03-08T12:00:00+08:00", "2024-03-11 20:00:00"},  // Friday afternoon
      {"2024-03-09T08:00:00+08:00", "2024-03-11 20:00:00"},  // Saturday
      {"2024-03-10T21:00:00+08:00", "2024-03-11 20:00:00"},  // Sunday
  };
  for (const Row& r : rows) {
    AdvertWorld w(r.clock);
    w.load(managerScene(1));
    ADManager& m = *w.manager();
    m.ChangeTimestamp();
    // ShowTime counts from 08:00 like GetTimeStamp, so the eight hours are added back to get the
    // wall clock. For Monday's row it is 1709640000, which reads 12:00 from a midnight epoch and
    // 20:00 after the addition.
    EXPECT_EQ(date::format("%F %T", date::local_seconds{} + std::chrono::seconds(m.ShowTime) + std::chrono::hours(8)),
              r.release)
        << r.clock;
  }
}

// The release time is inclusive: 1706871599 is one second short of the scene's ShowTime and leaves
// TimeShowAD false, while the same second as ShowTime sets it.
TEST(ADManagerStart, ReleaseTimeAndMissingPlacements) {
  {
    AdvertWorld w("2024-02-02T18:59:59+08:00");
    w.load(managerScene(1));
    w.frame();
    EXPECT_EQ(w.manager()->m_timestamp, 1706871599);
    EXPECT_FALSE(w.manager()->TimeShowAD);
    EXPECT_FALSE(log::captured("未设置ID"));
    EXPECT_EQ(w.manager()->ShowYSID, "0123456789abcdef0123456789abcdef");
  }
  {
    // These settings leave out adPlacementVideo; having the other two placements does not prevent
    // the missing-ID line.
    AdvertWorld w("2024-02-02T19:00:00+08:00", R"({"adPlacementFullScreen": "x", "adPlacementBanner": "y"})");
    w.load(managerScene(1));
    w.frame();
    EXPECT_TRUE(w.manager()->TimeShowAD);
    EXPECT_TRUE(log::captured("未设置ID"));
  }
}

// The kind is compared as a whole value, not as a set of bits: 6 and 12 are sums of masking kinds,
// yet they switch nothing on. For 2, 4 and 8 both flags are set before the release time, so the
// advert is held back although no rule has run yet.
TEST(ADManagerStart, MaskFlagsByKindBeforeTheReleaseTime) {
  struct Row {
    int kind;
    bool enableMask;
    bool currentMask;
    int homePageCalls;  // after OpenScreenVido
  };
  const std::vector<Row> rows{
      {1, false, false, 1}, {2, true, true, 0}, {4, true, true, 0}, {8, true, true, 0},
      {0, false, false, 1}, {6, false, false, 1}, {12, false, false, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    AdvertWorld w("2024-03-06T13:00:00+08:00");
    // This release time lies years after the fixed clock, so the start-up stops short of the
    // rules. That is why no request is in flight and no line announcing a rule is logged.
    w.load(managerScene(r.kind, 1900000000));
    w.frame();
    ADManager& m = *w.manager();
    EXPECT_FALSE(m.TimeShowAD);
    EXPECT_EQ(m.enableMask, r.enableMask);
    EXPECT_EQ(m.currentMask, r.currentMask);
    EXPECT_EQ(w.web().inFlight(), 0u);
    EXPECT_FALSE(log::captured("开启"));
    m.OpenScreenVido();
    EXPECT_EQ(count(w.calls(), "HomePage"), r.homePageCalls);
  }
}

TEST(ADManagerOpenScreen, UnmaskedLogsAndShowsVideoASecondLater) {
  AdvertWorld w("2024-03-06T13:00:00+08:00");
  w.load(managerScene(1));
  w.frame();
  ADManager& m = *w.manager();
  m.OpenScreenVido();
  EXPECT_TRUE(log::captured("不屏蔽"));
  EXPECT_EQ(w.calls(), std::vector<std::string>{"HomePage"});
  // The 49 frames of 0.02 s make 0.98 s and two more make 1.02 s. Stopping a frame on either side
  // of the full second keeps the test clear of rounding in the summed deltas.
  w.frames(49);
  EXPECT_FALSE(log::captured("ShowVido"));
  w.frames(2);
  EXPECT_TRUE(log::captured("ShowVido"));
}

// Kind 2 on the device clock: the working-day hours, weekends, and the calendar.
TEST(ADManagerMask, LocalTimeRule) {
  struct Row {
    std::string clock;
    bool masked;
    std::string line;
  };
  // A calendar entry decides first and overrides both weekday and hour: the worked Sunday is
  // masked even at 22:00, and the Tuesday holiday is open at 10:00. Without an entry, weekends are
  // open and weekdays are masked strictly between 07:00:00 and 19:00:00. In the UTC row 10:00 is
  // taken as UTC+8, which is 02:00 UTC and so before seven; in the -04:00 row 20:00 becomes 12:00
  // UTC, shown as 08:00.
  const std::vector<Row> rows{
      {"2024-03-06T10:00:00+08:00", true, "工作日"},
      {"2024-03-06T19:00:00+08:00", false, "大于晚上7点"},
      {"2024-03-06T18:59:59+08:00", true, "工作日"},
      {"2024-03-06T07:00:00+08:00", false, "小于早上7点"},
      {"2024-03-06T07:00:01+08:00", true, "工作日"},
      {"2024-03-09T10:00:00+08:00", false, "周末"},
      {"2024-03-10T10:00:00+08:00", false, "周末"},
      {"2024-02-04T22:00:00+08:00", true, "春节前补班"},   // a Sunday worked
      {"2024-10-01T10:00:00+08:00", false, "国庆节"},      // a Tuesday off
      {"2024-10-12T10:00:00+08:00", true, "国庆节后补班"},  // a Saturday worked
      {"2025-03-05T10:00:00+08:00", true, "工作日"},       // outside the calendar's year
      // The device is not on UTC+8: its wall clock is read as UTC+8, then shown in its zone.
      {"2024-03-06T10:00:00Z", false, "小于早上7点"},
      {"2024-03-06T20:00:00-04:00", true, "工作日"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.clock);
    AdvertWorld w(r.clock);
    // The scene keeps the default release time, 2024-02-02 19:00 on UTC+8. A new row must use a
    // later clock, or the rule does not start and TimeShowAD stays false.
    w.load(managerScene(2));
    w.frame();
    ADManager& m = *w.manager();
    EXPECT_TRUE(m.TimeShowAD);
    EXPECT_TRUE(log::captured("开启本地时间屏蔽"));
    EXPECT_TRUE(m.enableMask);
    EXPECT_EQ(m.currentMask, r.masked);
    EXPECT_TRUE(log::captured(r.line));
    m.OpenScreenVido();
    EXPECT_EQ(count(w.calls(), "HomePage"), r.masked ? 0 : 1);
  }
}

// RequestSpecialDay fills specialDayList when called, and the list must keep the order of
// kHolidayCalendar, since entries are compared by index. The size is asserted first so that a
// short list cannot be indexed past its end.
TEST(ADManagerMask, CalendarHasEveryEntryOfItsYear) {
  AdvertWorld w("2024-03-06T10:00:00+08:00");
  w.load(managerScene(1));
  ADManager& m = *w.manager();
  m.RequestSpecialDay();
  ASSERT_TRUE(m.specialDayList.has_value());
  const auto& days = m.specialDayList->specialDays;
  ASSERT_EQ(days.size(), kHolidayCalendar.size());
  for (size_t i = 0; i < days.size(); ++i) {
    EXPECT_EQ(days[i].date, kHolidayCalendar[i].date);
    EXPECT_EQ(days[i].holiday, kHolidayCalendar[i].holiday);
    EXPECT_EQ(days[i].name, kHolidayCalendar[i].name);
    EXPECT_EQ(days[i].date.substr(0, 4), std::to_string(kHolidaySourceYear));
  }
  const std::string& text = ADManager::holidayMsg();
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // check: the text must open with the entry for 01-01.
  EXPECT_EQ(text.rfind(R"({"code":0,"holiday":{"01-01":{"holiday":true,"name":"元旦")", 0), 0u);
  EXPECT_NE(text.find(R"("10-12":{"holiday":false,"name":"国庆节后补班","wage":1,"after":true,"date":"2024-10-12","target":"国庆节"})"),
            std::string::npos);
}

// Answers both the region and the time lookups with one replaceable responder, so a test can run
// either kind against the same reply. It can outlive many AdvertWorlds: call set() before loading
// the scene that will send the request, and read query_ only after the answer has come, as it
// holds the parameters of the latest time request.
class MaskServer {
 public:
  MaskServer() {
    server_.server().Get("/getIp", [this](const httplib::Request&, httplib::Response& res) { answer(res); });
    server_.server().Get("/api/time/getapi.php", [this](const httplib::Request& req, httplib::Response& res) {
      query_ = req.params;
      answer(res);
    });
    server_.start();
  }
  void set(std::function<void(testing::LoopbackServer&, httplib::Response&)> f) { respond_ = std::move(f); }
  std::string settings() const {
    return std::string(R"({"ipLookupAddress": ")") + server_.url("") + R"(", "timeServiceAddress": ")" +
           server_.url("") + R"(", "timeServiceId": "12345678", "timeServiceKey": "87654321",)" +
           R"( "adPlacementFullScreen": "a", "adPlacementBanner": "b", "adPlacementVideo": "c"})";
  }
  std::multimap<std::string, std::string> query_;

 private:
  // An empty std::function throws when called, so a request arriving before set() must not reach
  // it.
  void answer(httplib::Response& res) {
    if (respond_) respond_(server_, res);
  }
  testing::LoopbackServer server_;
  std::function<void(testing::LoopbackServer&, httplib::Response&)> respond_;
};

// The body is captured by value, because the responder is stored in the server and runs later,
// when the caller's string may be gone.
auto json(std::string body) {
  return [body](testing::LoopbackServer&, httplib::Response& res) { res.set_content(body, "application/json"); };
}

// Names must match in the exact form the service uses: 广东 with 佛山市 is masked, but 广东省 with 杭州 is
// not, as neither name has the expected form. An answer that has wrong types, lacks the data or is
// not JSON counts as an empty record, matches no region and lifts the mask. Only currentMask
// changes; enableMask stays on.
TEST(ADManagerMask, RegionRule) {
  struct Row {
    std::string body;
    bool masked;
  };
  const std::vector<Row> rows{
      {R"({"code":0,"data":{"country":"中国","province":"浙江","city":"杭州市","ip":"1.2.3.4","server_time":1}})", true},
      {R"({"code":0,"data":{"country":"中国","province":"广东","city":"佛山市"}})", true},
      {R"({"code":0,"data":{"country":"中国","province":"北京","city":"北京市"}})", true},
      {R"({"code":0,"data":{"country":"中国","province":"云南","city":"大理市"}})", false},
      {R"({"code":0,"data":{"country":"中国","province":"广东省","city":"杭州"}})", false},
      {R"({"code":0,"data":{"country":"美国","province":"California","city":"San Jose"}})", false},
      {R"({"code":0,"data":{"city":5,"province":["广东"]}})", false},
      {R"({"code":0})", false},
      {"not json at all", false},
  };
  MaskServer server;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.body);
    server.set(json(r.body));
    AdvertWorld w("2024-03-06T10:00:00+08:00", server.settings());
    w.load(managerScene(4));
    w.frame();
    ADManager& m = *w.manager();
    EXPECT_TRUE(log::captured("开启地区屏蔽"));
    EXPECT_TRUE(m.currentMask);  // masked until the answer comes
    w.framesUntilAnswered();
    EXPECT_EQ(m.currentMask, r.masked);
    EXPECT_TRUE(m.enableMask);
  }
}

// The region line shows the city as the service wrote it, not as escaped bytes.
TEST(ADManagerMask, TheRegionLineShowsTheCityAsWritten) {
  MaskServer server;
  server.set(json(R"({"code":0,"data":{"country":"中国","province":"广东","city":"广州市"}})"));
  AdvertWorld w("2024-03-06T10:00:00+08:00", server.settings());
  w.load(managerScene(4));
  w.frame();
  w.framesUntilAnswered();
  EXPECT_TRUE(log::captured("广州市True"));
  // This looks for a literal backslash followed by xE5. E5 is the first UTF-8 byte of 广, so the
  // text would appear if the city were logged as escaped bytes.
  EXPECT_FALSE(log::captured("\\xE5"));
}

// The device reads 03:00 in these rows, an hour the local rule leaves open, so a masked result can
// come only from the service's seconds. Those seconds are shown in the device's zone before the
// hours are judged: 1709690400 is 10:00 and masked at +08:00, but 02:00 and open at UTC.
TEST(ADManagerMask, BeijingTimeRule) {
  struct Row {
    std::string clock;  // the device's
    long long msg;      // Unix seconds from the time service
    bool masked;
  };
  const std::vector<Row> rows{
      {"2024-03-06T03:00:00+08:00", 1709690400, true},   // Wed 10:00 in Beijing
      {"2024-03-06T03:00:00+08:00", 1709722800, false},  // Wed 19:00:00
      {"2024-03-06T03:00:00+08:00", 1709971200, false},  // Sat 16:00
      {"2024-03-06T03:00:00+08:00", 1727748000, false},  // Tue 2024-10-01 10:00, a holiday
      {"2024-03-06T03:00:00+08:00", 1707055200, true},   // Sun 2024-02-04 22:00, worked
      {"2024-03-06T03:00:00Z", 1709690400, false},       // the same instant shown at UTC: 02:00
  };
  MaskServer server;
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.msg) + " on " + r.clock);
    server.set(json(R"({"code":1,"msg":)" + std::to_string(r.msg) + "}"));
    AdvertWorld w(r.clock, server.settings());
    w.load(managerScene(8));
    w.frame();
    ADManager& m = *w.manager();
    EXPECT_TRUE(log::captured("开启真实时间屏蔽"));
    EXPECT_TRUE(m.currentMask);
    w.framesUntilAnswered();
    EXPECT_EQ(m.bjTime, r.msg);
    EXPECT_EQ(m.currentMask, r.masked);
    EXPECT_TRUE(log::captured("北京时间: " + std::to_string(r.msg)));
    EXPECT_EQ(server.query_.find("type")->second, "1");
    EXPECT_EQ(server.query_.find("id")->second, "12345678");
  }
}

// Failed and odd answers: the region rule stays masked on a failure and unmasks on an empty
// record; the time rule unmasks on both. No frame waits for the peer.
TEST(ADManagerMask, FailuresLeaveTheDocumentedDefaults) {
  // Declared outside the table because its responder captures this string by reference and reads
  // it while serving.
  const std::string tenMegabytes(10 * 1024 * 1024, ' ');
  struct Row {
    const char* name;
    std::function<void(testing::LoopbackServer&, httplib::Response&)> respond;
    bool failed;  // the request fails (rather than answering garbage)
  };
  // What counts is whether the request fails, not whether the body makes sense. The 500 reply
  // carries a readable msg that must be ignored, while garbage sent with a normal status is a
  // finished request that reads as an empty record. The slow reply would take far longer than the
  // 1500 ms total timeout set by AdvertWorld, so it ends as a failure.
  const std::vector<Row> rows{
      {"404", [](auto&, auto& res) { res.status = 404; }, true},
      {"500", [](auto&, auto& res) { res.status = 500; res.set_content("{\"msg\": 1709690400}", "application/json"); }, true},
      {"garbage", json("<html>busy</html>"), false},
      {"wrong types", json(R"({"code": "x", "msg": "1709690400", "data": "杭州市"})"), false},
      {"10 MB", [&](auto&, auto& res) { res.set_content(tenMegabytes, "application/json"); }, true},
      {"one byte a second",
       [](auto& s, auto& res) { testing::serveSlowly(s, res, R"({"code":0,"msg":1709690400})", 1000ms); }, true},
  };
  MaskServer server;
  for (const Row& r : rows) {
    for (int kind : {4, 8}) {
      SCOPED_TRACE(std::string(r.name) + " kind " + std::to_string(kind));
      server.set(r.respond);
      AdvertWorld w("2024-03-06T10:00:00+08:00", server.settings());
      w.load(managerScene(kind));
      w.frame();
      ADManager& m = *w.manager();
      // The least this can return is 2, one pass of the loop and the closing frame. A count above
      // 10 therefore shows that the game kept running while the request was pending.
      const int frames = w.framesUntilAnswered();
      // A slow peer is waited for over many frames, never inside one.
      if (std::string(r.name) == "one byte a second") {
        EXPECT_GT(frames, 10);
      }
      if (kind == 4) {
        EXPECT_EQ(m.currentMask, r.failed);
        EXPECT_EQ(log::captured("Failed to get city address: "), r.failed);
      } else {
        // A bjTime of 0 must not be judged as a time of day. At +08:00 it would read 08:00 on
        // Thursday 1970-01-01, inside the masked hours, yet the expected result is an open advert.
        EXPECT_FALSE(m.currentMask);
        EXPECT_EQ(m.bjTime, 0);
        EXPECT_EQ(log::captured("Error: "), r.failed);
      }
      // The service key from the settings must stay out of the log, including the line written on
      // a failure.
      EXPECT_FALSE(log::captured("87654321"));
    }
  }
  // A peer that gives no answer must end like any other failed request: the timeout closes it, the
  // region rule stays masked and the time rule opens. The server is declared before the world so
  // that it outlives the client using it.
  for (int kind : {4, 8}) {
    SCOPED_TRACE("silent, kind " + std::to_string(kind));
    testing::SilentServer silent;
    const std::string settings = R"({"ipLookupAddress": ")" + silent.url("") + R"(", "timeServiceAddress": ")" +
                                 silent.url("") + R"(", "timeServiceId": "1", "timeServiceKey": "87654321"})";
    AdvertWorld w("2024-03-06T10:00:00+08:00", settings);
    w.load(managerScene(kind));
    w.frame();
    const int frames = w.framesUntilAnswered();
    EXPECT_GT(frames, 10);
    EXPECT_EQ(w.manager()->currentMask, kind == 4);
    EXPECT_FALSE(log::captured("87654321"));
  }
  for (int kind : {4, 8}) {
    SCOPED_TRACE("no address set, kind " + std::to_string(kind));
    AdvertWorld w("2024-03-06T10:00:00+08:00", "{}");
    w.load(managerScene(kind));
    // No separate first frame is needed, since this call runs at least two. A missing address must
    // end as a failed request does, with kind 4 masked and kind 8 open.
    w.framesUntilAnswered();
    EXPECT_EQ(w.manager()->currentMask, kind == 4);
  }
}

// The two names differ only in the first letter: instance() looks up and may return null, while
// Instance() creates the manager if there is none. After a frame and a second scene load the same
// pointer must still be found, so the object is not tied to the scene that was current when it was
// made.
TEST(ADManagerInstance, SpawnsOnceFromTheResourceAndSurvivesLoads) {
  AdvertWorld w("2024-03-06T20:00:00+08:00");
  w.load(R"({"objects": []})", "First");
  EXPECT_EQ(ADManager::instance(w.rt()), nullptr);
  ADManager* m = ADManager::Instance(w.rt());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->object().name(), "ADManager");
  EXPECT_EQ(ADManager::Instance(w.rt()), m);
  EXPECT_EQ(m->blackADType, BlackADType::LocalTime);
  w.frame();
  w.load(R"({"objects": []})", "Second");
  w.frame();
  EXPECT_EQ(ADManager::instance(w.rt()), m);
  EXPECT_EQ(w.rt().findByName("ADManager"), &m->object());
}

}  // namespace
}  // namespace hw::adverts
