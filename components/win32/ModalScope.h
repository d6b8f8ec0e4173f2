#pragma once
// Internal: what every modal prompt and box of the Win32 back end does around its own message loop.

#include <windows.h>

#include <vector>

namespace tabulix::detail {

class ModalScope {
  public:
    // Ends any mouse capture (a held spin button stops: its release would go to the box), disables the
    // program's other windows, and places the first window the prompt or box activates by its outer size:
    // centred horizontally on the primary screen, its top at 1/verticalDivisor of the free height. A
    // prompt that settles its size only after it is activated is placed by Place() instead.
    explicit ModalScope(int verticalDivisor, bool placeOnActivation = true);
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

    // The owner to give the prompt or box: the window active when the scope began, else the main form if
    // it is visible, else none. Windows disables it while the box is up and activates it again afterwards.
    HWND Owner() const { return owner_; }
    // Places the prompt's window now, by its outer size.
    void Place(HWND window);
    static ModalScope* Innermost();

  private:
    static LRESULT CALLBACK Placing(int code, WPARAM wParam, LPARAM lParam);

    HWND owner_ = nullptr;
    int divisor_;
    HHOOK hook_ = nullptr;
    bool placed_ = false;
    std::vector<HWND> disabled_;
    ModalScope* outer_ = nullptr;
};

}  // namespace tabulix::detail
