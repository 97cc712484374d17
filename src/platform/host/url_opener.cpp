/*
 * Checks a URL, then either records it or hands it to an external launcher process. Refused,
 * headless and launched calls all end in the same trace entry, and logs and trace get the URL
 * through withoutUserInfo, while the launcher gets it whole.
 */
#include "platform/host/url_opener.h"

#include "platform/host/url.h"
#include "platform/web/web_client.h"
#include "platform/log/log.h"
#include "platform/log/trace.h"
#include "platform/scene/scene_runtime.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace hw::host {

void UrlOpener::installed(scene::SceneRuntime& runtime) { trace_ = &runtime.trace(); }

bool UrlOpener::open(const std::string& url) {
  bool opened = false;
  const std::string problem = urlProblem(url);
  if (!problem.empty()) {
    log::warn("openUrl: refused '{}': {}", printable(web::withoutUserInfo(url)), problem);
  } else if (!launchBrowser_) {
    log::info("openUrl: {} (headless: recorded, no browser started)", web::withoutUserInfo(url));
    opened = true;
  } else {
    opened = launch(url);
  }
  if (trace_) trace_->emit("host_call", {{"method", "openUrl"}, {"url", web::withoutUserInfo(url)}, {"opened", opened}});
  return opened;
}

bool UrlOpener::launch(const std::string& url) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The browser must not read the game's terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The array borrows both strings and must end with a null pointer; the casts are there only
  // because posix_spawnp takes non-const pointers.
  std::vector<char*> argv{const_cast<char*>(launcher_.c_str()), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, launcher_.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number instead of setting errno, so `rc` is what strerror
  // needs.
  if (rc != 0) {
    log::error("openUrl: cannot start '{}' for {}: {}; is it installed?", launcher_, web::withoutUserInfo(url),
               std::strerror(rc));
    return false;
  }
  // An exited child stays a zombie until it is waited for. `pid` is captured by value because
  // launch returns while the thread still runs.
  std::thread([pid] {
    int status = 0;
    // Retries only when a signal interrupted the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  log::info("openUrl: {} (started {} as process {})", web::withoutUserInfo(url), launcher_, static_cast<long>(pid));
  return true;
}

}  // namespace hw::host
