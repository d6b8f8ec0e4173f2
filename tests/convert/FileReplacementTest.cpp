// Undoing a commit: what the commit moved away from the name goes back only where it is still the very
// file moved (device and inode, or volume and file index), and only the run's own new file is moved
// away from the name; a file or folder another program put at either name meanwhile stays where it
// was put, and the put-back says it is not complete.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "TempDir.h"
#include "convert/files/FileReplacement.h"
#include "convert/files/TextOutputFile.h"

namespace tabulix::test {
namespace {

namespace fs = std::filesystem;

// What another program does between the commit and the put-back, with the file's path and the old
// file's temporary path. It moves files aside rather than removing them, so that no file's number can
// be taken again by its own.
using Meddling = std::function<void(const fs::path& file, const fs::path& old)>;

struct PutBackCase {
    const char* what;
    bool oldFile;  // out.c holds "old" before the run
    Meddling meddling;
    bool complete;                // PutBack()'s answer
    std::string fileAfter;        // out.c's text then, "(folder)", or "" for none
    std::string oldAfter;         // the old file's temporary name's text then, "" for none
    std::set<std::string> aside;  // the other names the folder holds then
};

std::string TextAt(const fs::path& path) {
    if (fs::is_directory(path))
        return "(folder)";
    return fs::exists(path) ? ReadFile(path) : "";
}

TEST(PutBack, MovesBackOnlyTheFileItMovedAwayAndOnlyOverItsOwn) {
    const auto putAside = [](const fs::path& from, const std::string& text) {
        fs::rename(from, from.parent_path() / "aside");
        if (text == "(folder)")
            fs::create_directory(from);
        else
            WriteFile(from, text);
    };
    const std::vector<PutBackCase> cases = {
        {"nothing in between", true, {}, true, "old", "", {}},
        {"another program's file at the name",
         true,
         [&](const fs::path& file, const fs::path&) { putAside(file, "theirs"); },
         false,
         "theirs",
         "old",
         {"aside"}},
        {"another program's folder at the name",
         true,
         [&](const fs::path& file, const fs::path&) { putAside(file, "(folder)"); },
         false,
         "(folder)",
         "old",
         {"aside"}},
        {"another program's file under the old file's temporary name",
         true,
         [&](const fs::path&, const fs::path& old) { putAside(old, "theirs"); },
         false,
         "new",
         "theirs",
         {"aside"}},
        {"a new name, nothing in between", false, {}, true, "", "", {}},
        {"a new name, another program's file there since",
         false,
         [&](const fs::path& file, const fs::path&) { putAside(file, "theirs"); },
         true,
         "theirs",
         "",
         {"aside"}},
    };
    for (const PutBackCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = PathOf(dir / "out.c");
        if (c.oldFile)
            WriteFile(file, "old");
        OutputTarget target = OpenOutput(dir / "out.c", NewFile::ThroughTemporary);
        ASSERT_TRUE(target.replacement);
        {
            TextOutputFile output(std::move(target.fd));
            output.Write("new");
            output.Close();
        }
        FileReplacement& replacement = *target.replacement;
        replacement.Commit(true);
        ASSERT_EQ(ReadFile(file), "new");
        ASSERT_EQ(replacement.OldName().empty(), !c.oldFile);
        // The name is the old file's in the file's folder, or a whole path (Windows'): either way it
        // is found from the folder.
        const fs::path old = c.oldFile ? dir.Path() / PathOf(replacement.OldName()) : fs::path();
        if (c.meddling)
            c.meddling(file, old);

        EXPECT_EQ(replacement.PutBack(), c.complete);
        EXPECT_EQ(TextAt(file), c.fileAfter);
        if (c.oldFile) {
            EXPECT_EQ(TextAt(old), c.oldAfter);
        }
        EXPECT_EQ(replacement.OldName().empty(), c.oldAfter.empty());
        EXPECT_TRUE(replacement.NewLeft().empty());
        std::set<std::string> names = Names(dir.Path());
        names.erase("out.c");
        if (c.oldFile)
            names.erase(old.filename().string());
        EXPECT_EQ(names, c.aside);
        target.replacement.reset();
    }
}

}  // namespace
}  // namespace tabulix::test
