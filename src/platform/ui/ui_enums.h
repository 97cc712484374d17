#pragma once
// Small enumerations of the UI components, written by name in scene files.

#include "platform/scene/field_codec.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace hw::ui {

enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
inline constexpr std::array<std::string_view, 9> kTextAlignNames{
    "upperLeft", "upperCenter", "upperRight", "middleLeft", "middleCenter", "middleRight", "lowerLeft", "lowerCenter", "lowerRight"};

/// The side the filled part grows from as the fill amount rises.
enum class FillDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
inline constexpr std::array<std::string_view, 4> kFillDirectionNames{"leftToRight", "rightToLeft", "bottomToTop", "topToBottom"};

enum class SpriteShape { Rect, Circle, Star };
inline constexpr std::array<std::string_view, 3> kSpriteShapeNames{"rect", "circle", "star"};

namespace detail {
/// Index of `j`, a name, in `names`, or throws a FieldError listing them.
int namedIndex(const nlohmann::json& j, const std::string_view* names, size_t count);
template <size_t N>
int namedIndex(const nlohmann::json& j, const std::array<std::string_view, N>& names) {
  return namedIndex(j, names.data(), N);
}
}  // namespace detail

}  // namespace hw::ui

namespace hw::scene {

template <>
struct FieldCodec<ui::TextAlign> {
  static void load(ui::TextAlign& v, const nlohmann::json& j, LoadContext&) {
    v = static_cast<ui::TextAlign>(ui::detail::namedIndex(j, ui::kTextAlignNames));
  }
  static void copy(const ui::TextAlign& s, ui::TextAlign& d, const CopyContext&) { d = s; }
};

template <>
struct FieldCodec<ui::FillDirection> {
  static void load(ui::FillDirection& v, const nlohmann::json& j, LoadContext&) {
    v = static_cast<ui::FillDirection>(ui::detail::namedIndex(j, ui::kFillDirectionNames));
  }
  static void copy(const ui::FillDirection& s, ui::FillDirection& d, const CopyContext&) { d = s; }
};

template <>
struct FieldCodec<ui::SpriteShape> {
  static void load(ui::SpriteShape& v, const nlohmann::json& j, LoadContext&) {
    v = static_cast<ui::SpriteShape>(ui::detail::namedIndex(j, ui::kSpriteShapeNames));
  }
  static void copy(const ui::SpriteShape& s, ui::SpriteShape& d, const CopyContext&) { d = s; }
};

}  // namespace hw::scene
