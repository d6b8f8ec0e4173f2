// The proposed output name and the identifier on Windows paths.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "convert/format/PathNames.h"

namespace tabulix {
namespace {

// The Japanese rows spell their names as UTF-8 bytes in escapes, so the source file's encoding has
// no say in what is compared.
struct NameCase {
    const char* name;
    std::string path;
    std::string expected;
};

// The last dot of the file name is the one cut at: "archive.tar.gz" gives "archive.tar.C", while
// the dot in "my.files\readme" stays and ".C" is appended. A dot that opens the name starts no
// extension, so ".profile" gives ".profile.C".
TEST(WindowsPathNames, TheDefaultNameIsCutInTheFileNamePartOnly) {
    for (const NameCase& c : {
             NameCase{"extension", "C:\\data\\image.bmp", "C:\\data\\image.C"},
             NameCase{"several dots", "C:\\data\\archive.tar.gz", "C:\\data\\archive.tar.C"},
             NameCase{"dot in a folder only", "C:\\my.files\\readme", "C:\\my.files\\readme.C"},
             NameCase{"forward slashes", "C:/my.files/readme", "C:/my.files/readme.C"},
             NameCase{"mixed", "sub.d\\in", "sub.d\\in.C"},
             NameCase{"drive-relative", "D:x.y", "D:x.C"},
             NameCase{"drive-relative, no dot", "D:readme", "D:readme.C"},
             NameCase{"network share", "\\\\server\\share.d\\file", "\\\\server\\share.d\\file.C"},
             NameCase{"leading dot", "C:\\u\\.profile", "C:\\u\\.profile.C"},
             NameCase{"Japanese", "C:\\\xE5\x87\xBA\xE5\x8A\x9B\\\xE8\xA1\xA8.bin",
                      "C:\\\xE5\x87\xBA\xE5\x8A\x9B\\\xE8\xA1\xA8.C"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DefaultOutputName(c.path), c.expected);
    }
}

// Here the first dot ends the result: "pic.data.c" gives "pic", where the default name would lose
// only its ".c". The drive's colon ends the folder part as a separator does ("C:table" gives
// "table"), and a path that ends in a separator gives an empty identifier.
TEST(WindowsPathNames, TheIdentifierIsTheFileNameUpToItsFirstDot) {
    for (const NameCase& c : {
             NameCase{"several dots", "C:\\out\\pic.data.c", "pic"},
             NameCase{"dot in a folder", "C:\\my.files\\readme", "readme"},
             NameCase{"forward slash", "C:/work/logo.C", "logo"},
             NameCase{"drive-relative", "C:table", "table"},
             NameCase{"no folder", "logo.C", "logo"},
             NameCase{"trailing separator", "C:\\out\\", ""},
             NameCase{"Japanese", "C:\\out\\\xE8\xA1\xA8.C", "\xE8\xA1\xA8"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IdentifierFor(c.path), c.expected);
    }
}

}  // namespace
}  // namespace tabulix
