/*
 * Checks a name for an array and builds a header guard from one. The check goes by characters
 * first, then by the keyword table, and gives the reason for a refusal or nullptr, so IsArrayName
 * only tests for null. HeaderGuard checks nothing itself and relies on a name that has passed.
 */
#include "convert/format/ArrayNames.h"

#include <algorithm>
#include <iterator>

namespace tabulix {

namespace {

// Keywords of C (up to C23) and C++ (up to C++20); "asm" and the alternative operator spellings count,
// since C++ reserves them too.
// clang-format off
constexpr std::string_view Keywords[] = {
    "_Alignas", "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex", "_Decimal128", "_Decimal32",
    "_Decimal64", "_Generic", "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local", "alignas",
    "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch", "char",
    "char16_t", "char32_t", "char8_t", "class", "co_await", "co_return", "co_yield", "compl", "concept",
    "const", "const_cast", "consteval", "constexpr", "constinit", "continue", "decltype", "default",
    "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false",
    "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new",
    "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected", "public",
    "register", "reinterpret_cast", "requires", "restrict", "return", "short", "signed", "sizeof",
    "static", "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local",
    "throw", "true", "try", "typedef", "typeid", "typename", "typeof", "typeof_unqual", "union",
    "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
};
// clang-format on

bool IsLetter(char c) {
    // Plain ASCII ranges, whatever the locale: the bytes of a UTF-8 "é" match none, so such a name
    // is no identifier.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

const char* ArrayNameFault(std::string_view name) {
    // The empty test comes first, as name[0] needs a character; "2d" then fails on its first one,
    // "a-b" on its second.
    if (name.empty() || !IsLetter(name[0]) ||
        !std::all_of(name.begin(), name.end(), [](char c) { return IsLetter(c) || IsDigit(c); }))
        return "is not a C identifier";
    // Whole names are compared, case included: "int" is refused, "Int" and "int8" pass. The search
    // is linear, so the table needs no order.
    if (std::find(std::begin(Keywords), std::end(Keywords), name) != std::end(Keywords))
        return "is a keyword of C or C++";
    return nullptr;
}

bool IsArrayName(std::string_view name) {
    return ArrayNameFault(name) == nullptr;
}

std::string HeaderGuard(std::string_view arrayName) {
    std::string guard = "TABULIX_";
    guard += arrayName;
    guard += "_H";
    return guard;
}

}  // namespace tabulix
