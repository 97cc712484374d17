#pragma once
// The one place where the menus reach adverts and the host: the rewarded video (asked of the
// host by name, with its completion kept in the game; the desktop host plays a stand-in), the
// advert trigger copies, the store and social pages.

#include <string_view>

namespace hw::scene {
class Behaviour;
class SceneObject;
}  // namespace hw::scene

namespace hw::menus {

/// Asks for the rewarded video `action`; `completion`, a host answer of `caller`'s class, runs
/// on `caller`'s object once the host reports the video watched.
void requestRewardedVideo(scene::Behaviour& caller, std::string_view action, std::string_view completion);

/// Spawns a copy of an advert-trigger template at its own place; nothing for none.
void spawnAdvertTrigger(scene::Behaviour& caller, const scene::SceneObject* templateObject);

/// Opens the app's store page: with the "id" and "hl" keys, or with "id" only.
enum class StorePageKeys { IdAndLanguage, IdOnly };
void openStorePage(scene::Behaviour& caller, StorePageKeys keys);

/// Opens the maker's social page.
void openSocialPage(scene::Behaviour& caller);

}  // namespace hw::menus
