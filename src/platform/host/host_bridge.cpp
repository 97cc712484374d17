/*
 * Plays the phone host for the game by turning named calls into scripted replies. When built from
 * a file, the bridge validates the answer list once; each call is then matched against that list
 * and its replies are queued with a due time in unscaled seconds. Rewarded videos feed the same
 * queue: closing the panel reports the video watched, and the completion stored at the request
 * becomes a message. endFrame drains what is due and resolves target and operation by name only
 * then, so a reply never runs inside the call that caused it.
 */
#include "platform/host/host_bridge.h"

#include "platform/host/url.h"
#include "platform/log/log.h"
#include "platform/log/trace.h"
#include "platform/scene/scene_runtime.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace hw::host {

namespace {

constexpr double kMaxDelaySeconds = 3600.0;
constexpr double kMinVideoSeconds = 1.0;
constexpr double kMaxVideoSeconds = 60.0;

// An absent key returns true and leaves `out` unset, which keeps "not given" apart from an empty
// text. False means the key holds another type, JSON null included; `problem` then lacks the
// entry's position, which the caller puts in front.
bool optionalText(const nlohmann::json& entry, const char* key, std::optional<std::string>& out, std::string& problem) {
  auto it = entry.find(key);
  if (it == entry.end()) return true;
  if (!it->is_string()) {
    problem = std::string("'") + key + "' expects a text";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

}  // namespace

// A bad entry costs only itself. With three entries of which the second has no method, the result
// holds two answers and the problem names "answer 1", since positions count from 0 and include
// skipped entries.
HostAnswers HostAnswers::parse(std::string_view text, const std::string& label, std::vector<std::string>& problems) {
  HostAnswers out;
  // The final false turns exceptions off: malformed text comes back as a discarded value, tested
  // next, instead of throwing.
  const nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    problems.push_back(label + ": not a JSON object; the host answers nothing");
    return out;
  }
  auto list = j.find("answers");
  // A file without the key is valid and simply answers nothing, so no problem is reported.
  if (list == j.end()) return out;
  if (!list->is_array()) {
    problems.push_back(label + ": 'answers' expects a list; the host answers nothing");
    return out;
  }
  for (size_t i = 0; i < list->size(); ++i) {
    const nlohmann::json& e = (*list)[i];
    const std::string where = label + ": answer " + std::to_string(i) + ": ";
    if (!e.is_object()) {
      problems.push_back(where + "expects an object; skipped");
      continue;
    }
    HostAnswer a;
    auto method = e.find("method");
    if (method == e.end() || !method->is_string() || method->get<std::string>().empty()) {
      problems.push_back(where + "'method' expects a non-empty text; skipped");
      continue;
    }
    a.method = method->get<std::string>();
    std::string problem;
    std::optional<std::string> logText;
    // The chain stops at the first mistyped key, so an entry reports one problem even when several
    // keys are wrong.
    if (!optionalText(e, "object", a.object, problem) || !optionalText(e, "operation", a.operation, problem) ||
        !optionalText(e, "text", a.text, problem) || !optionalText(e, "log", logText, problem)) {
      problems.push_back(where + problem + "; skipped");
      continue;
    }
    a.log = logText.value_or("");
    if (auto d = e.find("delay"); d != e.end()) {
      // The type test must come first, because get<double> throws on a value that is not a number.
      // Both ends are allowed: 3600 passes, 3600.5 skips the entry.
      if (!d->is_number() || d->get<double>() < 0.0 || d->get<double>() > kMaxDelaySeconds) {
        problems.push_back(where + "'delay' expects seconds from 0 to 3600; skipped");
        continue;
      }
      a.delay = d->get<double>();
    }
    if (auto v = e.find("video"); v != e.end()) {
      if (!v->is_number() || v->get<double>() < kMinVideoSeconds || v->get<double>() > kMaxVideoSeconds) {
        problems.push_back(where + "'video' expects seconds from 1 to 60; skipped");
        continue;
      }
      a.video = v->get<double>();
    }
    if (a.text && a.text->size() > HostBridge::kMaxTextBytes) {
      problems.push_back(where + "'text' is longer than 4096 bytes; skipped");
      continue;
    }
    out.answers.push_back(std::move(a));
  }
  return out;
}

HostBridge::HostBridge(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) {
    log::error("{}: cannot read the host answers; the host answers nothing", file.string());
    return;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> problems;
  config_ = HostAnswers::parse(text.str(), file.string(), problems);
  for (const std::string& p : problems) log::error("{}", p);
}

void HostBridge::call(const std::string& method) {
  log::info("host call: {}", printable(method));
  record(method, {});
}

void HostBridge::call(const std::string& method, const std::string& first, const std::string& second,
                      const std::string& third) {
  log::info("host call: {}({}, {}, {})", printable(method), printable(first), printable(second), printable(third));
  record(method, {first, second, third});
}

// Every answer with this method applies, in list order, so one call can log and queue several
// messages.
void HostBridge::record(const std::string& method, std::vector<std::string> args) {
  ++callCount_;
  if (runtime_) runtime_->trace().emit("host_call", {{"method", method}, {"args", args}});
  const double now = runtime_ ? runtime_->clock().unscaledTime : 0.0;
  for (const HostAnswer& a : config_.answers) {
    if (a.method != method) continue;
    if (!a.log.empty()) log::info("host: {}", a.log);
    if (!a.text) continue;
    // For a call at 12.0 s with texts "Menu", "onPolicy" and "x", an answer with delay 0.5 and no
    // names of its own is due at 12.5 for Menu.onPolicy. After a call without texts both defaults
    // are empty, and deliver drops the message with a warning.
    Message m;
    m.due = now + a.delay;
    m.object = a.object.value_or(args.empty() ? std::string() : args[0]);
    m.operation = a.operation.value_or(args.size() > 1 ? args[1] : std::string());
    m.text = *a.text;
    pending_.push_back(std::move(m));
  }
  // Moves `args` away, so it has to follow the loop, which still reads the defaults from it.
  recent_.push_back(HostCall{method, std::move(args)});
  if (recent_.size() > kRecentCalls) recent_.pop_front();
}

// The call is recorded, and its scripted answers queued, before the video is considered; a request
// refused because one is playing still counts as a host call but leaves no completion waiting.
void HostBridge::requestReward(const std::string& method, RewardCompletion completion) {
  call(method);
  if (!runtime_) return;
  if (video_.playing()) {
    log::warn("host: rewarded video '{}' asked for while one is playing; ignored", printable(method));
    return;
  }
  rewards_.push_back({method, std::move(completion)});
  double seconds = kDefaultVideoSeconds;
  // No break here: with several matching entries the last one that gives a length wins, unlike in
  // record, where all of them apply.
  for (const HostAnswer& a : config_.answers)
    if (a.method == method && a.video) seconds = *a.video;
  video_.start(*runtime_, method, seconds, [this, method] { rewardEarned(method); });
}

// Requests are appended at the back, so the first match is the oldest one waiting for this method.
// The message text stays empty.
bool HostBridge::rewardEarned(const std::string& method) {
  auto it = std::find_if(rewards_.begin(), rewards_.end(), [&](const PendingReward& r) { return r.method == method; });
  if (it == rewards_.end()) {
    log::warn("host: rewarded video '{}' reported watched, but none was asked for", printable(method));
    return false;
  }
  // Delivered between frames, as every message from the host is.
  Message m;
  m.due = runtime_ ? runtime_->clock().unscaledTime : 0.0;
  m.object = std::move(it->completion.object);
  m.operation = std::move(it->completion.operation);
  // The texts are moved out above because erasing invalidates `it`.
  rewards_.erase(it);
  pending_.push_back(std::move(m));
  return true;
}

void HostBridge::sceneUnloading(scene::SceneRuntime&) {
  // The completions name objects of the scene that goes; a late report earns nothing.
  video_.drop();
  // A completion left behind would be the oldest match for the next request of the same method and
  // would be sent in its place.
  rewards_.clear();
}

// The video is updated before the early return, since its countdown must run even when no message
// waits.
void HostBridge::endFrame(scene::SceneRuntime& runtime) {
  video_.update(runtime);
  if (pending_.empty()) return;
  const double now = runtime.clock().unscaledTime;
  // Taken out first: an answer may lead to another call, and so to more messages.
  std::vector<Message> due;
  std::erase_if(pending_, [&](Message& m) {
    // The tolerance absorbs rounding in now + delay: 0.1 + 0.2 gives slightly more than 0.3, which
    // would otherwise hold the message back a frame when the clock reads 0.3.
    if (m.due > now + 1e-9) return false;
    due.push_back(std::move(m));
    return true;
  });
  for (const Message& m : due) deliver(m.object, m.operation, m.text);
}

// Drops are logged and traced as well as deliveries, each with its reason in the log. The length
// check is repeated here because texts can arrive without passing through parse.
bool HostBridge::deliver(const std::string& objectName, const std::string& operation, const std::string& text) {
  std::string why;
  bool delivered = false;
  scene::SceneObject* target = (runtime_ && !objectName.empty()) ? runtime_->findByName(objectName) : nullptr;
  if (text.size() > kMaxTextBytes) {
    why = "the text is longer than 4096 bytes";
  } else if (!target) {
    why = "no active object of that name";
  } else {
    bool known = false;
    for (const auto& c : target->components()) {
      const int index = c->classInfo().operationIndex(operation);
      if (index < 0) continue;
      known = true;
      const scene::OperationInfo& op = c->classInfo().operations[static_cast<size_t>(index)];
      // Keeps searching, so a component whose operation is not registered as a host answer does
      // not hide a later one that is. The first that can run it ends the search.
      if (!op.hostAnswer || !op.callWithText) continue;
      op.callWithText(*c, text);
      delivered = true;
      break;
    }
    if (!delivered) why = known ? "the operation is not a host answer" : "no component has that operation";
  }
  if (delivered) {
    log::info("host message: {}.{}(\"{}\")", printable(objectName), printable(operation), printable(text));
  } else {
    log::warn("host message to {}.{} dropped: {}", printable(objectName), printable(operation), why);
  }
  if (runtime_)
    runtime_->trace().emit("host_message", {{"object", objectName}, {"operation", operation}, {"delivered", delivered}});
  return delivered;
}

}  // namespace hw::host
