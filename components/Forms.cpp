// What both back ends' TForm do alike, compiled into each against its own components/Forms.h.
#include "components/Forms.h"

#include <algorithm>

#include "components/Guard.h"

namespace tabulix {

void TForm::DoCreate() {
    if (OnCreate)
        CallGuarded(OnCreate);
}

std::vector<TControl*> TForm::InTabOrder(std::vector<TControl*> controls) {
    std::stable_sort(controls.begin(), controls.end(), [](TControl* a, TControl* b) {
        return static_cast<unsigned>(a->TabOrder()) < static_cast<unsigned>(b->TabOrder());  // -1 sorts last
    });
    return controls;
}

}  // namespace tabulix
