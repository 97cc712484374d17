/*
 * Turns member pointers into closures and appends them to a ClassInfo, where they are later found
 * by name. Each closure takes a plain Component and casts it to T without a check, so it must only
 * run on a component of that class. Entries keep the order of the calls, and each call returns the
 * builder so that they can be chained.
 */
#pragma once
// The bodies of ClassBuilder's member templates: what a class's describe() needs to turn its
// fields into scene-file readers and copiers. Included by the source files that define
// describe(), so the JSON codecs stay out of every header that merely names a class.

#include "platform/scene/class_info.h"
#include "platform/scene/field_codec.h"

#include <memory>
#include <string>
#include <type_traits>

namespace hw::scene {

template <class T>
template <class M, class Owner>
ClassBuilder<T>& ClassBuilder<T>::field(std::string name, M Owner::*member) {
  static_assert(std::is_base_of_v<Owner, T>, "a field of the class or of one of its bases");
  FieldInfo f;
  f.name = std::move(name);
  f.load = [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
    // The codec writes straight into the member, so no setter or other code of the class learns of
    // the change.
    FieldCodec<M>::load(static_cast<T&>(c).*member, j, ctx);
  };
  f.copy = [member](const Component& s, Component& d, const CopyContext& ctx) {
    FieldCodec<M>::copy(static_cast<const T&>(s).*member, static_cast<T&>(d).*member, ctx);
  };
  info_.fields.push_back(std::move(f));
  return *this;
}

template <class T>
template <class M>
ClassBuilder<T>& ClassBuilder<T>::property(std::string name, M (T::*getter)() const, void (T::*setter)(M)) {
  FieldInfo f;
  f.name = std::move(name);
  f.load = [setter](Component& c, const nlohmann::json& j, LoadContext& ctx) {
    // M may be a const reference, so the qualifiers are stripped to get a local value the codec
    // can fill. The setter runs only once loading has succeeded; a FieldError leaves before it.
    std::remove_cvref_t<M> v{};
    FieldCodec<std::remove_cvref_t<M>>::load(v, j, ctx);
    (static_cast<T&>(c).*setter)(v);
  };
  f.copy = [getter, setter](const Component& s, Component& d, const CopyContext& ctx) {
    // The codec remaps any references on the way from the getter's value to this local, so the
    // setter on the copy receives the mapped value and not the template's.
    std::remove_cvref_t<M> v{};
    FieldCodec<std::remove_cvref_t<M>>::copy((static_cast<const T&>(s).*getter)(), v, ctx);
    (static_cast<T&>(d).*setter)(v);
  };
  info_.fields.push_back(std::move(f));
  return *this;
}

template <class T>
template <class Base>
ClassBuilder<T>& ClassBuilder<T>::operation(std::string name, void (Base::*fn)()) {
  OperationInfo op;
  op.name = std::move(name);
  op.call = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
  info_.operations.push_back(std::move(op));
  return *this;
}

template <class T>
template <class Base>
ClassBuilder<T>& ClassBuilder<T>::hostAnswer(std::string name, void (Base::*fn)(const std::string&)) {
  OperationInfo op;
  op.name = std::move(name);
  op.callWithText = [fn](Component& c, const std::string& text) { (static_cast<T&>(c).*fn)(text); };
  // A call without a text still works and hands the function an empty one, so the function must
  // cope with that.
  op.call = [fn](Component& c) { (static_cast<T&>(c).*fn)(std::string()); };
  op.hostAnswer = true;
  info_.operations.push_back(std::move(op));
  return *this;
}

}  // namespace hw::scene
