#pragma once
// The navigation mesh on disk, one file per input digest, so a second start loads what the
// first built. A file that is short, altered or from another build is refused, never trusted.

#include "platform/nav/nav_build.h"

#include <filesystem>
#include <optional>
#include <string>

namespace hw::nav {

/// $XDG_CACHE_HOME/hornwild/nav when XDG_CACHE_HOME is absolute, else $HOME/.cache/hornwild/nav,
/// else hornwild-cache/nav under the working folder.
std::filesystem::path defaultCacheDir();

/// The file for a digest inside `dir`.
std::filesystem::path cacheFile(const std::filesystem::path& dir, uint64_t digest);

/// Writes atomically (a temporary file renamed over the old one); false with the reason.
bool saveMesh(const std::filesystem::path& file, uint64_t digest, const BuiltMesh& mesh, std::string* error);

/// The mesh stored for `digest`; nullopt with the reason when the file is missing or damaged.
std::optional<BuiltMesh> loadMesh(const std::filesystem::path& file, uint64_t digest, std::string* error);

}  // namespace hw::nav
