#include "platform/data/LevelJson.h"

#include <vector>

#include "platform/data/BoundedFile.h"
#include "platform/data/Limits.h"
#include "platform/data/LoadContext.h"

namespace bg {

namespace {

using Json = nlohmann::json;

// Walks the text once, building the document as it goes (the library's own builder, so the result is
// what Json::parse gives) and refusing it at the first fault with the path of the value being read.
class CheckingReader {
 public:
  explicit CheckingReader(Json& out) : dom_(out, false) {}
  bool null() { return dom_.null() && done(); }
  bool boolean(bool v) { return dom_.boolean(v) && done(); }
  bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v) && done(); }
  bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v) && done(); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s) && done(); }
  bool string(Json::string_t& v) { return dom_.string(v) && done(); }
  bool binary(Json::binary_t& v) { return dom_.binary(v) && done(); }
  bool start_object(std::size_t n) { return open(false) && dom_.start_object(n); }
  bool key(Json::string_t& k) {
    stack_.back().key = k;
    stack_.back().hasKey = true;
    return dom_.key(k);
  }
  bool end_object() { return dom_.end_object() && close(); }
  bool start_array(std::size_t n) { return open(true) && dom_.start_array(n); }
  bool end_array() { return dom_.end_array() && close(); }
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

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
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
  Json doc;
  CheckingReader reader(doc);
  // A pointer range: the library reads it faster than string iterators.
  if (!Json::sax_parse(text.data(), text.data() + text.size(), &reader)) {
    std::string what = reader.fault();
    if (reader.position() != std::string::npos) {
      // The library reports a byte offset; a line number is what a level designer can use.
      std::size_t line = 1;
      for (std::size_t i = 0; i < reader.position() && i < text.size(); ++i) line += text[i] == '\n';
      what += " (line " + std::to_string(line) + ": " + reader.detail() + ")";
    }
    throw LoadError(shownName, reader.path(), what);
  }
  return doc;
}

Json readLevelJson(const std::string& path, const std::string& shownName) {
  std::string why;
  auto text = readBoundedFile(path, limits::kLevelFileBytes, why);
  if (!text) throw LoadError(shownName, "", "a readable level file (" + path + ": " + why + ")");
  return parseLevelJson(*text, shownName);
}

}  // namespace bg
