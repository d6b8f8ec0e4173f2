// Array texts read back: every form the writer makes gives its bytes again, and every other text is
// refused at the line and column where it first differs, however the text arrives in pieces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ExpectError.h"
#include "TempDir.h"
#include "convert/files/JobIdentifier.h"
#include "convert/files/TextOutputFile.h"
#include "convert/format/ArrayReader.h"
#include "convert/format/ArrayWriter.h"

namespace tabulix::test {
namespace {

// The text in pieces of at most piece bytes; counts what it handed out.
struct Pieces {
    // The string is owned here, so the reading function never points into a caller's temporary.
    std::string text;
    // The default of 1 MiB lets a test tell how far a reader went ahead; ReadAll sets its own
    // size. It must not be zero, since a piece of no bytes would look like the end of the text.
    std::size_t piece = 1 << 20;
    // It is both the offset of the next byte and the total given so far, so a test can look at it
    // after a read to see how much of the text was taken.
    std::size_t handed = 0;

    // The returned function keeps a pointer to this object, so the object must outlive the reader
    // made from it and must not be moved or copied away meanwhile.
    ReadText Reader() {
        return [this](char* buffer, std::size_t size) {
            // The smallest of the room offered, the piece size and the bytes left. With 20 bytes
            // of text and pieces of 7, large requests get 7, 7, 6 and then 0; that zero is how the
            // end of the text is told.
            const std::size_t n = std::min({size, piece, text.size() - handed});
            std::memcpy(buffer, text.data() + handed, n);
            handed += n;
            return n;
        };
    }
};

// What one complete read gives: the description of the array, its bytes in order, and the line
// number that the reader reports for the array's end.
struct Decoded {
    ArrayText text;
    std::string bytes;
    std::uint64_t endLine = 0;
};

// Reads the whole array, asking for elements by count so that reads end inside rows as well as after
// many of them.
Decoded ReadAll(const std::string& text, std::size_t piece, RowDecoding rows = FastestRowDecoding(),
                std::size_t count = 3) {
    // Declared before the reader because the reader's function points into it; locals are
    // destroyed in reverse order, so it is still there when the reader goes.
    Pieces pieces{text, piece};
    ArrayReader reader(pieces.Reader(), rows);
    // The description is taken right after construction, before an element is read, because the
    // width in it decides how large the buffer must be. It is replaced by a later one after the
    // last read.
    Decoded decoded{reader.Text(), "", 0};
    const auto width = static_cast<std::size_t>(Bytes(reader.Text().width));
    // Read counts in elements while the buffer is in bytes: 3 elements of width 4 need 12 bytes. A
    // buffer of count bytes would be overrun at widths 2 and 4.
    std::vector<unsigned char> elements(count * width);
    // The result is the number of elements stored, which may be less than count on the last round,
    // so n times the width is appended and not the whole buffer. Zero ends the loop.
    for (std::size_t n; (n = reader.Read(elements.data(), count)) > 0;)
        decoded.bytes.append(reinterpret_cast<const char*>(elements.data()), n * width);
    // Reading again after the end must give zero once more, neither an error nor old elements.
    EXPECT_EQ(reader.Read(elements.data(), count), 0u);
    // Elements are numbered from zero, so the count of them is the position just after the last
    // one. The line asked for is thus the one where the array ends, also for an array with no
    // elements.
    decoded.endLine = reader.LineOf(reader.Elements());
    // The zero byte after the bytes is seen at the end.
    decoded.text = reader.Text();
    return decoded;
}

// The writer's text for bytes.
std::string WrittenText(const std::string& bytes, ElementWidth width, const std::string& identifier,
                        const ArrayHead& head, LineEnd lineEnd) {
    // The folder lives until the function returns, so the file is still there for the read in the
    // return statement. The file's name plays no part in the text, as the identifier is passed
    // separately.
    TempDir dir;
    {
        TextOutputFile out(dir / "a.c");
        WriteArraySource(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), width,
                         identifier, head, lineEnd);
        // Closed explicitly and inside its own scope, so that the text is complete on disk and the
        // output object is gone before the file is read back.
        out.Close();
    }
    return ReadFile(dir / "a.c");
}

// Three widths, two line ends, four heads and twenty sizes make 480 texts, and each is read in
// four ways. The bytes, the width, the identifier, the head and the line end must come back the
// same in each of them.
TEST(ArrayReader, ReadsBackEveryFormTheWriterMakes) {
    const ArrayHead heads[] = {
        {}, {.constant = true}, {.declaredFirst = true}, {.constant = true, .declaredFirst = true}};
    for (const ElementWidth width : {ElementWidth::One, ElementWidth::Two, ElementWidth::Four}) {
        const int w = Bytes(width);
        for (const LineEnd lineEnd : {LineEnd::CrLf, LineEnd::Lf}) {
            for (const ArrayHead& head : heads) {
                // Up to two full rows at width 1 and one at width 2; whole rows of width 4 from 33 bytes.
                for (const int size :
                     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 33, 100}) {
                    const std::string bytes = RandomBytes(static_cast<std::size_t>(size), size + 1);
                    const std::string text = WrittenText(bytes, width, "blob", head, lineEnd);
                    // A failure prints the whole text that was being read, as the loop variables
                    // alone would not show what the reader saw.
                    SCOPED_TRACE(text);
                    std::string padded = bytes;
                    // The writer fills up the last element with zero bytes, so the expected bytes
                    // are rounded up to whole elements. At width 4, 5 bytes become (5 + 3) / 4 * 4
                    // = 8, three of them zero; at width 1 nothing is added.
                    padded.resize((bytes.size() + w - 1) / w * w, '\0');
                    // Pieces of 1 and 7 bytes cut elements and line ends apart, while the whole
                    // text at once leaves full rows in one piece. Both decodings are run on the
                    // whole text, so they are held to the same result. Requests for 3 elements
                    // stop inside a row of eight; requests for 64 span eight rows.
                    for (const auto& [piece, rows, count] :
                         {std::tuple{std::size_t{1}, RowDecoding::Portable, std::size_t{3}},
                          std::tuple{std::size_t{7}, FastestRowDecoding(), std::size_t{3}},
                          std::tuple{text.size(), RowDecoding::Portable, std::size_t{64}},
                          std::tuple{text.size(), FastestRowDecoding(), std::size_t{64}}}) {
                        const Decoded decoded = ReadAll(text, piece, rows, count);
                        EXPECT_EQ(decoded.bytes, padded);
                        EXPECT_EQ(decoded.text.width, width);
                        EXPECT_EQ(decoded.text.identifier, "blob");
                        EXPECT_EQ(decoded.text.head.constant, head.constant);
                        EXPECT_EQ(decoded.text.head.declaredFirst, head.declaredFirst);
                        // No head in this test sets these three, so this checks that the reader
                        // leaves them at their defaults for plain arrays.
                        EXPECT_EQ(std::tuple(decoded.text.head.internal, decoded.text.head.charElements,
                                             decoded.text.head.alignment),
                                  std::tuple(head.internal, head.charElements, head.alignment));
                        EXPECT_EQ(decoded.text.lineEnd, lineEnd);
                        // The last line holds the array's end.
                        EXPECT_EQ(decoded.endLine,
                                  static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')));
                    }
                }
            }
        }
    }
}

// The string form is written from single bytes, so the width is One throughout and the bytes come
// back without padding.
TEST(ArrayReader, ReadsBackTheStringForm) {
    const ArrayHead heads[] = {
        {.form = ArrayForm::String},
        {.constant = true, .form = ArrayForm::String},
        {.declaredFirst = true, .form = ArrayForm::String},
        {.constant = true, .declaredFirst = true, .form = ArrayForm::String},
        // With the array's options that apply to its definition.
        {.form = ArrayForm::String, .internal = true},
        {.constant = true, .form = ArrayForm::String, .internal = true},
        {.form = ArrayForm::String, .charElements = true},
        {.constant = true,
         .declaredFirst = true,
         .form = ArrayForm::String,
         .charElements = true,
         .alignment = 64},
        {.form = ArrayForm::String, .internal = true, .charElements = true, .alignment = 16},
        {.form = ArrayForm::String, .alignment = 8}};
    for (const LineEnd lineEnd : {LineEnd::CrLf, LineEnd::Lf}) {
        for (const ArrayHead& head : heads) {
            // Around one and two full lines of 32 bytes.
            for (const int size : {0, 1, 2, 31, 32, 33, 63, 64, 65, 1000}) {
                const std::string bytes = RandomBytes(static_cast<std::size_t>(size), size + 7);
                const std::string text = WrittenText(bytes, ElementWidth::One, "blob", head, lineEnd);
                SCOPED_TRACE(text);
                // An escape such as \x41 takes four characters. Pieces of 7 and 13 are not
                // multiples of four, so over a longer literal their borders fall at every place
                // inside an escape. Requests for 1 and 3 elements stop in the middle of a line,
                // and those for 64 cover two full lines.
                for (const auto& [piece, count] :
                     {std::pair{std::size_t{1}, std::size_t{3}}, std::pair{std::size_t{7}, std::size_t{1}},
                      std::pair{std::size_t{13}, std::size_t{64}}, std::pair{text.size(), std::size_t{64}}}) {
                    const Decoded decoded = ReadAll(text, piece, FastestRowDecoding(), count);
                    EXPECT_EQ(decoded.bytes, bytes);
                    EXPECT_EQ(decoded.text.width, ElementWidth::One);
                    EXPECT_EQ(decoded.text.head.form, ArrayForm::String);
                    EXPECT_EQ(decoded.text.identifier, "blob");
                    EXPECT_EQ(decoded.text.head.constant, head.constant);
                    EXPECT_EQ(decoded.text.head.declaredFirst, head.declaredFirst);
                    EXPECT_EQ(decoded.text.lineEnd, lineEnd);
                    // The literal's last line, before the closing pragma.
                    EXPECT_EQ(decoded.endLine,
                              static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) - 1);
                }
            }
        }
    }
}

// The options' texts (static, char, the zero byte, aligned, the rows alone, and some together), at every
// width they are written at, give their bytes and their head again.
TEST(ArrayReader, ReadsBackTheOptionsTexts) {
    const ArrayHead heads[] = {
        {.internal = true},
        {.constant = true, .internal = true},
        {.charElements = true},
        {.constant = true, .declaredFirst = true, .charElements = true},
        {.zeroTerminated = true},
        {.charElements = true, .zeroTerminated = true},
        {.alignment = 16},
        {.constant = true, .declaredFirst = true, .alignment = 64},
        {.internal = true, .charElements = true, .alignment = 4096},
        {.declaredFirst = true, .zeroTerminated = true, .alignment = 8},
        {.rowsOnly = true},
        {.zeroTerminated = true, .rowsOnly = true},
        {.charElements = true, .zeroTerminated = true, .rowsOnly = true},
    };
    for (const ArrayHead& head : heads) {
        // Character elements and the closing zero byte go with single bytes, so heads that have
        // either are tried at width One and skipped at the other two.
        const bool bytesOnly = head.charElements || head.zeroTerminated;
        for (const ElementWidth width : {ElementWidth::One, ElementWidth::Two, ElementWidth::Four}) {
            if (bytesOnly && width != ElementWidth::One)
                continue;
            const int w = Bytes(width);
            for (const LineEnd lineEnd : {LineEnd::CrLf, LineEnd::Lf}) {
                // The sizes lie just below, at and just above one and two rows of eight at width
                // 1. At width 2, 16 bytes fill one row, and at width 4, 33 bytes need nine
                // elements and so go just past one.
                for (const int size : {0, 1, 7, 8, 9, 15, 16, 17, 33, 100}) {
                    // The rows of no byte are no text.
                    if (head.rowsOnly && !head.zeroTerminated && size == 0)
                        continue;
                    const std::string bytes = RandomBytes(static_cast<std::size_t>(size), size + 7);
                    const std::string text = WrittenText(bytes, width, "blob", head, lineEnd);
                    SCOPED_TRACE(text);
                    std::string padded = bytes;
                    // The same rounding up to whole elements as above. The zero byte that a
                    // zero-terminated head adds is not counted here: it must not come back among
                    // the bytes.
                    padded.resize((bytes.size() + w - 1) / w * w, '\0');
                    for (const auto& [piece, rows, count] :
                         {std::tuple{std::size_t{1}, RowDecoding::Portable, std::size_t{3}},
                          std::tuple{text.size(), FastestRowDecoding(), std::size_t{64}}}) {
                        const Decoded decoded = ReadAll(text, piece, rows, count);
                        // For a zero-terminated array the closing zero is told by the head's flag
                        // and not by an extra byte, so 8 bytes written with it come back as 8 and
                        // not 9.
                        EXPECT_EQ(decoded.bytes, padded);
                        // Rows alone have no declaration that names a type, so there the width has
                        // to be found from the elements themselves.
                        EXPECT_EQ(decoded.text.width, width);
                        // Rows alone carry no name, so the identifier given to the writer is lost
                        // and an empty one is expected.
                        EXPECT_EQ(decoded.text.identifier, head.rowsOnly ? "" : "blob");
                        const ArrayHead& read = decoded.text.head;
                        // All the flags are compared together, so an option that the reader takes
                        // for another, or adds by itself, fails here as well as one that it
                        // misses.
                        EXPECT_EQ(
                            std::tuple(read.constant, read.declaredFirst, read.internal, read.charElements,
                                       read.zeroTerminated, read.rowsOnly, read.alignment),
                            std::tuple(head.constant, head.declaredFirst, head.internal,
                                       // The zero byte alone, "0", tells no type.
                                       head.charElements && !(head.rowsOnly && size == 0),
                                       head.zeroTerminated, head.rowsOnly, head.alignment));
                        EXPECT_EQ(decoded.text.lineEnd, lineEnd);
                        EXPECT_EQ(decoded.endLine,
                                  static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')));
                    }
                }
            }
        }
    }
}

TEST(ArrayReader, ReadsTheWindowsFilesWithAnyIdentifier) {
    TempDir dir;
    // A thousand bytes fill 500 elements of width 2 exactly, so the bytes can be compared without
    // padding.
    const std::string bytes = RandomBytes(1000, 3);
    // The window takes the identifier from the file name unchanged: spaces, punctuation, UTF-8, none.
    for (const std::string name : {"logo.C", "写真 1 (copy)[]={x.C", ".hidden"}) {
        WriteFile(dir / "in.bin", bytes);
        Convert(dir / "in.bin", dir / name, 2);
        const Decoded decoded = ReadAll(ReadFile(dir / name), 4096);
        EXPECT_EQ(decoded.bytes, bytes);
        // Whatever bytes the system's window writes the name in (the ANSI code page's on Windows).
        EXPECT_EQ(decoded.text.identifier, JobIdentifierFor(dir / name));
        EXPECT_EQ(decoded.text.width, ElementWidth::Two);
    }
}

// One text that must be refused, with the place and the message. Lines and columns count from 1,
// and a tab is one column: after "unsigned char", a tab and "x", the next column is 16.
struct RefusedCase {
    // It becomes the last part of the test's name, so it must be unique among the cases and made
    // of letters and digits only, as GoogleTest requires.
    const char* name;
    std::string text;
    std::uint64_t line;
    std::uint64_t column;
    std::string message;
};

// GoogleTest finds this by argument lookup and prints the short name for the parameter, in place
// of a dump of the object.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class ArrayReaderRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(ArrayReaderRefuses, AtTheLineAndColumnWhereTheTextDiffers) {
    const RefusedCase& c = GetParam();
    // The place and the message must not depend on how the text arrives or on which decoding reads
    // it. The size plus one lets the whole text come in one piece, and keeps the piece above zero
    // for the empty text.
    for (const auto& [piece, rows] : {std::pair{std::size_t{1}, RowDecoding::Portable},
                                      std::pair{c.text.size() + 1, RowDecoding::Portable},
                                      std::pair{c.text.size() + 1, FastestRowDecoding()}}) {
        // The error may come from the reader's constructor, for a bad head, or from a later read,
        // for a bad row; ReadAll does both, so either is caught here. A request for 64 elements
        // lets full rows be decoded as a whole.
        ExpectArrayTextError([&] { ReadAll(c.text, piece, rows, 64); }, c.line, c.column, c.message);
    }
}

const std::string Head1 = "unsigned char\tx[]={\r\n";
const std::string Linkage =
    "#ifdef __cplusplus\r\nextern \"C\" const unsigned short\tx[];\r\n#else\r\n"
    "extern const unsigned short\tx[];\r\n#endif\r\n";
const std::string Row1 = "0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,\r\n";
const std::string StringHead =
    "#pragma GCC diagnostic push\r\n#pragma GCC diagnostic ignored \"-Woverlength-strings\"\r\n"
    "unsigned char\tx[]=\r\n";
const std::string StringPop = "#pragma GCC diagnostic pop\r\n";
// A full line of the string form: 32 escapes.
std::string StringLine() {
    // The opening quote and 32 escapes of four characters make 129 characters, and the closing
    // quote is the 130th. The case with a line that is too long keeps the first 129 and adds one
    // more escape, so it is refused at column 130.
    std::string line = "\"";
    for (int i = 0; i < 32; ++i)
        line += "\\x41";
    return line + "\"";
}

// The column is that of the first character that differs, not of the start of what was expected:
// with a space for the tab after "unsigned char", the message names "char\t", which starts at
// column 10, but the column is 14. A missing row end lies after eight elements with their commas:
// 8 * 5 + 1 = 41 at width 1, 8 * 11 + 1 = 89 at width 4.
INSTANTIATE_TEST_SUITE_P(
    , ArrayReaderRefuses,
    testing::Values(
        RefusedCase{"Empty", "", 1, 1, R"(expected "unsigned", "const" or "#ifdef __cplusplus")"},
        RefusedCase{"OtherType", "unsigned long\tx[]={\r\n};\r\n", 1, 10,
                    R"(expected "char", "short" or "int")"},
        RefusedCase{"SpaceForTab", "unsigned char x[]={\r\n};\r\n", 1, 14, R"(expected "char\t")"},
        RefusedCase{"Signed", "const signed char\tx[]={\r\n};\r\n", 1, 7, R"(expected "unsigned ")"},
        RefusedCase{"NoBrace", "unsigned char\tx[]=\r\n};\r\n", 1, 19,
                    R"(expected "[]={" at the end of the line)"},
        RefusedCase{"HeadOnly", "unsigned char\tx", 1, 16, R"(expected "[]={" at the end of the line)"},
        RefusedCase{"NoRows", Head1, 2, 1, R"(expected "0x" or "};")"},
        RefusedCase{"CrWithoutLf", "unsigned char\tx[]={\r0x41};\r\n", 1, 21, "expected LF"},
        RefusedCase{"LfThenCrLf", "unsigned char\tx[]={\n0x41};\r\n", 2, 7, "expected LF"},
        RefusedCase{"CrLfThenLf", Head1 + "0x41};\n", 2, 7, "expected CR LF"},
        RefusedCase{"LowerCaseDigit", Head1 + "0x4a};\r\n", 2, 4, "expected an upper-case hexadecimal digit"},
        RefusedCase{"ShortElement", "unsigned short\tx[]={\r\n0x41};\r\n", 2, 5,
                    "expected an upper-case hexadecimal digit"},
        RefusedCase{"LongElement", Head1 + "0x041};\r\n", 2, 5, R"(expected "," or "};")"},
        RefusedCase{"NoPrefix", Head1 + "0x41,41};\r\n", 2, 6, R"(expected "0x")"},
        RefusedCase{"SpaceAfterComma", Head1 + "0x41, 0x42};\r\n", 2, 6, R"(expected "0x")"},
        RefusedCase{"UpperCaseX", Head1 + "0X41};\r\n", 2, 2, R"(expected "0x")"},
        RefusedCase{"NineInARow", Head1 + "0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08};\r\n", 2, 41,
                    "expected CR LF"},
        RefusedCase{"DamagedFullRow", Head1 + "0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x0g,\r\n0x08};\r\n", 2, 39,
                    "expected an upper-case hexadecimal digit"},
        RefusedCase{"FullRowWidth4WithLf",
                    "unsigned int\tx[]={\r\n0x00000000,0x00000001,0x00000002,0x00000003,0x00000004,"
                    "0x00000005,0x00000006,0x00000007,\n0x00000008};\r\n",
                    2, 89, "expected CR LF"},
        RefusedCase{"EndLineAfterFullRow", Head1 + Row1 + "};\r\n", 3, 1, R"(expected "0x")"},
        RefusedCase{"NoSemicolon", Head1 + "0x41}\r\n", 2, 6, R"(expected "};")"},
        RefusedCase{"TextAfterTheEnd", Head1 + "0x41};\r\n\r\n", 3, 1, "expected the end of the text"},
        RefusedCase{"TruncatedInElement", Head1 + Row1 + "0x0", 3, 4,
                    "expected an upper-case hexadecimal digit"},
        RefusedCase{"TruncatedAfterComma", Head1 + Row1 + "0x08,", 3, 6, R"(expected "0x")"},
        RefusedCase{"TruncatedAtRowEnd", Head1 + "0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,", 2, 41,
                    "expected CR LF"},
        RefusedCase{"TruncatedBeforeLastLineEnd", Head1 + "0x41};", 2, 7, "expected CR LF"},
        RefusedCase{"NulInElement", Head1 + std::string("0x4\0};\r\n", 8), 2, 4,
                    "expected an upper-case hexadecimal digit"},
        RefusedCase{"LinkageElseMissing", Linkage.substr(0, Linkage.find("#else")) + "#els\r\n", 3, 5,
                    R"(expected "#else")"},
        RefusedCase{"LinkageOtherWidth", Linkage + "const unsigned char\tx[]={\r\n};\r\n", 6, 16,
                    R"(expected "const unsigned short\tx[]={")"},
        RefusedCase{
            "LinkageOtherName",
            Linkage.substr(0, Linkage.find("#else")) + "#else\r\nextern const unsigned short\ty[];\r\n", 4,
            29, R"(expected "extern const unsigned short\tx[];")"},
        RefusedCase{"LinkageWithoutDefinition", Linkage, 6, 1, R"(expected "const unsigned short\tx[]={")"},
        RefusedCase{"LinkageLf", "#ifdef __cplusplus\nextern \"C\" unsigned char\tx[];\r\n", 2, 30,
                    "expected LF"},
        RefusedCase{"AlignmentNotAPowerOfTwo", "#ifdef __cplusplus\r\nalignas(24) unsigned char\tx[]={\r\n",
                    2, 9, "expected a power of two"},
        RefusedCase{"AlignmentsDiffer",
                    "#ifdef __cplusplus\r\nalignas(16) unsigned char\tx[]={\r\n#else\r\n"
                    "_Alignas(8) unsigned char\tx[]={\r\n",
                    4, 10, R"(expected "_Alignas(16) unsigned char\tx[]={")"},
        RefusedCase{"StaticAfterLinkage", Linkage + "static const unsigned short\tx[]={\r\n};\r\n", 6, 1,
                    R"(expected "const unsigned short\tx[]={")"},
        RefusedCase{"CharElementUnquoted", "char\tx[]={\r\n'\\x41};\r\n", 2, 6, R"(expected "'")"},
        RefusedCase{"CharElementAsHex", "char\tx[]={\r\n0x41};\r\n", 2, 1, R"(expected "'\x")"},
        RefusedCase{"ZeroByteAtWidth2", "unsigned short\tx[]={\r\n0};\r\n", 2, 2, R"(expected "0x")"},
        RefusedCase{"ZeroByteNotLast", Head1 + "0,0x41};\r\n", 2, 2, R"(expected "0x")"},
        RefusedCase{"RowsOnlyWithTheEnd", "0x41,0x42};\r\n", 1, 10, R"(expected "," or a line end)"},
        // A line end further than a row cannot be the first row's, however the text arrives.
        RefusedCase{"RowsOnlyFirstRowTooLong",
                    [] {
                        std::string row;
                        // Twenty elements of five characters put the LF at column 101, while a row
                        // ends after eight of them, so the text is refused at column 41. The
                        // message asks for CR LF although the text has a bare LF, because that LF
                        // is too far away to settle the line end.
                        for (int i = 0; i < 20; ++i)
                            row += "0x00,";
                        return row + "\n";
                    }(),
                    1, 41, "expected CR LF"},
        RefusedCase{"RowsOnlyGoingOn", "0x41\r\n0x42\r\n", 2, 1, "expected the end of the text"},
        RefusedCase{"Comment", "/* x */\r\n" + Head1 + "};\r\n", 1, 1,
                    R"(expected "unsigned", "const" or "#ifdef __cplusplus")"},
        RefusedCase{"StringOtherPragma", "#pragma once\r\n", 1, 9,
                    R"(expected "#pragma GCC diagnostic push")"},
        RefusedCase{
            "StringOtherType",
            "#pragma GCC diagnostic push\r\n#pragma GCC diagnostic ignored \"-Woverlength-strings\"\r\n"
            "unsigned short\tx[]=\r\n\"\";\r\n" +
                StringPop,
            3, 10, R"(expected "unsigned char\t")"},
        RefusedCase{"StringBrace", StringHead.substr(0, StringHead.size() - 2) + "{\r\n", 3, 20,
                    R"(expected "[]=" at the end of the line)"},
        RefusedCase{"StringRawByte", StringHead + "\"\\x41A\";\r\n" + StringPop, 4, 6,
                    R"(expected "\x" or "\"")"},
        RefusedCase{"StringLowerCase", StringHead + "\"\\x4a\";\r\n" + StringPop, 4, 5,
                    "expected an upper-case hexadecimal digit"},
        RefusedCase{"StringOctal", StringHead + "\"\\101\";\r\n" + StringPop, 4, 3, R"(expected "x")"},
        RefusedCase{"StringShortEscape", StringHead + "\"\\x4\";\r\n" + StringPop, 4, 5,
                    "expected an upper-case hexadecimal digit"},
        RefusedCase{"StringShortLineGoesOn", StringHead + "\"\\x41\"\r\n\"\\x42\";\r\n" + StringPop, 4, 7,
                    R"(expected ";")"},
        RefusedCase{"StringLongLine", StringHead + StringLine().substr(0, 129) + "\\x41\";\r\n" + StringPop,
                    4, 130, R"(expected "\"")"},
        RefusedCase{"StringEmptyLastLine", StringHead + StringLine() + "\r\n\"\";\r\n" + StringPop, 5, 2,
                    R"(expected "\x")"},
        RefusedCase{"StringNoQuote", StringHead + "\\x41;\r\n" + StringPop, 4, 1, R"(expected "\"")"},
        RefusedCase{"StringNoPop", StringHead + "\"\\x41\";\r\n", 5, 1,
                    R"(expected "#pragma GCC diagnostic pop")"},
        RefusedCase{"StringAfterPop", StringHead + "\"\\x41\";\r\n" + StringPop + "x", 6, 1,
                    "expected the end of the text"},
        RefusedCase{
            "StringLfThenCrLf",
            "#pragma GCC diagnostic push\n#pragma GCC diagnostic ignored \"-Woverlength-strings\"\r\n", 2, 54,
            "expected LF"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// A reader must work through a large text as it is asked, without loading it first. One element is
// read from a long array, and the count of bytes handed out shows how far the reader went.
TEST(ArrayReader, ReadsNoFurtherThanTheElementsAskedFor) {
    // Only the text is given, so the piece size stays at 1 MiB. Each of the 8 Mi bytes takes five
    // characters and each row a line end of two, which makes a text of about 42 MiB.
    Pieces pieces{WrittenText(RandomBytes(8 << 20, 5), ElementWidth::One, "big", {}, LineEnd::CrLf)};
    ArrayReader reader(pieces.Reader());
    // One byte is enough room because the array was written at width One.
    unsigned char element;
    // An assertion that stops the test, since the count of bytes handed out means nothing if no
    // element was read.
    ASSERT_EQ(reader.Read(&element, 1), 1u);
    // With pieces of at most 1 MiB, this leaves room for one full piece and part of another, but
    // not for two full ones.
    EXPECT_LT(pieces.handed, std::size_t{2} << 20);
    // The bound above would also hold for a text shorter than 2 MiB that was read to its end; this
    // makes sure that part of the text was left unread.
    EXPECT_LT(pieces.handed, pieces.text.size());
}

}  // namespace
}  // namespace tabulix::test
