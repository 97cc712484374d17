#pragma once
// Where the settings store keeps its file.

#include <filesystem>
#include <optional>

namespace hw::store {

/// $XDG_DATA_HOME/hornwild when XDG_DATA_HOME is set and absolute, else
/// $HOME/.local/share/hornwild (the account's home from the password database when HOME is
/// unset or relative, and ./hornwild-data as a last resort).
std::filesystem::path defaultDataDir();

/// The folder given on the command line when there is one, else defaultDataDir().
std::filesystem::path resolveDataDir(const std::optional<std::filesystem::path>& override);

}  // namespace hw::store
