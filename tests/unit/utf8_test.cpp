/*
 * Runs byte strings, well formed and broken, through ForEachCharacter and compares each character
 * its callback receives, with the byte offset where it starts, against a table. A byte that
 * belongs to no valid character is expected as U+FFFD, and reading goes on at the very next byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/xcb/Utf8.h"

namespace {

using Read = std::vector<std::pair<char32_t, std::size_t>>;

Read CharactersOf(std::string_view text)
{
    Read read;
    ForEachCharacter(text,
                     [&](char32_t character, std::size_t at) { read.emplace_back(character, at); });
    return read;
}

TEST(Utf8, CharactersAndWhereTheyStart)
{
    // Expected once per undecodable byte, not once per broken sequence: F4 90 80 80 gives four, at
    // offsets 0 to 3.
    constexpr char32_t bad = 0xFFFD;
    // Some literals are split because a hex escape takes in every hex digit after it: \x80b would
    // be one escape.
    const struct {
        const char* name;
        std::string text;
        Read read;
    } cases[] = {
        {"empty", "", {}},
        {"ascii", "OK", {{'O', 0}, {'K', 1}}},
        {"two bytes", "\xC3\x85g", {{0xC5, 0}, {'g', 2}}},
        {"three bytes", "\xE2\x82\xAC!", {{0x20AC, 0}, {'!', 3}}},
        {"four bytes", "\xF0\x9F\x98\x80", {{0x1F600, 0}}},
        {"a stray continuation byte",
         "a\x80"
         "b",
         {{'a', 0}, {bad, 1}, {'b', 2}}},
        {"cut short at the end", "a\xE2\x82", {{'a', 0}, {bad, 1}, {bad, 2}}},
        {"cut short by a new character",
         "\xC3"
         "A",
         {{bad, 0}, {'A', 1}}},
        {"overlong", "\xC0\xAF", {{bad, 0}, {bad, 1}}},
        {"a surrogate", "\xED\xA0\x80", {{bad, 0}, {bad, 1}, {bad, 2}}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {{bad, 0}, {bad, 1}, {bad, 2}, {bad, 3}}},
        {"the last one", "\xF4\x8F\xBF\xBF", {{0x10FFFF, 0}}},
        {"a byte no character starts with",
         "\xFF"
         "x",
         {{bad, 0}, {'x', 1}}},
        {"Latin-1 text", "\xC5ge", {{bad, 0}, {'g', 1}, {'e', 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CharactersOf(c.text), c.read);
    }
}

} // namespace
