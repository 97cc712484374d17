#pragma once
// Crash capture: on a fatal signal, an abort or an uncaught exception the game writes what a
// maintainer needs to replay the crash to $XDG_STATE_HOME/hornwild/crashes/ (default
// ~/.local/state/hornwild/crashes/): the input since the latest scene load (at most the last
// minute) as a recording, the seed, the version, the frame and a backtrace, and prints one
// line saying where. Nothing is sent anywhere. scripts/crash-to-test turns such a folder into
// a test case (tests/data/crashes/).
//
// The handler runs in a crashed process: it writes with plain system calls and takes the
// recording as text built from memory that the crash may have damaged, so it is best effort.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace hw::app {

struct CrashContext {
  std::function<std::string()> recording;  // the in-memory recording, as text
  std::function<long long()> frame;        // the run frame the crash happened in
  std::function<long long()> firstFrame;   // the run frame the recording starts on
  std::string version;
  unsigned seed = 1;
  std::string commandLine;
  std::optional<long long> crashAtFrame;   // --crash-at-frame, which a replay of the capture needs too
};

/// The folder captures go to: $XDG_STATE_HOME/hornwild/crashes, else ~/.local/state/hornwild/crashes.
std::filesystem::path crashFolder();

/// Installs the handlers for this process (fatal signals, std::terminate); `context` must stay
/// valid until uninstallCrashCapture. Also ignores SIGXFSZ, so a file-size limit is a failed
/// write and not the end of the game.
void installCrashCapture(const CrashContext* context);
void uninstallCrashCapture();

/// Writes a capture now (the handlers call this); returns the folder, empty when none could be written.
std::string writeCrashCapture(const char* reason);

}  // namespace hw::app
