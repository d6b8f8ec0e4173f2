#pragma once
#include <string_view>

namespace tabulix {
// Shown by the window's "Version" command and by tabulix-convert --version.
inline constexpr std::string_view VersionText = "TABULIX Version 0.90";
}  // namespace tabulix
