#pragma once
// The temporary files the console handler removes (SignalCleanup.cpp), as the replacement publishes them
// (FileReplacement.cpp). Inside the file layer only; Windows only.

#include <string>

namespace tabulix::windows_files {

// The number under which the handler now knows path.
int Publish(const std::wstring& path);
// Forgets the path published under number (none for -1).
void Unpublish(int number);

}  // namespace tabulix::windows_files
