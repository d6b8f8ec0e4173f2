#pragma once
// The program's main window as ui/Unit1 describes it, for driving the controls together: the real
// description with its handlers taken off (they would convert files and keep the width off 3), so that
// the tests see the layer's own behaviour. A change of the field is counted instead.

#include <QApplication>
#include <QTest>

#include "ui/Unit1.h"

namespace tabulix::test {

class TestForm : public TForm1 {
  public:
    TestForm() {
        SpinEdit1->OnChange = [this] { ++changes; };
        LOAD1->OnClick = nullptr;
        EXIT1->OnClick = nullptr;
        Version1->OnClick = nullptr;
        OnCreate = nullptr;
    }

    // Loads, shows and activates the form.
    bool Open() {
        Loaded();
        show();
        return QTest::qWaitForWindowActive(this);
    }

    int changes = 0;
};

}  // namespace tabulix::test
