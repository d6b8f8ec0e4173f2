#pragma once
// Every window of the program draws its keyboard focus from the moment it is shown (see components/Rules.h),
// not only once a key has moved the focus, as Qt's styles do by default: a user who cannot see where the
// focus is presses Return or Space to try and, on the close button, quits.

class QApplication;

namespace tabulix::detail {

void ShowFocusCuesFromTheStart(QApplication& application);

}  // namespace tabulix::detail
