// tabulix-convert.exe given names as a Windows user types them: a file of the current folder by any
// spelling (bare, ".\", "C:", "..\dir\", "/"), replaced in a second run with its header and by --extract;
// an output another program holds open without delete sharing; runs at once with bare names; names the
// system maps to devices, refused by both programs' steps; and "/?". After every run the folder holds
// exactly the names expected, hidden ones included.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "WindowsChild.h"
#include "convert/ConvertFile.h"
#include "convert/Errors.h"
#include "convert/files/windows/WideText.h"

namespace tabulix::test {
namespace {

std::wstring Command(const std::wstring& arguments) {
    return L"\"" + ConverterPath() + L"\" " + arguments;
}

ChildResult ConvertIn(const std::filesystem::path& folder, const std::wstring& arguments) {
    return RunChild(Command(arguments), {}, folder);
}

std::wstring Quoted(const std::filesystem::path& path) {
    return L"\"" + path.wstring() + L"\"";
}

std::set<std::wstring> Names(const std::filesystem::path& folder) {
    const std::vector<std::wstring> names = WideNames(folder);
    return {names.begin(), names.end()};
}

std::wstring WithForwardSlashes(std::wstring path) {
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    return path;
}

// The spellings of NAME in the folder work, run from work, of a folder root\work.
std::vector<std::wstring> SpellingsOf(const std::wstring& name, const std::filesystem::path& work) {
    const std::wstring drive = work.wstring().substr(0, 2);  // "C:"
    return {name,
            L".\\" + name,
            drive + name,
            L"..\\work\\" + name,
            L"../work/" + name,
            WithForwardSlashes((work / name).wstring())};
}

struct Folders {
    TempDir root;
    std::filesystem::path work = root / L"work";
    std::filesystem::path reference = root / L"reference";
    Folders() {
        std::filesystem::create_directory(work);
        std::filesystem::create_directory(reference);
    }
    // What a run given full paths writes for INPUT's bytes: the texts to expect.
    std::pair<std::string, std::string> Expected(const std::string& bytes, bool header) {
        WriteFile(reference / L"in.bin", bytes);
        const ChildResult run =
            ConvertIn(reference, (header ? L"--header " + Quoted(reference / L"out.h") + L" " : L"") +
                                     Quoted(reference / L"in.bin") + L" " + Quoted(reference / L"out.c"));
        EXPECT_EQ(run.status, 0u) << run.err;
        return {ReadFile(reference / L"out.c"), header ? ReadFile(reference / L"out.h") : ""};
    }
};

// The second run replaces a file the first made, whose text has changed: by every spelling, with and
// without a header, and nothing else is left in the folder.
TEST(WindowsNames, EverySpellingOfAFileInTheCurrentFolderIsReplaced) {
    Folders f;
    const std::vector<std::wstring> outputs = SpellingsOf(L"out.c", f.work);
    const std::vector<std::wstring> headers = SpellingsOf(L"out.h", f.work);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (const bool header : {false, true}) {
            SCOPED_TRACE(Utf8FromWide(outputs[i]) + (header ? " with a header" : ""));
            for (const std::string& bytes :
                 std::vector<std::string>{"first run " + std::to_string(i), "second, longer run"}) {
                const auto [text, headerText] = f.Expected(bytes, header);
                WriteFile(f.work / L"in.bin", bytes);
                const ChildResult run =
                    ConvertIn(f.work, (header ? L"--header \"" + headers[i] + L"\" " : L"") + L"in.bin \"" +
                                          outputs[i] + L"\"");
                ASSERT_EQ(run.status, 0u) << run.err;
                EXPECT_EQ(ReadFile(f.work / L"out.c"), text);
                if (header) {
                    EXPECT_EQ(ReadFile(f.work / L"out.h"), headerText);
                }
                const std::set<std::wstring> expected =
                    header ? std::set<std::wstring>{L"in.bin", L"out.c", L"out.h"}
                           : std::set<std::wstring>{L"in.bin", L"out.c"};
                ASSERT_EQ(Names(f.work), expected);
            }
            std::filesystem::remove(f.work / L"out.c");
            std::filesystem::remove(f.work / L"out.h");
        }
    }
}

TEST(WindowsNames, ExtractReplacesBySpellingToo) {
    Folders f;
    const std::vector<std::wstring> outputs = SpellingsOf(L"back.bin", f.work);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        SCOPED_TRACE(Utf8FromWide(outputs[i]));
        for (const std::string& bytes :
             std::vector<std::string>{"1st" + std::to_string(i), "the second text"}) {
            WriteFile(f.work / L"out.c", f.Expected(bytes, false).first);
            const ChildResult run = ConvertIn(f.work, L"--extract --size " + std::to_wstring(bytes.size()) +
                                                          L" out.c \"" + outputs[i] + L"\"");
            ASSERT_EQ(run.status, 0u) << run.err;
            EXPECT_EQ(ReadFile(f.work / L"back.bin"), bytes);
            ASSERT_EQ(Names(f.work), (std::set<std::wstring>{L"back.bin", L"out.c"}));
        }
        std::filesystem::remove(f.work / L"back.bin");
    }
}

// An editor or a viewer holding the file open without letting it be deleted stops its replacement: the
// run fails naming it, the files stay as they were (the header put back), and nothing of the run's or
// of the system's replacement is left.
TEST(WindowsNames, AFileHeldWithoutDeleteSharingFailsTheRunAndLeavesNothing) {
    Folders f;
    WriteFile(f.work / L"in.bin", "old");
    ASSERT_EQ(ConvertIn(f.work, L"--header out.h in.bin out.c").status, 0u);
    ASSERT_EQ(ConvertIn(f.work, L"--extract out.c back.bin").status, 0u);
    const std::string oldText = ReadFile(f.work / L"out.c");
    const std::string oldHeader = ReadFile(f.work / L"out.h");
    WriteFile(f.work / L"in.bin", "new text");
    ASSERT_EQ(ConvertIn(f.work, L"in.bin fresh.c").status, 0u);
    const std::set<std::wstring> names{L"back.bin", L"in.bin", L"fresh.c", L"out.c", L"out.h"};
    struct HeldCase {
        const wchar_t* held;
        const wchar_t* arguments;
        const char* told;
    };
    for (const HeldCase& c : {
             HeldCase{L"out.c", L"--header out.h in.bin out.c", "out.c: cannot replace the output: "},
             HeldCase{L"out.h", L"--header out.h in.bin out.c", "out.h: cannot replace the header: "},
             HeldCase{L"out.c", L"--header .\\out.h in.bin ..\\work\\out.c",
                      "out.c: cannot replace the output: "},
             HeldCase{L"back.bin", L"--extract fresh.c back.bin", "back.bin: cannot replace the output: "},
         }) {
        SCOPED_TRACE(Utf8FromWide(std::wstring(c.held) + L" held, " + c.arguments));
        const HANDLE held =
            ::CreateFileW((f.work / c.held).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        const ChildResult run = ConvertIn(f.work, c.arguments);
        ::CloseHandle(held);
        EXPECT_EQ(run.status, 1u);
        EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(f.work / L"out.c"), oldText);
        EXPECT_EQ(ReadFile(f.work / L"out.h"), oldHeader);
        EXPECT_EQ(ReadFile(f.work / L"back.bin"), std::string("old\0", 4));
        EXPECT_EQ(Names(f.work), names);
    }
    // Let go, the file is replaced.
    ASSERT_EQ(ConvertIn(f.work, L"--header out.h in.bin out.c").status, 0u);
    EXPECT_NE(ReadFile(f.work / L"out.c"), oldText);
    EXPECT_EQ(Names(f.work), names);
}

// Twenty runs writing the same bare names at once, over files an earlier run made: all succeed, they
// leave one run's pair, and nothing else.
TEST(WindowsNames, TwentyRunsAtOnceWithBareNamesLeaveOneRunsPair) {
    Folders f;
    constexpr int runs = 20;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::set<std::wstring> names{L"out.c", L"out.h"};
    for (int i = 0; i < runs; ++i) {
        std::string bytes;
        for (int n = 0; n < 3000 + 700 * i; ++n)
            bytes += static_cast<char>(n * 13 + i);
        const std::wstring input = L"in" + std::to_wstring(i) + L".bin";
        WriteFile(f.work / input, bytes);
        names.insert(input);
        const auto [text, header] = f.Expected(bytes, true);
        pairs.emplace_back(header, text);
    }
    ASSERT_EQ(ConvertIn(f.work, L"--header out.h in0.bin out.c").status, 0u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<Child>> children;
        for (int i = 0; i < runs; ++i)
            children.push_back(
                std::make_unique<Child>(Command(L"--header out.h in" + std::to_wstring(i) + L".bin out.c"),
                                        "", Child::Suspended, f.work));
        for (const auto& child : children)
            child->Resume();
        for (const auto& child : children) {
            const ChildResult run = child->Wait();
            EXPECT_EQ(run.status, 0u) << run.err;
        }
        const std::pair<std::string, std::string> left{ReadFile(f.work / L"out.h"),
                                                       ReadFile(f.work / L"out.c")};
        bool found = false;
        for (const auto& pair : pairs)
            found = found || pair == left;
        EXPECT_TRUE(found) << "a header and an array of different runs:\n" << left.first;
        ASSERT_EQ(Names(f.work), names);
    }
}

// Whether the system itself takes name for a device, as its GetFullPathNameW says (Windows 11 takes
// "con.h" for a file; wine and earlier Windows for the console).
bool SystemTakesForADevice(const std::wstring& name) {
    wchar_t full[MAX_PATH];
    const DWORD n = ::GetFullPathNameW(name.c_str(), MAX_PATH, full, nullptr);
    return n > 4 && n < MAX_PATH && std::wstring(full, 4) == L"\\\\.\\";
}

// A name the system maps to a device is a usage error naming the device and how to ask for it,
// wherever it stands, and nothing is opened: no serial port written or waited for, no console.
TEST(WindowsNames, ANameTheSystemMapsToADeviceIsRefused) {
    Folders f;
    WriteFile(f.work / L"in.bin", "x");
    WriteFile(f.work / L"out.c", "old");
    struct DeviceCase {
        const wchar_t* name;  // as the system is asked about it
        const wchar_t* arguments;
        const char* told;
    };
    for (const DeviceCase& c : {
             DeviceCase{L"COM1", L"in.bin COM1",
                        "'COM1' is the device COM1, not a file; for the device, give \\\\.\\COM1"},
             DeviceCase{L"NUL", L"-n x --header NUL in.bin out.c", "'NUL' is the device NUL"},
             DeviceCase{L"con.h", L"-n x --header con.h in.bin out.c", "'con.h' is the device CON"},
             DeviceCase{L"nul.c", L"in.bin nul.c",
                        "'nul.c' is the device NUL, not a file; for the device, give \\\\.\\NUL"},
             DeviceCase{L"sub\\prn.x", L"-n x in.bin sub\\prn.x", "'sub\\prn.x' is the device PRN"},
             DeviceCase{L"aux.bin", L"aux.bin out.c", "'aux.bin' is the device AUX"},
             DeviceCase{L"con.txt", L"con.txt", "'con.txt' is the device CON"},
             DeviceCase{L"lpt1.bin", L"--check lpt1.bin out.c", "'lpt1.bin' is the device LPT1"},
             DeviceCase{L"aux.c", L"--extract aux.c back.bin", "'aux.c' is the device AUX"},
             DeviceCase{L"COM2.bin", L"--extract out.c COM2.bin", "'COM2.bin' is the device COM2"},
         }) {
        SCOPED_TRACE(Utf8FromWide(c.arguments));
        if (!SystemTakesForADevice(c.name)) {
            std::cout << "  (this system takes " << Utf8FromWide(c.name) << " for a file: not a case)\n";
            continue;
        }
        const ChildResult run = ConvertIn(f.work, c.arguments);
        EXPECT_EQ(run.status, 2u) << run.err;
        EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(ReadFile(f.work / L"out.c"), "old");
        EXPECT_EQ(Names(f.work), (std::set<std::wstring>{L"in.bin", L"out.c"}));
    }
    // The device namespace asks for the device itself; names the system takes for files are files.
    for (const wchar_t* arguments :
         {L"-n x in.bin \\\\.\\NUL", L"-n x --header //./NUL in.bin \\\\.\\NUL", L"-n x \\\\.\\NUL out.c"}) {
        SCOPED_TRACE(Utf8FromWide(arguments));
        const ChildResult run = ConvertIn(f.work, arguments);
        EXPECT_EQ(run.status, 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(ReadFile(f.work / L"out.c"), "unsigned int\tx[]={\r\n};\r\n");
    EXPECT_EQ(Names(f.work), (std::set<std::wstring>{L"in.bin", L"out.c"}));
    std::set<std::wstring> files{L"in.bin", L"out.c"};
    for (const wchar_t* name : {L"nulx.c", L"xcon.c", L"COM10.c", L"console.h"}) {
        SCOPED_TRACE(Utf8FromWide(name));
        ASSERT_FALSE(SystemTakesForADevice(name));
        const ChildResult run = ConvertIn(f.work, L"-n x in.bin " + std::wstring(name));
        EXPECT_EQ(run.status, 0u) << run.err;
        files.insert(name);
        EXPECT_EQ(Names(f.work), files);
    }
}

// The window's conversion fails at the step that opens the device-named file, after the save prompt,
// with the invalid file name's code, and writes nothing.
TEST(WindowsNames, TheWindowsConversionFailsOnADeviceNameAtItsStep) {
    TempDir dir;
    WriteFile(dir / L"in.bin", "x");
    const std::string folder = Utf8FromWide(dir.Path().wstring()) + "\\";
    struct WindowCase {
        std::string input, output;
    };
    for (const WindowCase& c :
         {WindowCase{folder + "in.bin", folder + "NUL"}, WindowCase{folder + "in.bin", folder + "con.C"},
          WindowCase{folder + "AUX", folder + "out.C"}, WindowCase{folder + "con.txt", folder + "con.C"}}) {
        SCOPED_TRACE(c.input + " -> " + c.output);
        if (!SystemTakesForADevice(WideFromUtf8(c.input)) && !SystemTakesForADevice(WideFromUtf8(c.output))) {
            std::cout << "  (this system takes both for files: not a case)\n";
            continue;
        }
        int prompts = 0;
        try {
            ConvertFile(
                c.input,
                [&](const std::string&) {
                    ++prompts;
                    return std::optional(c.output);
                },
                [] { return 4; });
            ADD_FAILURE() << "converted";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Code(), CodeInvalidFileName);
            EXPECT_STREQ(e.what(), "不正なﾌｧｲﾙ名です");
        }
        EXPECT_EQ(prompts, 1);
        EXPECT_EQ(Names(dir.Path()), std::set<std::wstring>{L"in.bin"});
    }
}

// "/?" is Windows' way to ask for the help: the help, as --help gives it, wherever it stands.
TEST(WindowsNames, SlashQuestionMarkShowsTheHelp) {
    TempDir dir;
    const ChildResult help = ConvertIn(dir.Path(), L"--help");
    ASSERT_EQ(help.status, 0u);
    ASSERT_NE(help.out.find("Usage: tabulix-convert"), std::string::npos) << help.out;
    for (const wchar_t* arguments : {L"/?", L"in.bin /?", L"--width 2 /? out.c"}) {
        SCOPED_TRACE(Utf8FromWide(arguments));
        const ChildResult run = ConvertIn(dir.Path(), arguments);
        EXPECT_EQ(run.status, 0u);
        EXPECT_EQ(run.out, help.out);
        EXPECT_EQ(run.err, "");
    }
    EXPECT_TRUE(Names(dir.Path()).empty());
}

}  // namespace
}  // namespace tabulix::test
