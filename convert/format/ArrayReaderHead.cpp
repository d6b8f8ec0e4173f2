// The array reader's part that reads what stands before the elements: the declarations of every form
// the writer makes (linkage, static, alignment, char, the rows alone), up to the definition's end.

#include "convert/format/ArrayReader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/format/RowFormat.h"
#include "convert/format/StringForm.h"

namespace tabulix {

void ArrayReader::ReadTypeWord(bool internal) {
    if (internal && Fill(1) > 0 && *at_ == 's') {
        Expect("static ");
        text_.head.internal = true;
    }
    if (Fill(2) > 0 && at_[0] == 'c' && at_[1] == 'o') {
        Expect("const ");
        text_.head.constant = true;
    }
    if (Fill(1) > 0 && *at_ == 'c') {
        Expect("char\t");
        text_.head.charElements = true;
        text_.width = ElementWidth::One;
        return;
    }
    if (text_.head.form == ArrayForm::String) {
        Expect(TypeWord(ElementWidth::One));
        return;
    }
    Expect("unsigned ");
    Fill(1);
    switch (*at_) {
        case 'c':
            text_.width = ElementWidth::One;
            break;
        case 's':
            text_.width = ElementWidth::Two;
            break;
        case 'i':
            text_.width = ElementWidth::Four;
            break;
        default:
            Refuse(at_, "\"char\", \"short\" or \"int\"");
    }
    // The rest of the writer's type word, "unsigned " read above.
    Expect(TypeWord(text_.width).substr(std::string_view("unsigned ").size()));
}

void ArrayReader::ReadAlignedDefinition(bool declared) {
    Expect("alignas(");
    std::string digits;
    while (digits.size() < 10 && Fill(1) > 0 && *at_ >= '0' && *at_ <= '9')
        digits += *at_++;
    const std::uint64_t alignment = digits.empty() ? 0 : std::stoull(digits);
    // As the writer writes it: a power of two, in its plainest digits.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > UINT32_MAX || digits[0] == '0')
        Refuse(at_ - digits.size(), "a power of two");
    text_.head.alignment = static_cast<std::uint32_t>(alignment);
    Expect(") ");
    const std::string_view end = definitionEnd_;
    const auto declaration = [&] {
        return std::string(text_.head.constant ? "const " : "") +
               std::string(TypeWord(text_.width, text_.head)) + text_.identifier + std::string(end);
    };
    // After the linkage lines all but the alignment is known; a static array has none.
    if (declared) {
        Expect(declaration());
    } else {
        ReadTypeWord(true);
        text_.identifier = IdentifierBefore(end);
    }
    ExpectLineEnd();
    const std::string lead = text_.head.internal ? "static " : "";
    for (const std::string& line :
         {std::string("#else"), lead + "_Alignas(" + digits + ") " + declaration(), std::string("#endif")}) {
        Expect(line);
        ExpectLineEnd();
    }
}

void ArrayReader::ReadRowsOnlyHead() {
    text_.head.rowsOnly = true;
    // A row is no longer than this; its line end decides the text's. Looked for there only, however
    // much more the buffer holds, so that the text reads alike in any pieces.
    const std::size_t most = FullRowChars(ElementWidth::Four) + 2;
    const std::string_view start(at_, std::min(Fill(most), most));
    const std::size_t lineEnd = start.find_first_of("\r\n");
    text_.lineEnd = lineEnd != std::string_view::npos && start[lineEnd] == '\n' ? LineEnd::Lf : LineEnd::CrLf;
    if (at_[0] == '\'') {
        text_.head.charElements = true;
        text_.width = ElementWidth::One;
        return;
    }
    // The first element's digits tell the width; one of other digits is refused as it is read.
    std::size_t digits = 0;
    if (at_[1] == 'x')
        while (digits < 8 && HexDigitValues[static_cast<unsigned char>(at_[2 + digits])] <= 15)
            ++digits;
    text_.width = digits >= 8 ? ElementWidth::Four : digits >= 4 ? ElementWidth::Two : ElementWidth::One;
}

void ArrayReader::ReadTerminator(const char* at) {
    const char* p = at + 1;
    if (!text_.head.rowsOnly) {
        if (p[1] != ';')
            Refuse(p + 1, "\"};\"");
        p += 2;
    }
    at_ = LineEndAfter(p);
    text_.head.zeroTerminated = true;
    ReadTextEnd();
}

void ArrayReader::ReadDeclarations(bool lineEndKnown) {
    const auto lineEnd = [&] { lineEndKnown ? ExpectLineEnd() : FirstLineEnd(); };
    const std::string end(definitionEnd_);
    if (Fill(1) > 0 && *at_ == '#') {
        Expect("#ifdef __cplusplus");
        lineEnd();
        if (Fill(1) > 0 && *at_ == 'a') {
            ReadAlignedDefinition(false);
        } else {
            // The linkage lines: everything after the first declaration's identifier is known from it.
            Expect("extern \"C\" ");
            ReadTypeWord();
            text_.identifier = IdentifierBefore("[];");
            ExpectLineEnd();
            text_.head.declaredFirst = true;
            const std::string declared = std::string(text_.head.constant ? "const " : "") +
                                         std::string(TypeWord(text_.width, text_.head)) + text_.identifier;
            for (const std::string& line :
                 {std::string("#else"), "extern " + declared + "[];", std::string("#endif")}) {
                Expect(line);
                ExpectLineEnd();
            }
            if (Fill(1) > 0 && *at_ == '#') {
                Expect("#ifdef __cplusplus");
                ExpectLineEnd();
                ReadAlignedDefinition(true);
            } else {
                Expect(declared + end);
                ExpectLineEnd();
            }
        }
    } else {
        if (Fill(1) == 0 || (*at_ != 'c' && *at_ != 'u' && *at_ != 's'))
            Refuse(at_, "\"unsigned\", \"const\" or \"#ifdef __cplusplus\"");
        ReadTypeWord(true);
        text_.identifier = IdentifierBefore(end);
        lineEnd();
    }
}

void ArrayReader::ReadHead() {
    if (Fill(2) >= 2 && at_[0] == '#' && at_[1] == 'p') {
        ReadStringHead();
        return;
    }
    if (Fill(1) > 0 && (*at_ == '0' || *at_ == '\'')) {
        ReadRowsOnlyHead();
        firstRowLine_ = line_;
        return;
    }
    ReadDeclarations(false);
    firstRowLine_ = line_;
    // An empty array: its rows are the end alone.
    if (Fill(1) > 0 && *at_ == '}') {
        Expect("};");
        ExpectLineEnd();
        ReadTextEnd();
    }
}

}  // namespace tabulix
