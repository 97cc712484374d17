/*
 * Carries the menus' requests out through host services looked up on each call, or by spawning an
 * object from the caller. Both page functions work out an address and hand it to openPage, which
 * traces the request and then opens it. Rewarded videos go to the host bridge instead.
 */
#include "menus/advert_calls.h"

#include "platform/host/game_settings.h"
#include "platform/host/host_bridge.h"
#include "platform/host/url.h"
#include "platform/host/url_opener.h"
#include "platform/log/log.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene_runtime.h"
#include "platform/web/web_client.h"

#include <nlohmann/json.hpp>

#include <string>

namespace hw::menus {

namespace {

void traceHostCall(scene::SceneRuntime& runtime, nlohmann::json fields) {
  runtime.trace().emit("host_call", std::move(fields));
}

// The request is traced even when there is no opener or the address is empty; only the opening is
// skipped then. The trace gets the address without its user info, while the opener gets it
// unchanged.
void openPage(scene::Behaviour& caller, const std::string& url, std::string_view page) {
  scene::SceneRuntime& runtime = caller.runtime();
  traceHostCall(runtime, {{"method", "openUrl"}, {"page", page}, {"url", web::withoutUserInfo(url)}});
  if (auto* urls = runtime.service<host::UrlOpener>(); urls && !url.empty()) urls->open(url);
}

}  // namespace

void requestRewardedVideo(scene::Behaviour& caller, std::string_view action, std::string_view completion) {
  // The host is told the action name only; the completion stays here and runs when the host
  // reports the video watched (the advert bridge's ADVideo makes the same request).
  if (auto* bridge = caller.runtime().service<host::HostBridge>())
    bridge->requestReward(std::string(action), {caller.object().name(), std::string(completion)});
  else
    log::warn("no host bridge: the rewarded video '{}' cannot be asked for", std::string(action));
}

void spawnAdvertTrigger(scene::Behaviour& caller, const scene::SceneObject* templateObject) {
  if (!templateObject) return;
  traceHostCall(caller.runtime(), {{"method", "advertTrigger"}, {"template", templateObject->name()}});
  caller.spawn(templateObject, templateObject->position(), templateObject->rotation());
}

// Without settings or a configured address the URL stays empty, so openPage traces the request but
// opens nothing. The app id is percent-encoded because a character such as & would otherwise end
// the id value.
void openStorePage(scene::Behaviour& caller, StorePageKeys keys) {
  const auto* settings = caller.runtime().service<host::GameSettings>();
  std::string url;
  if (settings && !settings->storePageAddress().empty()) {
    url = keys == StorePageKeys::IdAndLanguage
              ? settings->storePageUrl()
              : settings->storePageAddress() + "?id=" + host::percentEncode(settings->storeAppId());
  }
  openPage(caller, url, "store");
}

void openSocialPage(scene::Behaviour& caller) {
  const auto* settings = caller.runtime().service<host::GameSettings>();
  openPage(caller, settings ? settings->socialPageAddress() : std::string(), "social");
}

}  // namespace hw::menus
