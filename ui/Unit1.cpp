#include "ui/Unit1.h"

#include <optional>

#include "components/Application.h"
#include "components/BusyCursor.h"
#include "components/MessageBox.h"
#include "convert/ConvertFile.h"
#include "convert/Version.h"

namespace {
#include "ui/tabulix.xpm"
}

namespace tabulix {

int PreviousWidth = 0;
TForm1* Form1 = nullptr;

// The window description, in design units (96 pixels per inch, "0" 12 pixels high in the window font).
TForm1::TForm1() {
    SetCaption("TABULIX");
    SetSize(208, 113);
    SetFont({"ＭＳ Ｐゴシック", -12, TFontCharset::ShiftJis});
    SetIcon(tabulix_icon);

    MainMenu1 = new TMainMenu(this);
    FILE1 = new TMenuItem(MainMenu1);
    FILE1->SetCaption("FILE");
    LOAD1 = new TMenuItem(FILE1);
    LOAD1->SetCaption("LOAD");
    LOAD1->OnClick = [this] { LOAD1Click(); };
    EXIT1 = new TMenuItem(FILE1);
    EXIT1->SetCaption("EXIT");
    EXIT1->OnClick = [this] { EXIT1Click(); };
    Version1 = new TMenuItem(MainMenu1);
    Version1->SetCaption("Version");
    Version1->OnClick = [this] { Version1Click(); };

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
    SpinEdit1->OnChange = [this] { SpinEdit1Change(); };
    Label1->SetFocusControl(SpinEdit1);

    OpenDialog1 = new TOpenDialog(this);
    SaveDialog1 = new TSaveDialog(this);

    OnCreate = [this] { FormCreate(); };
}

// Widths are 1, 2 or 4: a 3 moves on in the direction the user was going. Setting the value runs this
// handler again with the new value, which is then stored.
void TForm1::SpinEdit1Change() {
    const int value = SpinEdit1->Value();
    if (value == 3) {
        SpinEdit1->SetValue(PreviousWidth == 2 ? 4 : 2);
        return;
    }
    PreviousWidth = value;
}

void TForm1::FormCreate() {
    PreviousWidth = 1;
    AcceptDroppedFiles([this](std::vector<std::string> paths) { WMDropFiles(paths); });
}

void TForm1::Version1Click() {
    ShowMessage("TABULIX Version " + std::string(VersionNumber));
}

void TForm1::LOAD1Click() {
    if (!OpenDialog1->Execute())
        return;
    ConvertFile(OpenDialog1->FileName);
}

void TForm1::EXIT1Click() {
    Application->Terminate();
}

void TForm1::WMDropFiles(const std::vector<std::string>& paths) {
    if (paths.empty())
        return;
    ConvertFile(paths.front());
}

void TForm1::ConvertFile(const std::string& fileName) {
    // Busy from the moment the prompt is answered until the job ends, however it ends.
    std::optional<BusyCursor> busy;
    tabulix::ConvertFile(
        fileName,
        [this, &busy](const std::string& presetName) -> std::optional<std::string> {
            SaveDialog1->FileName = presetName;
            if (!SaveDialog1->Execute())
                return std::nullopt;
            busy.emplace();
            return SaveDialog1->FileName;
        },
        [this] { return SpinEdit1->Value(); });
}

}  // namespace tabulix
