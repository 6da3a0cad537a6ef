// Parsing a level file's JSON within the limits of Limits.h, with errors that say where.
//
// A file that is plainly well formed is read by a quick descent that builds the library's document;
// any other is walked by a SAX reader that keeps the JSON path of where it is, so that nesting beyond
// kJsonDepth, a number no double can hold (1e400) or broken syntax is refused naming the file, the path
// and the line. Neither goes deeper than kJsonDepth, nor does any later walk over the document.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace bg {

/// The parsed document; throws LoadError naming `shownName`, the JSON path and the limit or fault.
nlohmann::json parseLevelJson(const std::string& text, const std::string& shownName);

/// Reads `path` (a regular file within kLevelFileBytes) and parses it; errors name `shownName`.
nlohmann::json readLevelJson(const std::string& path, const std::string& shownName);

/// `key` escaped for a JSON pointer ("a/b" -> "a~1b").
std::string jsonPointerToken(const std::string& key);

}  // namespace bg
