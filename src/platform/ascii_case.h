// The tool's one rule for comparing texts without regard to case: the ASCII letters A to Z match
// their lower-case forms, and every other character matches only itself. Hardware IDs, instance
// IDs, option words and program names are ASCII by definition, and no code page or locale may
// make "I" and "ı" one letter there.
#pragma once
#include <cstddef>

// Upper case for the letters a to z; any other character as it is.
template <typename Char>
inline Char FoldAscii(Char c) {
    return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}

// True when `text` begins with `prefix`, by the rule above. `text` is read only as far as `prefix`
// goes or up to the first character that differs, so a shorter text (its terminator differs from
// any character of the prefix) is never read past its end. `text` may be ANSI or wide (a program
// name, a file name), and `prefix` ANSI or as wide as `text` (a connection name), compared
// character by character.
template <typename Char, typename PrefixChar>
inline bool MatchesPrefix(const Char* text, const PrefixChar* prefix) {
    for (size_t i = 0; prefix[i] != 0; ++i) {
        if (FoldAscii(text[i]) != FoldAscii(static_cast<Char>(prefix[i]))) return false;
    }
    return true;
}
