#pragma once
// For the Windows tests: a fresh folder of one test's own, and programs run as children, each with its
// standard streams in files of a folder of its own.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tabulix::test {

// A new folder under the system's temporary folder, removed with what it holds afterwards.
class WindowsTempDir {
  public:
    WindowsTempDir() {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (unsigned attempt = 0;; ++attempt) {
            path_ = base / ("tabulix-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                            std::to_string(::GetTickCount64()) + "-" + std::to_string(attempt));
            if (::CreateDirectoryW(path_.c_str(), nullptr))
                return;
            if (::GetLastError() != ERROR_ALREADY_EXISTS || attempt > 100)
                throw std::runtime_error("cannot make a temporary folder");
        }
    }
    ~WindowsTempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    WindowsTempDir(const WindowsTempDir&) = delete;
    WindowsTempDir& operator=(const WindowsTempDir&) = delete;

    std::filesystem::path operator/(const std::wstring& name) const { return path_ / name; }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

// The folder the test program runs from.
inline std::filesystem::path OwnFolder() {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (n < self.size()) {
            self.resize(n);
            break;
        }
        self.resize(self.size() * 2);
    }
    return std::filesystem::path(self).parent_path();
}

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
        WriteBytes(dir_ / L"in", input);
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
        result.out = ReadBytes(dir_ / L"out");
        result.err = ReadBytes(dir_ / L"err");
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

    WindowsTempDir dir_;
    PROCESS_INFORMATION process_{};
    DWORD status_ = 0;
};

// Runs commandLine as a Child (in folder, where given) and waits for it to end.
inline ChildResult RunChild(const std::wstring& commandLine, const std::string& input = {},
                            const std::filesystem::path& folder = {}) {
    return Child(commandLine, input, Child::Running, folder).Wait();
}

}  // namespace tabulix::test
