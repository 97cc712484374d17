#pragma once
// Names that content files give to other content files ("ragdolls/person3", "footstep").

#include <string_view>

namespace hw::resources {

/// True for a relative name of plain characters (letters, digits, space, _ - . /) whose
/// every step is a real name: it can never leave the folder it is looked up in.
bool isSafeContentName(std::string_view name);

}  // namespace hw::resources
