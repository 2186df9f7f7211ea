#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Exact text replacements in a file another program wrote.

struct TextReplacement {
  std::string from;  // the text as the program writes it
  std::string to;    // what takes its place
};

struct EditedText {
  std::string text;
  std::vector<std::string> missing;  // the `from` of each replacement that found nothing
  bool changed = false;              // the text differs from the input
};

// A file larger than this is not read for an edit (the generators' pages
// and sources are a few KiB): reading one of any size could exhaust memory.
inline constexpr std::size_t maxEditedFileBytes = 4 * 1024 * 1024;

// Makes each replacement, in order, at the first place its `from` stands.
// When any `from` is missing the text stays whole (`text` is the input): a
// file half edited would look finished and be neither the program's nor ours.
EditedText applyReplacements(std::string_view text, const std::vector<TextReplacement>& replacements);
