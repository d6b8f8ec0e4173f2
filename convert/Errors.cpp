#include "convert/Errors.h"

#include <cerrno>
#include <string>
#include <utility>

namespace tabulix {

std::string EInOutError::MessageFor(int code) {
    switch (code) {
        case CodeFileNotFound:
            return "ﾌｧｲﾙが見つかりません";
        case CodeInvalidFileName:
            return "不正なﾌｧｲﾙ名です";
        case CodeTooManyOpenFiles:
            return "ｵｰﾌﾟﾝしたﾌｧｲﾙが多すぎます";
        case CodeAccessDenied:
            return "ﾌｧｲﾙへのｱｸｾｽが拒否されました";
        // Nothing here raises 100 or 106 (no read goes past the end, no number is read from text). They
        // stay so that the table is the whole runtime table the error box's texts are checked against,
        // and a code's message never depends on which codes happen to be raised today.
        case CodeReadPastEnd:
            return "ﾌｧｲﾙの末尾以降を読み込みました";
        case CodeDiskFull:
            return "ﾃﾞｨｽｸがいっぱいです";
        case CodeNotANumber:
            return "入力値が数値ではありません";
        default:
            return "I/O ｴﾗｰ (" + std::to_string(code) + ")";
    }
}

EInOutError::EInOutError(int code, int systemError)
    : std::runtime_error(MessageFor(code)), code_(code), systemError_(systemError) {}

EPermissionsNotKept::EPermissionsNotKept(int systemError, std::string kept)
    : EInOutError(CodeForSystemError(systemError), systemError), kept_(std::move(kept)) {}

EAnotherUsersFile::EAnotherUsersFile(bool link)
    : EInOutError(CodeAccessDenied, EACCES),
      reason_(std::string(link ? "the symbolic link" : "the file") +
              " belongs to another user in a shared folder") {}

EOutOfMemory::EOutOfMemory() : std::runtime_error("ﾒﾓﾘが足りません") {}

}  // namespace tabulix
