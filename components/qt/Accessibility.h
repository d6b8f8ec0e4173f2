#pragma once
// What assistive technology sees of the layer's controls (see components/Rules.h): a numeric field is a
// spin button with its value, minimum and maximum, named by its label and related to it; its arrow buttons
// are parts of it, not objects of their own. Qt's own interfaces serve everything else.

namespace tabulix::detail {

// Called once the application object exists: the layer's interfaces come before Qt's.
void InstallAccessibility();

}  // namespace tabulix::detail
