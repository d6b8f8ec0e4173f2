// Times tabulix-convert against `xxd -i` and against a loop that only writes the same number of bytes in
// 128-byte writes, on one 64 MiB random input, and reports the converter's peak memory.
//
// Usage: tabulix-bench CONVERTER WORKDIR [REPEATS]
// Each command runs REPEATS times as a child process and the fastest run counts; the converter's runs
// alternate with the loop's. Outputs are removed before every run so no run pays for truncating the
// last one's file.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr std::uint64_t InputSize = 64ull << 20;
constexpr std::size_t Block = 128;

struct Measure {
    double seconds = 1e300;
    long peakKiB = 0;
};

[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "tabulix-bench: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// Runs argv as a child, standard output to stdoutPath (if any); returns wall time and the child's peak
// resident memory. posix_spawn does not copy this process's memory, so the peak is the child's own.
Measure RunOnce(const std::vector<std::string>& argv, const std::string& stdoutPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!stdoutPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        Die("spawn " + argv[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        Die("wait");
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "tabulix-bench: %s failed\n", argv[0].c_str());
        std::exit(1);
    }
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

Measure Best(const std::vector<std::string>& argv, const std::string& output, const std::string& stdoutPath,
             int repeats) {
    Measure best;
    for (int i = 0; i < repeats; ++i) {
        ::unlink(output.c_str());
        const Measure m = RunOnce(argv, stdoutPath);
        best.seconds = std::min(best.seconds, m.seconds);
        best.peakKiB = std::max(best.peakKiB, m.peakKiB);
    }
    return best;
}

std::uint64_t FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        Die("stat " + path);
    return static_cast<std::uint64_t>(st.st_size);
}

// The reference: create a file and write size bytes into it, 128 at a time, as the converter must.
int PlainLoop(std::uint64_t size, const char* path) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Die(path);
    char block[Block];
    std::memset(block, 'x', sizeof block);
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(Block, size - done));
        if (::write(fd, block, n) != static_cast<ssize_t>(n))
            Die("write");
        done += n;
    }
    return ::close(fd) == 0 ? 0 : 1;
}

void MakeInput(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Die(path);
    std::mt19937_64 random(20261218);
    std::vector<std::uint64_t> chunk(1 << 17);
    for (std::uint64_t done = 0; done < InputSize; done += chunk.size() * 8) {
        for (auto& word : chunk)
            word = random();
        if (::write(fd, chunk.data(), chunk.size() * 8) != static_cast<ssize_t>(chunk.size() * 8))
            Die("write");
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--plain-loop") == 0) {
        return PlainLoop(std::strtoull(argv[2], nullptr, 10), argv[3]);
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "Usage: tabulix-bench CONVERTER WORKDIR [REPEATS]\n");
        return 2;
    }
    const std::string converter = argv[1];
    const std::string work = argv[2];
    const int repeats = argc == 4 ? std::max(1, std::atoi(argv[3])) : 3;
    const std::string self = "/proc/self/exe";
    char selfPath[4096];
    const ssize_t len = ::readlink(self.c_str(), selfPath, sizeof selfPath - 1);
    if (len < 0)
        Die("readlink");
    selfPath[len] = '\0';

    const std::string input = work + "/input.bin";
    MakeInput(input);
    std::printf("input: %llu bytes of random data, best of %d runs each\n\n",
                static_cast<unsigned long long>(InputSize), repeats);

    const std::string xxdOut = work + "/input.xxd";
    const Measure xxd = Best({"xxd", "-i", input}, xxdOut, xxdOut, repeats);
    ::unlink(xxdOut.c_str());

    std::printf("%-5s %10s %10s %9s %11s %10s %12s %10s\n", "width", "tabulix s", "xxd -i s", "xxd/tab",
                "128-loop s", "tab/loop", "output MiB", "peak MiB");
    const double limitMiB = static_cast<double>(InputSize) / (1 << 20) + 2;
    bool memoryOk = true;
    for (const int width : {1, 2, 4}) {
        const std::string output = work + "/input.C";
        const std::vector<std::string> convert = {converter, "--width", std::to_string(width), input, output};
        RunOnce(convert, "");  // learns the output's size for the loop
        const std::uint64_t outSize = FileSize(output);
        const std::string plainOut = work + "/plain.out";
        const std::vector<std::string> loop = {selfPath, "--plain-loop", std::to_string(outSize), plainOut};
        // Alternate the two, so that a slower stretch of the machine hits both alike.
        Measure tab, plain;
        for (int i = 0; i < repeats; ++i) {
            const Measure t = Best(convert, output, "", 1);
            const Measure l = Best(loop, plainOut, "", 1);
            tab.seconds = std::min(tab.seconds, t.seconds);
            tab.peakKiB = std::max(tab.peakKiB, t.peakKiB);
            plain.seconds = std::min(plain.seconds, l.seconds);
        }
        ::unlink(output.c_str());
        ::unlink(plainOut.c_str());
        const double peakMiB = static_cast<double>(tab.peakKiB) / 1024;
        memoryOk = memoryOk && peakMiB <= limitMiB;
        std::printf("%-5d %10.3f %10.3f %8.2fx %11.3f %9.3fx %12.1f %10.1f\n", width, tab.seconds,
                    xxd.seconds, xxd.seconds / tab.seconds, plain.seconds, tab.seconds / plain.seconds,
                    static_cast<double>(outSize) / (1 << 20), peakMiB);
    }
    std::printf(
        "\naims: xxd/tab >= 1.30x at width 1 and >= 2.00x at width 4; tab/loop <= 1.15x; "
        "peak <= %.1f MiB (%s)\n",
        limitMiB, memoryOk ? "met" : "NOT met");
    return 0;
}
