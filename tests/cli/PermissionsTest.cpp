// Whose permissions a replaced OUTPUT gets, and whose files a run writes: the old file's permissions as
// they are when the new text goes in (a change made during the run kept), and in a shared folder (sticky
// and writable by all, as /tmp is) no file or link of another user taken, whatever the system's own
// protections say.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RunCli.h"

namespace tabulix::test {
namespace {

namespace fs = std::filesystem;

// What a shell command prints, run in folder; nothing where it fails.
std::optional<std::string> Shell(const std::string& command, const fs::path& folder) {
    const std::string out = folder.string() + ".shell";
    const std::string line = "cd '" + folder.string() + "' && (" + command + ") > '" + out + "' 2>/dev/null";
    const int status = std::system(line.c_str());
    std::string text = ReadFile(out);
    fs::remove(out);
    return status == 0 ? std::optional(text) : std::nullopt;
}

// A file's mode, owner and group, ACL and extended attributes, as the tools print them (the file's name
// left out, so that two files compare).
std::string PermissionsOf(const std::string& name, const fs::path& folder) {
    const std::optional<std::string> text =
        Shell("stat -c '%a %u %g' '" + name + "' && { getfacl -cp '" + name +
                  "' || true; } && { getfattr -d '" + name + "' || true; } | sed '/^# file:/d'",
              folder);
    return text ? *text : "(unreadable)";
}

// Where the change is made: while the converter reads its input (the new text not yet complete), or
// at the swap itself, the moment before the exchange (a preloaded shim, tests/cli/ChangeAtTheSwap.c).
enum class Moment { WhileReading, AtTheSwap };

struct ChangeCase {
    const char* name;
    std::string setup;   // a shell command on "$F", made before the run
    std::string change;  // a shell command on "$F", made during it
    bool rootOnly = false;
};

struct ChangeAtMoment {
    ChangeCase change;
    Moment moment;
};

void PrintTo(const ChangeAtMoment& c, std::ostream* os) {
    *os << c.change.name << (c.moment == Moment::WhileReading ? " while reading" : " at the swap");
}

// The converter run in folder on standard input through a pipe: part is written, then, once the
// converter has read it (its output's temporary file made, the text not complete), meanwhile() runs,
// then the rest is written and the pipe closed. inChild runs in the child before the converter starts.
int RunWithSlowInput(const fs::path& folder, const std::vector<std::string>& args, const std::string& part,
                     const std::function<void()>& meanwhile, const std::function<void()>& inChild) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0 || ::dup2(ends[0], STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0 ||
            ::dup2(null, STDERR_FILENO) < 0 || ::chdir(folder.c_str()) != 0)
            ::_exit(123);
        if (inChild)
            inChild();
        std::vector<char*> argv = ArgumentVector(TABULIX_CONVERT_EXE, args);
        ::execv(TABULIX_CONVERT_EXE, argv.data());
        ::_exit(127);
    }
    ::close(ends[0]);
    bool read = ::write(ends[1], part.data(), part.size()) == static_cast<ssize_t>(part.size());
    // Read by the converter: the pipe holds nothing any more (or the converter has gone).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int left = 1; read && left > 0;) {
        int status = 0;
        if (::ioctl(ends[1], FIONREAD, &left) != 0 || ::waitpid(child, &status, WNOHANG) != 0 ||
            std::chrono::steady_clock::now() > deadline)
            read = false;
        else if (left > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (read && meanwhile)
        meanwhile();
    const std::string rest = RandomBytes(5000, 4);
    if (read)
        read = ::write(ends[1], rest.data(), rest.size()) == static_cast<ssize_t>(rest.size());
    ::close(ends[1]);
    int raw = 0;
    ::waitpid(child, &raw, 0);
    if (!read)
        return -2;  // the converter ended (or hung) before it had the whole input
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

class PermissionChange : public testing::TestWithParam<ChangeAtMoment> {};

// The new file gets what the old file has when the new text goes in: a chmod, chown, ACL or attribute
// change made during the run is not undone by the swap.
TEST_P(PermissionChange, IsKeptByTheNewFile) {
    const ChangeCase& c = GetParam().change;
    if (c.rootOnly && ::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    TempDir dir;
    WriteFile(dir / "out.C", "old text\n");
    // The old file as the change leaves it, made beside it the same way, for the expected permissions.
    WriteFile(dir / "twin.C", "old text\n");
    for (const char* name : {"out.C", "twin.C"}) {
        if (!c.setup.empty() && !Shell("F=" + std::string(name) + "; " + c.setup, dir.Path()))
            GTEST_SKIP() << "cannot set up: " << c.setup
                         << " (no ACLs or user attributes on the temporary folder's file system, or no "
                            "setfacl/setfattr: packages acl, attr)";
    }
    const std::string before = PermissionsOf("out.C", dir.Path());
    if (!Shell("F=twin.C; " + c.change, dir.Path()))
        GTEST_SKIP() << "cannot make the change: " << c.change
                     << " (no setfacl/setfattr: packages acl, attr)";
    const std::string expected = PermissionsOf("twin.C", dir.Path());
    ASSERT_NE(expected, before) << "the change changes nothing";

    const std::string changeOut = "F=out.C; " + c.change;
    int status = 0;
    if (GetParam().moment == Moment::WhileReading) {
        status = RunWithSlowInput(dir.Path(), {"-n", "x", "-", "out.C"}, RandomBytes(3000, 3),
                                  [&] { ASSERT_TRUE(Shell(changeOut, dir.Path())); }, {});
    } else {
        status = RunWithSlowInput(dir.Path(), {"-n", "x", "-", "out.C"}, RandomBytes(3000, 3), {}, [&] {
            if (::setenv("LD_PRELOAD", TABULIX_CHANGE_AT_SWAP_LIB, 1) != 0 ||
                ::setenv("TABULIX_AT_SWAP", changeOut.c_str(), 1) != 0 ||
                ::setenv("ASAN_OPTIONS",
                         (std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") +
                          ":verify_asan_link_order=0")
                             .c_str(),
                         1) != 0)
                ::_exit(121);
        });
    }
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(ReadFile(dir / "out.C").ends_with("};\r\n"));
    EXPECT_EQ(PermissionsOf("out.C", dir.Path()), expected);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.C", "twin.C"}));
}

std::vector<ChangeAtMoment> ChangesAtBothMoments() {
    const ChangeCase changes[] = {
        {"Mode", "chmod 644 \"$F\"", "chmod 600 \"$F\""},
        {"AttributeChanged", "setfattr -n user.tag -v public \"$F\"",
         "setfattr -n user.tag -v private \"$F\""},
        {"AttributeRemoved", "setfattr -n user.tag -v public \"$F\"", "setfattr -x user.tag \"$F\""},
        {"AttributeAdded", "", "setfattr -n user.tag -v private \"$F\""},
        {"AclGrantRemoved", "setfacl -m user:1000:rw- \"$F\"", "setfacl -x user:1000 \"$F\""},
        {"AclGrantAdded", "", "setfacl -m user:1000:r-- \"$F\""},
        {"Owner", "", "chown 65534:65534 \"$F\"", true},
    };
    std::vector<ChangeAtMoment> cases;
    for (const Moment moment : {Moment::WhileReading, Moment::AtTheSwap})
        for (const ChangeCase& change : changes)
            cases.push_back({change, moment});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(, PermissionChange, testing::ValuesIn(ChangesAtBothMoments()),
                         [](const testing::TestParamInfo<ChangeAtMoment>& info) {
                             return std::string(info.param.change.name) +
                                    (info.param.moment == Moment::WhileReading ? "WhileReading"
                                                                               : "AtTheSwap");
                         });

// The users of the shared folder's cases: the one who runs the converter, and another, who plants files.
constexpr uid_t User = 65532;
constexpr uid_t OtherUser = 65534;

// The system's own protections of shared folders, off while a case runs (and set back after), so that
// what it checks is the program's own refusal. Cases running at once take turns (a lock on a file of
// their own), so that none takes another's 0 for the value to set back.
class SystemProtectionsOff {
  public:
    SystemProtectionsOff()
        : lock_(::open("/tmp/tabulix-test-protections.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (lock_ >= 0)
            while (::flock(lock_, LOCK_EX) != 0 && errno == EINTR) {
            }
        for (const char* name : {"protected_fifos", "protected_regular", "protected_symlinks"}) {
            const std::string path = std::string("/proc/sys/fs/") + name;
            std::ifstream in(path);
            std::string value;
            if (!(in >> value))
                continue;
            std::ofstream out(path);
            if (out << "0\n" << std::flush)
                saved_.emplace_back(path, value);
            else if (value != "0")
                on_ = true;
        }
    }
    // Whether one of them stays on (a system that does not let the test set them), so that the kernel
    // may refuse first, with its own message.
    bool SomeOn() const noexcept { return on_; }
    ~SystemProtectionsOff() {
        for (const auto& [path, value] : saved_)
            std::ofstream(path) << value << "\n";
        if (lock_ >= 0)
            ::close(lock_);
    }
    SystemProtectionsOff(const SystemProtectionsOff&) = delete;
    SystemProtectionsOff& operator=(const SystemProtectionsOff&) = delete;

  private:
    int lock_;
    bool on_ = false;
    std::vector<std::pair<std::string, std::string>> saved_;
};

// A fresh folder in /tmp that every user may pass through (a test's own folder may be closed to them):
// "mine" is the user's own (their input and a file of theirs), "shared" a folder of root's that all may
// write, sticky or not.
struct SharedScene {
    explicit SharedScene(mode_t sharedMode) {
        std::string pattern = "/tmp/tabulix-shared-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        base = pattern;
        fs::create_directory(base / "mine");
        fs::create_directory(base / "shared");
        WriteFile(base / "mine/secret.bin", "the user's secret");
        WriteFile(base / "mine/own.C", "the user's own text\n");
        for (const char* name : {"mine", "mine/secret.bin", "mine/own.C"})
            Own(base / name, User);
        if (::chmod(base.c_str(), 0711) != 0 || ::chmod((base / "mine").c_str(), 0700) != 0 ||
            ::chmod((base / "shared").c_str(), sharedMode) != 0)
            throw std::runtime_error("chmod failed");
    }
    ~SharedScene() { RemoveFolder(base); }
    SharedScene(const SharedScene&) = delete;
    SharedScene& operator=(const SharedScene&) = delete;

    static void Own(const fs::path& path, uid_t user) {
        if (::lchown(path.c_str(), user, user) != 0)
            throw std::runtime_error("lchown failed");
    }

    // The converter run in the shared folder as User, its input the user's secret.
    CliRun Run(const std::string& output) const {
        CliStreams streams = InFolder(base / "shared");
        streams.inChild = [] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(User) != 0 || ::setuid(User) != 0)
                ::_exit(125);
        };
        return RunProgram(ConverterPath(), {(base / "mine/secret.bin").string(), output}, streams,
                          base / "run");
    }

    fs::path base;
};

struct SharedCase {
    const char* name;
    mode_t folderMode;
    // Puts a file at shared/out.C; false where the system does not let the test make it.
    std::function<bool(const SharedScene&)> plant;
    // Empty where the run is to succeed; else the reason told after "out.C: cannot create the output: ".
    std::string refusal;
};

void PrintTo(const SharedCase& c, std::ostream* os) {
    *os << c.name;
}

bool Fifo(const SharedScene& scene, uid_t owner) {
    const fs::path fifo = scene.base / "shared/out.C";
    if (::mkfifo(fifo.c_str(), 0666) != 0 || ::chmod(fifo.c_str(), 0666) != 0)
        return false;
    SharedScene::Own(fifo, owner);
    return true;
}

bool File(const SharedScene& scene, uid_t owner) {
    const fs::path file = scene.base / "shared/out.C";
    WriteFile(file, "planted\n");
    ::chmod(file.c_str(), 0666);
    SharedScene::Own(file, owner);
    return true;
}

bool Device(const SharedScene& scene, uid_t owner) {
    const fs::path device = scene.base / "shared/out.C";
    if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)  // as /dev/null
        return false;
    SharedScene::Own(device, owner);
    return true;
}

// A link at out.C to the user's own file.
bool Link(const SharedScene& scene, uid_t owner) {
    const fs::path link = scene.base / "shared/out.C";
    fs::create_symlink(scene.base / "mine/own.C", link);
    SharedScene::Own(link, owner);
    return true;
}

class SharedFolder : public testing::TestWithParam<SharedCase> {};

// Another user's FIFO, device or file at OUTPUT's name in a sticky folder is not written into, and
// their link there not followed: the run fails, nothing reaches them and nothing changes. What the
// system lets a user write otherwise still works: their own files and links, the folder's owner's
// FIFO, and anything in a folder that is not sticky.
TEST_P(SharedFolder, AnotherUsersFileIsNotTaken) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users are planted by root";
    const SharedCase& c = GetParam();
    const SystemProtectionsOff off;
    if (off.SomeOn() && !c.refusal.empty())
        GTEST_SKIP() << "the system's protections (fs.protected_*) cannot be turned off here, and would "
                        "refuse first";
    const SharedScene scene(c.folderMode);
    if (!c.plant(scene))
        GTEST_SKIP() << "the system does not let the test make the file";
    const fs::path out = scene.base / "shared/out.C";
    struct stat planted {};
    ASSERT_EQ(::lstat(out.c_str(), &planted), 0);
    // The FIFO's reader, there before the run (without one the converter's open would fail anyway),
    // and never waited for.
    const int reader =
        S_ISFIFO(planted.st_mode) ? ::open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    const std::string planted_text = S_ISREG(planted.st_mode) ? ReadFile(out) : "";

    const CliRun run = scene.Run("out.C");
    ASSERT_NE(run.status, 125) << "cannot become user " << User;
    char received[4096];
    const ssize_t got = reader >= 0 ? ::read(reader, received, sizeof received) : 0;
    if (reader >= 0)
        ::close(reader);
    const std::string own = ReadFile(scene.base / "mine/own.C");
    struct stat after {};
    ASSERT_EQ(::lstat(out.c_str(), &after), 0);

    if (!c.refusal.empty()) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tabulix-convert: out.C: cannot create the output: " + c.refusal + "\n");
        EXPECT_LE(got, 0) << "the FIFO received the text";
        EXPECT_EQ(own, "the user's own text\n");
        EXPECT_EQ(after.st_ino, planted.st_ino);
        if (S_ISREG(planted.st_mode)) {
            EXPECT_EQ(ReadFile(out), planted_text);
        }
        EXPECT_EQ(Names(scene.base / "shared"), std::set<std::string>{"out.C"});
        return;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    if (S_ISFIFO(planted.st_mode)) {
        EXPECT_GT(got, 0) << "the FIFO received nothing";
    } else {
        const std::string written = S_ISLNK(planted.st_mode) ? own : ReadFile(out);
        EXPECT_TRUE(written.ends_with("};\r\n")) << written;
    }
    EXPECT_EQ(Names(scene.base / "shared"), std::set<std::string>{"out.C"});
}

const std::string NotTheFile = "the file belongs to another user in a shared folder";
const std::string NotTheLink = "the symbolic link belongs to another user in a shared folder";

INSTANTIATE_TEST_SUITE_P(
    , SharedFolder,
    testing::Values(
        SharedCase{"AnotherUsersFifo", 01777, [](const auto& s) { return Fifo(s, OtherUser); }, NotTheFile},
        SharedCase{"AnotherUsersFile", 01777, [](const auto& s) { return File(s, OtherUser); }, NotTheFile},
        SharedCase{"AnotherUsersDevice", 01777, [](const auto& s) { return Device(s, OtherUser); },
                   NotTheFile},
        SharedCase{"AnotherUsersLink", 01777, [](const auto& s) { return Link(s, OtherUser); }, NotTheLink},
        SharedCase{"OwnFile", 01777, [](const auto& s) { return File(s, User); }, ""},
        SharedCase{"OwnLink", 01777, [](const auto& s) { return Link(s, User); }, ""},
        SharedCase{"FolderOwnersFifo", 01777, [](const auto& s) { return Fifo(s, 0); }, ""},
        SharedCase{"FolderOwnersLink", 01777, [](const auto& s) { return Link(s, 0); }, ""},
        SharedCase{"AnotherUsersFifoNotSticky", 0777, [](const auto& s) { return Fifo(s, OtherUser); }, ""},
        SharedCase{"AnotherUsersLinkNotSticky", 0777, [](const auto& s) { return Link(s, OtherUser); }, ""}),
    [](const testing::TestParamInfo<SharedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulix::test
