#pragma once
// Builds a class's ClassInfo from its static describe():
//
//   class Door : public Behaviour {
//    public:
//     static constexpr std::string_view kTypeName = "Door";
//     static void describe(ClassBuilder<Door>& c) { c.field("speed", &Door::speed).operation("open", &Door::open); }
//   };

#include "platform/scene/class_info.h"
#include "platform/scene/field_codec.h"

#include <memory>
#include <string>
#include <type_traits>

namespace hw::physics {
class CollisionShape;
}
namespace hw::ui {
class ImmediateDraw;
}

namespace hw::scene {

class Behaviour;
struct Contact;

template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  template <class M>
  ClassBuilder& field(std::string name, M T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.load = [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
      FieldCodec<M>::load(static_cast<T&>(c).*member, j, ctx);
    };
    f.copy = [member](const Component& s, Component& d, const CopyContext& ctx) {
      FieldCodec<M>::copy(static_cast<const T&>(s).*member, static_cast<T&>(d).*member, ctx);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  /// A field kept by accessor functions rather than as a public member.
  template <class M>
  ClassBuilder& property(std::string name, M (T::*getter)() const, void (T::*setter)(M)) {
    FieldInfo f;
    f.name = std::move(name);
    f.load = [setter](Component& c, const nlohmann::json& j, LoadContext& ctx) {
      std::remove_cvref_t<M> v{};
      FieldCodec<std::remove_cvref_t<M>>::load(v, j, ctx);
      (static_cast<T&>(c).*setter)(v);
    };
    f.copy = [getter, setter](const Component& s, Component& d, const CopyContext& ctx) {
      std::remove_cvref_t<M> v{};
      FieldCodec<std::remove_cvref_t<M>>::copy((static_cast<const T&>(s).*getter)(), v, ctx);
      (static_cast<T&>(d).*setter)(v);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  template <class Base>
  ClassBuilder& operation(std::string name, void (Base::*fn)()) {
    OperationInfo op;
    op.name = std::move(name);
    op.call = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
    info_.operations.push_back(std::move(op));
    return *this;
  }

  /// An operation the host may reach with a message carrying one text.
  template <class Base>
  ClassBuilder& hostAnswer(std::string name, void (Base::*fn)(const std::string&)) {
    OperationInfo op;
    op.name = std::move(name);
    op.callWithText = [fn](Component& c, const std::string& text) { (static_cast<T&>(c).*fn)(text); };
    op.call = [fn](Component& c) { (static_cast<T&>(c).*fn)(std::string()); };
    op.hostAnswer = true;
    info_.operations.push_back(std::move(op));
    return *this;
  }

 private:
  ClassInfo& info_;
};

namespace detail {

template <class T>
uint32_t hookBits() {
  if constexpr (!std::is_base_of_v<Behaviour, T>) {
    return 0;
  } else {
    // A member pointer's class is the most derived class that declares it: when it is not
    // Behaviour itself, T (or a base between) overrides the hook.
    uint32_t bits = 0;
    auto overrides = [](auto mp) { return !std::is_same_v<decltype(mp), void (Behaviour::*)()>; };
    if (overrides(&T::start)) bits |= kHookStart;
    if (overrides(&T::frameStep)) bits |= kHookFrame;
    if (overrides(&T::afterFrameStep)) bits |= kHookAfterFrame;
    if (overrides(&T::physicsStep)) bits |= kHookPhysics;
    if (overrides(&T::applicationQuit)) bits |= kHookQuit;
    using ContactFn = void (Behaviour::*)(const Contact&);
    using TriggerFn = void (Behaviour::*)(physics::CollisionShape&);
    using DrawFn = void (Behaviour::*)(ui::ImmediateDraw&);
    if (!std::is_same_v<decltype(&T::contactEnter), ContactFn> || !std::is_same_v<decltype(&T::contactStay), ContactFn> ||
        !std::is_same_v<decltype(&T::contactExit), ContactFn>)
      bits |= kHookContact;
    if (!std::is_same_v<decltype(&T::triggerEnter), TriggerFn> || !std::is_same_v<decltype(&T::triggerStay), TriggerFn> ||
        !std::is_same_v<decltype(&T::triggerExit), TriggerFn>)
      bits |= kHookTrigger;
    if (!std::is_same_v<decltype(&T::immediateDraw), DrawFn>) bits |= kHookDraw;
    return bits;
  }
}

template <class T>
ClassInfo buildClassInfo() {
  ClassInfo info;
  info.name = std::string(T::kTypeName);
  if constexpr (std::is_default_constructible_v<T>) info.create = [] { return std::unique_ptr<Component>(new T()); };
  info.isBehaviour = std::is_base_of_v<Behaviour, T>;
  info.hooks = hookBits<T>();
  if constexpr (requires(ClassBuilder<T>& b) { T::describe(b); }) {
    ClassBuilder<T> builder(info);
    T::describe(builder);
  }
  return info;
}

}  // namespace detail

/// The class description of T, built on first use.
template <class T>
const ClassInfo& classInfoOf() {
  static const ClassInfo info = detail::buildClassInfo<T>();
  return info;
}

template <class T>
void ComponentRegistry::add() {
  add(classInfoOf<T>());
}

}  // namespace hw::scene
