// The Windows side's replacement, made and removed: wide names throughout; the temporary file is made
// beside the file, published for the console handler, compared with the old file, flushed, removed.
// The replacement itself and the put-back are Commit.cpp's.

#include "convert/files/FileReplacement.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "convert/Errors.h"
#include "convert/files/windows/Descriptor.h"
#include "convert/files/windows/ErrorCodes.h"
#include "convert/files/windows/FileSteps.h"
#include "convert/files/windows/PendingTemporaries.h"
#include "convert/files/windows/WideText.h"

namespace tabulix {

using namespace windows_files;

namespace {

// Whether two closed files hold the same bytes. Read letting them be renamed meanwhile: the old file is
// looked at before the folder's lock is taken, while another run may be replacing it.
bool SameBytes(const std::wstring& a, const std::wstring& b) noexcept {
    const auto open = [](const std::wstring& path) {
        return ::CreateFileW(path.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    };
    const HANDLE ha = open(a);
    const HANDLE hb = open(b);
    bool same = ha != INVALID_HANDLE_VALUE && hb != INVALID_HANDLE_VALUE;
    LARGE_INTEGER sa{}, sb{};
    same = same && ::GetFileSizeEx(ha, &sa) && ::GetFileSizeEx(hb, &sb) && sa.QuadPart == sb.QuadPart;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    while (same) {
        DWORD na = 0, nb = 0;
        if (!::ReadFile(ha, ba.data(), static_cast<DWORD>(ba.size()), &na, nullptr) ||
            !::ReadFile(hb, bb.data(), static_cast<DWORD>(bb.size()), &nb, nullptr) || na != nb) {
            same = false;
            break;
        }
        if (na == 0)
            break;
        same = std::equal(ba.begin(), ba.begin() + na, bb.begin());
    }
    if (ha != INVALID_HANDLE_VALUE)
        ::CloseHandle(ha);
    if (hb != INVALID_HANDLE_VALUE)
        ::CloseHandle(hb);
    return same;
}

}  // namespace

FileReplacement::FileReplacement(FilePlace place, std::string path)
    : place_(std::move(place)), path_(std::move(path)) {
    if (place_.exists)
        place_.exists = WritableFileAt(WideFromUtf8(place_.name));
    temporary_ = MakeTemporaryBeside(place_.name, [&](const std::string& candidate) -> DWORD {
        const std::wstring wide = WideFromUtf8(candidate);
        // Others may read it, not write it; it may be deleted while open, which is how the console
        // handler removes it while the program still writes it.
        const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return ::GetLastError();
        // A second handle to flush the text with once it is written and closed.
        const HANDLE flush = SecondHandle(h);
        if (!flush) {
            const DWORD error = ::GetLastError();
            ::CloseHandle(h);
            ::DeleteFileW(wide.c_str());
            return error;
        }
        pending_ = Publish(wide);
        try {
            fd_ = DescriptorForHandle(h, _O_WRONLY | _O_BINARY);
            kept_ = DescriptorForHandle(flush, _O_WRONLY | _O_BINARY);
        } catch (const EInOutError&) {
            if (fd_.Get() < 0)
                ::CloseHandle(flush);
            fd_ = FileDescriptor();
            ::DeleteFileW(wide.c_str());
            Unpublish(pending_);
            pending_ = -1;
            throw;
        }
        return 0;
    });
}

bool FileReplacement::SameAsOld() const noexcept {
    return place_.exists && !temporary_.empty() &&
           SameBytes(WideFromUtf8(temporary_), WideFromUtf8(place_.name));
}

void FileReplacement::SyncTemporary() const {
    if (synced_)
        return;
    if (!::FlushFileBuffers(HandleOf(kept_.Get())))
        ThrowForLastError();
    synced_ = true;
}

void FileReplacement::SyncFolder() const {
    FlushFolder(FolderPartOf(WideFromUtf8(place_.name)));
}

// ReplaceFileW gives the new file the security of the one it replaces, whichever that turns out to be:
// only whether there is one, and whether it may be replaced, are looked at again.
bool FileReplacement::CheckAgain() {
    const std::wstring target = WideFromUtf8(place_.name);
    switch (KindOf(target)) {
        case Kind::None:
            place_.exists = false;
            return true;
        case Kind::File:
            place_.exists = WritableFileAt(target);
            return true;
        case Kind::Other:
            break;
    }
    return false;
}

int FileReplacement::RemoveTemporary() noexcept {
    if (temporary_.empty())
        return 0;
    fd_ = FileDescriptor();
    kept_ = FileDescriptor();  // closed first, so that the file goes at once
    DWORD error = 0;
    try {
        if (!::DeleteFileW(WideFromUtf8(temporary_).c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
            error = ::GetLastError();
            leftTemporary_.swap(temporary_);
        }
    } catch (const std::bad_alloc&) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        leftTemporary_.swap(temporary_);
    }
    Unpublish(pending_);
    pending_ = -1;
    temporary_.clear();
    return static_cast<int>(error);
}

void FileReplacement::ForgetTemporary() noexcept {
    Unpublish(pending_);
    pending_ = -1;
    temporary_.clear();
}

}  // namespace tabulix
