/*
 * Draws a frame of the scene with OpenGL: the sun's shadow map first, when the quality has one,
 * then the sky, the shapes and the particles into the window. init builds the shader programs and
 * the mesh buffers and must succeed before draw does anything; release undoes it. In a frame, draw
 * has batches_ collect the scene's shapes by mesh kind, and the shadow pass and the picture pass
 * each cull those lists into the same scratch vectors and draw what is left instanced. The
 * settings choose between a plain shader and a lit one compiled in variants. All of this needs a
 * current GL context.
 */
#include "render/renderer.h"

#include "platform/graphics/camera_settings.h"
#include "platform/graphics/sun_light.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_runtime.h"
#include "render/look/materials.h"
#include "render/look/time_of_day.h"
#include "render/look/view_volume.h"
#include "render/unit_meshes.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <glm/gtc/type_ptr.hpp>

namespace hw::render {

namespace {

// The low quality's shapes: lit in the colours as authored, as the game always looked; the
// cheapest per pixel on a software GL.
const char* kPlainVertex = R"(#version 330 core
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
  // Stretched shapes need the inverse transpose to keep normals square to their faces: for a
  // rotation times a stretch, the model matrix over the squared stretch (no inverse per vertex).
  mat3 m3 = mat3(model);
  vNormal = m3 * (aNormal / max(vec3(dot(m3[0], m3[0]), dot(m3[1], m3[1]), dot(m3[2], m3[2])), vec3(1e-12)));
  vColor = iColor;
  gl_Position = uViewProjection * world;
}
)";

// Ambient light runs from the ground's colour to the sky's with the height of the normal: n.y of
// -1 gives the ground's, 0 an even mix, 1 the sky's. uSunTravel is the way the light goes, hence
// the minus in the diffuse term. Fog is 1 - exp(-density * distance): a density of 0.01 at 100
// metres gives 0.63 of the fog colour.
const char* kPlainFragment = R"(#version 330 core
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

// Passes on the untransformed position and normal as well, so the fragment shader can place
// details relative to the shape itself. vLook is flat because its x is a material number, which
// must not be interpolated. Locations 2 to 7 have to match what instanceAttributes sets up in
// init. The normal's shortcut by example: for a stretch of 2 along x, (1, 1, 0) over the squared
// stretch is (0.25, 1, 0), and times the matrix (0.5, 1, 0), just what the inverse transpose
// gives.
const char* kShapeVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iLook;
uniform mat4 uViewProjection;
uniform mat4 uSunViewProjection;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
out vec3 vLocal;
out vec3 vLocalNormal;
out vec4 vShadow;
flat out vec4 vLook;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  // Stretched shapes need the inverse transpose to keep normals square to their faces; for a
  // rotation times a stretch that is the model matrix over the squared stretch, far cheaper
  // per vertex than an inverse.
  mat3 m3 = mat3(model);
  vec3 stretch2 = vec3(dot(m3[0], m3[0]), dot(m3[1], m3[1]), dot(m3[2], m3[2]));
  vNormal = m3 * (aNormal / max(stretch2, vec3(1e-12)));
  vColor = iColor;
  vLocal = aPosition;
  vLocalNormal = aNormal;
  vLook = iLook;
  // Looked up a little off the surface, so a face does not shadow itself.
  vShadow = uSunViewProjection * vec4(world.xyz + normalize(vNormal) * 0.06, 1.0);
  gl_Position = uViewProjection * world;
}
)";

// Colours in the scene are authored as seen (sRGB); light adds up in linear terms (the light
// uniforms arrive linear), is rolled off softly above a knee instead of clipping, and goes
// back to sRGB at the end. Built in variants (see litProgram): SET 1 paints building walls, 2 the
// ground, pavements and road, 0 every other material; SHADOW_TAPS 0, 1 or 4 lookups. A software GL runs every
// branch of a shader for every pixel, so what a draw does not need is compiled out.
const char* kShapeFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
in vec3 vLocal;
in vec3 vLocalNormal;
in vec4 vShadow;
flat in vec4 vLook;
uniform vec3 uSunTravel;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uSkyColor;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uNight;
uniform float uShadowTexel;
uniform sampler2DShadow uShadowMap;
out vec4 fragColor;

// A gamma of 2 stands in for the sRGB curve: within a few levels of it, and a square and a
// square root cost far less than two powers per pixel on a software GL.
vec3 toLinear(vec3 c) { return c * c; }
vec3 toScreen(vec3 c) { return sqrt(max(c, vec3(0.0))); }
vec3 toneMap(vec3 x) {
  vec3 over = max(x - 0.7, vec3(0.0));
  return min(x, vec3(0.7)) + 0.3 * (1.0 - exp(-over / 0.3));
}
float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

float sunShadow() {
  vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  vec2 edge = abs(p.xy - 0.5) * 2.0;
  float outside = max(edge.x, edge.y);
  if (outside >= 1.0 || p.z >= 1.0) return 1.0;
#if SHADOW_TAPS <= 1
  float lit = texture(uShadowMap, p);
#else
  float d = uShadowTexel * 0.75;
  float lit = 0.25 * (texture(uShadowMap, p + vec3(-d, -d, 0.0)) + texture(uShadowMap, p + vec3(d, -d, 0.0)) +
                      texture(uShadowMap, p + vec3(-d, d, 0.0)) + texture(uShadowMap, p + vec3(d, d, 0.0)));
#endif
  return mix(lit, 1.0, smoothstep(0.8, 1.0, outside));
}

#if SET == 1
// Walls: a ground floor of doors and shop windows, then floors of windows between ledges.
// Past the distance where a window is a few pixels wide the pattern fades to its average,
// which keeps far blocks from shimmering.
vec3 facade(vec3 base, vec3 n, vec3 w, float style, out float glow) {
  glow = 0.0;
  if (abs(n.y) > 0.5) return base * 0.82;
  vec3 t = normalize(vec3(n.z, 0.0, -n.x));
  float u = dot(w, t) + style * 17.0;
  float v = w.y - 0.15;
  int kind = int(style * 3.0);
  float bay = kind == 0 ? 3.0 : (kind == 1 ? 2.4 : 2.0);
  float storey = kind == 2 ? 3.6 : 3.2;
  float winW = kind == 0 ? 0.84 : (kind == 1 ? 0.5 : 0.42);
  float winH = kind == 0 ? 0.6 : (kind == 1 ? 0.5 : 0.62);
  vec2 cell = vec2(u / bay, v / storey);
  vec2 f = fract(cell);
  float blur = clamp(max(length(fwidth(cell)) * 3.0 - 0.6, 0.0), 0.0, 1.0);
  vec3 glass = mix(vec3(0.13, 0.17, 0.22), uSkyColor * 0.75, 0.25 + 0.35 * style);
  vec3 wall = base * (0.94 + 0.06 * hash(floor(cell.yy)));
  vec3 col = wall;
  if (v < storey) {
    float g = fract(u / (bay * 2.0));
    bool door = abs(g - 0.5) < 0.09 && v < 2.3;
    bool shop = !door && abs(g - 0.5) > 0.16 && abs(g - 0.5) < 0.45 && v > 0.6 && v < 2.6;
    if (door) col = vec3(0.28, 0.19, 0.12);
    else if (shop) {
      col = glass * 1.1;
      glow = 0.25 + 0.75 * uNight;
    } else if (v > 2.75) col = base * 0.55;  // the fascia over the shops
  } else {
    bool window = abs(f.x - 0.5) < winW * 0.5 && f.y > 0.28 && f.y < 0.28 + winH;
    bool sill = abs(f.x - 0.5) < winW * 0.5 + 0.04 && f.y > 0.22 && f.y < 0.28;
    float ledge = kind == 1 ? step(f.y, 0.05) : 0.0;
    if (window) {
      float h = hash(floor(cell) + style * 31.0);
      col = glass * (0.8 + 0.4 * h);
      glow = step(0.78, h) * uNight;
    } else if (sill) col = base * 1.15;
    col = mix(col, base * 0.72, ledge);
    vec3 average = mix(wall, glass, winW * winH * 0.9);
    col = mix(col, average, blur);
    glow *= 1.0 - blur;
  }
  // The foot of a wall gets less sky.
  col *= mix(0.62, 1.0, smoothstep(0.0, 1.6, v));
  return col;
}
#endif

void main() {
  vec3 n = normalize(vNormal);
  int material = int(vLook.x + 0.5);
  vec3 base = vColor.rgb;
  float glow = 0.0;
  float fogScale = 1.0;
  float shine = 0.0;
#if SET == 1
  base = facade(base, n, vWorld, vLook.y, glow);
  shine = glow > 0.0 ? 0.0 : 0.15;
#elif SET == 2
  if (material == 4) {
    float m = sin(vWorld.x * 0.21) * sin(vWorld.z * 0.17) + 0.5 * sin(vWorld.x * 0.73 + vWorld.z * 0.61);
    base *= 0.92 + 0.08 * m;
  } else if (material == 5 && n.y > 0.5) {
    vec2 tile = fract(vWorld.xz / 1.4);
    vec2 fw = fwidth(vWorld.xz / 1.4);
    float joint = max(1.0 - smoothstep(0.0, 0.03 + fw.x, min(tile.x, 1.0 - tile.x)),
                      1.0 - smoothstep(0.0, 0.03 + fw.y, min(tile.y, 1.0 - tile.y)));
    base *= 1.0 - 0.16 * joint * (1.0 - clamp(length(fw) * 2.0, 0.0, 1.0));
  } else if (material == 6) {
    base *= 0.95 + 0.05 * sin(vWorld.x * 0.09 + 1.3) * sin(vWorld.z * 0.11);
  }
#else
  if (material == 2) {
    float along = vLook.y < 1.0 ? vLocalNormal.x : vLocalNormal.z;
    bool lit = vLook.z == 0.0 ? abs(along) > 0.5 : along * vLook.z > 0.5;
    if (lit) glow = 1.6;
    else base = vec3(0.07, 0.07, 0.08);
  } else if (material == 3) {
    glow = vLook.y * (0.8 + 1.2 * uNight);
  } else if (material == 7) {
    float clump = 0.5 + 0.5 * sin(vLocal.x * 13.0) * sin(vLocal.y * 11.0 + 1.0) * sin(vLocal.z * 12.0 + 2.0);
    base *= 0.78 + 0.34 * clump;
  } else if (material == 8) {
    float facing = clamp(1.0 - abs(dot(normalize(uEye - vWorld), n)), 0.0, 1.0);
    base = mix(base, uSkyColor, 0.25 + 0.6 * pow(facing, 4.0));
    fogScale = 0.7;
  } else if (material == 9) {
    fogScale = 0.45;
  } else if (material == 10 && abs(vLocalNormal.z) > 0.5) {
    if (max(abs(vLocal.x), abs(vLocal.y)) > 0.4) base = vec3(0.92);
  } else if (material == 11) {
    // A vehicle's glass: a whole pane (look.y 1), or the windows round a cabin's sides between
    // its pillars, under a roof of the body colour. Tinted and reflecting the sky more the
    // flatter it is seen by day; lit from within at evening.
    bool pane = vLook.y > 0.5;
    if (!pane && abs(vLocalNormal.y) < 0.5) {
      bool side = abs(vLocalNormal.x) > 0.5;
      float across = side ? vLocal.z : vLocal.x;
      pane = abs(across) < 0.44 && vLocal.y > -0.3 && vLocal.y < 0.38 && (!side || abs(across) > 0.03);
    }
    if (pane) {
      float facing = clamp(1.0 - abs(dot(normalize(uEye - vWorld), n)), 0.0, 1.0);
      vec3 glass = mix(vec3(0.09, 0.12, 0.16), uSkyColor, 0.18 + 0.6 * facing * facing);
      base = mix(glass, vec3(0.95, 0.78, 0.5), 0.6 * uNight);
      glow = 0.9 * uNight;
    }
  }
#endif
  float diffuse = max(dot(n, -uSunTravel), 0.0);
#if SHADOW_TAPS > 0
  if (diffuse > 0.0 && material != 9) diffuse *= sunShadow();
#endif
  vec3 albedo = toLinear(base);
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  vec3 lit = albedo * (ambient + uSunColor * diffuse);
#if SET == 1
  if (shine > 0.0) {
    vec3 h = normalize(normalize(uEye - vWorld) - uSunTravel);
    lit += uSunColor * shine * pow(max(dot(n, h), 0.0), 40.0) * diffuse;
  }
#endif
  lit += albedo * glow;
  float fog = clamp(1.0 - exp(-uFogDensity * fogScale * length(vWorld - uEye)), 0.0, 1.0);
  // Fog blends as seen, as the sky's horizon does, so far blocks fade into it evenly.
  fragColor = vec4(mix(toScreen(toneMap(lit)), uFogColor, fog), vColor.a);
}
)";

// Depth needs positions alone, so this reads locations 0 and 2 to 5 of the same vertex layout as
// the shapes and leaves out normal, colour and look. It must be given the same sun matrix as
// kShapeVertex, or the lookups would land elsewhere in the map.
const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
uniform mat4 uSunViewProjection;
void main() {
  gl_Position = uSunViewProjection * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)";

// Empty because the shadow framebuffer has no colour attachment; the depth is written without the
// shader's help.
const char* kDepthFragment = R"(#version 330 core
void main() {}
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

// A pixel's view ray is the difference between its points on the far and near planes, both brought
// back to the world by the inverse matrix. The full sky colour is reached at dir.y 0.4, about 24
// degrees up, and the square root makes the gradient leave the horizon fast: at dir.y 0.1, t is
// 0.25 and the mix already 0.5. Below the horizon t stays 0. The sun's disc is full within about
// 1.8 degrees of its centre (cosine 0.9995) and fades out by 2.6.
const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uSkyColor;
uniform vec3 uHorizonColor;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform int uSunDisc;
out vec4 fragColor;
void main() {
  vec4 near = uInverseViewProjection * vec4(vNdc, -1.0, 1.0);
  vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
  float t = clamp(dir.y * 2.5, 0.0, 1.0);
  vec3 sky = mix(uHorizonColor, uSkyColor, sqrt(t));
  if (uSunDisc != 0) {
    // A disc with a soft halo round it, warmer near the horizon.
    float c = max(dot(dir, uToSun), 0.0);
    float disc = smoothstep(0.9990, 0.9995, c);
    sky += uSunColor * (0.35 * pow(c, 24.0) + 0.12 * pow(c, 4.0)) * (1.0 - t * 0.5);
    sky = mix(sky, vec3(1.0, 0.97, 0.9), disc);
  }
  fragColor = vec4(sky, 1.0);
}
)";

// Lays the corners, which run from -0.5 to 0.5, along the camera's right and up axes, so the quad
// faces the picture plane from any view. iPositionSize.w is therefore its side length in world
// units, and it shrinks with distance like other things.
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

// The length of vCorner is 0.5 at the middle of a side and 0.71 at a corner, so a fade that ends
// at 0.5 leaves a round spot and the square outline does not show.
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

// On success the caller owns the shader. On failure this returns 0, with the driver's log in
// error, cut to fit the buffer, and the shader object already deleted.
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

// Returns a program the caller owns, or 0 with error set and nothing left behind, whichever of the
// three steps failed.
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
  // An attached shader that is deleted lives on until its program goes, so deleting the program
  // later frees the shaders too.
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

constexpr int kTaps[] = {0, 1, 4};  // the shadow lookups the lit shader is built for
constexpr int kTapChoices = 3;
constexpr int kMaterialSets = 3;     // the lit shader's variants: everything else, walls, ground
// A shape with a bounding radius of 0.5 metres falls below this beyond 25 metres (0.5 / 0.02).
constexpr float kCoarseBelow = 0.02f;       // bounding radius over distance: about 12 pixels across at 720 lines
constexpr float kSmallestCaster = 0.3f;     // metres of bounding radius: hands, hair and eyes cast no shadow

// The material travels as a float in the instance data, so the enum's values are cast to float to
// compare. Shapes that match are drawn with the SET 2 variant of the lit shader.
bool groundMaterial(float material) {
  using look::Material;
  return material == static_cast<float>(Material::Ground) || material == static_cast<float>(Material::Paving) ||
         material == static_cast<float>(Material::Asphalt);
}

// Gives -1 for a name the program does not have, or one dropped as unused. The glUniform calls
// ignore -1, so drawShapes can set the same names on each lit variant, whatever was compiled out
// of it.
GLint at(unsigned program, const char* name) { return glGetUniformLocation(program, name); }
// glUniform writes to the program in use, and the argument here serves just to look up the name,
// so glUseProgram with the same program must come first.
void setVec3(unsigned program, const char* name, const math::Vec3& v) { glUniform3fv(at(program, name), 1, glm::value_ptr(v)); }
void setMat4(unsigned program, const char* name, const math::Mat4& m) {
  glUniformMatrix4fv(at(program, name), 1, GL_FALSE, glm::value_ptr(m));
}
math::Vec3 rgb(const math::Vec4& c) { return {c.r, c.g, c.b}; }
// Has to agree with toLinear in kShapeFragment, or lights and surfaces would be on different
// scales.
math::Vec3 linear(const math::Vec3& c) { return c * c; }  // the shader's gamma of 2

// While a buffer is bound, GL reads the pointer argument of glVertexAttribPointer as a byte offset
// into that buffer.
const void* offsetOf(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

}  // namespace

// Without a camera object the view stands at (0, 3, -8) and looks at (0, 1, 0); a camera without
// CameraSettings keeps its own place and takes the default settings.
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
  // These three lines keep the projection from degenerating, as it would with an angle of 0 or 180
  // degrees or with a far plane that is not beyond the near one. A nearClip of -1 with a farClip
  // of 0.05, for instance, becomes 0.1 and 1000.1.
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

// After a failed init the names are already zero and this deletes nothing; after a successful one
// the GL context must still be current here.
Renderer::~Renderer() { release(); }

// The light of one frame, after the time of day has been applied. draw works it out once and hands
// it to the passes, so sky, shadows and shapes agree on where the sun is.
struct Renderer::Sun {
  look::Lighting light;
  math::Vec3 travel;  // light.sunTravel
};

// Each program is linked only if the one before it succeeded, so error holds the first failure.
// The meshes are uploaded after the last program is there; until then a failure releases what was
// made and returns false.
bool Renderer::init(std::string& error) {
  error.clear();
  // Nine programs, three numbers of lookups for each of three material sets, stored set by set:
  // set 1 with 4 lookups goes to 1 * 3 + 2 = 5, the same sum litProgram uses to find it.
  for (int set = 0; set < kMaterialSets && error.empty(); ++set)
    for (int t = 0; t < kTapChoices && error.empty(); ++t) {
      // GLSL wants #version before the defines, so kShapeFragment carries no version line of its
      // own and gets it here.
      const std::string fragment = "#version 330 core\n#define SET " + std::to_string(set) + "\n#define SHADOW_TAPS " +
                                   std::to_string(kTaps[t]) + "\n" + kShapeFragment;
      litPrograms_[static_cast<size_t>(set) * kTapChoices + static_cast<size_t>(t)] = link(kShapeVertex, fragment.c_str(), error);
    }
  if (error.empty()) plainProgram_ = link(kPlainVertex, kPlainFragment, error);
  if (plainProgram_) skyProgram_ = link(kSkyVertex, kSkyFragment, error);
  if (skyProgram_) particleProgram_ = link(kParticleVertex, kParticleFragment, error);
  if (particleProgram_) depthProgram_ = link(kDepthVertex, kDepthFragment, error);
  if (!depthProgram_ || !error.empty()) {
    release();
    return false;
  }

  // Describes ShapeInstance to the vertex array and the array buffer bound at the moment, so both
  // must be bound before the call. A matrix does not fit one attribute: its four columns take
  // locations 2 to 5, each one Vec4 after the last. The divisor of 1 moves on once per instance
  // instead of once per vertex.
  const auto instanceAttributes = [] {
    for (GLuint col = 0; col < 4; ++col) {
      glEnableVertexAttribArray(2 + col);
      glVertexAttribPointer(2 + col, 4, GL_FLOAT, GL_FALSE, sizeof(ShapeInstance),
                            offsetOf(offsetof(ShapeInstance, model) + col * sizeof(math::Vec4)));
      glVertexAttribDivisor(2 + col, 1);
    }
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(ShapeInstance), offsetOf(offsetof(ShapeInstance, color)));
    glVertexAttribDivisor(6, 1);
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(ShapeInstance), offsetOf(offsetof(ShapeInstance, look)));
    glVertexAttribDivisor(7, 1);
  };
  // Each mesh has two arrays: the picture's (fine mesh, instances culled to the camera) and
  // the shadow map's (coarse mesh, instances culled to the sun's box).
  const auto upload = [&](const MeshData& data, unsigned& vao, unsigned& vertices, unsigned& indices, unsigned& instances) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vertices);
    glGenBuffers(1, &indices);
    glGenBuffers(1, &instances);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), offsetOf(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), offsetOf(offsetof(MeshVertex, normal)));
    // The index buffer's binding is stored in the vertex array, so it is made while vao is bound,
    // and drawing later needs to bind just the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)), data.indices.data(),
                 GL_STATIC_DRAW);
    // glVertexAttribPointer records the array buffer bound at the call, so this switch has to come
    // after the position and normal and before instanceAttributes. The buffer has no storage yet;
    // the passes fill it as they draw.
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    instanceAttributes();
    return static_cast<int>(data.indices.size());
  };
  for (size_t k = 0; k < kMeshKindCount; ++k) {
    Mesh& m = meshes_[k];
    const auto kind = static_cast<MeshKind>(k);
    m.indexCount = upload(makeUnitMesh(kind), m.vao, m.vertexBuffer, m.indexBuffer, m.instanceBuffer);
    m.coarseIndexCount =
        upload(makeUnitMesh(kind, true), m.coarseVao, m.coarseVertexBuffer, m.coarseIndexBuffer, m.coarseInstanceBuffer);
  }

  // The sky's triangle comes from gl_VertexID and has no attributes, but a core profile still
  // needs some vertex array bound to draw.
  glGenVertexArrays(1, &skyVao_);

  // A unit square about the origin as two triangles; kParticleVertex scales it by the particle's
  // size.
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
  // Four floats from position on: the shader takes the first three as the place and the fourth as
  // the size, so the two must lie next to each other in ParticleInstance.
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), offsetOf(offsetof(ParticleInstance, position)));
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), offsetOf(offsetof(ParticleInstance, color)));
  glVertexAttribDivisor(2, 1);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  // The sampler is tied to texture unit 0, where drawShapes binds the shadow map. Once is enough,
  // because a program keeps its uniform values until they are set again.
  for (unsigned p : litPrograms_) {
    glUseProgram(p);
    glUniform1i(at(p, "uShadowMap"), 0);
  }
  glUseProgram(0);
  ready_ = true;
  return true;
}

// Keeps the present map if size and filter are unchanged, otherwise drops it and builds a new,
// still empty one. On failure the names and shadowSize_ are left at 0, so drawShapes goes without
// shadows and the next call tries again.
bool Renderer::ensureShadowMap(int size, bool smooth) {
  if (shadowSize_ == size && shadowSmooth_ == smooth && shadowFramebuffer_) return true;
  shadowSmooth_ = smooth;
  if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
  if (shadowFramebuffer_) glDeleteFramebuffers(1, &shadowFramebuffer_);
  shadowTexture_ = shadowFramebuffer_ = 0;
  shadowSize_ = 0;
  glGenTextures(1, &shadowTexture_);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  // Linear filtering on a comparison texture gives a 2x2 filtered edge for one lookup; it
  // costs four reads a pixel on a software GL, so the one-lookup quality reads one.
  const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With comparison on, a lookup through sampler2DShadow gives 1 where the point is no further
  // from the sun than the stored depth, and 0 where something stands nearer to the sun.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFramebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
  // There is no colour attachment, and with these two left at their defaults OpenGL 3.3 would call
  // the framebuffer incomplete.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!complete) {
    glDeleteTextures(1, &shadowTexture_);
    glDeleteFramebuffers(1, &shadowFramebuffer_);
    shadowTexture_ = shadowFramebuffer_ = 0;
    return false;
  }
  shadowSize_ = size;
  return true;
}

// Deletes what exists and sets the names back to 0, so a second run finds nothing to delete. With
// ready_ false, draw returns early until init has succeeded again.
void Renderer::release() {
  for (Mesh& m : meshes_) {
    for (unsigned* a : {&m.vao, &m.coarseVao})
      if (*a) glDeleteVertexArrays(1, a);
    for (unsigned* b : {&m.vertexBuffer, &m.indexBuffer, &m.instanceBuffer, &m.coarseInstanceBuffer, &m.coarseVertexBuffer,
                        &m.coarseIndexBuffer})
      if (*b) glDeleteBuffers(1, b);
    m = Mesh{};
  }
  if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
  if (particleVao_) glDeleteVertexArrays(1, &particleVao_);
  for (unsigned* b : {&particleQuad_, &particleInstances_})
    if (*b) glDeleteBuffers(1, b);
  for (unsigned* p : {&plainProgram_, &skyProgram_, &particleProgram_, &depthProgram_})
    if (*p) glDeleteProgram(*p);
  for (unsigned& p : litPrograms_) {
    if (p) glDeleteProgram(p);
    p = 0;
  }
  if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
  if (shadowFramebuffer_) glDeleteFramebuffers(1, &shadowFramebuffer_);
  skyVao_ = particleVao_ = particleQuad_ = particleInstances_ = 0;
  plainProgram_ = skyProgram_ = particleProgram_ = depthProgram_ = 0;
  shadowTexture_ = shadowFramebuffer_ = 0;
  shadowSize_ = 0;
  shadowMapReady_ = false;
  ready_ = false;
}

// The sun and the ambient light come from the scene's SunLight, the sky and fog colours from the
// camera's settings, each with defaults when absent. A SunLight that is found but not active
// counts as absent.
Renderer::Sun Renderer::sunOf(const scene::SceneRuntime& runtime) const {
  static const graphics::SunLight kDefaultSun;
  const graphics::SunLight* sun = &kDefaultSun;
  math::Vec3 travel = glm::normalize(kDefaultSun.direction);
  if (const auto* found = runtime.findComponent<graphics::SunLight>(); found && found->isActiveAndEnabled()) {
    sun = found;
    travel = found->worldDirection();
  }
  graphics::CameraSettings defaults;
  const graphics::CameraSettings* cs = &defaults;
  if (const scene::SceneObject* cam = runtime.camera())
    if (const auto* own = cam->component<graphics::CameraSettings>()) cs = own;
  look::Lighting l{.sunTravel = travel,
                   .sunColor = rgb(sun->color),
                   .intensity = sun->intensity,
                   .skyAmbient = rgb(sun->skyAmbient),
                   .groundAmbient = rgb(sun->groundAmbient),
                   .skyColor = rgb(cs->skyColor),
                   .horizonColor = rgb(cs->horizonColor),
                   .fogDensity = std::max(0.0f, cs->fogDensity)};
  // Comes after the lighting is complete, and travel is copied from its result, so a change it
  // makes to the sun's direction reaches the shadows and the sky as well.
  if (timeOfDay_ == look::TimeOfDay::Evening) l = look::eveningOf(l);
  return {l, l.sunTravel};
}

// The order of the steps is fixed by what they need: shapes are collected before either pass reads
// them, the shadow map is finished before the shapes sample it, the sky goes first because it
// ignores depth, and the particles go last because they blend over the rest.
void Renderer::draw(const scene::SceneRuntime& runtime, int width, int height) {
  stats_ = {};
  // stats_ has been cleared by now, so a skipped frame reports nothing drawn. The height test also
  // keeps the aspect ratio below from dividing by zero.
  if (!ready_ || width <= 0 || height <= 0) return;
  const QualitySettings q = withoutParts(qualitySettings(quality_));
  batches_.collect(runtime, {.dressing = q.streetDressing, .ropeSag = q.facades, .vehicleGlass = q.vehicleGlass && q.facades});
  const CameraView view = cameraViewOf(runtime, static_cast<float>(width) / static_cast<float>(height));
  const Sun sun = sunOf(runtime);
  // Set before either pass runs, because nearEnough measures distances from it.
  eye_ = view.eye;

  math::Mat4 sunViewProjection(0.0f);  // all points outside the map: no shadow
  const bool smooth = q.shadowTaps > 1;
  // Must be taken before ensureShadowMap, which may rebuild the map and update these fields. A map
  // made in this frame is still empty, so it has to be drawn even if this frame would otherwise
  // have reused the last one.
  const bool hadMap = shadowSize_ == q.shadowMapSize && shadowSmooth_ == smooth;
  const bool shadows =
      q.shadowMapSize > 0 && q.facades && batches_.shapeCount() > 0 && ensureShadowMap(q.shadowMapSize, smooth);
  if (shadows) {
    // Every other frame keeps the last map and its matrix: the city stands still, and what
    // moves trails its shadow by one frame, for half the cost of the pass.
    shadowFrameOdd_ = !shadowFrameOdd_;
    // The flag flips on each frame with shadows, so at most every second one skips the pass, and
    // then only if the map has the wanted size and filter and has been drawn. The old matrix must
    // go with the old map: a new one would look up the wrong texels.
    if (q.shadowEveryOtherFrame && shadowFrameOdd_ && hadMap && shadowMapReady_) {
      sunViewProjection = lastSunViewProjection_;
    } else {
      // The map covers the ground round a point ahead of the camera, where the player looks.
      const math::Vec3 forward = glm::normalize(math::Vec3(glm::inverse(view.view) * math::Vec4(0, 0, 1, 0)));
      // With a radius of 40 metres the focus lies 22 metres along the view (40 * 0.55). Its height
      // is then dropped to 0, so looking steeply down brings the covered area back under the
      // camera.
      const math::Vec3 focus = view.eye + forward * (q.shadowRadius * 0.55f);
      sunViewProjection = look::sunViewProjection(sun.travel, {focus.x, 0.0f, focus.z}, q.shadowRadius, q.shadowMapSize);
      drawShadowMap(sunViewProjection, q.shadowMapSize);
      lastSunViewProjection_ = sunViewProjection;
      shadowMapReady_ = true;
    }
  } else {
    // Forgets the map's contents while shadows are off, so switching them on again starts with a
    // fresh pass instead of a stale picture.
    shadowMapReady_ = false;
  }

  // The shadow pass leaves its square viewport behind, so the window's size has to be set again
  // before anything is drawn to it.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_CULL_FACE);  // the unit meshes are closed and lit from their normals; winding is not relied on
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawSky(view, sun);
  drawShapes(view, sun, sunViewProjection, q);
  drawParticles(view);
  glBindVertexArray(0);
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  // shapes counts what the scene offered, shapesDrawn what was left of it after culling to the
  // camera.
  stats_.shapes = batches_.shapeCount();
  stats_.particles = batches_.particles().size();
}

// With the depth test off the triangle writes no depth either, so whatever is drawn later covers
// the sky at any distance. The sun's colour goes in as authored, because the sky shader works in
// colours as seen and does no conversion.
void Renderer::drawSky(const CameraView& view, const Sun& sun) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glUseProgram(skyProgram_);
  setMat4(skyProgram_, "uInverseViewProjection", glm::inverse(view.projection * view.view));
  setVec3(skyProgram_, "uSkyColor", sun.light.skyColor);
  setVec3(skyProgram_, "uHorizonColor", sun.light.horizonColor);
  setVec3(skyProgram_, "uToSun", -sun.travel);
  setVec3(skyProgram_, "uSunColor", sun.light.sunColor * sun.light.intensity);
  glUniform1i(at(skyProgram_, "uSunDisc"), quality_ == Quality::Low ? 0 : 1);
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
}

// look.w marks small pieces: below 0.5 a shape is kept at any distance, otherwise just within 60
// metres of the eye. Both passes ask here, so a piece that leaves the picture takes its shadow
// with it.
bool Renderer::nearEnough(const ShapeInstance& instance, const look::Bounds& bounds) const {
  constexpr float kSmallReach = 60.0f;  // metres: street furniture further off is a few pixels, and fogged
  return instance.look.w < 0.5f || glm::distance(bounds.centre, eye_) < kSmallReach;
}

// Draws the depth of the casters as the sun sees them, with the coarse meshes. visible_ and the
// coarse instance buffers are borrowed: drawShapes clears and refills them afterwards, so what
// remains of this pass is the texture.
void Renderer::drawShadowMap(const math::Mat4& sunViewProjection, int size) {
  const look::ViewVolume sunBox(sunViewProjection);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
  glViewport(0, 0, size, size);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Pushes the stored depth back along slopes, so lit faces do not shadow themselves.
  glEnable(GL_POLYGON_OFFSET_FILL);
  // The first number grows with a face's slope as seen from the sun, the second is a fixed push of
  // a few of the smallest depth steps. Larger values would make shadows come loose from the foot
  // of what casts them.
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(depthProgram_);
  setMat4(depthProgram_, "uSunViewProjection", sunViewProjection);
  for (size_t k = 0; k < kMeshKindCount; ++k) {
    std::vector<ShapeInstance>& casters = visible_[k];
    casters.clear();
    for (const ShapeInstance& i : batches_.shapes(static_cast<MeshKind>(k))) {
      // The map holds no half shadows, so alpha is cut at 0.5: a colour with alpha 0.4 casts
      // nothing, one with 0.6 casts a full shadow.
      if (i.color.a < 0.5f || i.look.x == static_cast<float>(look::Material::Water)) continue;  // glass and the sea cast nothing
      const look::Bounds b = look::boundsOf(i.model);
      if (b.radius >= kSmallestCaster && sunBox.touches(b.centre, b.radius) && nearEnough(i, b)) casters.push_back(i);
    }
    if (casters.empty()) continue;
    const Mesh& m = meshes_[k];
    glBindVertexArray(m.coarseVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.coarseInstanceBuffer);
    const auto bytes = static_cast<GLsizeiptr>(casters.size() * sizeof(ShapeInstance));
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, casters.data());
    glDrawElementsInstanced(GL_TRIANGLES, m.coarseIndexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(casters.size()));
    ++stats_.shadowDrawCalls;
  }
  // Left on, it would shift the depths of the shapes in the picture as well.
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Sorts the visible shapes of each mesh kind into four lists by program and mesh detail and draws
// each list with one instanced call. Without q.facades the three programs are one and the same,
// and the lists for walls and ground stay empty.
void Renderer::drawShapes(const CameraView& view, const Sun& sun, const math::Mat4& sunViewProjection,
                          const QualitySettings& q) {
  const look::Lighting& l = sun.light;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  // Translucent material colours blend over what is already drawn; opaque ones are unaffected.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const math::Mat4 viewProjection = view.projection * view.view;
  // Goes by the map that really exists: if it could not be built, shadowSize_ is 0, taps becomes
  // 0, and the programs compiled without lookups are used.
  const bool shadows = shadowSize_ > 0 && q.shadowMapSize > 0 && q.facades;
  const int taps = shadows ? q.shadowTaps : 0;
  const unsigned general = q.facades ? litProgram(0, taps) : plainProgram_;
  const unsigned walls = q.facades ? litProgram(1, taps) : plainProgram_;
  const unsigned grounds = q.facades ? litProgram(2, taps) : plainProgram_;
  // Uniforms belong to a program, so each needs its own set. With the plain shader the loop sets
  // the same program three times, which changes nothing.
  for (unsigned program : {general, walls, grounds}) {
    glUseProgram(program);
    setMat4(program, "uViewProjection", viewProjection);
    setVec3(program, "uSunTravel", sun.travel);
    setVec3(program, "uEye", view.eye);
    setVec3(program, "uFogColor", l.horizonColor);
    glUniform1f(at(program, "uFogDensity"), l.fogDensity);
    if (program == plainProgram_) {
      setVec3(program, "uSunColor", l.sunColor * l.intensity);
      setVec3(program, "uSkyAmbient", l.skyAmbient);
      setVec3(program, "uGroundAmbient", l.groundAmbient);
      continue;
    }
    setMat4(program, "uSunViewProjection", sunViewProjection);
    // The lit shader adds light in linear terms, so colours are squared first and then scaled by
    // the intensity: a channel of 0.8 at intensity 1 arrives as 0.64. The sky and fog colours stay
    // as seen, since the shader mixes them in before toLinear or after toScreen.
    setVec3(program, "uSunColor", linear(l.sunColor) * l.intensity);
    setVec3(program, "uSkyAmbient", linear(l.skyAmbient));
    setVec3(program, "uGroundAmbient", linear(l.groundAmbient));
    setVec3(program, "uSkyColor", l.skyColor);
    // Lamps and windows come on as the sun goes down.
    glUniform1f(at(program, "uNight"), look::nightOf(sun.travel));
    // The width of one texel as a share of the map, 1/2048 for a map of 2048; the four-lookup
    // variants space their reads by it.
    glUniform1f(at(program, "uShadowTexel"), shadows ? 1.0f / static_cast<float>(shadowSize_) : 0.0f);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadows ? shadowTexture_ : 0);

  const look::ViewVolume camera(viewProjection);
  const auto facadeMaterial = static_cast<float>(look::Material::Facade);
  for (size_t k = 0; k < kMeshKindCount; ++k) {
    std::vector<ShapeInstance>& near = visible_[k];
    std::vector<ShapeInstance>& far = visibleFar_[k];
    std::vector<ShapeInstance>& facades = visibleWalls_;
    std::vector<ShapeInstance>& paved = visibleGround_;
    near.clear();
    far.clear();
    facades.clear();
    paved.clear();
    // Round shapes a few pixels across are drawn with the coarse mesh: the same outline at
    // that size for a quarter of the vertices.
    const bool round = k == static_cast<size_t>(MeshKind::Sphere) || k == static_cast<size_t>(MeshKind::Cylinder);
    for (const ShapeInstance& i : batches_.shapes(static_cast<MeshKind>(k))) {
      const look::Bounds b = look::boundsOf(i.model);
      if (!camera.touches(b.centre, b.radius) || !nearEnough(i, b)) continue;
      // The first match decides. Walls and ground go to their own programs before size is looked
      // at, so a distant round shape with one of those materials is still drawn with the fine
      // mesh.
      if (q.facades && i.look.x == facadeMaterial) facades.push_back(i);
      else if (q.facades && groundMaterial(i.look.x)) paved.push_back(i);
      else if (round && b.radius < kCoarseBelow * glm::distance(b.centre, view.eye)) far.push_back(i);
      else near.push_back(i);
    }
    const Mesh& m = meshes_[k];
    // The walls go first: they cover most of the picture, and what stands before them then
    // fails the depth test early instead of being shaded twice.
    for (auto [list, program, vao, buffer, count] :
         {std::tuple{&facades, walls, m.vao, m.instanceBuffer, m.indexCount},
          std::tuple{&paved, grounds, m.vao, m.instanceBuffer, m.indexCount},
          std::tuple{&near, general, m.vao, m.instanceBuffer, m.indexCount},
          std::tuple{&far, general, m.coarseVao, m.coarseInstanceBuffer, m.coarseIndexCount}}) {
      // The first three lists share one instance buffer in turn, which works because each fills it
      // right before its own draw.
      if (list->empty()) continue;
      stats_.shapesDrawn += list->size();
      glUseProgram(program);
      glBindVertexArray(vao);
      glBindBuffer(GL_ARRAY_BUFFER, buffer);
      // Orphan the old storage so the driver need not wait for the draw that used it.
      const auto bytes = static_cast<GLsizeiptr>(list->size() * sizeof(ShapeInstance));
      glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
      glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, list->data());
      glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(list->size()));
      ++stats_.drawCalls;
      ++stats_.shapeDrawCalls;
    }
  }
}

// Takes the first entry of kTaps that is at least taps, or the last one if none is: 0 gives index
// 0, 1 gives 1, 2 to 4 give 2, and 8 also ends at 2, the variant with 4 lookups.
unsigned Renderer::litProgram(int set, int taps) const {
  int t = 0;
  while (t + 1 < kTapChoices && kTaps[t] < taps) ++t;
  return litPrograms_[static_cast<size_t>(set) * kTapChoices + static_cast<size_t>(t)];
}

// Needs the depth left by drawShapes, so that particles behind a shape are hidden. They are
// blended in the order batches_ lists them, with no sorting here.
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
  // The six corners are run through once per particle; the place, size and colour move on per
  // instance through the divisors set in init.
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(particles.size()));
  // glClear honours this mask: left off, a following frame without a shadow pass would keep the
  // old depths and lose shapes behind them.
  glDepthMask(GL_TRUE);
  ++stats_.drawCalls;
}

}  // namespace hw::render

// The sanitizers' leak check reads this list (when they are built in). D-Bus, which SDL starts
// for the desktop session, keeps a buffer it never frees; that is not ours to fix.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }  // NOLINT(bugprone-reserved-identifier)
