/*
 * Builds a small window holding a label, a close button and a number field, so that a test can
 * drive them as one form. The constructor creates and sets up the controls; Open() comes after it
 * and reports whether the window became active. Changes to the number field add to a counter that
 * tests can read.
 */
#pragma once
// A form described like the program's main window, for driving the controls together.

#include <QApplication>
#include <QTest>

#include "components/BitBtn.h"
#include "components/Forms.h"
#include "components/Label.h"
#include "components/SpinEdit.h"

namespace tabulix::test {

class TestForm : public TForm {
  public:
    TestForm() {
        SetCaption("TABULIX");
        SetSize(208, 113);
        SetFont({"ＭＳ Ｐゴシック", -12, TFontCharset::ShiftJis});
        Label1 = new TLabel(this);
        Label1->SetBounds(6, 0, 24, 12);
        Label1->SetCaption("桁数");
        BitBtn1 = new TBitBtn(this, TBitBtnKind::Close);
        BitBtn1->SetBounds(109, 13, 84, 28);
        BitBtn1->SetCaption("閉じる(&C)");
        BitBtn1->SetTabOrder(0);
        SpinEdit1 = new TSpinEdit(this);
        SpinEdit1->SetBounds(0, 13, 97, 22);
        SpinEdit1->SetMinValue(1);
        SpinEdit1->SetMaxValue(4);
        SpinEdit1->SetValue(4);
        SpinEdit1->SetIncrement(1);
        SpinEdit1->SetFont({"ＭＳ Ｐゴシック", -13, TFontCharset::ShiftJis});
        SpinEdit1->SetTabOrder(1);
        // Assigned after SetValue(4), so setting the starting value is not counted and changes is
        // still 0 when the constructor ends.
        SpinEdit1->OnChange = [this] { ++changes; };
        Label1->SetFocusControl(SpinEdit1);
    }

    // Loads, shows and activates the form.
    bool Open() {
        Loaded();
        show();
        return QTest::qWaitForWindowActive(this);
    }

    TLabel* Label1;
    TBitBtn* BitBtn1;
    TSpinEdit* SpinEdit1;
    int changes = 0;
};

}  // namespace tabulix::test
