/*
 * Checks two keyboard lookups against tables: the access key marked in a caption, and the US
 * letter at a key named by its row and position. Both give 0 when there is no result.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/rules/KeyCodes.h"

namespace {

TEST(AccessKey, IsTheLetterAfterASingleAmpersandInLowerCase)
{
    const struct {
        std::string caption;
        char key;
    } cases[] = {
        {"C&lear", 'l'},   {"&About", 'a'},  {"Size &1", '1'},
        {"Cr&ystal", 'y'}, {"&&A", 0}, // a literal ampersand
        {"&&B&ig", 'i'},               // the first single one
        {"Blue", 0},       {"Trailing&", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AccessKey(c.caption), c.key) << '"' << c.caption << '"';
    }
}

TEST(LatinLetterAtKey, IsTheUsKeyboardsLetterAtTheKeysPlace)
{
    // The letter rows end at AD10, AC09 and AB07; position 00, the digit row AE and a name without
    // digits give no letter.
    const struct {
        std::string keyName;
        char letter;
    } cases[] = {
        {"AD01", 'q'}, {"AD09", 'o'}, {"AD10", 'p'}, {"AC01", 'a'}, {"AC09", 'l'},
        {"AB01", 'z'}, {"AB03", 'c'}, {"AB07", 'm'}, {"AD11", 0}, // '[': no letter
        {"AC00", 0},   {"AE05", 0},   {"LFSH", 0},   {"AB", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LatinLetterAtKey(c.keyName), c.letter) << c.keyName;
    }
}

} // namespace
