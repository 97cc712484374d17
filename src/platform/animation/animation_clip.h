#pragma once
// A clip: keyframed local rotations and positions per bone, read from
// content/animations/clips/NAME.json (docs/animation-format.md). Values are relative to the
// bone's rest pose: a rotation key turns the bone from its rest rotation, a position key is
// an offset from its rest position. So one clip fits figures of different proportions.

#include "platform/math/math.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

namespace hw::animation {

struct RotationKey {
  float time = 0.0f;  // seconds into the clip
  math::Quat value{1.0f, 0.0f, 0.0f, 0.0f};
  // Of the arc to the next key, filled by prepareKeys: its angle (radians) and 1 / sin of it.
  float arc = 0.0f;
  float inverseSine = 0.0f;
};

/// Puts each key in the same hemisphere as the one before (so slerp takes the short way) and
/// works out the arcs sampling needs. parseClip does this; keys built in code need it too.
void prepareKeys(std::vector<RotationKey>& keys);

struct PositionKey {
  float time = 0.0f;  // seconds into the clip
  math::Vec3 value{0.0f};
};

struct BoneTrack {
  std::string bone;                    // the bone object's name
  std::vector<RotationKey> rotations;  // ascending times; empty: the rest rotation
  std::vector<PositionKey> positions;  // ascending times; empty: the rest position
};

struct AnimationClip {
  std::string name;
  float length = 1.0f;  // seconds, above 0
  std::vector<BoneTrack> tracks;
};

/// Rotation of a track at `time` (seconds, already wrapped or clamped into the clip): the
/// first key before the first, the last after the last, slerp between neighbours.
math::Quat sampleRotation(const std::vector<RotationKey>& keys, float time);
/// Position of a track at `time`: as sampleRotation, with lerp.
math::Vec3 samplePosition(const std::vector<PositionKey>& keys, float time);

/// Maps a state's normalised time (passes of the state, 0 = its start) to seconds of a clip of
/// `length`: a looping state wraps into the clip, any other holds at its end.
float clipTime(double normalizedTime, bool loop, float length);

/// Parses a clip file's JSON. On failure `error` says what is wrong and where; the result is null.
std::shared_ptr<const AnimationClip> parseClip(const nlohmann::json& j, const std::string& name, std::string& error);

}  // namespace hw::animation
