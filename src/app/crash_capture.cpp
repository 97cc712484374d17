/*
 * Writes a folder describing a crash and then lets the process die in the normal way. Signals and
 * std::terminate both lead to writeCrashCapture, which reads the run's state through the context
 * pointer set at installation. An atomic flag lets one capture through, so a fault during the
 * writing cannot start another. Install before the run and uninstall before the context goes away.
 */
#include "app/crash_capture.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string_view>
#include <vector>

namespace hw::app {

namespace {

const CrashContext* gContext = nullptr;  // the one run of this process
std::atomic<bool> gWriting{false};
std::terminate_handler gPreviousTerminate = nullptr;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::vector<char> gAltStack;  // a stack overflow still gets a handler

// write may take only part of the text, so the rest is offered again until none is left; an error
// ends the loop quietly.
void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

bool writeFile(const std::string& path, std::string_view text) {
  // Mode 0600 keeps the capture readable by its owner only, since it holds the input and the
  // command line.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  writeAll(fd, text);
  ::close(fd);
  return true;
}

bool makeFolders(const std::string& path) {
  // Searching from position 1 skips the leading slash. For "/a/b" it makes "/a", then finds no
  // further slash and makes "/a/b". A folder that already exists is no failure.
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic fault)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (abort)";
    default: return "a fatal signal";
  }
}

void onFatalSignal(int sig) {
  writeCrashCapture(signalName(sig));
  // The signal is blocked while its handler runs, so the raised one waits until the handler
  // returns and then meets the default action. Without the reset it would enter this handler
  // again.
  std::signal(sig, SIG_DFL);
  std::raise(sig);  // the default action: the exit status and a core say what happened
}

void onTerminate() {
  std::string reason = "an uncaught exception";
  if (std::exception_ptr e = std::current_exception()) {
    try {
      // Rethrowing is the way to reach the text of an exception known only by its pointer; one not
      // derived from std::exception keeps the general reason.
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      reason += std::string(": ") + ex.what();
    } catch (...) {
    }
  }
  writeCrashCapture(reason.c_str());
  std::signal(SIGABRT, SIG_DFL);  // the capture is written; the abort below is not a second crash
  std::abort();
}

}  // namespace

std::filesystem::path crashFolder() {
  // A relative XDG_STATE_HOME is ignored. With HOME unset or empty, the folder goes under /tmp.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
    return std::filesystem::path(state) / "hornwild" / "crashes";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && home[0] ? home : "/tmp") / ".local" / "state" / "hornwild" / "crashes";
}

void installCrashCapture(const CrashContext* context) {
  gContext = context;
  std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit makes writes fail with EFBIG instead
  // backtrace() loads its unwinder on first use; that must not happen inside a handler.
  void* warm[2];
  backtrace(warm, 2);
  gAltStack.resize(1u << 16);
  stack_t ss{};
  // Signal handlers set with SA_ONSTACK run on this buffer of 65536 bytes, as an overflowed stack
  // has no room left for one. It must stay allocated and must not be resized while the handlers
  // are in place.
  ss.ss_sp = gAltStack.data();
  ss.ss_size = gAltStack.size();
  sigaltstack(&ss, nullptr);
  struct sigaction sa{};
  sa.sa_handler = onFatalSignal;
  sa.sa_flags = SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
  gPreviousTerminate = std::set_terminate(onTerminate);
}

void uninstallCrashCapture() {
  for (int sig : kFatalSignals) std::signal(sig, SIG_DFL);
  if (gPreviousTerminate) std::set_terminate(gPreviousTerminate);
  gContext = nullptr;
}

std::string writeCrashCapture(const char* reason) {
  // The flag is never cleared, so later calls in this process return an empty text.
  if (gWriting.exchange(true)) return {};  // a crash while writing the capture
  const CrashContext* c = gContext;
  if (!c) return {};
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  // The process id keeps two games that crash within the same second in separate folders.
  std::string dir = crashFolder().string() + "/" + stamp + "-" + std::to_string(::getpid());
  if (!makeFolders(dir)) {
    writeAll(STDERR_FILENO, "hornwild: crashed, and no crash capture could be written to " + dir + "\n");
    return {};
  }
  const long long frame = c->frame ? c->frame() : -1;
  const long long first = c->firstFrame ? c->firstFrame() : 0;
  // A missing callback gives an empty recording, so the file is there in either case.
  writeFile(dir + "/recording.input", c->recording ? c->recording() : std::string());

  std::string info = "hornwild " + c->version + "\n";
  info += "reason: " + std::string(reason) + "\n";
  info += "seed: " + std::to_string(c->seed) + "\n";
  info += "frame: " + std::to_string(frame) + "\n";
  info += "recording from frame: " + std::to_string(first) + "\n";
  // The frame of the crash counted in the recording's frames: what its replay reaches.
  info += "replay frame: " + std::to_string(frame - first) + "\n";
  // Moved into the recording's frames like the line above: a crash asked for at frame 1200 with a
  // recording from frame 900 becomes 300.
  if (c->crashAtFrame) info += "replay args: --crash-at-frame " + std::to_string(*c->crashAtFrame - first) + "\n";
  info += "command line: " + c->commandLine + "\n";
  info += "backtrace:\n";
  writeFile(dir + "/crash.txt", info);
  // Opened again for appending, so the stack follows the "backtrace:" line. backtrace_symbols_fd
  // writes straight to the descriptor and does not allocate, which matters when the heap may be
  // damaged.
  const int fd = ::open((dir + "/crash.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd >= 0) {
    void* frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, fd);
    ::close(fd);
  }
  writeAll(STDERR_FILENO, "hornwild: crashed with " + std::string(reason) + " at frame " + std::to_string(frame) +
                              "; the last input, the seed and a backtrace are in " + dir +
                              " (nothing was sent anywhere)\n");
  return dir;
}

}  // namespace hw::app
