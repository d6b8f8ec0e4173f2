// tabulix-convert as a script sees it: exit status, standard error, and the same bytes as the job.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <string>
#include <vector>

#include "TempDir.h"

namespace tabulix::test {
namespace {

// Runs the converter program through the shell and checks what a calling script can observe.
// RunCli() sends both output streams to files in the test's folder and returns their contents with
// the exit status. For successful conversions, Convert() on the same input supplies the text to
// compare with.
struct CliRun {
    int status;
    std::string out;
    std::string err;
};

CliRun RunCli(const TempDir& dir, const std::string& args) {
    // The program and the redirection targets are quoted, while args is left bare so that the
    // shell splits it into separate arguments.
    const std::string command = std::string("'") + TABULIX_CONVERT_EXE + "' " + args + " >'" +
                                (dir / "stdout") + "' 2>'" + (dir / "stderr") + "'";
    const int raw = std::system(command.c_str());
    // Gives -1 when the shell did not exit normally, a value that no test here expects.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir / "stdout"), ReadFile(dir / "stderr")};
}

TEST(Cli, UsageErrorsExit2) {
    TempDir dir;
    WriteFile(dir / "in.bin", "abc");
    const std::string in = dir / "in.bin";
    for (const std::string& args : std::vector<std::string>{"", "--width 3 " + in, "--width=8 " + in, "-w",
                                                            "--fast " + in, in + " a.C b.C"}) {
        SCOPED_TRACE(args);
        const CliRun run = RunCli(dir, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("Usage: tabulix-convert"), std::string::npos) << run.err;
    }
    // in.C is the name used for in.bin when no output is given, so a conversion that ran despite
    // the bad arguments would show up here.
    EXPECT_FALSE(std::filesystem::exists(dir / "in.C"));
}

TEST(Cli, FailureExits1WithMessageAndCode) {
    TempDir dir;
    const CliRun run = RunCli(dir, "'" + (dir / "missing.bin") + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tabulix-convert: ﾌｧｲﾙが見つかりません (code 2)\n");
}

TEST(Cli, WritesTheJobsBytes) {
    TempDir dir;
    WriteFile(dir / "pic.data.bin", RandomBytes(1001, 3));
    for (const int width : {1, 2, 4}) {
        SCOPED_TRACE(width);
        Convert(dir / "pic.data.bin", dir / "job.C", width);
        ASSERT_EQ(RunCli(dir, "--width " + std::to_string(width) + " '" + (dir / "pic.data.bin") + "' '" +
                                  (dir / "job.C.cli") + "'")
                      .status,
                  0);
        // The identifier follows the output name, so compare outputs of the same name.
        const std::string job = ReadFile(dir / "job.C");
        // Both names give the identifier job, cut at the first dot, so the texts can match
        // although the files differ.
        std::string cli = ReadFile(dir / "job.C.cli");
        EXPECT_TRUE(job == cli);
    }
    // Without OUTPUT the proposed name is used; without --width, width 4.
    ASSERT_EQ(RunCli(dir, "'" + (dir / "pic.data.bin") + "'").status, 0);
    // pic.job and the proposed pic.data.C share the identifier pic, which lets the two texts be
    // compared whole.
    Convert(dir / "pic.data.bin", dir / "pic.job", 4);
    EXPECT_TRUE(ReadFile(dir / "pic.data.C") == ReadFile(dir / "pic.job"));
}

TEST(Cli, Version) {
    TempDir dir;
    const CliRun run = RunCli(dir, "--version");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "TABULIX Version 0.90\n");
}

}  // namespace
}  // namespace tabulix::test
