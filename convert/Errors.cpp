#include "convert/Errors.h"

#include <string>

namespace tabulix {

std::string EInOutError::MessageFor(int code) {
    switch (code) {
        case 2:
            return "ﾌｧｲﾙが見つかりません";
        case 3:
            return "不正なﾌｧｲﾙ名です";
        case 4:
            return "ｵｰﾌﾟﾝしたﾌｧｲﾙが多すぎます";
        case 5:
            return "ﾌｧｲﾙへのｱｸｾｽが拒否されました";
        case 100:
            return "ﾌｧｲﾙの末尾以降を読み込みました";
        case 101:
            return "ﾃﾞｨｽｸがいっぱいです";
        case 106:
            return "入力値が数値ではありません";
        default:
            return "I/O ｴﾗｰ (" + std::to_string(code) + ")";
    }
}

EInOutError::EInOutError(int code, int systemError)
    : std::runtime_error(MessageFor(code)), code_(code), systemError_(systemError) {}

EOutOfMemory::EOutOfMemory() : std::runtime_error("ﾒﾓﾘが足りません") {}

}  // namespace tabulix
