// A power cut right after a run: ext4 on a loop device, the device's image copied as it stands once the
// run has ended (what a cut leaves of it), then mounted: OUTPUT and its header hold the run's texts,
// whole, for the command line and the window's conversion alike. Needs root for the loop device and the
// mounts; run as root (as ./scripts/test runs in CI) a failed set-up fails the test, otherwise it is
// skipped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "RunCli.h"
#include "TempDir.h"

extern char** environ;

namespace tabulix::test {
namespace {

// Runs a tool of the system; its standard output, or throws with what it said where it fails.
std::string Tool(const std::vector<std::string>& argv, const TempDir& work) {
    const std::string out = work / "tool.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + " failed: " + (spawned ? std::strerror(spawned) : ReadFile(out)));
    return ReadFile(out);
}

// An image file attached to a loop device and its ext4 mounted at a folder, for as long as the object
// lives: unmounted and detached however the test ends, also while the machine is busy with the device.
class LoopMount {
  public:
    LoopMount(const std::string& image, const std::string& point, const TempDir& work) : point_(point) {
        std::filesystem::create_directories(point);
        device_ = Tool({"losetup", "--find", "--show", image}, work);
        while (!device_.empty() && device_.back() == '\n')
            device_.pop_back();
        // noatime: reading the files back writes nothing.
        if (::mount(device_.c_str(), point.c_str(), "ext4", MS_NOATIME, nullptr) != 0) {
            const int err = errno;
            Detach(work);
            throw std::runtime_error("mount " + device_ + ": " + std::strerror(err));
        }
        mounted_ = true;
        work_ = &work;
    }
    ~LoopMount() {
        Unmount();
        if (work_)
            Detach(*work_);
    }
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    void Unmount() {
        if (!mounted_)
            return;
        // Another program may look at the new file system for a moment (a desktop's indexer, udev).
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (::umount2(point_.c_str(), 0) == 0 || errno != EBUSY) {
                mounted_ = false;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::umount2(point_.c_str(), MNT_DETACH);
        mounted_ = false;
    }

  private:
    void Detach(const TempDir& work) {
        try {
            // Where the device is still busy, it goes as soon as it is free (autoclear).
            Tool({"losetup", "--detach", device_}, work);
        } catch (const std::exception&) {
        }
        device_.clear();
    }

    std::string point_, device_;
    bool mounted_ = false;
    const TempDir* work_ = nullptr;
};

// The image as a cut would leave it: what the file system has handed to the device so far.
void CopyImage(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// The old texts on the disk before the run, as a file that has stood there a while would be.
void SyncFileSystem(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(::syncfs(fd), 0) << std::strerror(errno);
    ::close(fd);
}

// A file's text after the cut, or that there is none.
std::string TextAfterCut(const std::string& path) {
    return std::filesystem::exists(path) ? ReadFile(path) : "(no file)";
}

struct Case {
    const char* what;
    bool window;    // the window's conversion (ConvertFile), else the command line
    bool header;    // with --header
    bool existing;  // OUTPUT (and the header) hold old texts before the run
};

TEST(PowerCut, RightAfterARunTheFilesHoldTheRunsTextsWhole) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to attach a loop device and mount ext4 (./scripts/test as root runs it)";
    const std::vector<Case> cases = {
        {"the command line replacing OUTPUT", false, false, true},
        {"the command line replacing OUTPUT and its header", false, true, true},
        {"the command line making OUTPUT and its header", false, true, false},
        {"the window replacing its output", true, false, true},
        {"the window making its output", true, false, false},
    };
    TempDir work;
    const std::string image = work / "disk.img", copy = work / "copy.img";
    const std::string input = work / "in.bin";
    WriteFile(input, RandomBytes(256 << 10, 33));
    for (const Case& c : cases) {
        // A cut at once, and a cut once another program has synced a file of its own: that commits the
        // file system's journal, the run's renames with it, but writes no text of another file.
        for (const bool otherSynced : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (otherSynced ? ", another file synced" : ", at once"));
            std::filesystem::remove(image);
            { std::ofstream made(image); }
            // Small, to be copied at once; its inode tables and journal made at once, so that nothing
            // writes to the device in the background.
            std::filesystem::resize_file(image, 64 << 20);
            ASSERT_NO_THROW(
                Tool({"mkfs.ext4", "-q", "-F", "-E", "lazy_itable_init=0,lazy_journal_init=0", image}, work));
            const std::string disk = work / "disk", cut = work / "cut";
            std::string expectedText, expectedHeader;
            {
                std::optional<LoopMount> mounted;
                ASSERT_NO_THROW(mounted.emplace(image, disk, work));
                const std::string output = disk + "/out.c", header = disk + "/out.h";
                if (c.existing) {
                    WriteFile(output, "old text\n");
                    WriteFile(header, "old header\n");
                    SyncFileSystem(disk);
                }
                if (c.window) {
                    Convert(input, output, 4);
                } else {
                    std::vector<std::string> args = {"--width", "4", input, output};
                    if (c.header)
                        args.insert(args.begin(), {"--header", header});
                    const CliRun run = RunCli(work, args);
                    ASSERT_EQ(run.status, 0) << run.err;
                }
                if (otherSynced) {
                    const int other = ::open((disk + "/other").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                    ASSERT_GE(other, 0) << std::strerror(errno);
                    EXPECT_EQ(::write(other, "x", 1), 1);
                    EXPECT_EQ(::fsync(other), 0) << std::strerror(errno);
                    ::close(other);
                }
                CopyImage(image, copy);
                expectedText = ReadFile(output);
                if (c.header)
                    expectedHeader = ReadFile(header);
            }
            std::optional<LoopMount> after;
            ASSERT_NO_THROW(after.emplace(copy, cut, work));
            EXPECT_EQ(TextAfterCut(cut + "/out.c").size(), expectedText.size()) << "OUTPUT's size";
            EXPECT_TRUE(TextAfterCut(cut + "/out.c") == expectedText)
                << "OUTPUT does not hold the run's text";
            if (c.header) {
                EXPECT_TRUE(TextAfterCut(cut + "/out.h") == expectedHeader) << "the header is not the run's";
            } else if (c.existing) {
                EXPECT_EQ(TextAfterCut(cut + "/out.h"), "old header\n");
            }
        }
    }
}

}  // namespace
}  // namespace tabulix::test
