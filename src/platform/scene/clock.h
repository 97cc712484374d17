#pragma once

namespace hw::scene {

/// Frame timing. Scaled time drives behaviours, delayed calls, sequences and physics.
struct Clock {
  float deltaTime = 0.0f;           // seconds of scaled time this frame (fixed step inside physics steps)
  float unscaledDeltaTime = 0.0f;   // seconds of real frame time
  float timeScale = 1.0f;           // 0 pauses scaled time
  double time = 0.0;                // scaled seconds since the run started
  double unscaledTime = 0.0;        // real seconds since the run started
  float fixedDeltaTime = 0.02f;     // seconds per physics step
  double fixedTime = 0.0;           // scaled time of the last physics step
  long long frameCount = 0;         // frames completed
  float maximumDeltaTime = 0.3333f; // a longer frame is taken as this long (a stall must not explode the physics)
};

}  // namespace hw::scene
