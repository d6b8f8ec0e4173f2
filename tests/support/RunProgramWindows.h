/*
 * Starts programs through StartProcess, each with a command line from CommandLine and inheritable
 * handles as its standard streams. The parent then gives up its own copies of the child's pipe
 * ends, because a pipe ends for its reader only once the last write handle is closed. RunProgram
 * writes the input and reads both outputs at the same time, so that no full pipe can stall the
 * child. PipedProgram keeps one reader thread that fills GatheredOutput until Wait joins it, and
 * StartedProgram holds just the process to wait for.
 */
#pragma once
// The Windows side of RunProgram.h: CreateProcessW with the arguments quoted as the child's runtime
// splits them, standard output and error through pipes read while the child runs.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "convert/files/windows/WideText.h"

namespace tabulix::test {

namespace detail {

// One argument as CommandLineToArgvW reads it back: quoted where it is empty or holds a blank or a
// quote, a quote escaped with a backslash, backslashes doubled only before a quote.
inline std::wstring QuotedArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    // Each round takes a run of backslashes, perhaps empty, and the character after it; the loop
    // ends only through the break at the argument's end.
    for (auto c = argument.begin();; ++c) {
        std::size_t backslashes = 0;
        for (; c != argument.end() && *c == L'\\'; ++c)
            ++backslashes;
        if (c == argument.end()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        // Before a quote, n backslashes become 2n + 1, the last of them escaping the quote: one
        // gives three. Before any other character they are kept as they are.
        quoted.append(*c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        quoted.push_back(*c);
    }
    quoted.push_back(L'"');
    return quoted;
}

// A handle closed when it goes.
class Handle {
  public:
    Handle() = default;
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, other calls as null; with both kept as
    // null, one test of Get() serves for either.
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    // The handle held before passes to other and is closed when other goes, which for a temporary
    // is the end of the statement.
    Handle& operator=(Handle&& other) noexcept {
        std::swap(h_, other.h_);
        return *this;
    }
    ~Handle() { Close(); }
    void Close() {
        // Set to null as it is closed, so that closing early and then destroying the object closes
        // the handle once.
        if (h_)
            ::CloseHandle(std::exchange(h_, nullptr));
    }
    HANDLE Get() const { return h_; }

  private:
    HANDLE h_ = nullptr;
};

// A pipe whose write end the child inherits; its read end stays the test's.
struct ChildPipe {
    // CreatePipe makes both ends inheritable, and the flag is then taken off the read end. For a
    // child's input the callers turn the two flags round.
    ChildPipe() {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE read = nullptr, write = nullptr;
        if (!::CreatePipe(&read, &write, &inherit, 0))
            throw std::runtime_error("cannot make a pipe");
        readEnd = Handle(read);
        writeEnd = Handle(write);
        ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    }
    Handle readEnd, writeEnd;
};

// Everything the pipe gives until every write end is closed.
inline std::string ReadAll(HANDLE pipe) {
    std::string text;
    char block[65536];
    DWORD n = 0;
    // Once the last write end is closed ReadFile fails, which is the ordinary end here and no
    // error.
    while (::ReadFile(pipe, block, sizeof block, &n, nullptr) && n > 0)
        text.append(block, n);
    return text;
}

// The handle is inheritable and shares reading, writing and deleting, so that others can open the
// file while the child has it. A file that cannot be opened throws in the test, before any child
// is started.
inline Handle OpenForChild(const std::string& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle h(::CreateFileW(WideFromUtf8(path).c_str(), access,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.Get())
        throw std::runtime_error("cannot open " + path + " for the child");
    return h;
}

// The command line that starts program with args.
inline std::wstring CommandLine(const std::filesystem::path& program, const std::vector<std::string>& args) {
    // The program comes first, as the child expects its own name at the head of its arguments.
    std::wstring line = QuotedArgument(program.wstring());
    for (const std::string& a : args)
        line += L" " + QuotedArgument(WideFromUtf8(a));
    return line;
}

// Under full load wine fails a start now and then (error 1359, the child never coming up), the program
// and its command line being right: a start that fails is tried twice more.
inline void StartProcess(const std::filesystem::path& program, const std::wstring& line,
                         const wchar_t* folder, STARTUPINFOW& startup, PROCESS_INFORMATION& process) {
    DWORD error = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::wstring buffer = line;  // CreateProcessW may write into it
        // Handles are inherited (the TRUE), without which the standard handles in startup would
        // mean nothing to the child.
        if (::CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, folder,
                             &startup, &process))
            return;
        // Fetched before another call can overwrite it; the exception carries the last attempt's
        // code.
        error = ::GetLastError();
    }
    throw std::runtime_error("cannot start " + program.string() + " (error " + std::to_string(error) + ")");
}

// The status of a process, once it has ended.
inline int ExitStatusOf(const Handle& process) {
    ::WaitForSingleObject(process.Get(), INFINITE);
    // Codes above 0x7FFFFFFF come out negative: an access violation, 0xC0000005, gives
    // -1073741819.
    DWORD status = 0;
    ::GetExitCodeProcess(process.Get(), &status);
    return static_cast<int>(status);
}

}  // namespace detail

inline CliRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const CliStreams& streams, const std::filesystem::path&) {
    using namespace detail;
    std::wstring line = CommandLine(program, args);
    // All three pipes are made whatever streams asks for; an output pipe replaced by a file just
    // yields an empty text.
    ChildPipe out, err, in;
    // The child reads the pipe's other end: its write end is the test's, the read end the child's.
    ::SetHandleInformation(in.readEnd.Get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    ::SetHandleInformation(in.writeEnd.Get(), HANDLE_FLAG_INHERIT, 0);
    // Left null when the input is piped; startup then takes the pipe's read end.
    const Handle input = streams.stdinPiped
                             ? Handle()
                             : OpenForChild(streams.stdinPath.empty() ? "NUL" : streams.stdinPath,
                                            GENERIC_READ, OPEN_EXISTING);
    Handle outFile, errFile;
    // FILE_APPEND_DATA without the right to write data puts every write at the file's end,
    // whatever the position.
    if (!streams.stdoutPath.empty())
        outFile = streams.stdoutAppends ? OpenForChild(streams.stdoutPath, FILE_APPEND_DATA, OPEN_EXISTING)
                                        : OpenForChild(streams.stdoutPath, GENERIC_WRITE, CREATE_ALWAYS);
    if (!streams.stderrPath.empty())
        errFile = OpenForChild(streams.stderrPath, FILE_APPEND_DATA, OPEN_EXISTING);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = streams.stdinPiped ? in.readEnd.Get() : input.Get();
    startup.hStdOutput = outFile.Get() ? outFile.Get() : out.writeEnd.Get();
    startup.hStdError = errFile.Get() ? errFile.Get() : err.writeEnd.Get();
    PROCESS_INFORMATION process{};
    // Kept in a variable because StartProcess gets a pointer into it. An empty folder becomes
    // null, which starts the child in the tests' current folder.
    const std::wstring folder = streams.folder.wstring();
    StartProcess(program, line, folder.empty() ? nullptr : folder.c_str(), startup, process);
    const Handle processHandle(process.hProcess), thread(process.hThread);
    // Only the child holds the write ends now, so the pipes end when it does.
    out.writeEnd.Close();
    err.writeEnd.Close();
    outFile.Close();
    errFile.Close();
    // With the child as the only reader left, a write fails once it has gone; otherwise the writer
    // could block on a full pipe for good.
    in.readEnd.Close();
    // On a thread of its own, since a child may fill its output pipe before it has read all its
    // input; writing from here would then leave each waiting for the other.
    std::thread writer([&] {
        if (streams.stdinPiped) {
            const std::string& bytes = *streams.stdinPiped;
            DWORD n = 0;
            for (std::size_t at = 0; at < bytes.size(); at += n) {
                // At most 1 MiB a call, so the size fits a DWORD: 2,500,000 bytes go as 1,048,576
                // twice and then 402,848. at moves by n, the count really written.
                const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1 << 20));
                if (!::WriteFile(in.writeEnd.Get(), bytes.data() + at, size, &n, nullptr))
                    break;
            }
        }
        // Tells the child that its input has ended; one that reads to the end would wait forever
        // without it.
        in.writeEnd.Close();
    });
    std::string errText;
    // Read beside the standard output: taken one after the other, a child that fills the second
    // pipe would block while the first is still waited on.
    std::thread errReader([&] { errText = ReadAll(err.readEnd.Get()); });
    std::string outText = ReadAll(out.readEnd.Get());
    // Both threads use locals of this function by reference, and errText is complete only after
    // this join.
    errReader.join();
    writer.join();
    return CliRun{ExitStatusOf(processHandle), std::move(outText), std::move(errText)};
}

class PipedProgram {
  public:
    PipedProgram(const std::filesystem::path& program, const std::vector<std::string>& args) {
        using namespace detail;
        std::wstring line = CommandLine(program, args);
        ChildPipe in, out;
        ::SetHandleInformation(in.readEnd.Get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        ::SetHandleInformation(in.writeEnd.Get(), HANDLE_FLAG_INHERIT, 0);
        const Handle null = OpenForChild("NUL", GENERIC_WRITE, OPEN_EXISTING);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in.readEnd.Get();
        startup.hStdOutput = out.writeEnd.Get();
        startup.hStdError = null.Get();
        PROCESS_INFORMATION process{};
        StartProcess(program, line, nullptr, startup, process);
        ::CloseHandle(process.hThread);
        process_ = Handle(process.hProcess);
        // Only the test's two ends are moved out. The child's ends stay in the local pipes and
        // close as the constructor returns, which lets the reader see the end of the output.
        input_ = std::move(in.writeEnd);
        // The thread owns the read end, which is closed along with the lambda.
        reader_ = std::thread([this, from = std::move(out.readEnd)] {
            char block[4096];
            DWORD n = 0;
            while (::ReadFile(from.Get(), block, sizeof block, &n, nullptr) && n > 0)
                output_.Add(block, n);
            output_.End();
        });
    }
    PipedProgram(const PipedProgram&) = delete;
    PipedProgram& operator=(const PipedProgram&) = delete;
    // The input is closed before the wait, so that a child reading to its end can finish.
    ~PipedProgram() {
        CloseInput();
        Wait();
    }

    void Write(const std::string& bytes) {
        DWORD n = 0;
        // The call blocks until the child has made room, so a test that writes much must have a
        // child that reads.
        if (!::WriteFile(input_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) ||
            n != bytes.size())
            throw std::runtime_error("cannot write to the program");
    }
    void CloseInput() { input_.Close(); }
    std::string AtLeast(std::size_t size) { return output_.AtLeast(size); }
    std::string All() { return output_.All(); }
    int Wait() {
        // A null process_ marks a child already waited for, so the reader is joined once and later
        // calls return the status kept.
        if (process_.Get()) {
            status_ = detail::ExitStatusOf(process_);
            process_.Close();
            reader_.join();
        }
        return status_;
    }

  private:
    detail::Handle process_, input_;
    int status_ = -1;
    GatheredOutput output_;
    std::thread reader_;
};

class StartedProgram {
  public:
    explicit StartedProgram(detail::Handle process) : process_(std::move(process)) {}
    // Moving leaves null in the source, whose destructor then waits for nothing.
    StartedProgram(StartedProgram&&) noexcept = default;
    StartedProgram& operator=(StartedProgram&&) = delete;
    ~StartedProgram() { Wait(); }

    int Wait() {
        if (process_.Get()) {
            status_ = detail::ExitStatusOf(process_);
            process_.Close();
        }
        return status_;
    }

  private:
    detail::Handle process_;
    int status_ = -1;
};

inline StartedProgram StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                                   const std::filesystem::path& folder) {
    using namespace detail;
    std::wstring line = CommandLine(program, args);
    // Both handles close on return; the child goes on with the copies it inherited.
    const Handle input = OpenForChild("NUL", GENERIC_READ, OPEN_EXISTING);
    const Handle output = OpenForChild("NUL", GENERIC_WRITE, OPEN_EXISTING);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.Get();
    startup.hStdOutput = output.Get();
    startup.hStdError = output.Get();
    PROCESS_INFORMATION process{};
    // The temporary wide string lives until the call is over, so the pointer into it holds for
    // every attempt.
    StartProcess(program, line, folder.wstring().c_str(), startup, process);
    ::CloseHandle(process.hThread);
    // The process handle passes to the result, which waits on it; closing the thread's handle
    // above does not touch the running child.
    return StartedProgram(Handle(process.hProcess));
}

}  // namespace tabulix::test
