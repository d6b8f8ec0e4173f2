#pragma once
// Which file a path or an open file is on Windows: the volume's serial number and the file's index on
// that volume, the same for every spelling of the path (case, "/" or "\", "..", short names, hard links).
// It stands where Linux has a device and inode number; Windows' C runtime gives an inode of 0 for every
// file, so two files would look the same. Windows only.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tabulix {

struct WindowsFileId {
    std::uint32_t volume = 0;
    std::uint64_t index = 0;
    bool regular = false;  // a file, not a folder (nor a device, which has no id at all)
    bool operator==(const WindowsFileId&) const = default;
};

// The file an open handle (a HANDLE) is. Throws EInOutError where Windows cannot tell (a console, a
// pipe, a device).
WindowsFileId FileIdOf(void* handle);

// The file a path (UTF-8) names, folders included; none where nothing of that name exists or it cannot
// be opened to look at (a device).
std::optional<WindowsFileId> FileIdOfPath(std::string_view path);

}  // namespace tabulix
