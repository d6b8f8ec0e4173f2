// The array reader's part for the string form: its head and its lines of escapes.

#include "convert/format/ArrayReader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/format/StringForm.h"

namespace tabulix {

// The string form, read as exactly as the rows: full lines of StringBytesPerLine escapes, the last of
// one up to as many (none only for an empty input), every digit upper case.

void ArrayReader::ReadStringHead() {
    text_.head.form = ArrayForm::String;
    text_.width = ElementWidth::One;
    definitionEnd_ = StringDefinitionEnd;
    Expect(StringPragmaPush);
    FirstLineEnd();
    Expect(StringPragmaIgnored);
    ExpectLineEnd();
    ReadDeclarations(true);
    firstRowLine_ = line_;
}

bool ArrayReader::DecodeStringLine(unsigned char* out) {
    const std::size_t lineChars = FullStringLineChars(text_.lineEnd);
    if (static_cast<std::size_t>(end_ - at_) < lineChars || at_[0] != '"')
        return false;
    const char* p = at_ + 1;
    unsigned bad = 0;
    for (std::size_t i = 0; i < StringBytesPerLine; ++i, p += 4) {
        const unsigned high = HexDigitValues[static_cast<unsigned char>(p[2])];
        const unsigned low = HexDigitValues[static_cast<unsigned char>(p[3])];
        bad |= (p[0] != '\\') | (p[1] != 'x') | ((high | low) > 15);
        out[i] = static_cast<unsigned char>(high << 4 | low);
    }
    if (bad != 0 || p[0] != '"' ||
        LineEndText(text_.lineEnd) != std::string_view(p + 1, lineChars - 2 - 4 * StringBytesPerLine))
        return false;
    at_ += lineChars;
    ++line_;
    lineStart_ = Offset(at_);
    elements_ += StringBytesPerLine;
    return true;
}

std::size_t ArrayReader::ReadStringStep(unsigned char* out) {
    const char* p = at_;
    if (!inStringLine_) {
        if (*p != '"')
            Refuse(p, "\"\\\"\"");
        at_ = p + 1;
        inStringLine_ = true;
        stringLineBytes_ = 0;
        return 0;
    }
    if (*p == '\\' && stringLineBytes_ < StringBytesPerLine) {
        if (p[1] != 'x')
            Refuse(p + 1, "\"x\"");
        const unsigned high = HexDigitValues[static_cast<unsigned char>(p[2])];
        const unsigned low = HexDigitValues[static_cast<unsigned char>(p[3])];
        if ((high | low) > 15)
            Refuse(high > 15 ? p + 2 : p + 3, "an upper-case hexadecimal digit");
        *out = static_cast<unsigned char>(high << 4 | low);
        at_ = p + 4;
        ++stringLineBytes_;
        ++elements_;
        return 1;
    }
    if (*p != '"')
        Refuse(p, stringLineBytes_ < StringBytesPerLine ? "\"\\x\" or \"\\\"\"" : "\"\\\"\"");
    inStringLine_ = false;
    if (p[1] == ';') {
        // The last line holds a byte at least, but for an empty input's.
        if (stringLineBytes_ == 0 && elements_ > 0)
            Refuse(p, "\"\\x\"");
        at_ = LineEndAfter(p + 2);
        Expect(StringPragmaPop);
        ExpectLineEnd();
        ReadTextEnd();
        return 0;
    }
    // Only a full line goes on to the next.
    if (stringLineBytes_ < StringBytesPerLine)
        Refuse(p + 1, "\";\"");
    at_ = LineEndAfter(p + 1);
    return 0;
}

std::size_t ArrayReader::ReadString(unsigned char* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count && !ended_) {
        if (!inStringLine_ && count - done >= StringBytesPerLine && DecodeStringLine(out + done)) {
            done += StringBytesPerLine;
            continue;
        }
        // As in Read: more text only for the first element of a call. A step reads up to 4 characters and
        // a line end.
        if (static_cast<std::size_t>(end_ - at_) < 6 && !atTextEnd_) {
            if (done > 0)
                break;
            Fill(6);
        }
        done += ReadStringStep(out + done);
    }
    return done;
}

}  // namespace tabulix
