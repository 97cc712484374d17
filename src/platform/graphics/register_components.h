#pragma once

namespace hw::graphics {

/// Adds ShapeRenderer, ParticleBurst, CameraSettings, SunLight and LineShape to the
/// component registry so scene files can name them. Safe to call more than once.
void registerComponents();

}  // namespace hw::graphics
