#pragma once
// Which characters end a path's folder part. That is the platform's rule, so it is defined in one small
// file of its own (linux/FolderPart.cpp, where only "/" does; windows/FolderPart.cpp).

#include <cstddef>
#include <string_view>

namespace tabulix {

// Where the file-name part of path begins: just after the last character that ends its folder part, or
// 0 where none does. "/data/in.bin" -> 6; "in.bin" -> 0; "dir/" -> 4.
std::size_t NameStart(std::string_view path);

}  // namespace tabulix
