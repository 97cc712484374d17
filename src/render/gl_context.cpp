/*
 * Sets SDL's attributes for a double-buffered OpenGL 3.3 core context with a depth buffer and
 * optional multisampling.
 */
#include "render/gl_context.h"

#include <SDL.h>

namespace hw::render {

void requestGlContext(Quality quality) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  const int samples = withoutParts(qualitySettings(effectiveQuality(quality))).msaaSamples;
  // Zero samples turns the multisample buffer off; four would give one buffer with four samples.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

}  // namespace hw::render
