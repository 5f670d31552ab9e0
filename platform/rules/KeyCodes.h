#pragma once

#include <array>
#include <string_view>

// Pure translations of key names and captions.

// A key's code for the forms: the key symbol's low 16 bits, with letters as their capital
// (the code names the key, not the character it types).
inline int KeyCodeFromKeySymbol(unsigned keySymbol)
{
    const unsigned code = keySymbol & 0xFFFFu;
    if (code >= 'a' && code <= 'z') {
        return static_cast<int>(code - 'a' + 'A');
    }
    return static_cast<int>(code);
}

// The access key of a caption: the letter after a single '&', in lower case ("&&" is a
// literal ampersand). 0 when the caption has none.
inline char AccessKey(std::string_view caption)
{
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') {
            continue;
        }
        const char next = caption[i + 1];
        if (next == '&') {
            ++i;
            continue;
        }
        return (next >= 'A' && next <= 'Z') ? static_cast<char>(next - 'A' + 'a') : next;
    }
    return 0;
}

// The Latin letter a key carries on a US keyboard, by the key's place (its XKB name: "AC01"
// is the first key of the home row); 0 for keys that carry no letter there.
inline char LatinLetterAtKey(std::string_view keyName)
{
    struct Row {
        std::string_view prefix;
        std::string_view letters;
    };
    constexpr std::array<Row, 3> rows{
        {{"AD", "qwertyuiop"}, {"AC", "asdfghjkl"}, {"AB", "zxcvbnm"}}};
    if (keyName.size() != 4 || keyName[2] < '0' || keyName[2] > '9' || keyName[3] < '0' ||
        keyName[3] > '9') {
        return 0;
    }
    const std::size_t place = static_cast<std::size_t>((keyName[2] - '0') * 10 + keyName[3] - '0');
    for (const Row& row : rows) {
        if (keyName.starts_with(row.prefix) && place >= 1 && place <= row.letters.size()) {
            return row.letters[place - 1];
        }
    }
    return 0;
}
