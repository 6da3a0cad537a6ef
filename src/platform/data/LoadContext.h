// What a field codec needs while a level file is read: where it is (file and JSON path, for error
// messages), how to resolve references once every object exists, and how to reach template files.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bg {

class Engine;
class GameObject;
class Template;

/// A refused level file: `what()` names the file, the JSON path and what was expected.
class LoadError : public std::runtime_error {
 public:
  LoadError(const std::string& file, const std::string& jsonPath, const std::string& expected)
      : std::runtime_error(file + ": at " + (jsonPath.empty() ? std::string("/") : jsonPath) + ": " + expected),
        file_(file), path_(jsonPath) {}
  const std::string& file() const { return file_; }
  const std::string& jsonPath() const { return path_; }

 private:
  std::string file_;
  std::string path_;
};

class LoadContext {
 public:
  virtual ~LoadContext() = default;
  /// The file being read (relative to levels/).
  virtual const std::string& file() const = 0;
  [[noreturn]] void fail(const std::string& jsonPath, const std::string& expected) const {
    throw LoadError(file(), jsonPath, expected);
  }
  /// Runs `f` once the whole tree exists (references are resolved then).
  virtual void later(std::function<void()> f) = 0;
  /// The object a reference path names, or nullptr (only valid inside a `later` callback).
  virtual GameObject* resolve(const std::string& refPath) const = 0;
  /// The template at `relPath` (relative to levels/); fails with a LoadError naming `jsonPath`.
  virtual std::shared_ptr<const Template> loadTemplate(const std::string& relPath, const std::string& jsonPath) = 0;
};

}  // namespace bg
