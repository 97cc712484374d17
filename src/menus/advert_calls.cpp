#include "menus/advert_calls.h"

#include "platform/host/game_settings.h"
#include "platform/host/url.h"
#include "platform/host/url_opener.h"
#include "platform/log/log.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene_runtime.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

namespace hw::menus {

namespace {

/// The desktop host answers a method with the canned messages of content/host.json; only
/// operations registered as host answers can be reached that way.
void answerAsDesktopHost(scene::SceneRuntime& runtime, std::string_view method) {
  const auto file = runtime.contentDir() / "host.json";
  std::ifstream in(file);
  if (!in) return;
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (!doc.is_object() || !doc.contains("answers") || !doc["answers"].is_array()) {
    log::warn("{}: expected an object with an \"answers\" list; the host answers nothing", file.string());
    return;
  }
  for (const nlohmann::json& a : doc["answers"]) {
    if (!a.is_object() || a.value("method", "") != method) continue;
    const std::string objectName = a.value("object", "");
    const std::string operation = a.value("operation", "");
    const std::string text = a.value("text", "");
    scene::SceneObject* target = runtime.findByName(objectName);
    if (!target) {
      log::warn("host answer to '{}': no object named '{}'", std::string(method), objectName);
      continue;
    }
    bool answered = false;
    for (const auto& c : target->components()) {
      const int index = c->classInfo().operationIndex(operation);
      if (index < 0) continue;
      const scene::OperationInfo& op = c->classInfo().operations[static_cast<size_t>(index)];
      if (!op.hostAnswer) continue;
      op.callWithText(*c, text);
      answered = true;
      break;
    }
    if (!answered)
      log::warn("host answer to '{}': '{}' has no operation '{}' open to the host", std::string(method), objectName,
                operation);
  }
}

void traceHostCall(scene::SceneRuntime& runtime, nlohmann::json fields) {
  runtime.trace().emit("host_call", std::move(fields));
}

void openPage(scene::Behaviour& caller, const std::string& url, std::string_view page) {
  scene::SceneRuntime& runtime = caller.runtime();
  traceHostCall(runtime, {{"method", "openUrl"}, {"page", page}, {"url", url}});
  if (auto* urls = runtime.service<host::UrlOpener>(); urls && !url.empty()) urls->open(url);
}

}  // namespace

void requestRewardedVideo(scene::Behaviour& caller, std::string_view action, std::string_view completion) {
  scene::SceneRuntime& runtime = caller.runtime();
  traceHostCall(runtime, {{"method", action}, {"completion", completion}, {"caller", caller.object().path()}});
  answerAsDesktopHost(runtime, action);
}

void spawnAdvertTrigger(scene::Behaviour& caller, const scene::SceneObject* templateObject) {
  if (!templateObject) return;
  traceHostCall(caller.runtime(), {{"method", "advertTrigger"}, {"template", templateObject->name()}});
  caller.spawn(templateObject, templateObject->position(), templateObject->rotation());
}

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
