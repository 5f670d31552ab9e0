#pragma once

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
