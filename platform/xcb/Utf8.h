#pragma once

#include <cstddef>
#include <string_view>

// A UTF-8 string's characters with the byte offset each starts at. A byte that starts no
// well-formed character (a stray continuation, a truncated or overlong sequence, a surrogate,
// beyond U+10FFFF) reads as U+FFFD on its own and decoding goes on after it, so a caption in
// another encoding still shows, one mark per byte.
template <class Visit>
void ForEachCharacter(std::string_view utf8, Visit&& visit)
{
    constexpr char32_t replacement = 0xFFFD;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        int length = 0;
        char32_t character = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1;
            character = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            character = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            character = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            character = lead & 0x07;
            least = 0x10000;
        }
        bool wellFormed = length > 0 && at + static_cast<std::size_t>(length) <= utf8.size();
        for (int i = 1; wellFormed && i < length; ++i) {
            const auto next = static_cast<unsigned char>(utf8[at + static_cast<std::size_t>(i)]);
            wellFormed = (next & 0xC0) == 0x80;
            character = character << 6 | (next & 0x3F);
        }
        if (wellFormed && length > 1) {
            wellFormed = character >= least && character <= 0x10FFFF &&
                         !(character >= 0xD800 && character <= 0xDFFF);
        }
        if (!wellFormed) {
            visit(replacement, at);
            ++at;
            continue;
        }
        visit(character, at);
        at += static_cast<std::size_t>(length);
    }
}
