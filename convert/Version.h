#pragma once
#include <string_view>

namespace tabulix {
// The release, as tabulix-convert --version and the CMake package give it.
inline constexpr std::string_view VersionNumber = "0.90";
// Shown by the window's "Version" command.
inline constexpr std::string_view VersionText = "TABULIX Version 0.90";
static_assert(VersionText.ends_with(VersionNumber));
}  // namespace tabulix
