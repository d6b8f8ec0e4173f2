#pragma once
// Expectations that a statement fails with one of the core's exceptions, one line at each call; a
// failure is reported with the caller's line.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <source_location>
#include <string_view>

#include "convert/Errors.h"
#include "convert/format/ArrayReader.h"

namespace tabulix::test {

// Runs statement, which must throw Exception, and hands what it threw to check.
template <class Exception, class Statement, class Check>
void ExpectThrown(Statement&& statement, Check&& check, const std::source_location& where) {
    const testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "the statement here");
    try {
        statement();
    } catch (const Exception& e) {
        check(e);
        return;
    }
    ADD_FAILURE() << "it threw nothing";
}

// An EInOutError with this code and message, and where given the errno behind it.
template <class Statement>
void ExpectInOutError(Statement&& statement, int code, std::string_view message,
                      std::optional<int> systemError = std::nullopt,
                      const std::source_location& where = std::source_location::current()) {
    ExpectThrown<EInOutError>(
        statement,
        [&](const EInOutError& e) {
            EXPECT_EQ(e.Code(), code);
            EXPECT_EQ(std::string_view(e.what()), message);
            if (systemError) {
                EXPECT_EQ(e.SystemError(), *systemError);
            }
        },
        where);
}

// An array text refused at this line and column with this message.
template <class Statement>
void ExpectArrayTextError(Statement&& statement, std::uint64_t line, std::uint64_t column,
                          std::string_view message,
                          const std::source_location& where = std::source_location::current()) {
    ExpectThrown<ArrayTextError>(
        statement,
        [&](const ArrayTextError& e) {
            EXPECT_EQ(e.Line(), line);
            EXPECT_EQ(e.Column(), column);
            EXPECT_EQ(std::string_view(e.what()), message);
        },
        where);
}

}  // namespace tabulix::test
