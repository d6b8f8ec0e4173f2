#pragma once
// The main window: its controls, the rule that keeps the width field off 3, and the commands that start a
// conversion. Handlers only obtain a path or a value and call one routine.

#include <string>
#include <vector>

#include "components/BitBtn.h"
#include "components/FileDialogs.h"
#include "components/Forms.h"
#include "components/Label.h"
#include "components/Menus.h"
#include "components/SpinEdit.h"

namespace tabulix {

class TForm1 : public TForm {
  public:
    TForm1();

    TMainMenu* MainMenu1;
    TMenuItem* FILE1;
    TMenuItem* LOAD1;
    TMenuItem* EXIT1;
    TMenuItem* Version1;
    TBitBtn* BitBtn1;
    TOpenDialog* OpenDialog1;
    TSaveDialog* SaveDialog1;
    TSpinEdit* SpinEdit1;
    TLabel* Label1;

    void SpinEdit1Change();
    void FormCreate();
    void Version1Click();
    void LOAD1Click();
    void EXIT1Click();

    // Files dropped on the window: the first one is converted, the rest are ignored.
    void WMDropFiles(const std::vector<std::string>& paths);

  private:
    void ConvertFile(const std::string& fileName);
};

// The last value of the width field that was not 3; decides where a 3 goes.
extern int PreviousWidth;

extern TForm1* Form1;

}  // namespace tabulix
