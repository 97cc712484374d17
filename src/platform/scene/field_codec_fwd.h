#pragma once
// The field codec template without the JSON library: a header that gives its own type a codec
// declares the specialisation's functions here and defines them in its source file, so the
// headers that name the type do not pull in the JSON reader.

#include "platform/scene/class_info.h"

#include <nlohmann/json_fwd.hpp>

namespace hw::scene {

template <class M, class Enable = void>
struct FieldCodec;

}  // namespace hw::scene
