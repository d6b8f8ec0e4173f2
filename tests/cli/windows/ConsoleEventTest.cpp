// tabulix-convert.exe ended by a console event halfway through a conversion: Ctrl+C, Ctrl+Break and the
// console's closing each leave the outputs' folder as it was, old files byte for byte and no temporary
// file, and end the run with Windows' status for an ending by the console.
//
// Windows tells a process of a console event by starting kernelbase's CtrlRoutine in it, on a thread of
// its own, which calls the handlers the process set. The test starts it the same way: wine's console
// raises Ctrl+C alone (as a signal; the terminal test, ctrl-c-on-a-terminal, sends it so), never
// Ctrl+Break or the close.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RunProgram.h"
#include "WindowsChild.h"
#include "convert/files/windows/FileId.h"
#include "convert/files/windows/WideText.h"

namespace tabulix::test {
namespace {

// For any one state, on a busy machine (writes wait while a disk is busy with others).
constexpr auto Deadline = std::chrono::seconds(60);

// The support's: one owned handle; a start tried again where wine fails it under load.
using detail::Handle;
using detail::StartProcess;

// Whether the output's temporary file (".out.C.XXXXXXXX") holds text yet: the conversion is under way.
bool WritingTheOutput(const TempDir& dir) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path(), error)) {
        const std::wstring name = entry.path().filename().wstring();
        if (name.starts_with(L".out.C.") && entry.file_size(error) > 0)
            return true;
    }
    return false;
}

// The console's own way in: CtrlRoutine started in the process with the event. System libraries sit at
// one address in every process of a session, so this process's address holds in the child.
LPTHREAD_START_ROUTINE CtrlRoutine() {
    const FARPROC routine = ::GetProcAddress(::GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine");
    return reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(routine));
}

std::string OldText(const std::wstring& name) {
    return "old " + Utf8FromWide(name) + "\r\n";
}

struct EventCase {
    const char* what;
    DWORD event;
    std::vector<std::wstring> existing;  // the outputs there before the run
    bool header;
};

void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.what;
}

class WindowsConsoleEvent : public testing::TestWithParam<EventCase> {};

TEST_P(WindowsConsoleEvent, LeavesTheOutputsAsTheyWereAndNoTemporaryFile) {
    const EventCase& c = GetParam();
    const LPTHREAD_START_ROUTINE routine = CtrlRoutine();
    if (!routine)
        GTEST_SKIP() << "this system's kernelbase.dll has no CtrlRoutine to start";
    TempDir outputs;
    TempDir streams;
    for (const std::wstring& name : c.existing)
        WriteFile(outputs / name, OldText(name));
    const std::vector<std::wstring> before = WideNames(outputs.Path());

    // The input is a pipe the test holds open: the converter reads what it is given, writes its text to
    // the temporary file and waits for more, halfway through its run for as long as the test likes.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    Handle childInput(readEnd);
    Handle input(writeEnd);
    ASSERT_TRUE(::SetHandleInformation(input.Get(), HANDLE_FLAG_INHERIT, 0));
    Handle childError(::CreateFileW((streams / L"err").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(childError.Get());
    std::wstring line = L"\"" + ConverterPath() + L"\" --name out -";
    if (c.header)
        line += L" --header \"" + (outputs / L"out.h").wstring() + L"\"";
    line += L" \"" + (outputs / L"out.C").wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput.Get();
    startup.hStdOutput = childError.Get();
    startup.hStdError = childError.Get();
    PROCESS_INFORMATION started{};
    StartProcess(ConverterPath(), line, nullptr, startup, started);
    Handle process(started.hProcess);
    ::CloseHandle(started.hThread);
    childInput.Close();
    childError.Close();
    const auto ended = [&] { return ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0; };
    const auto stop = [&] {
        if (!ended())
            ::TerminateProcess(process.Get(), 1);
        ::WaitForSingleObject(process.Get(), INFINITE);
    };

    // Enough for the first of the text's blocks to be written out. Written from a thread of its own, so
    // that a converter that never reads meets the deadline below; the write ends when the converter does.
    const std::string bytes(1 << 20, '\x5A');
    const std::jthread feeder([&] {
        DWORD written = 0;
        ::WriteFile(input.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    });
    for (const auto start = std::chrono::steady_clock::now(); !WritingTheOutput(outputs);) {
        if (ended() || std::chrono::steady_clock::now() - start > Deadline) {
            stop();
            FAIL() << "no temporary file with text came: " << ReadFile(streams / L"err");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    Handle thread(::CreateRemoteThread(process.Get(), nullptr, 0, routine,
                                       reinterpret_cast<void*>(static_cast<ULONG_PTR>(c.event)), 0, nullptr));
    if (!thread.Get()) {
        const DWORD error = ::GetLastError();
        stop();
        FAIL() << "cannot start CtrlRoutine in the converter (error " << error << ")";
    }
    const bool endedInTime =
        ::WaitForSingleObject(
            process.Get(), static_cast<DWORD>(std::chrono::milliseconds(Deadline).count())) == WAIT_OBJECT_0;
    stop();
    ASSERT_TRUE(endedInTime) << "the converter went on after the event";
    DWORD status = 0;
    ::GetExitCodeProcess(process.Get(), &status);
    EXPECT_EQ(status, static_cast<DWORD>(STATUS_CONTROL_C_EXIT)) << ReadFile(streams / L"err");
    EXPECT_EQ(WideNames(outputs.Path()), before);
    for (const std::wstring& name : c.existing)
        EXPECT_EQ(ReadFile(outputs / name), OldText(name));
}

INSTANTIATE_TEST_SUITE_P(
    Events, WindowsConsoleEvent,
    testing::Values(EventCase{"CtrlC", CTRL_C_EVENT, {L"out.C"}, false},
                    // Both temporary files go: the header's, made first, and the output's.
                    EventCase{"CtrlBreak", CTRL_BREAK_EVENT, {}, true},
                    EventCase{"Close", CTRL_CLOSE_EVENT, {L"out.C", L"out.h"}, true}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.what); });

// Ctrl+C while the run waits for the mutex of its folder, which another program keeps holding: the
// run's temporary files, made before the wait, go with it.
TEST(WindowsConsoleEventWhileWaiting, LeavesNoTemporaryFile) {
    const LPTHREAD_START_ROUTINE routine = CtrlRoutine();
    if (!routine)
        GTEST_SKIP() << "this system's kernelbase.dll has no CtrlRoutine to start";
    TempDir outputs;
    TempDir streams;
    WriteFile(outputs / L"out.C", OldText(L"out.C"));
    WriteFile(streams / L"in", "in");
    const std::vector<std::wstring> before = WideNames(outputs.Path());
    const std::optional<WindowsFileId> folder = FileIdOfPath(Utf8FromWide(outputs.Path().wstring()));
    ASSERT_TRUE(folder);
    wchar_t name[64];
    std::swprintf(name, 64, L"Global\\tabulix-folder-%08lX-%016llX",
                  static_cast<unsigned long>(folder->volume), static_cast<unsigned long long>(folder->index));
    // Held by the test itself, which is another program to the converter.
    const Handle mutex(::CreateMutexW(nullptr, TRUE, name));
    ASSERT_TRUE(mutex.Get());

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle childInput(::CreateFileW((streams / L"in").c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    Handle childError(::CreateFileW((streams / L"err").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(childInput.Get() && childError.Get());
    std::wstring line = L"\"" + ConverterPath() + L"\" --name out --header \"" +
                        (outputs / L"out.h").wstring() + L"\" - \"" + (outputs / L"out.C").wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput.Get();
    startup.hStdOutput = childError.Get();
    startup.hStdError = childError.Get();
    PROCESS_INFORMATION started{};
    StartProcess(ConverterPath(), line, nullptr, startup, started);
    Handle process(started.hProcess);
    ::CloseHandle(started.hThread);
    childInput.Close();
    childError.Close();
    const auto stop = [&] {
        if (::WaitForSingleObject(process.Get(), 0) != WAIT_OBJECT_0)
            ::TerminateProcess(process.Get(), 1);
        ::WaitForSingleObject(process.Get(), INFINITE);
    };
    // Waiting, as it says.
    for (const auto start = std::chrono::steady_clock::now();
         ReadFile(streams / L"err").find("waiting for another program") == std::string::npos;) {
        if (::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0 ||
            std::chrono::steady_clock::now() - start > Deadline) {
            stop();
            FAIL() << "the run did not say it waits: " << ReadFile(streams / L"err");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Handle thread(::CreateRemoteThread(process.Get(), nullptr, 0, routine,
                                       reinterpret_cast<void*>(static_cast<ULONG_PTR>(CTRL_C_EVENT)), 0,
                                       nullptr));
    if (!thread.Get()) {
        stop();
        FAIL() << "cannot start CtrlRoutine in the converter";
    }
    // Ended by the event, long before the wait's bound.
    const bool endedInTime = ::WaitForSingleObject(process.Get(), 10000) == WAIT_OBJECT_0;
    stop();
    ASSERT_TRUE(endedInTime) << "the converter went on after the event";
    DWORD status = 0;
    ::GetExitCodeProcess(process.Get(), &status);
    EXPECT_EQ(status, static_cast<DWORD>(STATUS_CONTROL_C_EXIT)) << ReadFile(streams / L"err");
    EXPECT_EQ(WideNames(outputs.Path()), before);
    EXPECT_EQ(ReadFile(outputs / L"out.C"), OldText(L"out.C"));
    ::ReleaseMutex(mutex.Get());
}

// Ctrl+C at the very start of a run, before it has done anything of its own (here as it writes its help
// to a pipe the test does not read, the first thing it writes): the console's handler is set already,
// and the run ends with the console's status. Without it the system's default ends the run, which
// under wine (8.0) is a success.
TEST(WindowsConsoleEventAtTheStart, EndsTheRunWithTheConsolesStatus) {
    const LPTHREAD_START_ROUTINE routine = CtrlRoutine();
    if (!routine)
        GTEST_SKIP() << "this system's kernelbase.dll has no CtrlRoutine to start";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    // A pipe smaller than the help, which the run fills and then waits on.
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inherit, 64));
    Handle output(readEnd);
    Handle childOutput(writeEnd);
    ASSERT_TRUE(::SetHandleInformation(output.Get(), HANDLE_FLAG_INHERIT, 0));
    std::wstring line = L"\"" + ConverterPath() + L"\" --help";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = childOutput.Get();
    startup.hStdError = childOutput.Get();
    PROCESS_INFORMATION started{};
    StartProcess(ConverterPath(), line, nullptr, startup, started);
    Handle process(started.hProcess);
    ::CloseHandle(started.hThread);
    childOutput.Close();
    const auto ended = [&] { return ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0; };
    const auto stop = [&] {
        if (!ended())
            ::TerminateProcess(process.Get(), 1);
        ::WaitForSingleObject(process.Get(), INFINITE);
    };
    DWORD waiting = 0;
    for (const auto start = std::chrono::steady_clock::now();
         !::PeekNamedPipe(output.Get(), nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0;) {
        if (ended() || std::chrono::steady_clock::now() - start > Deadline) {
            stop();
            FAIL() << "no help came";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(ended()) << "the whole help went into the pipe: the run never waited";
    Handle thread(::CreateRemoteThread(process.Get(), nullptr, 0, routine,
                                       reinterpret_cast<void*>(static_cast<ULONG_PTR>(CTRL_C_EVENT)), 0,
                                       nullptr));
    if (!thread.Get()) {
        stop();
        FAIL() << "cannot start CtrlRoutine in the converter";
    }
    const bool endedInTime =
        ::WaitForSingleObject(
            process.Get(), static_cast<DWORD>(std::chrono::milliseconds(Deadline).count())) == WAIT_OBJECT_0;
    stop();
    ASSERT_TRUE(endedInTime) << "the converter went on after the event";
    DWORD status = 0;
    ::GetExitCodeProcess(process.Get(), &status);
    EXPECT_EQ(status, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
}

}  // namespace
}  // namespace tabulix::test
