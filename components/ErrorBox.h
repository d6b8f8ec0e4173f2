#pragma once
// The error box, shown by TApplication::HandleException for every exception that leaves a handler.
// Caption the application title, the stop icon, one OK button, modal to the whole program; any mouse
// grab is released first, and the window active before is active again afterwards.

#include <string>
#include <string_view>

namespace tabulix {

// The box's text: the message, plus "." when it is not empty and its last character's code is above
// that of "." (so "I/O ｴﾗｰ (32)" stays as it is and "ﾌｧｲﾙが見つかりません" gets one). UTF-8.
std::string ErrorBoxText(std::string_view message);

// What the box says for a throw that carries no message (no std::exception).
inline constexpr char kUnknownError[] = "不明なエラー";

void ShowErrorBox(const std::string& message);

}  // namespace tabulix
