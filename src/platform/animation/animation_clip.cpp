/*
 * Turns clip JSON into keyframe tracks and samples those tracks at a given time. parseClip checks
 * the data as it reads, using ClipError internally to carry the first problem out to its error
 * text. It passes the rotation keys through prepareKeys, which stores the arc data that
 * sampleRotation relies on. The samplers take seconds inside the clip, which clipTime derives from
 * a state's normalised time.
 */
#include "platform/animation/animation_clip.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace hw::animation {

namespace {

// At or below this angle sampleRotation uses lerp, because dividing by a sine this close to zero
// would magnify rounding errors.
constexpr float kSmallArc = 1e-3f;  // radians

struct ClipError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Index of the last key at or before `time`, or -1 before the first.
template <class Key>
int keyBefore(const std::vector<Key>& keys, float time) {
  // upper_bound finds the first key later than `time`, so a time equal to a key selects that key.
  // With keys at 0, 1 and 2, time 1 finds index 2 and returns 1. The keys must be in ascending
  // order.
  auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
  return static_cast<int>(it - keys.begin()) - 1;
}

// Reads [[time, a, b, c], ...] with ascending times inside the clip.
template <class Make>
void readKeys(const nlohmann::json& j, const std::string& where, float length, Make make) {
  if (!j.is_array() || j.empty()) throw ClipError(where + " expects a list of keys [[time, x, y, z], ...]");
  // Starts below the lowest legal time, so a first key at 0 passes the rising test.
  float last = -1.0f;
  for (size_t i = 0; i < j.size(); ++i) {
    const auto& k = j[i];
    const std::string at = where + " key " + std::to_string(i);
    if (!k.is_array() || k.size() != 4) throw ClipError(at + " expects [time, x, y, z]");
    float v[4];
    for (size_t n = 0; n < 4; ++n) {
      if (!k[n].is_number() || !std::isfinite(k[n].get<double>()))
        throw ClipError(at + " holds something that is not a number");
      v[n] = k[n].get<float>();
    }
    if (v[0] < 0.0f || v[0] > length)
      throw ClipError(at + ": time " + std::to_string(v[0]) + " is outside the clip (0 to " + std::to_string(length) +
                      " s)");
    // Equal times are refused too: the samplers divide by the gap between neighbouring keys.
    if (v[0] <= last) throw ClipError(at + ": times must rise from key to key");
    last = v[0];
    make(v[0], math::Vec3(v[1], v[2], v[3]));
  }
}

}  // namespace

void prepareKeys(std::vector<RotationKey>& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    keys[i].value = glm::normalize(keys[i].value);
    keys[i].arc = 0.0f;
    keys[i].inverseSine = 0.0f;
    if (i == 0) continue;
    RotationKey& a = keys[i - 1];
    // q and -q are the same rotation. The comparison uses the predecessor after its own flip, so
    // the choice of sign carries along the track.
    if (glm::dot(a.value, keys[i].value) < 0.0f) keys[i].value = -keys[i].value;
    // Rounding can lift the dot product of two unit quaternions slightly above 1, where acos would
    // give NaN.
    const float c = std::min(1.0f, glm::dot(a.value, keys[i].value));
    a.arc = std::acos(c);
    a.inverseSine = a.arc > kSmallArc ? 1.0f / std::sin(a.arc) : 0.0f;
  }
}

math::Quat sampleRotation(const std::vector<RotationKey>& keys, float time) {
  if (keys.empty()) return math::kIdentity;
  const int i = keyBefore(keys, time);
  if (i < 0) return keys.front().value;
  if (i + 1 >= static_cast<int>(keys.size())) return keys.back().value;
  const RotationKey& a = keys[i];
  const RotationKey& b = keys[i + 1];
  const float t = std::clamp((time - a.time) / (b.time - a.time), 0.0f, 1.0f);
  // This test must come before the slerp, since inverseSine is 0 for such short arcs and would
  // scale the result to nothing.
  if (a.arc <= kSmallArc) return math::lerp(a.value, b.value, t);  // too close for the sines to tell
  // Slerp with the arc worked out once per key instead of once per sample.
  return (a.value * std::sin((1.0f - t) * a.arc) + b.value * std::sin(t * a.arc)) * a.inverseSine;
}

math::Vec3 samplePosition(const std::vector<PositionKey>& keys, float time) {
  if (keys.empty()) return math::Vec3(0.0f);
  const int i = keyBefore(keys, time);
  if (i < 0) return keys.front().value;
  if (i + 1 >= static_cast<int>(keys.size())) return keys.back().value;
  const PositionKey& a = keys[i];
  const PositionKey& b = keys[i + 1];
  return math::lerp(a.value, b.value, (time - a.time) / (b.time - a.time));
}

float clipTime(double normalizedTime, bool loop, float length) {
  if (!std::isfinite(normalizedTime) || normalizedTime <= 0.0) return 0.0f;
  // With a length of 2 s, a normalised time of 2.25 gives 0.5 s when looping and 2 s when not. A
  // looping state at exactly 1 is back at 0.
  const double phase = loop ? normalizedTime - std::floor(normalizedTime) : std::min(normalizedTime, 1.0);
  return static_cast<float>(phase) * length;
}

std::shared_ptr<const AnimationClip> parseClip(const nlohmann::json& j, const std::string& name, std::string& error) {
  error.clear();
  auto clip = std::make_shared<AnimationClip>();
  clip->name = name;
  try {
    if (!j.is_object()) throw ClipError("expects an object {\"length\": seconds, \"bones\": {...}}");
    for (const auto& [key, value] : j.items())
      if (key != "length" && key != "bones" && key != "$comment")
        throw ClipError("unknown key '" + key + "' (expects length, bones)");
    auto len = j.find("length");
    if (len == j.end() || !len->is_number() || !std::isfinite(len->get<double>()) || len->get<double>() <= 0.0)
      throw ClipError("'length' expects seconds above 0");
    // Stored before the bones are read, because readKeys checks key times against it.
    clip->length = len->get<float>();
    auto bones = j.find("bones");
    if (bones == j.end() || !bones->is_object() || bones->empty())
      throw ClipError("'bones' expects an object of bone names, each with rotation and/or position keys");
    for (const auto& [bone, channels] : bones->items()) {
      const std::string where = "bone '" + bone + "'";
      if (bone.empty()) throw ClipError("a bone needs a name");
      if (!channels.is_object() || channels.empty())
        throw ClipError(where + " expects {\"rotation\": [...], \"position\": [...]}");
      // A channel that the bone leaves out stays an empty vector, which the samplers turn into no
      // rotation or no offset from rest.
      BoneTrack track;
      track.bone = bone;
      for (const auto& [channel, keys] : channels.items()) {
        if (channel == "rotation")
          readKeys(keys, where + " rotation", clip->length, [&](float t, const math::Vec3& euler) {
            track.rotations.push_back({t, math::fromEuler(euler)});
          });
        else if (channel == "position")
          readKeys(keys, where + " position", clip->length, [&](float t, const math::Vec3& offset) {
            track.positions.push_back({t, offset});
          });
        else
          throw ClipError(where + ": unknown key '" + channel + "' (expects rotation, position)");
      }
      prepareKeys(track.rotations);
      clip->tracks.push_back(std::move(track));
    }
  } catch (const ClipError& e) {
    error = e.what();
    return nullptr;
  }
  return clip;
}

}  // namespace hw::animation
