#pragma once
// How a field of each type is read from a scene file and copied into a template copy.
// Services add their own types by specialising FieldCodec.
//
// Nothing here reads the JSON document itself: the readers live in field_codec.cpp, so the
// many describe() bodies that include this header do not compile the JSON library.

#include "platform/math/math.h"
#include "platform/scene/class_info.h"
#include "platform/scene/field_codec_fwd.h"
#include "platform/scene/object_ref.h"
#include "platform/scene/scene_object.h"

#include <string>
#include <vector>

namespace hw::scene {

template <>
struct FieldCodec<bool> {
  static void load(bool& v, const nlohmann::json& j, LoadContext& ctx);
  static void copy(const bool& s, bool& d, const CopyContext&) { d = s; }
};

template <>
struct FieldCodec<int> {
  static void load(int& v, const nlohmann::json& j, LoadContext& ctx);
  static void copy(const int& s, int& d, const CopyContext&) { d = s; }
};

/// A finite number within ±SceneLoader::kWorldExtent; anything else is a FieldError.
float readFloat(const nlohmann::json& j);

template <>
struct FieldCodec<float> {
  static void load(float& v, const nlohmann::json& j, LoadContext&) { v = readFloat(j); }
  static void copy(const float& s, float& d, const CopyContext&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
  static void load(std::string& v, const nlohmann::json& j, LoadContext& ctx);
  static void copy(const std::string& s, std::string& d, const CopyContext&) { d = s; }
};

/// Reads [x, y, z] (and [x, y, z, w] for 4-vectors; a colour may leave out w = 1).
math::Vec3 readVec3(const nlohmann::json& j);
math::Vec4 readVec4(const nlohmann::json& j);

template <>
struct FieldCodec<math::Vec3> {
  static void load(math::Vec3& v, const nlohmann::json& j, LoadContext&) { v = readVec3(j); }
  static void copy(const math::Vec3& s, math::Vec3& d, const CopyContext&) { d = s; }
};

template <>
struct FieldCodec<math::Vec4> {
  static void load(math::Vec4& v, const nlohmann::json& j, LoadContext&) { v = readVec4(j); }
  static void copy(const math::Vec4& s, math::Vec4& d, const CopyContext&) { d = s; }
};

/// Rotations are written as Euler degrees [x, y, z].
template <>
struct FieldCodec<math::Quat> {
  static void load(math::Quat& v, const nlohmann::json& j, LoadContext&) { v = math::fromEuler(readVec3(j)); }
  static void copy(const math::Quat& s, math::Quat& d, const CopyContext&) { d = s; }
};

/// An object: null, a path "Player/neck", {"object": path} or {"template": name}.
SceneObject* readObjectReference(const nlohmann::json& j, LoadContext& ctx);

template <>
struct FieldCodec<ObjectRef> {
  static void load(ObjectRef& v, const nlohmann::json& j, LoadContext& ctx) { v = readObjectReference(j, ctx); }
  static void copy(const ObjectRef& s, ObjectRef& d, const CopyContext& ctx) { d = ctx.map(s.get()); }
};

/// A component: written as the path of its object; the object's first component of the type.
template <class T>
struct FieldCodec<ComponentRef<T>> {
  static void load(ComponentRef<T>& v, const nlohmann::json& j, LoadContext& ctx);
  static void copy(const ComponentRef<T>& s, ComponentRef<T>& d, const CopyContext& ctx) {
    d = static_cast<T*>(ctx.mapComponent(s.get()));
  }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static void load(E& v, const nlohmann::json& j, LoadContext& ctx) {
    int x = 0;
    FieldCodec<int>::load(x, j, ctx);
    v = static_cast<E>(x);
  }
  static void copy(const E& s, E& d, const CopyContext&) { d = s; }
};

/// The length of a list, or a FieldError when `j` is not one.
size_t readListSize(const nlohmann::json& j);
/// Entry `i` of a list whose size readListSize gave.
const nlohmann::json& listEntry(const nlohmann::json& j, size_t i);

template <class X>
struct FieldCodec<std::vector<X>> {
  static void load(std::vector<X>& v, const nlohmann::json& j, LoadContext& ctx) {
    const size_t n = readListSize(j);
    std::vector<X> out(n);
    for (size_t i = 0; i < n; ++i) {
      try {
        FieldCodec<X>::load(out[i], listEntry(j, i), ctx);
      } catch (const FieldError& e) {
        throw FieldError("entry " + std::to_string(i) + ": " + e.what());
      }
    }
    v = std::move(out);
  }
  static void copy(const std::vector<X>& s, std::vector<X>& d, const CopyContext& ctx) {
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) FieldCodec<X>::copy(s[i], d[i], ctx);
  }
};

template <class T>
void FieldCodec<ComponentRef<T>>::load(ComponentRef<T>& v, const nlohmann::json& j, LoadContext& ctx) {
  SceneObject* o = readObjectReference(j, ctx);
  if (!o) {
    v = nullptr;
    return;
  }
  T* t = o->component<T>();
  if (!t) throw FieldError("object '" + o->path() + "' has no " + std::string(classInfoOf<T>().name));
  v = t;
}

}  // namespace hw::scene
