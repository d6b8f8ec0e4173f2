#include "convert/InputReading.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <utility>

#include "convert/ErrnoCodes.h"
#include "convert/Errors.h"
#include "convert/HelperThread.h"

namespace tabulix {

namespace {

// Asks for the buffer's untouched pages to come as huge pages where the system offers them: reading a
// large input then takes a page fault per 2 MiB instead of per 4 KiB, which halves the time the read takes.
// Only a hint; a small buffer is left alone.
void AdviseHugePages(void* buffer, std::size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr std::size_t worthIt = 4 << 20;
    if (size < worthIt)
        return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(buffer) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(buffer) + size) / page * page;
    [[maybe_unused]] const int advised =
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    static_cast<void>(buffer);
    static_cast<void>(size);
#endif
}

}  // namespace

InputReading::InputReading(const std::string& path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below like any non-file.
    fd_ = FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd_.Get() < 0)
        ThrowForOpenErrno(path, false);
    struct stat st {};
    if (::fstat(fd_.Get(), &st) != 0)
        ThrowForErrno();
    if (!S_ISREG(st.st_mode))
        throw EInOutError(5, S_ISDIR(st.st_mode) ? EISDIR : 0);

    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > std::numeric_limits<std::size_t>::max() - 3)
        throw EOutOfMemory();
    // calloc: zeroed pages come from the system untouched, so peak memory stays at the input's size.
    bytes_.data_.reset(static_cast<unsigned char*>(std::calloc(size + 3, 1)));
    if (!bytes_.data_)
        throw EOutOfMemory();
    bytes_.size_ = size;
    AdviseHugePages(bytes_.data_.get(), size + 3);

    // The first pieces are small, so that the front arrives soon and the writing can start.
    for (std::uint64_t start = 0, piece = FirstPieceSize; start < size;
         start += piece, piece = std::min(piece * 2, PieceSize))
        pieces_.push_back(Piece{.start = start, .size = std::min(piece, size - start)});
    if (size >= ThreadedFrom)
        StartHelpers(std::min({std::max(std::thread::hardware_concurrency(), 1u), MaxThreads,
                               static_cast<unsigned>(pieces_.size())}));
    if (helpers_.empty())
        ReadPieces();  // small, or no thread could be started: read it all now
}

InputReading::~InputReading() {
    StopHelpers();
}

void InputReading::StartHelpers(unsigned count) {
    helpers_.reserve(count);  // so that a started thread always finds its place
    try {
        for (unsigned i = 0; i < count; ++i)
            helpers_.push_back(StartHelperThread([this] { ReadPieces(); }));
    } catch (const std::system_error&) {
        // Fewer helpers read it all the same; with none, the constructor reads it.
    }
}

void InputReading::StopHelpers() noexcept {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    for (std::thread& helper : helpers_)
        helper.join();
    helpers_.clear();
}

void InputReading::ReadPieces() {
    for (;;) {
        std::size_t index = 0;
        {
            const std::lock_guard lock(mutex_);
            // After a short or failed piece the later ones no longer matter.
            if (quit_ || stopped_ || nextPiece_ == pieces_.size())
                return;
            index = nextPiece_++;
        }
        ReadPiece(index);
    }
}

void InputReading::ReadPiece(std::size_t index) {
    const std::uint64_t start = pieces_[index].start;  // never changed after the constructor
    const std::uint64_t want = pieces_[index].size;
    std::uint64_t got = 0;
    int error = 0;
    // The file may shrink or grow meanwhile: read what is there, at most the size taken at the start.
    while (got < want) {
        const ssize_t n = ::pread(fd_.Get(), bytes_.data_.get() + start + got,
                                  static_cast<std::size_t>(want - got), static_cast<off_t>(start + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (n == 0)
            break;
        got += static_cast<std::uint64_t>(n);
    }

    const std::lock_guard lock(mutex_);
    Piece& piece = pieces_[index];
    piece.got = got;
    piece.error = error;
    piece.done = true;
    if (got < want)
        stopped_ = true;
    // The front grows over every whole piece now done, in order.
    while (frontPiece_ < pieces_.size() && pieces_[frontPiece_].done &&
           pieces_[frontPiece_].got == pieces_[frontPiece_].size) {
        arrived_ = pieces_[frontPiece_].start + pieces_[frontPiece_].size;
        ++frontPiece_;
    }
    progress_.notify_all();
}

bool InputReading::AwaitBytes(std::uint64_t end) {
    std::unique_lock lock(mutex_);
    // Past the size taken at the start nothing more will come, even with every piece whole.
    progress_.wait(lock, [&] { return arrived_ >= end || stopped_ || frontPiece_ == pieces_.size(); });
    return arrived_ >= end;
}

void InputReading::Finish() {
    if (!finished_) {
        finished_ = true;
        try {
            Conclude();
        } catch (...) {
            failure_ = std::current_exception();
        }
    }
    if (failure_)
        std::rethrow_exception(failure_);
}

void InputReading::Conclude() {
    // The helpers end by themselves once every piece is taken, or after a short or failed one.
    for (std::thread& helper : helpers_)
        helper.join();
    helpers_.clear();
    // Pieces are taken in order, so every piece before a short or failed one was read.
    std::uint64_t got = 0;
    for (const Piece& piece : pieces_) {
        if (piece.error != 0)
            throw EInOutError(CodeForErrno(piece.error), piece.error);
        got += piece.got;
        if (piece.got < piece.size)
            break;
    }
    bytes_.size_ = got;
    if (::close(fd_.Release()) != 0)
        ThrowForErrno();
}

InputBytes ReadWholeFile(const std::string& path) {
    InputReading reading(path);
    reading.Finish();
    return reading.Take();
}

}  // namespace tabulix
