#include "platform/data/LevelJson.h"

#include <vector>

#include "platform/data/BoundedFile.h"
#include "platform/data/Limits.h"
#include "platform/data/LoadContext.h"

namespace bg {

namespace {

using Json = nlohmann::json;

// Walks the text, refusing it at the first fault with the path of the value being read.
class CheckingReader {
 public:
  bool null() { return done(); }
  bool boolean(bool) { return done(); }
  bool number_integer(Json::number_integer_t) { return done(); }
  bool number_unsigned(Json::number_unsigned_t) { return done(); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return done(); }
  bool string(Json::string_t&) { return done(); }
  bool binary(Json::binary_t&) { return done(); }
  bool start_object(std::size_t) { return open(false); }
  bool key(Json::string_t& k) {
    stack_.back().key = k;
    stack_.back().hasKey = true;
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(true); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    position_ = position;
    // Error 406 is a number beyond a double (1e400); the library's text names neither file nor path.
    fault_ = ex.id == 406 ? "a number a double can hold" : "well-formed JSON";
    detail_ = ex.what();
    // The library repeats the offending token, which may be megabytes of an unclosed string.
    if (detail_.size() > 200) detail_ = detail_.substr(0, 200) + "...";
    return false;
  }

  std::string path() const {
    std::string p;
    for (const auto& f : stack_) {
      if (f.array) p += "/" + std::to_string(f.index);
      else if (f.hasKey) p += "/" + jsonPointerToken(f.key);
    }
    return p;
  }
  const std::string& fault() const { return fault_; }
  const std::string& detail() const { return detail_; }
  std::size_t position() const { return position_; }

 private:
  struct Frame {
    bool array = false;
    std::size_t index = 0;
    bool hasKey = false;
    std::string key;
  };
  bool open(bool array) {
    if (static_cast<int>(stack_.size()) >= limits::kJsonDepth) {
      fault_ = "nesting no deeper than " + std::to_string(limits::kJsonDepth) + " arrays and objects";
      return false;
    }
    stack_.push_back({array, 0, false, {}});
    return true;
  }
  bool close() {
    stack_.pop_back();
    return done();
  }
  bool done() {
    if (!stack_.empty() && stack_.back().array) ++stack_.back().index;
    return true;
  }

  std::vector<Frame> stack_;
  std::string fault_, detail_;
  std::size_t position_ = std::string::npos;
};

}  // namespace

std::string jsonPointerToken(const std::string& key) {
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

Json parseLevelJson(const std::string& text, const std::string& shownName) {
  CheckingReader reader;
  if (!Json::sax_parse(text, &reader)) {
    std::string what = reader.fault();
    if (reader.position() != std::string::npos) {
      // The library reports a byte offset; a line number is what a level designer can use.
      std::size_t line = 1;
      for (std::size_t i = 0; i < reader.position() && i < text.size(); ++i) line += text[i] == '\n';
      what += " (line " + std::to_string(line) + ": " + reader.detail() + ")";
    }
    throw LoadError(shownName, reader.path(), what);
  }
  return Json::parse(text);
}

Json readLevelJson(const std::string& path, const std::string& shownName) {
  std::string why;
  auto text = readBoundedFile(path, limits::kLevelFileBytes, why);
  if (!text) throw LoadError(shownName, "", "a readable level file (" + path + ": " + why + ")");
  return parseLevelJson(*text, shownName);
}

}  // namespace bg
