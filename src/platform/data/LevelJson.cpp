#include "platform/data/LevelJson.h"

#include <charconv>
#include <cstdint>
#include <system_error>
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

// Level files are read at every start, by every checking process, and the library's reader spends most
// of its time on what only an error message needs (the position and the text of each token). A file
// that is plainly well formed is therefore read by this plain descent, which builds the same document;
// whatever it does not take plainly (escapes other than the short ones, any byte outside ASCII, a number
// outside the plain ranges, nesting near the limit, any fault at all) makes it give up, and the file is
// read again by the checking reader, whose document or refusal is the one that counts.
class PlainReader {
 public:
  PlainReader(const char* begin, const char* end) : p_(begin), end_(end) {}

  bool document(Json& out) {
    space();
    if (!value(out, 0)) return false;
    space();
    return p_ == end_;
  }

 private:
  void space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  bool word(const char* w, std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n || std::char_traits<char>::compare(p_, w, n) != 0) return false;
    p_ += n;
    return true;
  }

  bool value(Json& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': {
        std::string s;
        if (!string(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't':
        if (!word("true", 4)) return false;
        out = true;
        return true;
      case 'f':
        if (!word("false", 5)) return false;
        out = false;
        return true;
      case 'n':
        if (!word("null", 4)) return false;
        out = nullptr;
        return true;
      default: return number(out);
    }
  }

  bool object(Json& out, int depth) {
    if (depth >= limits::kJsonDepth) return false;
    ++p_;
    out = Json(Json::value_t::object);
    auto& members = out.get_ref<Json::object_t&>();
    space();
    if (take('}')) return true;
    std::string key;
    for (;;) {
      if (!string(key)) return false;
      space();
      if (!take(':')) return false;
      space();
      // A repeated key keeps its place and takes the later value, as the library's builder does.
      Json& slot = members[key];
      slot = Json();
      if (!value(slot, depth)) return false;
      space();
      if (take('}')) return true;
      if (!take(',')) return false;
      space();
    }
  }

  bool array(Json& out, int depth) {
    if (depth >= limits::kJsonDepth) return false;
    ++p_;
    out = Json(Json::value_t::array);
    auto& items = out.get_ref<Json::array_t&>();
    space();
    if (take(']')) return true;
    for (;;) {
      items.emplace_back();
      if (!value(items.back(), depth)) return false;
      space();
      if (take(']')) return true;
      if (!take(',')) return false;
      space();
    }
  }

  bool string(std::string& out) {
    if (!take('"')) return false;
    out.clear();
    for (;;) {
      const char* run = p_;
      while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
             static_cast<unsigned char>(*p_) < 0x80)
        ++p_;
      out.append(run, p_);
      if (p_ == end_) return false;
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      if (*p_ != '\\' || end_ - p_ < 2) return false;  // a control byte, or text the library checks as UTF-8
      char c = p_[1];
      switch (c) {
        case '"': case '\\': case '/': break;
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        default: return false;  // \u and anything unknown
      }
      out += c;
      p_ += 2;
    }
  }

  // The library's kinds: a number without fraction or exponent is a whole one (signed when it has a
  // minus, else unsigned) if it fits, anything else a double; a whole number that does not fit, or a
  // double out of range, is left to it.
  bool number(Json& out) {
    const char* start = p_;
    auto digits = [this] {
      const char* from = p_;
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ != from;
    };
    take('-');
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    bool whole = true;
    if (take('.')) {
      whole = false;
      if (!digits()) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    if (whole && *start == '-') {
      std::int64_t v = 0;
      const auto r = std::from_chars(start, p_, v);
      if (r.ec != std::errc() || r.ptr != p_) return false;
      out = static_cast<Json::number_integer_t>(v);
      return true;
    }
    if (whole) {
      std::uint64_t v = 0;
      const auto r = std::from_chars(start, p_, v);
      if (r.ec != std::errc() || r.ptr != p_) return false;
      out = static_cast<Json::number_unsigned_t>(v);
      return true;
    }
    double v = 0;
    const auto r = std::from_chars(start, p_, v);
    if (r.ec != std::errc() || r.ptr != p_) return false;
    out = static_cast<Json::number_float_t>(v);
    return true;
  }

  const char* p_;
  const char* end_;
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
  if (PlainReader(text.data(), text.data() + text.size()).document(doc)) return doc;
  doc = Json();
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
