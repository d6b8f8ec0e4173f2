// Which drop addresses name a dropped file, and the exact bytes of its path.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "components/DropAddresses.h"

namespace tabulix::test {
namespace {

TEST(DropAddresses, OnlyPlainAbsoluteLocalFileAddressesNameADroppedFile) {
    struct Case {
        const char* address;
        std::optional<std::string> path;  // nullopt: refused
    };
    const Case cases[] = {
        {"file:///tmp/a.bin", "/tmp/a.bin"},
        {"FILE:///tmp/a.bin", "/tmp/a.bin"},
        {"file://localhost/tmp/b.bin", "/tmp/b.bin"},
        {"file://LocalHost/tmp/b.bin", "/tmp/b.bin"},
        {"file:/tmp/a.bin", "/tmp/a.bin"},  // no authority at all
        {"file:///", "/"},
        // Escapes decode to bytes, not through a text conversion; escaped delimiters are name bytes.
        {"file:///tmp/in%20put/%82%a0.bin", "/tmp/in put/\x82\xA0.bin"},
        {"file:///tmp/a%23b%3F.bin", "/tmp/a#b?.bin"},
        {"file:///tmp/100%25", "/tmp/100%"},
        // A relative path would be resolved against the program's folder, not the desktop's.
        {"file:foo.bin", std::nullopt},
        {"file:%2Ftmp/a.bin", std::nullopt},
        {"file:", std::nullopt},
        {"file://", std::nullopt},
        {"file://localhost", std::nullopt},
        // Files on other hosts, or named with more than a host, are not this machine's.
        {"file://host/tmp/a.bin", std::nullopt},
        {"file://user@localhost/tmp/a.bin", std::nullopt},
        {"file://localhost:80/tmp/a.bin", std::nullopt},
        // A query or fragment cuts the name the user dropped.
        {"file:///tmp/a#b.bin", std::nullopt},
        {"file:///tmp/a?b.bin", std::nullopt},
        {"file:///tmp/a.bin?", std::nullopt},
        // No file name holds a NUL byte; a malformed escape names nothing.
        {"file:///tmp/notes%00.txt", std::nullopt},
        {"file:///tmp/a%2", std::nullopt},
        {"file:///tmp/a%g0.bin", std::nullopt},
        {"http://example.com/x.bin", std::nullopt},
        {"files:///tmp/a.bin", std::nullopt},
        {"fil", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DroppedFilePath(c.address), c.path) << c.address;
}

}  // namespace
}  // namespace tabulix::test
