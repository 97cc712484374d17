/*
 * Decides whether the open-screen advert may show and asks OpenAD for it. start() turns the device
 * clock into a time stamp, compares it with ShowTime, then lets EnableMask pick a rule by
 * blackADType. Some rules need a web reply, so both flags are first set to masked and a sequence
 * corrects currentMask once the reply is in. The two working-hours rules meet in TimeMask, which
 * applies weekday and hour and then calls Holiday, whose calendar entry has the last word.
 * OpenScreenVido only reads the resulting flags.
 */
#include "adverts/ad_manager.h"

#include "adverts/advert_run.h"
#include "adverts/assets_manager.h"
#include "adverts/holiday_calendar.h"
#include "adverts/open_ad.h"
#include "platform/host/game_settings.h"
#include "platform/host/url.h"
#include "platform/log/log.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"
#include "platform/web/web_client.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <regex>

namespace hw::adverts {

namespace {

using std::chrono::hours;
using std::chrono::seconds;

constexpr std::array<std::string_view, 29> kMaskedCities{
    "北京市", "上海市", "深圳市", "重庆市", "石家庄", "太原市", "沈阳市", "长春市", "哈尔滨市", "南京市",
    "杭州市", "合肥市", "福州市", "南昌市", "济南市", "郑州市", "长沙市", "武汉市", "海口市", "成都市",
    "贵阳市", "昆明市", "西安市", "兰州市", "西宁市", "天津市", "大连市", "青岛市", "厦门市"};
constexpr std::array<std::string_view, 5> kMaskedProvinces{"北京", "上海", "深圳", "重庆", "广东"};

// The time stamps' zero: 1970-01-01 08:00:00 on the wall clock.
const date::local_seconds kStampEpoch = date::local_days{date::year{1970} / 1 / 1} + hours(8);

// Compares whole strings: "上海市" is found among the cities and "上海" among the provinces, but not
// the other way round.
template <size_t N>
bool listed(const std::array<std::string_view, N>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

const char* boolText(bool b) { return b ? "True" : "False"; }

std::string dateTimeText(date::local_seconds t) { return date::format("%Y-%m-%d %H:%M:%S", t); }

}  // namespace

void ADManager::describe(scene::ClassBuilder<ADManager>& c) {
  c.field("ShowYSID", &ADManager::ShowYSID)
      .field("ShowYS2ID", &ADManager::ShowYS2ID)
      .field("ShowBannerID", &ADManager::ShowBannerID)
      .field("ShowVidoID", &ADManager::ShowVidoID)
      .field("PlatformNum", &ADManager::PlatformNum)
      .field("ShowTime", &ADManager::ShowTime)
      .field("m_timestamp", &ADManager::m_timestamp)
      .field("TimeShowAD", &ADManager::TimeShowAD)
      .field("blackADType", &ADManager::blackADType)
      .field("bjTime", &ADManager::bjTime)
      .field("enableMask", &ADManager::enableMask)
      .field("currentMask", &ADManager::currentMask)
      .field("wrongNum", &ADManager::wrongNum);
  c.operation("OpenScreenVido", &ADManager::OpenScreenVido)
      .operation("ShowYS", &ADManager::ShowYS)
      .operation("ShowYS2", &ADManager::ShowYS2)
      .operation("ShowBanner", &ADManager::ShowBanner)
      .operation("ChangeTimestamp", &ADManager::ChangeTimestamp)
      .operation("Reset", &ADManager::Reset)
      .operation("EnableMask", &ADManager::EnableMask)
      .operation("LocalTimeRequest", &ADManager::LocalTimeRequest)
      .operation("RequestAdress", &ADManager::RequestAdress)
      .operation("BjTimeRequest", &ADManager::BjTimeRequest)
      .operation("RequestSpecialDay", &ADManager::RequestSpecialDay);
}

// May create the AdvertRun record but not a manager, so callers have to expect nullptr.
ADManager* ADManager::instance(scene::SceneRuntime& runtime) {
  return runtime.emplaceService<AdvertRun>().instance.get();
}

ADManager* ADManager::Instance(scene::SceneRuntime& runtime) {
  if (ADManager* existing = instance(runtime)) return existing;
  scene::SceneObject* asset = AssetsManager::Instance(runtime).GetAsset(std::string(kResourceName));
  if (!asset) return nullptr;
  // Checked on the template, before spawning, so a resource without the component leaves no stray
  // object kept across loads.
  if (!asset->component<ADManager>()) {
    log::error("resource '{}' has no ADManager; no advert manager this run", kResourceName);
    return nullptr;
  }
  scene::SceneObject* copy = runtime.spawn(*asset, math::Vec3(0.0f), math::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (!copy) return nullptr;
  copy->setName(asset->name());
  runtime.keepAcrossLoads(copy);
  auto& run = runtime.emplaceService<AdvertRun>();
  run.instance = copy->component<ADManager>();
  return run.instance.get();
}

const std::string& ADManager::holidayMsg() {
  // Built on the first call and kept for the whole process, so RequestSpecialDay can iterate over
  // the returned reference.
  static const std::string text = holidayCalendarText();
  return text;
}

int ADManager::GetTimeStamp(host::DeviceClock::LocalTime dateTime) {
  // 1970-01-02 08:00:00 lies 24 hours after kStampEpoch and gives 86400; times before it give
  // negative stamps.
  const double s = std::chrono::duration<double>(dateTime - kStampEpoch).count();
  // Half seconds go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
  const double rounded = std::nearbyint(s);  // the default rounding mode: ties to even
  // Clamped while still a double, because converting an out-of-range double to int is undefined
  // behaviour.
  return static_cast<int>(std::clamp(rounded, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

date::local_seconds ADManager::GetDateTime(int secondsFromEpoch) const {
  const host::DeviceClock& clock = deviceClock();
  const auto epoch = host::DeviceClock::Instant{};
  // Undoes GetTimeStamp where the device's clock read 08:00 at the Unix epoch: there 86400 gives
  // 1970-01-02 08:00:00 again.
  return date::floor<seconds>(clock.toLocal(epoch)) + seconds(secondsFromEpoch);
}

std::optional<date::local_seconds> ADManager::GetDateTime(const std::string& decimalSeconds) const {
  // Read as a 64-bit count of 100 ns ticks (the text followed by seven zeros).
  constexpr long long kTicksPerSecond = 10'000'000;
  const bool digitsOnly = !decimalSeconds.empty() &&
                          std::all_of(decimalSeconds.begin(), decimalSeconds.end(), [](char c) { return c >= '0' && c <= '9'; });
  // 12 significant digits hold every count that fits once multiplied by the ticks per second.
  const size_t firstSignificant = decimalSeconds.find_first_not_of('0');
  // Leading zeros don't count: "0005" has one significant digit, and a text of zeros alone has
  // none and means 0 seconds.
  const size_t significant = firstSignificant == std::string::npos ? 0 : decimalSeconds.size() - firstSignificant;
  long long s = 0;
  // With at most 12 digits std::stoll cannot run out of range, so it needs no exception handling.
  if (digitsOnly && significant <= 12) s = significant == 0 ? 0 : std::stoll(decimalSeconds.substr(firstSignificant));
  // Twelve digits alone are not proof of a fit: 922337203685 passes the division test,
  // 922337203686 fails it.
  if (!digitsOnly || significant > 12 || s > std::numeric_limits<long long>::max() / kTicksPerSecond) {
    log::error("GetDateTime: '{}' is not a count of seconds that fits", host::printable(decimalSeconds));
    return std::nullopt;
  }
  const host::DeviceClock& clock = deviceClock();
  return date::floor<seconds>(clock.toLocal(host::DeviceClock::Instant{})) + seconds(s);
}

host::DeviceClock& ADManager::deviceClock() const { return runtime().emplaceService<host::DeviceClock>(); }

void ADManager::onCreated() {
  // The last manager created takes the slot; Reset writes the same one.
  runtime().emplaceService<AdvertRun>().instance = this;
  // The placement identifiers are settings of the build, unless the template names its own.
  if (const auto* settings = runtime().service<host::GameSettings>()) {
    if (ShowYSID.empty()) ShowYSID = settings->adPlacementFullScreen();
    if (ShowYS2ID.empty()) ShowYS2ID = settings->adPlacementFullScreen2();
    if (ShowBannerID.empty()) ShowBannerID = settings->adPlacementBanner();
    if (ShowVidoID.empty()) ShowVidoID = settings->adPlacementVideo();
  }
}

void ADManager::start() {
  if (ShowYSID.empty() || ShowBannerID.empty() || ShowVidoID.empty()) log::error("未设置ID");
  // The order matters: TimeShowAD is derived from m_timestamp, and EnableMask reads TimeShowAD to
  // decide whether to start a lookup.
  m_timestamp = GetTimeStamp(deviceClock().localNow());
  TimeShowAD = m_timestamp >= ShowTime;
  EnableMask();
}

void ADManager::OpenScreenVido() {
  if (enableMask && currentMask) return;
  if (!enableMask)
    log::info("不屏蔽");
  else
    log::info("屏蔽地区{}", boolText(currentMask));
  // Await only logs, one second later; the advert request below does not wait for it.
  startSequence(Await());
  OpenAD::Instance(runtime()).YSAD("HomePage", false);
}

scene::Sequence ADManager::Await() {
  co_await scene::seconds(1.0f);
  ShowVideo([] {});
}

void ADManager::ShowVideo(const std::function<void()>& /*completion: not run*/) { log::info("ShowVido"); }

// Moves ShowTime to 20:00 on a day outside the weekend. Monday to Thursday give the next day,
// Friday before 12:00 gives the same evening, and Friday from 12:00 (+3), Saturday (+2) and Sunday
// (+1) all give Monday. TimeShowAD keeps the value it got at start.
void ADManager::ChangeTimestamp() {
  const auto now = date::floor<seconds>(deviceClock().localNow());
  const auto today = date::floor<date::days>(now);
  const auto evening = today + hours(20);
  const date::weekday day{today};
  const auto hour = date::make_time(now - today).hours().count();
  int addDays = 1;
  if (day == date::Friday)
    addDays = hour < 12 ? 0 : 3;
  else if (day == date::Saturday)
    addDays = 2;
  ShowTime = GetTimeStamp(evening + date::days(addDays));
}

void ADManager::Reset() {
  runtime().emplaceService<AdvertRun>().instance = this;
  log::info("ADManager.instance = {}", object().name());
}

// The masking kinds switch the mask on before any lookup, so an advert asked for while a reply is
// pending is held back. While TimeShowAD is false no lookup starts and the mask stays on.
void ADManager::EnableMask() {
  switch (blackADType) {
    case BlackADType::TimeStemp:
      enableMask = false;
      currentMask = false;
      break;
    case BlackADType::LocalTime:
      enableMask = true;
      currentMask = true;
      if (TimeShowAD) {
        log::info("开启本地时间屏蔽");
        LocalTimeRequest();
      }
      break;
    case BlackADType::Area:
      enableMask = true;
      currentMask = true;
      if (TimeShowAD) {
        log::info("开启地区屏蔽");
        RequestAdress();
      }
      break;
    case BlackADType::RealTime:
      enableMask = true;
      currentMask = true;
      if (TimeShowAD) {
        log::info("开启真实时间屏蔽");
        BjTimeRequest();
      }
      break;
    default:
      break;  // 0 and combinations of kinds leave the flags as they are
  }
}

// Settles currentMask within the call, whereas the other two lookups settle it when their sequence
// resumes after the reply.
void ADManager::LocalTimeRequest() { TimeMask(GetTimeStamp(deviceClock().localNow())); }

void ADManager::RequestAdress() { startSequence(AddressSequence()); }

void ADManager::BjTimeRequest() { startSequence(BeijingTimeSequence()); }

scene::Sequence ADManager::AddressSequence() {
  const auto* settings = runtime().service<host::GameSettings>();
  const std::string url = (settings ? settings->ipLookupAddress() : std::string()) + "/getIp";
  auto request = runtime().emplaceService<web::WebClient>().get(url);
  co_await web::finished(request);
  // On a failed request currentMask is not touched, so the mask EnableMask switched on stays on.
  if (request->error().empty()) {
    const AddressResponseBody body = parseAddressResponse(request->text());
    // One match is enough, by city or by province. A reply that is not JSON parses to an empty
    // record, matches neither list and lifts the mask.
    currentMask = listed(kMaskedCities, body.data.city) || listed(kMaskedProvinces, body.data.province);
    log::info("{}{}", host::printable(body.data.city), boolText(currentMask));
  } else {
    log::error("Failed to get city address: {}", request->error());
  }
}

scene::Sequence ADManager::BeijingTimeSequence() {
  const auto* settings = runtime().service<host::GameSettings>();
  std::string url;
  // The identifier and key are percent-encoded so that characters such as "&" or "=" in them
  // cannot split the query.
  if (settings)
    url = settings->timeServiceAddress() + "/api/time/getapi.php?id=" + host::percentEncode(settings->timeServiceId()) +
          "&key=" + host::percentEncode(settings->timeServiceKey()) + "&type=1";
  auto request = runtime().emplaceService<web::WebClient>().get(url);
  co_await web::finished(request);
  if (!request->error().empty()) {
    log::error("Error: {}", request->error());
  } else {
    const TimeBeijingResponseBody body = parseTimeResponse(request->text());
    log::info("北京时间: {}", body.msg);
    bjTime = body.msg;
  }
  // 0 stands for "no time known" and lifts the mask. A failed request leaves bjTime alone, so a
  // value from an earlier successful request is used again.
  if (bjTime != 0)
    TimeMask(bjTime);
  else
    currentMask = false;
}

// Masks Monday to Friday strictly between the two hours. On Wednesday 2024-03-06, 07:00:00 is
// free, 07:00:01 and 18:59:59 are masked, and 19:00:00 is free again.
void ADManager::TimeMask(int timeStamp) {
  const date::local_seconds d = GetDateTime(timeStamp);
  log::info("{}", dateTimeText(d));
  const auto day = date::floor<date::days>(d);
  const auto evening = day + hours(kWorkDayEndHour);
  const auto morning = day + hours(kWorkDayStartHour);
  const date::weekday weekday{day};
  if (weekday == date::Saturday || weekday == date::Sunday) {
    log::info("周末");
    currentMask = false;
  } else {
    log::info("工作日");
    currentMask = true;
    if (d >= evening) {
      log::info("大于晚上7点");
      currentMask = false;
    } else if (d <= morning) {
      log::info("小于早上7点");
      currentMask = false;
    }
  }
  // Has to come last, since it overwrites the weekday and hour result when the calendar lists the
  // day.
  Holiday(timeStamp);
}

// A listed day decides alone: Tuesday 2024-10-01 is a holiday and lifts the mask, while Sunday
// 2024-02-04 is a working day and sets it. Unlisted days keep what TimeMask chose.
void ADManager::Holiday(int timeStamp) {
  RequestSpecialDay();
  if (!specialDayList) return;
  // The pointer refers into specialDayList, so it is valid only until RequestSpecialDay replaces
  // the list.
  if (const SpecialDay* day = specialDayList->FindInfo(GetDateTime(timeStamp))) {
    log::info("{}", day->name);
    currentMask = !day->holiday;
  }
}

// Turns the calendar's object keyed by "MM-DD" into a plain array by cutting out each entry and
// wrapping the pieces anew.
void ADManager::RequestSpecialDay() {
  // [^}]* ends at the first closing brace, which works because entries hold no nested object. The
  // optional comma is kept as the array separator; the last entry has none, so the joined text
  // stays valid JSON.
  static const std::regex kEntry(R"(\{"holiday"[^}]*\},?)");
  const std::string& text = holidayMsg();
  std::string joined = "{\"specialDays\":[";
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kEntry); it != std::sregex_iterator(); ++it)
    joined += it->str();
  joined += "]}";
  specialDayList = parseSpecialDayList(joined);
}

}  // namespace hw::adverts
