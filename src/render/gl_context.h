#pragma once
// What the window asks of the GL context before it is made: version, buffers and samples.

#include "render/quality.h"

namespace hw::render {

/// Sets SDL's GL attributes for the next window; call after video starts and before the
/// window is created.
void requestGlContext(Quality quality);

}  // namespace hw::render
