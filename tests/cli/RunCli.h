#pragma once
// Runs tabulix-convert as a child process (tests/support) with chosen standard streams and, on POSIX, an
// optional change to the child first (a limit, a user, a umask), and collects what it leaves.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/RunProgram.h"
#include "TempDir.h"

namespace tabulix::test {

// The converter: on Windows found from the test program's folder as the build tree places it, so that
// the path holds wherever the tree is seen from.
inline std::filesystem::path ConverterPath() {
#ifdef _WIN32
    return (OwnFolder() / TABULIX_CONVERTER_RELATIVE).lexically_normal();
#else
    return TABULIX_CONVERT_EXE;
#endif
}

#ifndef _WIN32
// In the child: the converter's call (renameat2 or unlinkat; O_TMPFILE for an openat that makes a file
// without a name, in a folder beginning with name) given a name beginning with name fails with err
// (tests/cli/FailCall.c).
inline void FailCall(const std::string& call, const std::string& name, int err) {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // The sanitizer's runtime need not come first then.
    const std::string options = std::string(sanitizer ? sanitizer : "") + ":verify_asan_link_order=0";
    if (::setenv("LD_PRELOAD", TABULIX_FAIL_CALL_LIB, 1) != 0 ||
        ::setenv("TABULIX_FAIL_CALL", call.c_str(), 1) != 0 ||
        ::setenv("TABULIX_FAIL_NAME", name.c_str(), 1) != 0 ||
        ::setenv("TABULIX_FAIL_ERRNO", std::to_string(err).c_str(), 1) != 0 ||
        ::setenv("ASAN_OPTIONS", options.c_str(), 1) != 0)
        ::_exit(121);
}
#endif

// The converter run with args; its collected streams live beside dir.
inline CliRun RunCli(const TempDir& dir, const std::vector<std::string>& args,
                     const CliStreams& streams = {}) {
    return RunProgram(ConverterPath(), args, streams, dir.Path());
}

inline CliStreams InFolder(const TempDir& folder) {
    return InFolder(folder.Path());
}

// The job's text for input at width, written under the file name outputName (which gives the
// identifier).
inline std::string JobText(const TempDir& dir, const std::string& input, int width,
                           const std::string& outputName) {
    const std::filesystem::path folder = dir.Path() / ".job";
    std::filesystem::create_directories(folder);
    Convert(input, (folder / outputName).string(), width);
    std::string text = ReadFile((folder / outputName).string());
    std::filesystem::remove_all(folder);
    return text;
}

}  // namespace tabulix::test
