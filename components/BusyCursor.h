#pragma once
// Shows the busy cursor over the program's windows while it lives:
//     { BusyCursor busy; ...work... }
// Modal prompts and boxes opened meanwhile show the normal cursor.

namespace tabulix {

class BusyCursor {
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace tabulix
