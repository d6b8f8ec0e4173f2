// The window while another program holds the lock of its output's folder: the conversion gives up after
// the bound with the error box of a lock violation, the files as they were, and the window goes on.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <stdexcept>

#include "tests/convert/TempDir.h"
#include "tests/ui/MainWindowFixture.h"

namespace tabulix::test {
namespace {

using testing::AcceptFileDialog;
using testing::ClickOk;
using testing::MessageBoxText;
using testing::ModalAnswer;

// Another process holding the lock of a folder while the object lives.
class LockHolder {
  public:
    explicit LockHolder(const std::filesystem::path& folder) {
        int ready[2], release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "x", 1) != 1)
                ::_exit(1);
            char byte;
            while (::read(release[0], &byte, 1) != 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char byte = 0;
        const bool held = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (!held)
            throw std::runtime_error("the lock could not be taken");
    }
    ~LockHolder() {
        ::close(release_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

  private:
    pid_t pid_ = -1;
    int release_ = -1;
};

TEST_F(MainWindowTest, AFolderLockHeldByAnotherProgramEndsInTheLockViolationsBox) {
    TempDir dir;
    WriteFile(dir / "in.bin", "abc");
    WriteFile(dir / "out.C", "old text\n");
    const LockHolder holder(dir.Path());
    std::string message;
    ModalAnswer answer({
        [&](QWidget* open) { AcceptFileDialog(open, Q(dir / "in.bin")); },
        [&](QWidget* save) { AcceptFileDialog(save, Q(dir / "out.C")); },
        [&](QWidget* box) {
            message = MessageBoxText(box);
            ClickOk(box);
        },
    });
    form->LOAD1->Action()->trigger();
    EXPECT_EQ(answer.Answered(), 3);
    EXPECT_EQ(message, "I/O ｴﾗｰ (33)");  // no full stop after ")"
    EXPECT_EQ(ReadFile(dir / "out.C"), "old text\n");
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"in.bin", "out.C"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor outlived the conversion";
    EXPECT_TRUE(form->isVisible());
}

}  // namespace
}  // namespace tabulix::test
