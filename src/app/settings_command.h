#pragma once
// `hornwild settings list | get KEY | set KEY VALUE`: reads and edits the saved values
// from the command line, e.g. to set up a test or to look at a player's save.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace hw::app {

inline constexpr int kSettingsUsageError = 2;  // exit code for bad usage or a bad value

/// `args` are the words after "settings"; `dataDir` is --data-dir when given. Returns the
/// exit code: 0 done, 1 the value could not be saved or the saved values could not be read,
/// 2 bad usage or value.
int runSettingsCommand(const std::vector<std::string>& args,
                       const std::optional<std::filesystem::path>& dataDir, std::ostream& out,
                       std::ostream& err);

}  // namespace hw::app
