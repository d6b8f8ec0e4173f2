// Times tabulix-convert against two floors and against `xxd -i`, on random inputs of 64 MiB and 256 MiB,
// and reports the converter's peak memory, also with the input coming through a pipe; at widths 1 and 4
// it also times reading the text back (--check against the input, --extract to a file) against the
// conversion. The floors: a loop that only writes the output's number of bytes from memory, and one that
// first reads the input and then writes the output's number of bytes, what a conversion on one thread
// does without the formatting; both in 1 MiB calls from one block on the heap (as a std::vector's is),
// and both put their file on the disk at the end as the converter does (written under a name of its
// own, synced, renamed, the folder synced), so that the aims compare like with like. The read+write loop also
// runs with its block page-aligned, as the files' pages are: the kernel copies to and from such a block about
// three times as fast. Given the Windows build of the converter (--wine), it also times that under wine at 64
// MiB against the Linux converter, with wine's own start-up (the Windows converter's --version) taken off.
//
// Usage: tabulix-bench [--wine WINDOWS_CONVERTER] CONVERTER WORKDIR [REPEATS [SIZE_MIB...]]
// Each command runs REPEATS times (default 3) as a child process and the fastest run counts; the runs of
// the converter, the loops, (at width 1) `xxd -i` and the runs under wine alternate, so that a slower
// stretch of the machine hits all alike. All outputs are removed before every run, so each starts with
// only the input there.
// XXD=0 in the environment leaves `xxd -i` out.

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

constexpr std::size_t LoopBlock = 1 << 20;
// The aims: the conversion at most this many times the read+write floor, its peak memory at most this
// many MiB whatever the input's size.
constexpr double FloorAim = 1.25;
constexpr double LimitMiB = 16;
// The Windows converter under wine, at this size only: at most this many times the Linux converter's
// time once wine's start-up is taken off.
constexpr std::uint64_t WineSizeMiB = 64;
constexpr double WineAim = 1.3;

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

// Every run starts with only the input in the work folder: the outputs of all commands are removed first,
// so that no run pays for truncating a file or finds the page cache fuller than another did.
Measure Best(const std::vector<std::string>& argv, const std::vector<std::string>& outputs,
             const std::string& stdoutPath, int repeats) {
    Measure best;
    for (int i = 0; i < repeats; ++i) {
        for (const std::string& output : outputs)
            ::unlink(output.c_str());
        // Every run starts with no unwritten pages of an earlier one, which the kernel would make it wait
        // for.
        ::sync();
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

// A floor's block: on the heap (16 bytes past a page, as a std::vector's), or page-aligned.
struct Block {
    explicit Block(bool aligned)
        : data(static_cast<char*>(aligned ? std::aligned_alloc(4096, LoopBlock) : std::malloc(LoopBlock))) {
        if (!data)
            Die("memory");
        std::memset(data, 'x', LoopBlock);
    }
    ~Block() { std::free(data); }
    char* data;
};

// The reference: create a file and write size bytes into it from memory, 1 MiB at a time, then put it
// on the disk as the converter puts its output: written under a name of its own beside path, synced,
// renamed to path, and the folder synced.
int WriteLoop(std::uint64_t size, const char* path, bool aligned = false) {
    const std::string name = path, temporary = name + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Die(temporary);
    const Block block(aligned);
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(LoopBlock, size - done));
        if (::write(fd, block.data, n) != static_cast<ssize_t>(n))
            Die("write");
        done += n;
    }
    if (::fsync(fd) != 0)
        Die("fsync");
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path) != 0)
        return 1;
    const std::string folderName =
        name.find('/') == std::string::npos ? "." : name.substr(0, name.rfind('/') + 1);
    const int folder = ::open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::fsync(folder) != 0)
        Die("fsync " + folderName);
    ::close(folder);
    return 0;
}

// The one-thread floor: read the input to its end, then create a file and write size bytes into it.
int ReadWriteLoop(const char* input, std::uint64_t size, const char* path, bool aligned) {
    const int in = ::open(input, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        Die(input);
    const Block block(aligned);
    for (ssize_t n; (n = ::read(in, block.data, LoopBlock)) != 0;) {
        if (n < 0)
            Die("read");
    }
    ::close(in);
    return WriteLoop(size, path, aligned);
}

void MakeInput(const std::string& path, std::uint64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Die(path);
    std::mt19937_64 random(20261218);
    std::vector<std::uint64_t> chunk(1 << 17);
    for (std::uint64_t done = 0; done < size; done += chunk.size() * 8) {
        for (auto& word : chunk)
            word = random();
        if (::write(fd, chunk.data(), chunk.size() * 8) != static_cast<ssize_t>(chunk.size() * 8))
            Die("write");
    }
    ::close(fd);
}

void Keep(Measure& best, const Measure& m) {
    best.seconds = std::min(best.seconds, m.seconds);
    best.peakKiB = std::max(best.peakKiB, m.peakKiB);
}

// A path as a Windows program under wine names it: wine's drive Z: is the Unix root.
std::string WinePath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

// The Windows converter's conversion under wine, and wine's start-up alone (the same program's
// --version, its text thrown away), one run of each per turn; the best of each counts.
struct UnderWine {
    UnderWine(const std::string& converter, int width, const std::string& input, const std::string& output)
        : convert{"wine", converter, "--width", std::to_string(width), WinePath(input), WinePath(output)},
          startUp{"wine", converter, "--version"} {}

    void RunTurn(const std::vector<std::string>& outputs) {
        Keep(converting, Best(convert, outputs, "", 1));
        Keep(starting, Best(startUp, outputs, "/dev/null", 1));
    }
    // The conversion's time without wine's start-up, against the Linux converter's.
    double Ratio(const Measure& native) const {
        return (converting.seconds - starting.seconds) / native.seconds;
    }

    std::vector<std::string> convert, startUp;
    Measure converting, starting;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--write-loop") == 0)
        return WriteLoop(std::strtoull(argv[2], nullptr, 10), argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "--read-write-loop") == 0)
        return ReadWriteLoop(argv[2], std::strtoull(argv[3], nullptr, 10), argv[4], false);
    if (argc == 5 && std::strcmp(argv[1], "--aligned-read-write-loop") == 0)
        return ReadWriteLoop(argv[2], std::strtoull(argv[3], nullptr, 10), argv[4], true);
    std::string windowsConverter;
    if (argc >= 3 && std::strcmp(argv[1], "--wine") == 0) {
        windowsConverter = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(
            stderr,
            "Usage: tabulix-bench [--wine WINDOWS_CONVERTER] CONVERTER WORKDIR [REPEATS [SIZE_MIB...]]\n");
        return 2;
    }
    const std::string converter = argv[1];
    const std::string work = argv[2];
    const int repeats = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 3;
    std::vector<std::uint64_t> sizesMiB;
    for (int i = 4; i < argc; ++i)
        sizesMiB.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizesMiB.empty())
        sizesMiB = {64, 256};
    const char* xxdSetting = std::getenv("XXD");
    const bool withXxd = xxdSetting == nullptr || std::strcmp(xxdSetting, "0") != 0;
    char selfPath[4096];
    const ssize_t len = ::readlink("/proc/self/exe", selfPath, sizeof selfPath - 1);
    if (len < 0)
        Die("readlink");
    selfPath[len] = '\0';

    std::printf("random inputs, best of %d runs each, runs interleaved\n\n", repeats);
    std::printf("%-6s %-5s %10s %8s %9s %8s %9s %8s %9s %10s %9s %11s %9s %9s\n", "input", "width",
                "tabulix s", "write s", "tab/write", "r+w s", "tab/r+w", "al r+w s", "tab/al", "xxd -i s",
                "xxd/tab", "output MiB", "peak MiB", "pipe MiB");
    bool floorOk = true, xxdOk = true, memoryOk = true, readBackOk = true, readBackAimed = false;
    bool wineOk = true, wineAimed = false;
    std::vector<std::string> readBackRows, wineRows;
    for (const std::uint64_t sizeMiB : sizesMiB) {
        const std::string input = work + "/input.bin";
        MakeInput(input, sizeMiB << 20);
        for (const int width : {1, 2, 4}) {
            const std::string output = work + "/input.C";
            const std::vector<std::string> convert = {converter, "--width", std::to_string(width), input,
                                                      output};
            RunOnce(convert, "");  // learns the output's size for the loop
            const std::uint64_t outSize = FileSize(output);
            const std::string loopOut = work + "/loop.out";
            const std::vector<std::string> loop = {selfPath, "--write-loop", std::to_string(outSize),
                                                   loopOut};
            const std::string xxdOut = work + "/input.xxd";
            const bool xxdHere = withXxd && width == 1;
            const std::vector<std::string> readWrite = {selfPath, "--read-write-loop", input,
                                                        std::to_string(outSize), loopOut};
            const std::vector<std::string> alignedReadWrite = {selfPath, "--aligned-read-write-loop", input,
                                                               std::to_string(outSize), loopOut};
            // The text read back is a copy of the conversion's, kept through the runs.
            const std::string text = work + "/text.C", extracted = work + "/extracted.bin";
            const bool readBackHere = width != 2;
            if (readBackHere && ::rename(output.c_str(), text.c_str()) != 0)
                Die("rename " + output);
            const std::vector<std::string> check = {converter, "--check", input, text};
            const std::vector<std::string> extract = {converter, "--extract", text, extracted};
            const std::vector<std::string> outputs = {output, loopOut, xxdOut, extracted};
            // The input through a pipe, for the peak memory: the converter's, or cat's, whichever is larger.
            const std::vector<std::string> piped = {
                "sh",
                "-c",
                "cat \"$1\" | \"$2\" --width \"$3\" --name input - \"$4\"",
                "sh",
                input,
                converter,
                std::to_string(width),
                output};
            const bool wineHere = !windowsConverter.empty() && sizeMiB == WineSizeMiB;
            UnderWine wine(windowsConverter, width, input, output);
            Measure tab, plain, reading, aligned, xxd, checking, extracting, pipe;
            for (int i = 0; i < repeats; ++i) {
                Keep(tab, Best(convert, outputs, "", 1));
                Keep(pipe, Best(piped, outputs, "", 1));
                Keep(plain, Best(loop, outputs, "", 1));
                Keep(reading, Best(readWrite, outputs, "", 1));
                Keep(aligned, Best(alignedReadWrite, outputs, "", 1));
                if (xxdHere)
                    Keep(xxd, Best({"xxd", "-i", input}, outputs, xxdOut, 1));
                if (readBackHere) {
                    Keep(checking, Best(check, outputs, "", 1));
                    Keep(extracting, Best(extract, outputs, "", 1));
                }
                if (wineHere)
                    wine.RunTurn(outputs);
            }
            if (wineHere) {
                char row[160];
                std::snprintf(row, sizeof row, "%-6s %-5d %10.3f %9.3f %9.3f %9.3f %9.2fx\n",
                              (std::to_string(sizeMiB) + "M").c_str(), width, tab.seconds,
                              wine.converting.seconds, wine.starting.seconds,
                              wine.converting.seconds - wine.starting.seconds, wine.Ratio(tab));
                wineRows.push_back(row);
                wineAimed = true;
                wineOk = wineOk && wine.Ratio(tab) <= WineAim;
            }
            if (readBackHere) {
                char row[160];
                std::snprintf(row, sizeof row, "%-6s %-5d %10.3f %9.3f %8.2fx %9.3f %8.2fx %11.1f\n",
                              (std::to_string(sizeMiB) + "M").c_str(), width, tab.seconds, checking.seconds,
                              checking.seconds / tab.seconds, extracting.seconds,
                              extracting.seconds / tab.seconds, static_cast<double>(outSize) / (1 << 20));
                readBackRows.push_back(row);
                if (sizeMiB == 64) {
                    readBackAimed = true;
                    readBackOk =
                        readBackOk && checking.seconds <= tab.seconds && extracting.seconds <= tab.seconds;
                }
                ::unlink(text.c_str());
                ::unlink(extracted.c_str());
            }
            ::unlink(output.c_str());
            ::unlink(loopOut.c_str());
            ::unlink(xxdOut.c_str());
            const double peakMiB = static_cast<double>(tab.peakKiB) / 1024;
            const double pipePeakMiB = static_cast<double>(pipe.peakKiB) / 1024;
            const double floorRatio = tab.seconds / reading.seconds;
            memoryOk = memoryOk && peakMiB <= LimitMiB && pipePeakMiB <= LimitMiB;
            if (width != 2)
                floorOk = floorOk && floorRatio <= FloorAim;
            char xxdSeconds[32] = "-", speedUp[32] = "-";
            if (xxdHere) {
                std::snprintf(xxdSeconds, sizeof xxdSeconds, "%.3f", xxd.seconds);
                std::snprintf(speedUp, sizeof speedUp, "%.1fx", xxd.seconds / tab.seconds);
                xxdOk = xxdOk && xxd.seconds / tab.seconds >= 15;
            }
            std::printf(
                "%-6s %-5d %10.3f %8.3f %8.2fx %8.3f %8.2fx %8.3f %8.2fx %10s %9s %11.1f %9.1f %9.1f\n",
                (std::to_string(sizeMiB) + "M").c_str(), width, tab.seconds, plain.seconds,
                tab.seconds / plain.seconds, reading.seconds, floorRatio, aligned.seconds,
                tab.seconds / aligned.seconds, xxdSeconds, speedUp, static_cast<double>(outSize) / (1 << 20),
                peakMiB, pipePeakMiB);
            std::fflush(stdout);
        }
    }
    std::printf("\nreading the text back, in the same runs\n%-6s %-5s %10s %9s %9s %9s %9s %11s\n", "input",
                "width", "tabulix s", "check s", "check/tab", "extract s", "extr/tab", "text MiB");
    for (const std::string& row : readBackRows)
        std::fputs(row.c_str(), stdout);
    if (wineAimed) {
        std::printf("\nthe Windows converter under wine, in the same runs\n%-6s %-5s %10s %9s %9s %9s %10s\n",
                    "input", "width", "tabulix s", "wine s", "start s", "w-start s", "(w-s)/tab");
        for (const std::string& row : wineRows)
            std::fputs(row.c_str(), stdout);
    }
    std::printf(
        "\nwrite: the output's size written from memory; r+w: the input read to its end, then the output's "
        "size written\nfrom memory; both in 1 MiB calls from a block on the heap, synced under a name of "
        "its own,\nrenamed and its folder synced; al r+w: the same from a page-aligned block.\n");
    if (wineAimed)
        std::printf(
            "wine: the Windows converter's conversion under wine; start: wine's start-up alone (the same\n"
            "program's --version); w-start: the one without the other.\n");
    std::printf(
        "aims: tab/r+w <= %.2fx at widths 1 and 4 (%s); xxd/tab >= 15x at width 1 (%s); "
        "peak <= %.0f MiB, a pipe's too (%s);\n      check and extract <= the conversion at 64 MiB (%s); "
        "(w-s)/tab <= %.1fx at %llu MiB (%s)\n",
        FloorAim, floorOk ? "met" : "NOT met", withXxd ? (xxdOk ? "met" : "NOT met") : "not run", LimitMiB,
        memoryOk ? "met" : "NOT met", readBackAimed ? (readBackOk ? "met" : "NOT met") : "not run", WineAim,
        static_cast<unsigned long long>(WineSizeMiB), wineAimed ? (wineOk ? "met" : "NOT met") : "not run");
    return 0;
}
