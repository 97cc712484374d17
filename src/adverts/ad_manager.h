#pragma once
// The advert manager: one per run, spawned from the resource template "ADManager" and kept
// across scene loads. At start it decides whether adverts are released yet (TimeShowAD) and
// which show-mask applies; OpenScreenVido asks the host for the open-screen advert
// ("HomePage") unless the mask is on.
//
// Time stamps count whole seconds from 1970-01-01 08:00:00 read on the device's wall clock,
// which equals Unix time on a device set to UTC+8. Local wall-clock times are given as
// date::local_time values of the device's zone (host::DeviceClock).

#include "adverts/ad_records.h"
#include "platform/host/device_clock.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/sequence.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace hw::adverts {

enum class BlackADType : int32_t {
  TimeStemp = 1,  // no mask
  LocalTime = 2,  // working-day hours on the device clock
  Area = 4,       // listed cities and provinces, by IP lookup
  RealTime = 8,   // working-day hours on Beijing time from the time service
};

class ADManager : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "ADManager";
  static constexpr std::string_view kResourceName = "ADManager";
  static void describe(scene::ClassBuilder<ADManager>& c);

  /// The run's manager: when there is none yet, spawned from the resource "ADManager" (named
  /// as the resource, kept across loads). nullptr when the resource is missing or wrong.
  static ADManager* Instance(scene::SceneRuntime& runtime);
  /// The run's manager as it stands, without spawning one.
  static ADManager* instance(scene::SceneRuntime& runtime);
  /// The built-in holiday calendar text.
  static const std::string& holidayMsg();

  static int GetTimeStamp(host::DeviceClock::LocalTime dateTime);
  /// The Unix epoch in the device's local time, plus `seconds`.
  date::local_seconds GetDateTime(int seconds) const;
  /// The same with the seconds as decimal digits; nullopt (logged) for other text or a count
  /// of 100 ns ticks that does not fit 64 bits.
  std::optional<date::local_seconds> GetDateTime(const std::string& decimalSeconds) const;

  void onCreated() override;
  void start() override;

  void OpenScreenVido();
  void ShowVideo(const std::function<void()>& completion);
  void ShowYS() {}
  void ShowYS2() {}
  void ShowBanner() {}
  static void AddIcon(const std::function<void()>& /*success*/, const std::function<void()>& /*failure*/) {}
  static void HasIconInstalled(const std::function<void(bool)>& /*success*/, const std::function<void()>& /*failure*/) {}
  void ChangeTimestamp();
  void Reset();

  void EnableMask();
  void LocalTimeRequest();
  void RequestAdress();
  void BjTimeRequest();
  void TimeMask(int timeStamp);
  void Holiday(int timeStamp);
  void RequestSpecialDay();

  std::string ShowYSID;       // full-screen placement (from the settings when the template leaves it empty)
  std::string ShowYS2ID;      // second full-screen placement
  std::string ShowBannerID;   // banner placement
  std::string ShowVidoID;     // video placement
  int PlatformNum = 2;        // not read
  int ShowTime = 1706871600;  // time stamp: adverts are released from 2024-02-02 19:00:00 on
  int m_timestamp = 0;        // time stamp of the manager's start
  bool TimeShowAD = false;    // m_timestamp >= ShowTime, fixed at start
  BlackADType blackADType = BlackADType::TimeStemp;
  int bjTime = 0;             // Beijing time (Unix seconds) from the time service
  bool enableMask = false;    // a mask is in use
  bool currentMask = false;   // the open-screen advert is suppressed
  int wrongNum = 0;           // not read
  std::optional<SpecialDayList> specialDayList;

 private:
  scene::Sequence Await();
  scene::Sequence AddressSequence();
  scene::Sequence BeijingTimeSequence();
  host::DeviceClock& deviceClock() const;
};

}  // namespace hw::adverts
