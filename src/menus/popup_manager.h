#pragma once
// The popups over the main menu (rating, unlock, cross-promotion, the watch-video bar, the
// no-internet notice) and the rewarded-video economy: 1000 coins a video, and a goat unlocked
// on the fourth video watched for it.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"

#include <string>
#include <string_view>

namespace hw::ui {
class UiSprite;
}

namespace hw::menus {

class PopupManager : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "PopupManager";
  static void describe(scene::ClassBuilder<PopupManager>& c);

  static constexpr std::string_view kRewardedVideo = "ad2000";
  static constexpr int kVideoReward = 1000;             // coins
  static constexpr float kNoInternetSeconds = 3.0f;     // scaled time

  /// The most recently started manager (GameRun::pm); none once it is destroyed.
  static PopupManager* pm(scene::SceneRuntime& runtime);

  void start() override;
  void onDestroyed() override;

  void ratepopon();
  void ratepopoff();
  void unlockgoatson();
  void unlockgoatsoff();
  void unlockgoat50close() {}
  void goatselection();
  /// True with probability one half.
  bool checkpopupdisplay();
  void popupcheck();
  void popuprategame();
  void ratedgame();
  void watchvideobarenable();
  void watchvideobardisable();
  void watchvideo();
  void addCoins();
  /// `addCoins` as the host calls it: the rewarded video's completion (the text is not read).
  void addCoinsWatched(const std::string& text);
  void watchedvideo();
  void checkinternetenable();
  void checkinternetdisable();

  scene::ObjectRef unlock50;
  scene::ObjectRef unlockgoats;
  scene::ObjectRef ratepopup;
  scene::ObjectRef GoatDisplay;
  scene::ObjectRef MenuGoatDisplay;
  scene::ObjectRef watchvideobar;
  scene::ObjectRef crosspromo;
  scene::ObjectRef checkinternet;
};

}  // namespace hw::menus
