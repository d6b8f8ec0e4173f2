#pragma once
// For the Windows tests: programs run as children, each with its standard streams in files of a folder of
// its own (the folders and files through TestFiles.h, as the portable tests have them).

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "TestFiles.h"

namespace tabulix::test {

#ifdef TABULIX_PROBE_NAME
// The probe program (tests/cli/windows/Probe.cpp), beside the test programs that use it.
inline std::wstring ProbePath() {
    return (OwnFolder() / TABULIX_PROBE_NAME).wstring();
}
#endif

// The converter, where the build tree puts it relative to the test program.
inline std::wstring ConverterPath() {
    return (OwnFolder() / TABULIX_CONVERTER_RELATIVE).lexically_normal().wstring();
}

struct ChildResult {
    DWORD status = 0;
    std::string out;
    std::string err;
};

// A program started as a child with input as its standard input, and its output and error in files of a
// folder of its own, so that several can run at once. Ended, it is waited for.
class Child {
  public:
    // commandLine: the program's path and its arguments, quoted as the child is to read them. A child
    // made Suspended runs only once resumed, so that several can be let go together. It runs in folder,
    // or in the test's own current folder.
    enum Start { Running, Suspended };
    explicit Child(const std::wstring& commandLine, const std::string& input = {}, Start start = Running,
                   const std::filesystem::path& folder = {}) {
        WriteFile(dir_ / L"in", input);
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const auto open = [&](const wchar_t* name, DWORD access, DWORD disposition) {
            const HANDLE h = ::CreateFileW((dir_ / name).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE)
                throw std::runtime_error("cannot open a standard stream's file");
            return h;
        };
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = open(L"in", GENERIC_READ, OPEN_EXISTING);
        startup.hStdOutput = open(L"out", GENERIC_WRITE, CREATE_ALWAYS);
        startup.hStdError = open(L"err", GENERIC_WRITE, CREATE_ALWAYS);
        // Under full load wine has been seen to fail a start now and then (the child never comes up), the
        // program and its command line being right: a start that fails is tried twice more.
        BOOL started = FALSE;
        DWORD error = 0;
        for (int attempt = 0; attempt < 3 && !started; ++attempt) {
            std::wstring line = commandLine;
            started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                       start == Suspended ? CREATE_SUSPENDED : 0, nullptr,
                                       folder.empty() ? nullptr : folder.c_str(), &startup, &process_);
            if (!started)
                error = ::GetLastError();
        }
        for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
            ::CloseHandle(h);
        if (!started)
            throw std::runtime_error("cannot start the child program (error " + std::to_string(error) + ")");
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { End(); }

    void Resume() { ::ResumeThread(process_.hThread); }

    // Waits for the child to end; its exit status and what it wrote.
    ChildResult Wait() {
        ChildResult result;
        result.status = End();
        result.out = ReadFile(dir_ / L"out");
        result.err = ReadFile(dir_ / L"err");
        return result;
    }

  private:
    DWORD End() {
        if (process_.hProcess) {
            ::WaitForSingleObject(process_.hProcess, INFINITE);
            ::GetExitCodeProcess(process_.hProcess, &status_);
            ::CloseHandle(process_.hThread);
            ::CloseHandle(process_.hProcess);
            process_ = {};
        }
        return status_;
    }

    TempDir dir_;
    PROCESS_INFORMATION process_{};
    DWORD status_ = 0;
};

// Runs commandLine as a Child (in folder, where given) and waits for it to end.
inline ChildResult RunChild(const std::wstring& commandLine, const std::string& input = {},
                            const std::filesystem::path& folder = {}) {
    return Child(commandLine, input, Child::Running, folder).Wait();
}

}  // namespace tabulix::test
