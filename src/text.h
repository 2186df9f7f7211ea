#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Lower-cases for comparing an answer with ASCII words: ASCII letters, and the
// two non-ASCII letters whose lower case is ASCII (U+0130 to "i", U+212A to
// "k"). Other bytes stay; no other character can lower-case into an ASCII word.
std::string lowerCase(std::string_view text);

// Strips leading and trailing characters with the Unicode White_Space property.
std::string_view trimWhiteSpace(std::string_view text);

// True when the whole name matches ^[a-z0-9-]+$.
bool isValidProjectName(std::string_view projectName);

// Lower-cases, turns runs of other characters into "-", collapses runs of "-"
// and strips "-" at both ends.
std::string sanitizeDirName(std::string_view dirName);

// A path or name as the tool prints it: unchanged when it holds no control
// character, otherwise in the shell's $'...' form as `ls` shows it (\e,
// \n, \t, \r, other control characters and the C1 ones as \ooo), so that
// no escape sequence reaches the terminal and the text can be pasted back.
std::string shownName(std::string_view text);

// Whether shownName would change the text.
bool hasControlCharacters(std::string_view text);

// The characters of UTF-8 text (each a lead byte), which is the columns it
// takes for the labels and lines the tool prints: their umlauts take two
// bytes and one column.
std::size_t characterCount(std::string_view text);
