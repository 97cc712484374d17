#include "render/renderer.h"

#include "platform/graphics/camera_settings.h"
#include "platform/graphics/sun_light.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_runtime.h"
#include "render/unit_meshes.h"

#include <GL/glew.h>

#include <cstddef>
#include <glm/gtc/type_ptr.hpp>

namespace hw::render {

namespace {

const char* kShapeVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec4 iColor;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  // Stretched shapes need the inverse transpose to keep normals square to their faces.
  vNormal = transpose(inverse(mat3(model))) * aNormal;
  vColor = iColor;
  gl_Position = uViewProjection * world;
}
)";

const char* kShapeFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
uniform vec3 uSunTravel;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  float diffuse = max(dot(n, -uSunTravel), 0.0);
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  vec3 lit = vColor.rgb * (ambient + uSunColor * diffuse);
  float fog = 1.0 - exp(-uFogDensity * length(vWorld - uEye));
  fragColor = vec4(mix(lit, uFogColor, clamp(fog, 0.0, 1.0)), vColor.a);
}
)";

// One triangle over the whole screen; each pixel's view ray picks the gradient.
const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uSkyColor;
uniform vec3 uHorizonColor;
out vec4 fragColor;
void main() {
  vec4 near = uInverseViewProjection * vec4(vNdc, -1.0, 1.0);
  vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
  float t = clamp(dir.y * 2.5, 0.0, 1.0);
  fragColor = vec4(mix(uHorizonColor, uSkyColor, sqrt(t)), 1.0);
}
)";

const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPositionSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec3 world = iPositionSize.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * iPositionSize.w;
  vCorner = aCorner;
  vColor = iColor;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

const char* kParticleFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float edge = 1.0 - smoothstep(0.3, 0.5, length(vCorner));
  if (edge <= 0.0) discard;
  fragColor = vec4(vColor.rgb, vColor.a * edge);
}
)";

unsigned compile(GLenum type, const char* source, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader compile failed: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

unsigned link(const char* vertex, const char* fragment, std::string& error) {
  GLuint v = compile(GL_VERTEX_SHADER, vertex, error);
  if (!v) return 0;
  GLuint f = compile(GL_FRAGMENT_SHADER, fragment, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shader link failed: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

GLint at(unsigned program, const char* name) { return glGetUniformLocation(program, name); }
void setVec3(unsigned program, const char* name, const math::Vec3& v) { glUniform3fv(at(program, name), 1, glm::value_ptr(v)); }
void setMat4(unsigned program, const char* name, const math::Mat4& m) {
  glUniformMatrix4fv(at(program, name), 1, GL_FALSE, glm::value_ptr(m));
}
math::Vec3 rgb(const math::Vec4& c) { return {c.r, c.g, c.b}; }

const void* offsetOf(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

}  // namespace

CameraView cameraViewOf(const scene::SceneRuntime& runtime, float aspect) {
  graphics::CameraSettings defaults;
  const graphics::CameraSettings* settings = &defaults;
  math::Vec3 eye{0.0f, 3.0f, -8.0f};
  math::Quat rotation = math::lookRotation(math::Vec3(0.0f, 1.0f, 0.0f) - eye);
  if (const scene::SceneObject* cam = runtime.camera()) {
    eye = cam->position();
    rotation = cam->rotation();
    if (const auto* s = cam->component<graphics::CameraSettings>()) settings = s;
  }
  const float fov = glm::clamp(settings->fieldOfView, 1.0f, 179.0f);
  const float nearClip = settings->nearClip > 0.0f ? settings->nearClip : 0.1f;
  const float farClip = settings->farClip > nearClip ? settings->farClip : nearClip + 1000.0f;
  CameraView v;
  v.eye = eye;
  v.right = rotation * math::kRight;
  v.up = rotation * math::kUp;
  // The world is left-handed with +Z forward, which is exactly the view space of the LH
  // projection: no flip between them.
  v.view = glm::inverse(glm::translate(math::Mat4(1.0f), eye) * glm::mat4_cast(rotation));
  v.projection = glm::perspectiveLH_NO(glm::radians(fov), aspect > 0.0f ? aspect : 1.0f, nearClip, farClip);
  return v;
}

Renderer::~Renderer() { release(); }

bool Renderer::init(std::string& error) {
  shapeProgram_ = link(kShapeVertex, kShapeFragment, error);
  if (shapeProgram_) skyProgram_ = link(kSkyVertex, kSkyFragment, error);
  if (skyProgram_) particleProgram_ = link(kParticleVertex, kParticleFragment, error);
  if (!particleProgram_) {
    release();
    return false;
  }

  for (size_t k = 0; k < kMeshKindCount; ++k) {
    const MeshData data = makeUnitMesh(static_cast<MeshKind>(k));
    Mesh& m = meshes_[k];
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vertexBuffer);
    glGenBuffers(1, &m.indexBuffer);
    glGenBuffers(1, &m.instanceBuffer);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), offsetOf(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), offsetOf(offsetof(MeshVertex, normal)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    m.indexCount = static_cast<int>(data.indices.size());
    glBindBuffer(GL_ARRAY_BUFFER, m.instanceBuffer);
    for (GLuint col = 0; col < 4; ++col) {
      glEnableVertexAttribArray(2 + col);
      glVertexAttribPointer(2 + col, 4, GL_FLOAT, GL_FALSE, sizeof(ShapeInstance),
                            offsetOf(offsetof(ShapeInstance, model) + col * sizeof(math::Vec4)));
      glVertexAttribDivisor(2 + col, 1);
    }
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(ShapeInstance), offsetOf(offsetof(ShapeInstance, color)));
    glVertexAttribDivisor(6, 1);
  }

  glGenVertexArrays(1, &skyVao_);

  const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
  glGenVertexArrays(1, &particleVao_);
  glGenBuffers(1, &particleQuad_);
  glGenBuffers(1, &particleInstances_);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleQuad_);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, particleInstances_);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), offsetOf(offsetof(ParticleInstance, position)));
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), offsetOf(offsetof(ParticleInstance, color)));
  glVertexAttribDivisor(2, 1);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  ready_ = true;
  return true;
}

void Renderer::release() {
  for (Mesh& m : meshes_) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    for (unsigned* b : {&m.vertexBuffer, &m.indexBuffer, &m.instanceBuffer})
      if (*b) glDeleteBuffers(1, b);
    m = Mesh{};
  }
  if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
  if (particleVao_) glDeleteVertexArrays(1, &particleVao_);
  for (unsigned* b : {&particleQuad_, &particleInstances_})
    if (*b) glDeleteBuffers(1, b);
  for (unsigned* p : {&shapeProgram_, &skyProgram_, &particleProgram_})
    if (*p) glDeleteProgram(*p);
  skyVao_ = particleVao_ = particleQuad_ = particleInstances_ = 0;
  shapeProgram_ = skyProgram_ = particleProgram_ = 0;
  ready_ = false;
}

void Renderer::draw(const scene::SceneRuntime& runtime, int width, int height) {
  stats_ = {};
  if (!ready_ || width <= 0 || height <= 0) return;
  batches_.collect(runtime);
  const CameraView view = cameraViewOf(runtime, static_cast<float>(width) / static_cast<float>(height));

  glViewport(0, 0, width, height);
  glDisable(GL_CULL_FACE);  // the unit meshes are closed and lit from their normals; winding is not relied on
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawSky(view, runtime);
  drawShapes(view, runtime);
  drawParticles(view);
  glBindVertexArray(0);
  glUseProgram(0);
  stats_.shapes = batches_.shapeCount();
  stats_.particles = batches_.particles().size();
}

void Renderer::drawSky(const CameraView& view, const scene::SceneRuntime& runtime) {
  graphics::CameraSettings defaults;
  const graphics::CameraSettings* s = &defaults;
  if (const scene::SceneObject* cam = runtime.camera())
    if (const auto* own = cam->component<graphics::CameraSettings>()) s = own;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glUseProgram(skyProgram_);
  setMat4(skyProgram_, "uInverseViewProjection", glm::inverse(view.projection * view.view));
  setVec3(skyProgram_, "uSkyColor", rgb(s->skyColor));
  setVec3(skyProgram_, "uHorizonColor", rgb(s->horizonColor));
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
}

void Renderer::drawShapes(const CameraView& view, const scene::SceneRuntime& runtime) {
  graphics::SunLight defaultSun;
  const graphics::SunLight* sun = &defaultSun;
  math::Vec3 sunTravel = glm::normalize(defaultSun.direction);
  if (const auto* found = runtime.findComponent<graphics::SunLight>(); found && found->isActiveAndEnabled()) {
    sun = found;
    sunTravel = found->worldDirection();
  }
  graphics::CameraSettings defaults;
  const graphics::CameraSettings* cs = &defaults;
  if (const scene::SceneObject* cam = runtime.camera())
    if (const auto* own = cam->component<graphics::CameraSettings>()) cs = own;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  // Translucent material colours blend over what is already drawn; opaque ones are unaffected.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(shapeProgram_);
  setMat4(shapeProgram_, "uViewProjection", view.projection * view.view);
  setVec3(shapeProgram_, "uSunTravel", sunTravel);
  setVec3(shapeProgram_, "uSunColor", rgb(sun->color) * sun->intensity);
  setVec3(shapeProgram_, "uSkyAmbient", rgb(sun->skyAmbient));
  setVec3(shapeProgram_, "uGroundAmbient", rgb(sun->groundAmbient));
  setVec3(shapeProgram_, "uEye", view.eye);
  setVec3(shapeProgram_, "uFogColor", rgb(cs->horizonColor));
  glUniform1f(at(shapeProgram_, "uFogDensity"), std::max(0.0f, cs->fogDensity));

  for (size_t k = 0; k < kMeshKindCount; ++k) {
    const auto& instances = batches_.shapes(static_cast<MeshKind>(k));
    if (instances.empty()) continue;
    const Mesh& m = meshes_[k];
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.instanceBuffer);
    // Orphan the old storage so the driver need not wait for last frame's draw.
    const auto bytes = static_cast<GLsizeiptr>(instances.size() * sizeof(ShapeInstance));
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, instances.data());
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(instances.size()));
    ++stats_.drawCalls;
    ++stats_.shapeDrawCalls;
  }
}

void Renderer::drawParticles(const CameraView& view) {
  const auto& particles = batches_.particles();
  if (particles.empty()) return;
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);  // soft billboards overlap each other in any order
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(particleProgram_);
  setMat4(particleProgram_, "uViewProjection", view.projection * view.view);
  setVec3(particleProgram_, "uCameraRight", view.right);
  setVec3(particleProgram_, "uCameraUp", view.up);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleInstances_);
  const auto bytes = static_cast<GLsizeiptr>(particles.size() * sizeof(ParticleInstance));
  glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, particles.data());
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(particles.size()));
  glDepthMask(GL_TRUE);
  ++stats_.drawCalls;
}

}  // namespace hw::render

// The sanitizers' leak check reads this list (when they are built in). D-Bus, which SDL starts
// for the desktop session, keeps a buffer it never frees; that is not ours to fix.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }  // NOLINT(bugprone-reserved-identifier)
