#pragma once
// Reads an array text back: exactly the text the writer makes (ArrayWriter.h), at any width, with CR LF
// or LF line ends, with or without the const word and the linkage lines before it, static, of char,
// aligned, with the zero byte after the bytes, or its element lines alone (a text that begins with its
// first element; the rows of no byte are no text, and are refused as any empty text), and the string
// form (StringForm.h) likewise. Anything else is
// refused at the line and column where it first differs. The text is read in pieces as the elements are
// asked for, so a caller that stops early reads no further.
//
// The identifier is any bytes up to the line's end: the window writes a file name's bytes unchanged.
// Only an identifier holding a line end cannot be read back; such a text is refused.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "convert/format/ArrayWriter.h"
#include "convert/format/ElementWidth.h"
#include "convert/format/LineEnd.h"
#include "convert/format/RowDecode.h"

namespace tabulix {

// Reads up to size bytes of text into buffer and returns how many; 0 only at the text's end. Throws
// to stop the reading (a failed read).
using ReadText = std::function<std::size_t(char* buffer, std::size_t size)>;

// Where a text stops being an array text: lines and columns count from 1, columns in bytes.
class ArrayTextError : public std::runtime_error {
  public:
    // what() is "expected " and the expected text.
    ArrayTextError(std::uint64_t line, std::uint64_t column, std::string_view expected);
    std::uint64_t Line() const noexcept { return line_; }
    std::uint64_t Column() const noexcept { return column_; }

  private:
    std::uint64_t line_;
    std::uint64_t column_;
};

// What stands before the rows, as read; whether a zero byte follows the bytes is known once the array
// has ended.
struct ArrayText {
    ElementWidth width = ElementWidth::Four;
    std::string identifier;
    ArrayHead head;
    LineEnd lineEnd = LineEnd::CrLf;
};

class ArrayReader {
  public:
    // Reads the text up to its first row. Throws ArrayTextError where it is no array text, and whatever
    // read throws. Full rows are decoded the way rows names (the vector way only where this processor
    // runs it); either way the same.
    explicit ArrayReader(ReadText read, RowDecoding rows = FastestRowDecoding());

    const ArrayText& Text() const noexcept { return text_; }

    // Decodes up to count further elements into out, width bytes each, least significant byte first, and
    // returns how many it decoded: 0 only once the array has ended and the text has been seen to end
    // after it. Text is read only until one more element is there: from a pipe a call may return fewer
    // than the text holds. Throws as the constructor does.
    std::size_t Read(unsigned char* out, std::size_t count);

    // The elements decoded so far.
    std::uint64_t Elements() const noexcept { return elements_; }
    // The line on which the element of this index stands; once the array has ended, the line that ends
    // it for the index one past the last.
    std::uint64_t LineOf(std::uint64_t element) const noexcept;

  private:
    // Makes at least want bytes readable from at_, unless the text ends first, and returns how many are.
    // Zero bytes follow the last.
    std::size_t Fill(std::size_t want);
    std::uint64_t Offset(const char* at) const noexcept;
    // Throws ArrayTextError for the byte at at.
    [[noreturn]] void Refuse(const char* at, std::string_view expected) const;
    void Expect(std::string_view literal);
    // The line end at at (readable), counted; returns what follows it.
    const char* LineEndAfter(const char* at);
    void ExpectLineEnd();
    // The first line end, which decides the text's.
    void FirstLineEnd();
    // The line up to its end, or up to one byte more than most.
    std::string RestOfLine(std::size_t most);
    // [static ][const ] and the type word; static only where internal says it may stand. The string
    // form's is char or unsigned char.
    void ReadTypeWord(bool internal = false);
    // The aligned definition's lines after its "#ifdef __cplusplus", all but the alignment known where it was
    // declared first.
    void ReadAlignedDefinition(bool declared);
    // The declarations up to the definition's line, which ends in definitionEnd_, with it: the linkage
    // lines, the aligned definition or the plain one. The first line end decides the text's unless one
    // has already.
    void ReadDeclarations(bool lineEndKnown);
    // The element lines alone: the width and the line end from the first of them.
    void ReadRowsOnlyHead();
    // The zero byte's "0" at at, and the array's end after it.
    void ReadTerminator(const char* at);
    // The rest of the line, which must end in end; what stands before it.
    std::string IdentifierBefore(std::string_view end);
    void ReadHead();
    void ReadTextEnd();
    // The string form's lines up to the literal's first, from its first pragma on.
    void ReadStringHead();
    // Decodes a whole literal line into out, StringBytesPerLine bytes, where the buffer holds one that
    // is full and as written; returns whether it did.
    bool DecodeStringLine(unsigned char* out);
    // Reads what stands at the text in the literal: an opening quote, one escape (into out; returns 1)
    // or a line's closing quote and what follows it.
    std::size_t ReadStringStep(unsigned char* out);
    std::size_t ReadString(unsigned char* out, std::size_t count);
    // Decodes whole rows, up to most elements, into out from where the text stands at a row's start,
    // as far as the buffer holds them and none differs; returns the elements decoded.
    std::size_t DecodeRows(unsigned char* out, std::size_t most);
    // Reads the element at the text into out, and the separator or the array's end after it.
    void ReadElement(unsigned char* out);

    ReadText read_;
    // Decodes up to rows full rows, and returns how many, stopping before one that differs.
    RowDecoder decodeRows_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    const char* at_ = nullptr;       // the next byte to read
    const char* end_ = nullptr;      // the end of the bytes in the buffer; zero bytes follow
    bool atTextEnd_ = false;         // no more bytes after end_
    std::uint64_t bufferStart_ = 0;  // the text's offset of the buffer's first byte
    std::uint64_t line_ = 1;
    std::uint64_t lineStart_ = 0;  // the text's offset where the line began

    ArrayText text_;
    std::uint64_t firstRowLine_ = 0;
    std::uint64_t elements_ = 0;
    bool ended_ = false;
    // The string form: whether the text stands inside a line's quotes, and the bytes that line has had.
    bool inStringLine_ = false;
    std::size_t stringLineBytes_ = 0;
    // Once ended: the line that ends the array (after a zero byte's "0"; the string form's last literal
    // line).
    std::uint64_t endLine_ = 0;
    // How the definition's line ends: "[]={", or the string form's "[]=".
    std::string_view definitionEnd_ = "[]={";
};

}  // namespace tabulix
