// Where a frame is drawn before it reaches the window: a multisampled colour and depth target
// (smooth edges on every mesh, line and label), resolved into a plain one that the window shows and
// screenshots read. Drivers without multisampled targets get the plain one alone.
#pragma once

#include <epoxy/gl.h>
#include <glm/glm.hpp>

namespace bg {

class FrameTarget {
 public:
  FrameTarget() = default;
  ~FrameTarget();
  FrameTarget(const FrameTarget&) = delete;
  FrameTarget& operator=(const FrameTarget&) = delete;

  /// Makes the targets `size` pixels (no work when they already are).
  void resize(glm::ivec2 size);
  /// Binds the target to draw into, with its viewport.
  void bind() const;
  /// Copies the multisampled picture into the resolved target.
  void resolve() const;
  GLuint resolvedFramebuffer() const { return resolvedFbo_; }
  glm::ivec2 size() const { return size_; }

 private:
  void release();
  glm::ivec2 size_{0};
  int samples_ = 0;
  GLuint msFbo_ = 0, msColor_ = 0, msDepth_ = 0;
  GLuint resolvedFbo_ = 0, resolvedColor_ = 0, resolvedDepth_ = 0;
};

}  // namespace bg
