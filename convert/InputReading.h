#pragma once
// An input file read whole into one zeroed buffer (as InputBytes holds it) by helper threads, in pieces
// taken in file order, so that a caller may already use the bytes at the front while the rest arrives:
// writing the text of a large input then no longer waits for the whole read first.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "convert/RuntimeFile.h"

namespace tabulix {

class InputReading {
  public:
    // The pieces the helpers take, one at a time: at most as large as a huge page, so that each
    // helper's page faults stay its own; the first ones smaller, growing from FirstPieceSize.
    static constexpr std::uint64_t PieceSize = 2 << 20;
    static constexpr std::uint64_t FirstPieceSize = 256 << 10;
    // A smaller input is read by the calling thread before the constructor returns: starting threads
    // would cost more than they save.
    static constexpr std::uint64_t ThreadedFrom = 8 << 20;
    static constexpr unsigned MaxThreads = 4;

    // Opens path as an existing regular file (never blocking, even on a FIFO), allocates its size + 3
    // zeroed bytes and starts reading. Throws what ReadWholeFile throws for these steps.
    explicit InputReading(const std::string& path);
    InputReading(const InputReading&) = delete;
    InputReading& operator=(const InputReading&) = delete;
    // Stops the helpers at their next piece and waits for them.
    ~InputReading();

    // The buffer: the bytes at the front are valid once AwaitBytes says so, all of them after Finish().
    const unsigned char* Data() const noexcept { return bytes_.Data(); }
    // The file's size when it was opened; after Finish() the number of bytes actually read, which is
    // smaller when the file ended early.
    std::uint64_t Size() const noexcept { return bytes_.Size(); }

    // Waits until the first end bytes have arrived and returns true, or returns false as soon as it is
    // clear they will not: the file ended before them or a read failed. Any thread may ask.
    bool AwaitBytes(std::uint64_t end);

    // Waits for the reading to end and closes the file. Throws EInOutError for the first failed read in
    // file order, or for the close, and does so again on every later call; a read past the place where
    // the file ended does not count, as a reader going front to back would have stopped there.
    void Finish();

    // The bytes, after Finish() has returned.
    InputBytes Take() noexcept { return std::move(bytes_); }

  private:
    struct Piece {
        std::uint64_t start = 0;
        std::uint64_t size = 0;
        std::uint64_t got = 0;
        int error = 0;  // errno of a failed read
        bool done = false;
    };

    void ReadPieces();
    void ReadPiece(std::size_t index);
    void StartHelpers(unsigned count);
    void StopHelpers() noexcept;
    void Conclude();

    FileDescriptor fd_;
    InputBytes bytes_;
    std::vector<Piece> pieces_;   // guarded by mutex_
    std::size_t nextPiece_ = 0;   // guarded by mutex_
    std::size_t frontPiece_ = 0;  // the first piece not yet done and whole; guarded by mutex_
    std::uint64_t arrived_ = 0;   // the bytes before it; guarded by mutex_
    bool stopped_ = false;        // a piece came back short or failed; guarded by mutex_
    bool quit_ = false;           // the helpers are to stop; guarded by mutex_
    std::mutex mutex_;
    std::condition_variable progress_;
    std::vector<std::thread> helpers_;
    bool finished_ = false;
    std::exception_ptr failure_;
};

}  // namespace tabulix
