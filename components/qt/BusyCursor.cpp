/*
 * Shows the wait cursor while an object lives; Qt stacks overrides, so objects nest.
 */
#include "components/BusyCursor.h"

#include <QApplication>

namespace tabulix {

BusyCursor::BusyCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
BusyCursor::~BusyCursor() {
    QApplication::restoreOverrideCursor();
}

}  // namespace tabulix
