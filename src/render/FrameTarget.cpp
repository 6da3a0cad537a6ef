/*
 * Owns the off-screen framebuffers a frame is drawn into. `resize` must run first; then each frame
 * goes through `bind`, the drawing and `resolve`, after which the picture is in the resolved
 * framebuffer. A zero `msFbo_` means there is no multisampled target: `bind` then picks the
 * resolved one directly and `resolve` has nothing to do.
 */
#include "render/FrameTarget.h"

#include <algorithm>

namespace bg {

namespace {
constexpr int kWantedSamples = 4;
}

FrameTarget::~FrameTarget() { release(); }

void FrameTarget::release() {
  const GLuint fbos[2] = {msFbo_, resolvedFbo_};
  const GLuint rbs[4] = {msColor_, msDepth_, resolvedColor_, resolvedDepth_};
  glDeleteFramebuffers(2, fbos);
  glDeleteRenderbuffers(4, rbs);
  // GL ignores the name 0 on deletion, so zeroed names let `release` run again, or before any
  // `resize`.
  msFbo_ = msColor_ = msDepth_ = resolvedFbo_ = resolvedColor_ = resolvedDepth_ = 0;
}

void FrameTarget::resize(glm::ivec2 size) {
  // A minimised window may report a zero size; the targets keep at least one pixel per side.
  size = glm::max(size, glm::ivec2(1));
  if (size == size_ && resolvedFbo_) return;
  release();
  size_ = size;

  glGenFramebuffers(1, &resolvedFbo_);
  glGenRenderbuffers(1, &resolvedColor_);
  glGenRenderbuffers(1, &resolvedDepth_);
  glBindRenderbuffer(GL_RENDERBUFFER, resolvedColor_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
  glBindRenderbuffer(GL_RENDERBUFFER, resolvedDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  glBindFramebuffer(GL_FRAMEBUFFER, resolvedFbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolvedColor_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, resolvedDepth_);

  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples_ = std::min(kWantedSamples, static_cast<int>(maxSamples));
  if (samples_ > 1) {
    glGenFramebuffers(1, &msFbo_);
    glGenRenderbuffers(1, &msColor_);
    glGenRenderbuffers(1, &msDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, msColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, size.x, size.y);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      // The driver refused the combination, so drop the multisampled half and draw straight into
      // the resolved target, which is why that one has a depth buffer too.
      const GLuint rbs[2] = {msColor_, msDepth_};
      glDeleteFramebuffers(1, &msFbo_);
      glDeleteRenderbuffers(2, rbs);
      msFbo_ = msColor_ = msDepth_ = 0;
      samples_ = 0;
    }
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FrameTarget::bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, msFbo_ ? msFbo_ : resolvedFbo_);
  glViewport(0, 0, size_.x, size_.y);
}

void FrameTarget::resolve() const {
  if (!msFbo_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolvedFbo_);
  // A multisample resolve needs equal rectangles and matching colour formats, hence GL_RGBA8 in
  // both targets. Depth is not copied.
  glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace bg
