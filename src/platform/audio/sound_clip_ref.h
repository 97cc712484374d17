#pragma once
// A field naming a sound clip. Scene files write the clip's name ("footstep"); the mixer's
// library resolves it to content/sounds/NAME.wav or a built-in clip when it is played.

#include "platform/scene/field_codec_fwd.h"

#include <string>

namespace hw::audio {

struct SoundClipRef {
  std::string name;  // empty: no clip

  SoundClipRef() = default;
  SoundClipRef(std::string clipName) : name(std::move(clipName)) {}
  SoundClipRef(const char* clipName) : name(clipName) {}
  bool empty() const { return name.empty(); }
  bool operator==(const SoundClipRef&) const = default;
};

}  // namespace hw::audio

namespace hw::scene {

/// Written as the clip's name, or null for none.
template <>
struct FieldCodec<audio::SoundClipRef> {
  static void load(audio::SoundClipRef& v, const nlohmann::json& j, LoadContext& ctx);
  static void copy(const audio::SoundClipRef& s, audio::SoundClipRef& d, const CopyContext&) { d = s; }
};

}  // namespace hw::scene
