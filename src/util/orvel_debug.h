/*
 * Takes a message or exception of any type, optionally with a scene object, and drops it. The
 * bodies are empty, so a type needs no text form, yet the arguments are still evaluated at the
 * call and their side effects remain.
 */
#pragma once
// The game's logging facade: every call returns at once and writes nothing.

#include "platform/scene/behaviour.h"

#include <string_view>

namespace hw::util {

class OrvelDebug : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "OrvelDebug";

  template <class M>
  static void Log(const M&) {}
  template <class M>
  static void Log(const M&, const scene::SceneObject*) {}
  template <class M>
  static void LogError(const M&) {}
  template <class M>
  static void LogError(const M&, const scene::SceneObject*) {}
  template <class E>
  static void LogException(const E&) {}
  template <class M>
  static void LogWarning(const M&) {}
  template <class M>
  static void LogWarning(const M&, const scene::SceneObject*) {}
  template <class M>
  static void print(const M&) {}
};

}  // namespace hw::util
