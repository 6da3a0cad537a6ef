/*
 * Turns the text of a play script into a list of ready-made commands. load reads the file within a
 * size limit and hands it to parse, which splits each line into tokens, checks their number and
 * values, and stores a ScriptCommand with everything converted. Method names are looked up in the
 * ComponentRegistry at this point, so playing needs no further parsing. The first fault throws a
 * ScriptError that starts with the file and line, and no partial script is returned. What depends
 * on the running game, such as whether an object exists, is left to the player.
 */
#include "app/Script.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/data/BoundedFile.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/data/Limits.h"

namespace bg {

namespace {

// A token as an error message repeats it: a 50 MB word must not come back whole.
std::string quoted(const std::string& tok) {
  if (tok.size() <= limits::kQuotedTokenBytes) return "\"" + tok + "\"";
  return "\"" + tok.substr(0, limits::kQuotedTokenBytes) + "...\" (" + std::to_string(tok.size()) + " bytes)";
}

// Splits on white space, with double quotes keeping spaces and `#` inside one token: `tap "Shop
// #2" # buy` gives `tap` and `Shop #2`. There is no escape, so a quoted token cannot contain a
// quote. An empty pair of quotes still yields a token, which counts towards the command's length.
std::vector<std::string> tokenize(const std::string& line, const std::string& where) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    // The cast matters for names outside ASCII: isspace is undefined for a negative char. The
    // carriage return of a Windows line end counts as white space and drops out here.
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    std::string tok;
    if (line[i] == '"') {
      const auto end = line.find('"', i + 1);
      if (end == std::string::npos) throw ScriptError(where + ": unclosed quote");
      tok = line.substr(i + 1, end - i - 1);
      // A closing quote ends the token even with no space after it, so `"a"b` is two tokens. In a
      // bare word a later quote is an ordinary character, while `#` ends the word and starts a
      // comment.
      i = end + 1;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '#') tok += line[i++];
    }
    out.push_back(std::move(tok));
  }
  return out;
}

// Takes the whole token or nothing and ignores the locale, so the decimal sign is a point. On
// failure v may already have changed: "1.5s" leaves 1.5 in it and returns false.
bool toDouble(const std::string& s, double& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// "3.0" fails because parsing stops at the point, and a value too large for long long fails
// through r.ec. Callers check their own range after this.
bool toInt(const std::string& s, long long& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

Script Script::load(const std::string& file) {
  std::string why;
  auto text = readBoundedFile(file, limits::kScriptBytes, why);
  if (!text) throw ScriptError(file + ": cannot read the script: " + why);
  return parse(*text, file);
}

Script Script::parse(const std::string& text, const std::string& name) {
  Script s;
  s.name_ = name;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so the number matches what an editor
    // shows.
    ++number;
    const std::string where = name + ":" + std::to_string(number);
    if (line.size() > limits::kScriptLineBytes)
      throw ScriptError(where + ": a line of at most " + std::to_string(limits::kScriptLineBytes) + " bytes (this one has " +
                        std::to_string(line.size()) + ")");
    const auto t = tokenize(line, where);
    if (t.empty()) continue;
    // n includes the command word itself: `stick 0 1` has three tokens.
    auto need = [&](std::size_t n, const char* usage) {
      if (t.size() != n) throw ScriptError(where + ": expected `" + usage + "`");
    };
    // Every number is finite and held to the magnitude a level file may use, so the cast to float
    // that follows is always defined.
    auto num = [&](const std::string& tok, const char* what) {
      double v;
      if (!toDouble(tok, v)) throw ScriptError(where + ": " + what + " must be a number, not " + quoted(tok));
      if (std::abs(v) > limits::kNumberMagnitude)
        throw ScriptError(where + ": " + what + " must lie within +-" + std::to_string(static_cast<long long>(limits::kNumberMagnitude)));
      return v;
    };
    ScriptCommand c{};
    c.line = number;
    const std::string& cmd = t[0];
    if (cmd == "wait") {
      need(2, "wait SECONDS");
      c.kind = ScriptCommand::Kind::Wait;
      if (!toDouble(t[1], c.number) || c.number < 0 || c.number > limits::kRunSeconds)
        throw ScriptError(where + ": SECONDS must be a number from 0 to " +
                          std::to_string(static_cast<long long>(limits::kRunSeconds)) + ", not " + quoted(t[1]));
    } else if (cmd == "frames") {
      need(2, "frames N");
      c.kind = ScriptCommand::Kind::Frames;
      if (!toInt(t[1], c.count) || c.count < 0 || c.count > limits::kRunFrames)
        throw ScriptError(where + ": N must be a whole number from 0 to " + std::to_string(limits::kRunFrames));
    } else if (cmd == "stick") {
      need(3, "stick H V");
      c.kind = ScriptCommand::Kind::Stick;
      c.x = static_cast<float>(num(t[1], "H"));
      c.y = static_cast<float>(num(t[2], "V"));
      // Tested after the cast to float, so what is checked is the value that will be used:
      // 1.00000001 becomes exactly 1 and passes.
      if (std::abs(c.x) > 1 || std::abs(c.y) > 1) throw ScriptError(where + ": H and V must lie in -1..1");
    } else if (cmd == "teleport" || cmd == "turn") {
      // A position or Euler angles of one object: the same three numbers.
      const bool teleport = cmd == "teleport";
      need(5, teleport ? "teleport PATH X Y Z" : "turn PATH X Y Z");
      c.kind = teleport ? ScriptCommand::Kind::Teleport : ScriptCommand::Kind::Turn;
      c.path = t[1];
      c.x = static_cast<float>(num(t[2], "X"));
      c.y = static_cast<float>(num(t[3], "Y"));
      c.z = static_cast<float>(num(t[4], "Z"));
    } else if (cmd == "call") {
      if (t.size() != 3 && t.size() != 4) throw ScriptError(where + ": expected `call PATH Type.Method [ARG]`");
      c.kind = ScriptCommand::Kind::Call;
      c.path = t[1];
      // The first dot splits the token, so any further dots stay in the method name.
      const auto dot = t[2].find('.');
      if (dot == std::string::npos) throw ScriptError(where + ": the method must read Type.Method, not " + quoted(t[2]));
      c.type = t[2].substr(0, dot);
      c.method = t[2].substr(dot + 1);
      // Only a pointer is kept, so the registry's entry has to stay in place for as long as the
      // script is in use.
      c.entry = ComponentRegistry::instance().findMethod(c.type, c.method);
      if (!c.entry) throw ScriptError(where + ": " + t[2] + " is not an invokable method");
      const bool hasArg = t.size() == 4;
      // The registered method decides how the fourth token is read, so c.arg holds the type that
      // entry expects when the player passes it on.
      switch (c.entry->arg) {
        case ArgKind::None:
          if (hasArg) throw ScriptError(where + ": " + t[2] + " takes no argument");
          break;
        case ArgKind::Bool:
          if (!hasArg || (t[3] != "true" && t[3] != "false")) throw ScriptError(where + ": " + t[2] + " takes true or false");
          c.arg = t[3] == "true";
          break;
        case ArgKind::Int: {
          long long v;
          // hasArg comes first because t[3] does not exist without it. The range is checked before
          // narrowing: 2147483648 is refused instead of wrapping to a negative int.
          if (!hasArg || !toInt(t[3], v) || v < INT32_MIN || v > INT32_MAX)
            throw ScriptError(where + ": " + t[2] + " takes a whole number");
          c.arg = static_cast<int>(v);
          break;
        }
        case ArgKind::Float:
          if (!hasArg) throw ScriptError(where + ": " + t[2] + " takes a number");
          c.arg = static_cast<float>(num(t[3], "ARG"));
          break;
        case ArgKind::String:
          if (!hasArg) throw ScriptError(where + ": " + t[2] + " takes a string");
          c.arg = t[3];
          break;
      }
    } else if (cmd == "tap") {
      need(2, "tap PATH");
      c.kind = ScriptCommand::Kind::Tap;
      c.path = t[1];
    } else if (cmd == "load") {
      need(2, "load N");
      c.kind = ScriptCommand::Kind::Load;
      // Only the lower bound can be checked here; ScriptPlayer compares the index with the
      // engine's scene count when the command runs.
      if (!toInt(t[1], c.count) || c.count < 0) throw ScriptError(where + ": N must be a build index");
    } else if (cmd == "stats") {
      need(1, "stats");
      c.kind = ScriptCommand::Kind::Stats;
    } else if (cmd == "dump") {
      need(2, "dump FILE");
      c.kind = ScriptCommand::Kind::Dump;
      c.path = t[1];
    } else {
      throw ScriptError(where + ": unknown command " + quoted(cmd) +
                        " (wait, frames, stick, teleport, turn, call, tap, load, dump, stats)");
    }
    s.commands_.push_back(std::move(c));
  }
  return s;
}

}  // namespace bg
