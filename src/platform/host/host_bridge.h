#pragma once
// The bridge to the host application. The game calls a host method by name, with no
// arguments or with three texts, and reads no result. The host answers, if at all, with a
// message to a scene object by name naming one operation and carrying one text; messages are
// delivered between frames, and only operations a behaviour registered as host answers
// (ClassBuilder::hostAnswer) can be reached: anything else is logged and dropped.
//
// The desktop host stands in for the phone's: it records every call (trace "host_call" and
// the debug log) and answers from a file (content/host.json, or --host FILE):
//
//   {"answers": [{"method": "SetPolicy", "text": "-1", "delay": 0.5, "log": "policy hidden"}]}
//
// Each answer: when method `method` is called, log `log` (if given) and, when `text` is given,
// send it `delay` seconds of unscaled time later to `operation` on the object `object`. Both
// default to the call's first and second texts, the way a set-up call names its answer.
//
// A rewarded video is asked for by name alone (the host is told nothing else); the game keeps
// what runs once it was watched, a host answer of one of its objects, and runs it when the
// host reports the video watched. The desktop host plays it as a full-screen panel with a
// countdown ({"method": "ad2000", "video": 5}: its length in seconds, 5 when not given).

#include "platform/host/rewarded_video.h"
#include "platform/scene/service.h"

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hw::scene {
class SceneRuntime;
}

namespace hw::host {

struct HostAnswer {
  std::string method;
  std::optional<std::string> object;     // the call's first text when absent
  std::optional<std::string> operation;  // the call's second text when absent
  std::optional<std::string> text;       // no message without one
  double delay = 0.0;                    // seconds of unscaled time, 0 ... 3600
  std::string log;
  std::optional<double> video;           // a rewarded video's length: seconds, 1 ... 60
};

/// What runs once a rewarded video was watched: a host answer of the active object `object`.
struct RewardCompletion {
  std::string object;
  std::string operation;
};

/// One call the game made, as the host received it.
struct HostCall {
  std::string method;
  std::vector<std::string> args;  // none, or three texts
};

struct HostAnswers {
  std::vector<HostAnswer> answers;
  /// Reads {"answers": [...]}; a bad entry is skipped and its problem (naming `label` and the
  /// entry) added to `problems`; text that is not such an object gives no answers.
  static HostAnswers parse(std::string_view text, const std::string& label, std::vector<std::string>& problems);
};

class HostBridge : public scene::Service {
 public:
  static constexpr size_t kMaxTextBytes = 4096;  // longer texts from the host are dropped

  /// A host that answers nothing.
  HostBridge() = default;
  /// Answers from a file; a missing or bad file is logged and answers nothing.
  explicit HostBridge(const std::filesystem::path& file);
  explicit HostBridge(HostAnswers answers) : config_(std::move(answers)) {}

  void call(const std::string& method);
  void call(const std::string& method, const std::string& first, const std::string& second, const std::string& third);

  /// Asks the host for the rewarded video `method` (the host gets the name only); `completion`
  /// runs when the host reports it watched. The desktop host starts playing it at once.
  void requestReward(const std::string& method, RewardCompletion completion);
  /// The host's report that the rewarded video `method` was watched: the oldest completion
  /// waiting for it is sent as a host message (between frames). False when none waits.
  bool rewardEarned(const std::string& method);
  size_t pendingRewards() const { return rewards_.size(); }
  const RewardedVideoPanel& videoPanel() const { return video_; }
  static constexpr double kDefaultVideoSeconds = 5.0;

  /// A message from the host; true when some component of the active object `objectName`
  /// has `operation` registered as a host answer and ran it.
  bool deliver(const std::string& objectName, const std::string& operation, const std::string& text);

  size_t callCount() const { return callCount_; }
  /// The last kRecentCalls calls, oldest first (what a test or the desktop's log reads).
  static constexpr size_t kRecentCalls = 64;
  const std::deque<HostCall>& recentCalls() const { return recent_; }
  size_t pendingMessages() const { return pending_.size(); }
  const HostAnswers& answers() const { return config_; }

  void installed(scene::SceneRuntime& runtime) override { runtime_ = &runtime; }
  void endFrame(scene::SceneRuntime& runtime) override;
  void sceneUnloading(scene::SceneRuntime& runtime) override;

 private:
  struct Message {
    double due;  // unscaled seconds
    std::string object, operation, text;
  };
  void record(const std::string& method, std::vector<std::string> args);

  scene::SceneRuntime* runtime_ = nullptr;
  HostAnswers config_;
  std::vector<Message> pending_;
  std::deque<HostCall> recent_;
  size_t callCount_ = 0;
  struct PendingReward {
    std::string method;
    RewardCompletion completion;
  };
  std::deque<PendingReward> rewards_;
  RewardedVideoPanel video_;
};

}  // namespace hw::host
