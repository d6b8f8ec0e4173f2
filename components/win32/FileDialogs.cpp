#include "components/FileDialogs.h"

#include <commdlg.h>

#include <vector>

#include "components/Forms.h"
#include "components/Rules.h"
#include "components/win32/ModalScope.h"
#include "components/win32/Window.h"

namespace tabulix {

namespace {
// The prompt has its size once it has arranged its controls: placed then (it grows after activation).
UINT_PTR CALLBACK Arranged(HWND inner, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_INITDONE)
        if (detail::ModalScope* scope = detail::ModalScope::Innermost())
            scope->Place(::GetParent(inner));
    return 0;
}
}  // namespace

TFileDialog::TFileDialog(TForm* owner, bool save) : owner_(owner), save_(save) {
    owner->Own(this);
}

bool TFileDialog::Execute() {
    detail::ModalScope scope(rules::kPromptDivisor, false);
    // The name field: up to 259 characters and the terminating NUL, preset with the file name, folder
    // included, which also opens the prompt in that folder.
    std::vector<wchar_t> name(rules::kMaxFileNameLength + 1, L'\0');
    const std::wstring preset = detail::Wide(FileName);
    preset.copy(name.data(), std::min<std::size_t>(preset.size(), rules::kMaxFileNameLength));
    OPENFILENAMEW prompt{};
    prompt.lStructSize = sizeof prompt;
    prompt.hwndOwner = scope.Owner();
    prompt.lpstrFile = name.data();
    prompt.nMaxFile = static_cast<DWORD>(name.size());
    // The explorer's look, sizeable, with a hook that places it; of the options that decide what the user
    // may choose only the hidden read-only box: the open prompt does not ask for an existing file, the
    // save prompt neither asks before replacing one nor adds an extension.
    prompt.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
    prompt.lpfnHook = &Arranged;
    const BOOL chosen = save_ ? ::GetSaveFileNameW(&prompt) : ::GetOpenFileNameW(&prompt);
    if (!chosen)
        return false;
    FileName = detail::Utf8(name.data());
    return true;
}

}  // namespace tabulix
