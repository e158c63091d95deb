// Password scrambling: keeps password preferences unreadable at a glance in the preferences
// file. There is no key and no secrecy: the letters are mirrored within the alphabet, shifted
// by the text's length and turned into the other case, and a character of a fixed filler
// alphabet follows each byte. Bytes that are not ASCII letters pass unchanged.
//
// decryptPassword(encryptPassword(x)) == x for every text.
#pragma once

#include <string>

// The scrambled form: 2n bytes for a text of n bytes, 2n + 1 when n is odd.
std::string encryptPassword(const std::string& text);
// The text of a scrambled form of L bytes: floor(L / 2) bytes.
std::string decryptPassword(const std::string& scrambled);
