// The command line's arguments, standard streams and messages on Windows, seen from outside: a probe
// program that uses them is run as a child.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "WindowsChild.h"
#include "convert/files/windows/WideText.h"

namespace tabulix::test {
namespace {

const std::wstring Probe = ProbePath();

std::wstring ProbeLine(const std::wstring& arguments) {
    return L"\"" + Probe + L"\" " + arguments;
}

std::vector<std::string> Split(const std::string& nulEnded) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < nulEnded.size();) {
        const std::size_t end = nulEnded.find('\0', at);
        parts.push_back(nulEnded.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// Names outside every ANSI code page reach the program as typed; Windows' quoting rules hold.
TEST(WindowsArguments, ArriveInUtf8AsTyped) {
    const ChildResult r =
        RunChild(ProbeLine(L"arguments \u30C7\u30FC\u30BF.bin \"C:\\my files\\\u00E9t\u00E9 \U0001D11E.C\" "
                           L"\"\" a\\\\\\\"b C:\\dir\\"));
    ASSERT_EQ(r.status, 0u) << r.err;
    const std::vector<std::string> args = Split(r.out);
    ASSERT_EQ(args.size(), 7u);
    EXPECT_EQ(args[1], "arguments");
    EXPECT_EQ(args[2], "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.bin");
    EXPECT_EQ(args[3], "C:\\my files\\\xC3\xA9t\xC3\xA9 \xF0\x9D\x84\x9E.C");
    EXPECT_EQ(args[4], "");
    EXPECT_EQ(args[5], "a\\\"b");
    EXPECT_EQ(args[6], "C:\\dir\\");
}

// In text mode the runtime would stop at the 0x1A, turn CR LF into LF, and LF into CR LF.
TEST(WindowsStandardStreams, CarryEveryByteUnchanged) {
    std::string bytes =
        "a\r\nb\nc\rd\x1A"
        "e\r\n\x1A\n";
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    bytes += std::string(200000, '\n');
    const ChildResult r = RunChild(ProbeLine(L"copy"), bytes);
    ASSERT_EQ(r.status, 0u) << r.err;
    EXPECT_EQ(r.out, bytes);
}

// Standard input read as the core reads an input: every byte, and the size a file announces.
TEST(WindowsStandardStreams, StandardInputIsReadAsAnInput) {
    std::string bytes = "\x1A\r\n\n\r";
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    const ChildResult r = RunChild(ProbeLine(L"input"), bytes);
    ASSERT_EQ(r.status, 0u) << r.err;
    EXPECT_EQ(r.out, std::to_string(bytes.size()) + "\n" + bytes);
}

// Redirected, a message is its UTF-8 bytes, line ends as they are.
TEST(WindowsMessages, RedirectedAreTheirUtf8Bytes) {
    const std::string message = "tabulix-convert: \xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.bin: cannot open: x\n";
    for (const std::wstring stream : {L"stdout", L"stderr"}) {
        const ChildResult r = RunChild(ProbeLine(L"text " + stream + L" \"" + WideFromUtf8(message) + L"\""));
        ASSERT_EQ(r.status, 0u);
        EXPECT_EQ(stream == L"stdout" ? r.out : r.err, message);
    }
}

}  // namespace
}  // namespace tabulix::test
