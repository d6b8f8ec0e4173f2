// Where a text goes on Windows: the path resolved once (GetFullPathNameW), a device's name refused as
// the input refuses it, and the output opened as it is (a folder, a device), created in place, or given
// to a FileReplacement. Here a FilePlace's folder is never open and its name is the whole path, resolved:
// every call takes a path, and ReplaceFileW takes the folder from it (it fails on a name without a
// folder part, "out.c").

#include "convert/files/FileReplacement.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "convert/Errors.h"
#include "convert/files/DeviceNames.h"
#include "convert/files/FolderPart.h"
#include "convert/files/OutputCalls.h"
#include "convert/files/windows/Descriptor.h"
#include "convert/files/windows/ErrorCodes.h"
#include "convert/files/windows/FileSteps.h"
#include "convert/files/windows/FullPath.h"
#include "convert/files/windows/WideText.h"

namespace tabulix {

using namespace windows_files;

namespace {

// The place of a path already looked at, or none where its last part names no file.
std::optional<FilePlace> PlaceWith(const std::string& path, Kind kind) {
    if (path.empty() || NameStart(path) == path.size())
        return std::nullopt;
    const std::string name = path.substr(NameStart(path));
    if (name == "." || name == "..")
        return std::nullopt;
    FilePlace place;
    place.name = path;
    place.exists = kind != Kind::None;
    return place;
}

// A new name created here and now, never over a file that took the name meanwhile.
OutputTarget CreateInPlace(const std::wstring& wide) {
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        ThrowForLastError();
    // Kept open to flush the file and its folder once the text is closed.
    auto file = std::make_shared<Handle>(SecondHandle(h));
    if (!file->Get()) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(h);
        ::DeleteFileW(wide.c_str());
        throw EInOutError(CodeForWindowsError(error), static_cast<int>(error));
    }
    return {DescriptorForHandle(h, _O_WRONLY | _O_BINARY), nullptr, [file, folder = FolderPartOf(wide)] {
                if (!::FlushFileBuffers(file->Get()))
                    ThrowForLastError();
                file->Close();
                FlushFolder(folder);
            }};
}

}  // namespace

std::optional<FilePlace> PlaceOf(const std::string& path) {
    const std::wstring full = FullPathOf(WideFromUtf8(path));
    return PlaceWith(Utf8FromWide(full), KindOf(full));
}

OutputTarget OpenOutput(const std::string& path, NewFile newFile) {
    // As the input: a name the system maps to a device is an invalid file name.
    if (DeviceNameOf(path))
        throw EInOutError(CodeInvalidFileName, ERROR_INVALID_NAME);
    const std::wstring wide = FullPathOf(WideFromUtf8(path));
    // No file system of Windows' holds a name of more than 255 UTF-16 units; refused before a temporary
    // file is made for it (wine would make one and then tell the rename "not found").
    const std::size_t nameStart = wide.find_last_of(L'\\') + 1;  // 0 where there is no folder part
    if (wide.size() - nameStart > 255)
        throw EInOutError(CodeInvalidFileName, ERROR_FILENAME_EXCED_RANGE);
    const Kind kind = KindOf(wide);
    std::optional<FilePlace> place = PlaceWith(Utf8FromWide(wide), kind);
    if (kind == Kind::Other || !place)
        return {CreateOutputFile(path), nullptr};
    if (kind == Kind::None && newFile == NewFile::InPlace)
        return CreateInPlace(wide);
    auto replacement = std::make_unique<FileReplacement>(std::move(*place), path);
    FileDescriptor fd = replacement->TakeDescriptor();
    return {std::move(fd), std::move(replacement)};
}

}  // namespace tabulix
