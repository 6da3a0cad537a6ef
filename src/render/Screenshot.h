// PNG pictures of a finished frame.
#pragma once

#include <string>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

namespace bg {

class Screenshot {
 public:
  /// Reads `size` pixels from `framebuffer` and writes them to `path` as PNG; false (with the reason
  /// in `error`) when the file cannot be written.
  static bool write(GLuint framebuffer, glm::ivec2 size, const std::string& path, std::string& error);
  /// A file name in the working folder carrying the local date and time, for the screenshot key.
  static std::string datedName();
};

}  // namespace bg
