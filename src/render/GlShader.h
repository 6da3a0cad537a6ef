// A linked GL program from vertex and fragment source, with its uniform locations looked up once.
#pragma once

#include <string>

#include <epoxy/gl.h>

namespace bg {

class GlShader {
 public:
  GlShader() = default;
  ~GlShader();
  GlShader(const GlShader&) = delete;
  GlShader& operator=(const GlShader&) = delete;

  /// Compiles and links; throws std::runtime_error with the driver's log on failure.
  void build(const char* name, const char* vertexSource, const char* fragmentSource);
  GLuint id() const { return program_; }
  /// Location of a uniform (-1 if the program has none of that name, which GL ignores on set).
  GLint uniform(const char* name) const { return glGetUniformLocation(program_, name); }

 private:
  GLuint program_ = 0;
};

}  // namespace bg
