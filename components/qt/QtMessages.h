#pragma once
// Qt's own messages on standard error, less those about what the program does not use.

namespace tabulix::detail {

// Before the application object is made: Qt's warnings about the session's runtime folder (none set, as
// under su or in a bare X session, or another user's, as under sudo -E) are dropped. Qt looks there only
// for a Flatpak's marker as it starts, falls back to a folder of its own, and the program keeps nothing
// there. Every other message goes to the handler that was in place. Once per process.
void DropRuntimeFolderWarnings();

}  // namespace tabulix::detail
