// For the window tests under wine: reads the window program's state as Windows sees it and makes the
// requests that only Windows can make, while the tests give all input from outside, as a user does.
//   peek state                   the form, the focus, the field, and every prompt or box that is up
//   peek drop PATH...            drops the files on the form (WM_DROPFILES, as the shell does)
//   peek start SHOW PROGRAM      starts the program with the show request SHOW (STARTUPINFO)
//   peek endsession              asks the form whether the session may end, then ends it
//   peek icons PROGRAM           the pixels of the program file's icon, row by row
//   peek dpichanged DPI L T W H  tells the form it is on a screen of DPI pixels per inch now, with the
//                                rectangle suggested for it (WM_DPICHANGED, as Windows does on a move)
// Output is UTF-8, one fact a line: "key<TAB>value...".

#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& wide) {
    if (wide.empty())
        return {};
    std::string text(
        static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                                       nullptr, 0, nullptr, nullptr)),
        '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                          static_cast<int>(text.size()), nullptr, nullptr);
    return text;
}

std::wstring Text(HWND window) {
    // WM_GETTEXT reaches another process's controls (GetWindowText would not).
    const LRESULT length = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT got =
        ::SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

void Line(const std::string& text) {
    const std::string line = text + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
                nullptr);
}

std::string Rect(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return std::to_string(r.left) + "\t" + std::to_string(r.top) + "\t" + std::to_string(r.right - r.left) +
           "\t" + std::to_string(r.bottom - r.top);
}

HWND Form() {
    return ::FindWindowW(L"TabulixForm", nullptr);
}

std::string Describe(HWND window) {
    if (!window)
        return "none";
    return Utf8(ClassOf(window)) + "\t" + Utf8(Text(window));
}

BOOL CALLBACK Child(HWND child, LPARAM prefix) {
    const std::wstring kind = ClassOf(child);
    if (!::IsWindowVisible(child))
        return TRUE;
    const LONG style = ::GetWindowLongW(child, GWL_STYLE);
    if (kind == L"Static" && (style & SS_TYPEMASK) == SS_ICON) {
        // A box without an icon may keep an empty icon control.
        if (::SendMessageW(child, STM_GETICON, 0, 0))
            Line(*reinterpret_cast<std::string*>(prefix) + "icon");
    } else if (kind == L"Static" || kind == L"Button" || kind == L"Edit")
        Line(*reinterpret_cast<std::string*>(prefix) + Utf8(kind) + "\t" + Utf8(Text(child)));
    return TRUE;
}

BOOL CALLBACK TopLevel(HWND window, LPARAM process) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != static_cast<DWORD>(process) || !::IsWindowVisible(window) || ClassOf(window) != L"#32770")
        return TRUE;
    Line("box\t" + Utf8(Text(window)) + "\t" + Rect(window));
    std::string prefix = "box-part\t";
    ::EnumChildWindows(window, &Child, reinterpret_cast<LPARAM>(&prefix));
    return TRUE;
}

int State() {
    HWND form = Form();
    if (!form) {
        Line("form\tnone");
        return 0;
    }
    DWORD process = 0;
    const DWORD thread = ::GetWindowThreadProcessId(form, &process);
    Line("form\t" + Utf8(Text(form)) + "\t" + Rect(form));
    RECT client{};
    ::GetClientRect(form, &client);
    ::MapWindowPoints(form, nullptr, reinterpret_cast<POINT*>(&client), 2);
    Line("form-client\t" + std::to_string(client.left) + "\t" + std::to_string(client.top) + "\t" +
         std::to_string(client.right - client.left) + "\t" + std::to_string(client.bottom - client.top));
    Line(std::string("form-enabled\t") + (::IsWindowEnabled(form) ? "1" : "0"));
    Line(std::string("form-shown\t") + (::IsZoomed(form)          ? "maximized"
                                        : ::IsIconic(form)        ? "minimized"
                                        : ::IsWindowVisible(form) ? "normal"
                                                                  : "hidden"));
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(thread, &info);
    Line("active\t" + std::string(info.hwndActive == form ? "form"
                                  : info.hwndActive       ? Utf8(ClassOf(info.hwndActive))
                                                          : "none"));
    Line(std::string("foreground\t") + (::GetForegroundWindow() == form ? "form" : "other"));
    Line("focus\t" + Describe(info.hwndFocus));
    if (info.hwndFocus && ClassOf(info.hwndFocus) == L"Edit") {
        DWORD start = 0, end = 0;
        ::SendMessageW(info.hwndFocus, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                       reinterpret_cast<LPARAM>(&end));
        Line("focus-selection\t" + std::to_string(start) + "\t" + std::to_string(end));
    }
    for (HWND child = ::GetWindow(form, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        Line("control\t" + Describe(child) + "\t" + Rect(child));
    ::EnumWindows(&TopLevel, static_cast<LPARAM>(process));
    return 0;
}

// The drop's data as the shell hands it: a DROPFILES block with the wide paths, each ended by a NUL and
// the list by another, written into the program's own memory, which DragQueryFileW and DragFinish take.
int Drop(int count, wchar_t** paths) {
    HWND form = Form();
    if (!form)
        return 1;
    std::vector<wchar_t> names;
    for (int i = 0; i < count; ++i) {
        wchar_t full[MAX_PATH * 4];
        ::GetFullPathNameW(paths[i], MAX_PATH * 4, full, nullptr);
        names.insert(names.end(), full, full + wcslen(full) + 1);
    }
    names.push_back(L'\0');
    std::vector<char> block(sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    auto* drop = reinterpret_cast<DROPFILES*>(block.data());
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::copy(names.begin(), names.end(), reinterpret_cast<wchar_t*>(block.data() + sizeof(DROPFILES)));
    DWORD process = 0;
    ::GetWindowThreadProcessId(form, &process);
    HANDLE target = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process);
    void* there =
        target ? ::VirtualAllocEx(target, nullptr, block.size(), MEM_COMMIT, PAGE_READWRITE) : nullptr;
    if (!there || !::WriteProcessMemory(target, there, block.data(), block.size(), nullptr))
        return 1;
    ::CloseHandle(target);
    return ::PostMessageW(form, WM_DROPFILES, reinterpret_cast<WPARAM>(there), 0) ? 0 : 1;
}

// The suggested rectangle goes into the program's own memory, as for a drop: a message's pointer is not
// carried to another process.
int DpiChanged(int dpi, const RECT& suggested) {
    HWND form = Form();
    if (!form)
        return 1;
    DWORD process = 0;
    ::GetWindowThreadProcessId(form, &process);
    HANDLE target = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process);
    void* there =
        target ? ::VirtualAllocEx(target, nullptr, sizeof suggested, MEM_COMMIT, PAGE_READWRITE) : nullptr;
    if (!there || !::WriteProcessMemory(target, there, &suggested, sizeof suggested, nullptr))
        return 1;
    ::CloseHandle(target);
    ::SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(there));
    return 0;
}

int Start(int show, const wchar_t* program) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION child{};
    std::wstring line = L"\"" + std::wstring(program) + L"\"";
    if (!::CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &child))
        return 1;
    ::CloseHandle(child.hThread);
    // Stays until the program ends, so that the test sees its status as this one's.
    ::WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(child.hProcess, &status);
    return static_cast<int>(status);
}

int EndSession() {
    HWND form = Form();
    if (!form)
        return 1;
    const LRESULT agreed = ::SendMessageW(form, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    Line(std::string("agreed\t") + (agreed ? "1" : "0"));
    DWORD_PTR ignored = 0;
    // The program may end inside the message: no answer is awaited for long.
    ::SendMessageTimeoutW(form, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &ignored);
    return 0;
}

void Pixels(const std::string& name, HICON icon) {
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info)) {
        Line(name + "\tnone");
        return;
    }
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = bitmap.bmWidth;
    format.bmiHeader.biHeight = -bitmap.bmHeight;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<std::size_t>(bitmap.bmWidth * bitmap.bmHeight));
    HDC dc = ::GetDC(nullptr);
    ::GetDIBits(dc, info.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight), pixels.data(), &format,
                DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, dc);
    for (int y = 0; y < bitmap.bmHeight; ++y) {
        std::string row = name;
        for (int x = 0; x < bitmap.bmWidth; ++x) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%06lX",
                          static_cast<unsigned long>(pixels[y * bitmap.bmWidth + x] & 0xFFFFFF));
            row += std::string("\t") + hex;
        }
        Line(row);
    }
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
}

int Icons(const wchar_t* program) {
    // The program file's first icon group, the one the shell shows for the file, at 32x32.
    HMODULE module =
        ::LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    HICON file = module ? static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0))
                        : nullptr;
    Pixels("file", file);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"state")
        return State();
    if (command == L"drop")
        return Drop(argc - 2, argv + 2);
    if (command == L"start" && argc == 4)
        return Start(_wtoi(argv[2]), argv[3]);
    if (command == L"endsession")
        return EndSession();
    if (command == L"dpichanged" && argc == 7) {
        const int left = _wtoi(argv[3]), top = _wtoi(argv[4]);
        return DpiChanged(_wtoi(argv[2]), RECT{left, top, left + _wtoi(argv[5]), top + _wtoi(argv[6])});
    }
    if (command == L"icons" && argc == 3)
        return Icons(argv[2]);
    return 2;
}
