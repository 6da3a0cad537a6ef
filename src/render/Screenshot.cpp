/*
 * Reads a framebuffer back from GL, turns the rows over, makes every pixel opaque and hands the
 * result to stb_image_write as a PNG. Failures come back as false with a reason in the error
 * string. The dated name is worked out separately and is relative to the working folder, so a
 * caller can pass it straight on as the path.
 */
#include "render/Screenshot.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace bg {

bool Screenshot::write(GLuint framebuffer, glm::ivec2 size, const std::string& path, std::string& error) {
  const std::size_t row = static_cast<std::size_t>(size.x) * 4;
  std::vector<unsigned char> pixels(row * static_cast<std::size_t>(size.y));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  // With an alignment of 1 GL puts no padding between rows, so each one takes exactly `row` bytes,
  // as the buffer size and the copy below assume.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL's rows run bottom-up; a picture file's top-down. The alpha channel is the frame's, which is not
  // meant to be seen through: make it opaque.
  std::vector<unsigned char> flipped(pixels.size());
  for (int y = 0; y < size.y; ++y) {
    // For a height of 3, output row 0 takes GL row 2, row 1 takes row 1 and row 2 takes row 0.
    std::memcpy(&flipped[row * static_cast<std::size_t>(y)], &pixels[row * static_cast<std::size_t>(size.y - 1 - y)], row);
  }
  for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  const std::filesystem::path p(path);
  // A bare file name has no parent path and goes to the working folder.
  if (p.has_parent_path() && !std::filesystem::is_directory(p.parent_path())) {
    error = "no folder " + p.parent_path().string();
    return false;
  }
  // Cleared first, so that a value left by an earlier call is not reported as the reason; if it is
  // still zero after a failure, the general text is used.
  errno = 0;
  if (!stbi_write_png(path.c_str(), size.x, size.y, 4, flipped.data(), static_cast<int>(row))) {
    error = errno ? std::strerror(errno) : "the picture could not be written";
    return false;
  }
  return true;
}

std::string Screenshot::datedName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[64];
  std::strftime(buf, sizeof buf, "brewgrove-%Y%m%d-%H%M%S.png", &local);
  std::string name = buf;
  // Two shots within a second must not overwrite each other.
  for (int n = 2; std::filesystem::exists(name); ++n) {
    // The first repeat gets the suffix -2, the next -3, until a name is free.
    std::strftime(buf, sizeof buf, "brewgrove-%Y%m%d-%H%M%S", &local);
    name = std::string(buf) + "-" + std::to_string(n) + ".png";
  }
  return name;
}

}  // namespace bg
