#include "render/ShadowMap.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace bg {

ShadowMap::ShadowMap() {
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kSize, kSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // OpenGL ES 3.0 has no border colour: there the edge texels repeat, and the mesh shader treats
  // everything outside the map as lit on both APIs, so the two pictures agree.
  if (epoxy_is_desktop_gl()) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // outside the map: lit
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, white);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
  const GLenum none = GL_NONE;  // glDrawBuffer itself is not in OpenGL ES
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

ShadowMap::~ShadowMap() {
  glDeleteFramebuffers(1, &fbo_);
  glDeleteTextures(1, &texture_);
}

void ShadowMap::fit(const glm::mat4& invViewProj, float nearDistance, float farDistance, const glm::vec3& direction) {
  const glm::vec3 dir = glm::normalize(direction);
  const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::mat4 lightView = glm::lookAt(glm::vec3(0.0f), dir, up);

  // The camera frustum between the near plane and kDistance: its corners at NDC depth for the two
  // distances (perspective depth is not linear, so the far corners are found along the corner rays).
  const float reach = std::min(farDistance, kDistance);
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (int i = 0; i < 4; ++i) {
    const glm::vec2 ndc(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f);
    glm::vec4 a = invViewProj * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 b = invViewProj * glm::vec4(ndc, 1.0f, 1.0f);
    const glm::vec3 pa = glm::vec3(a) / a.w, pb = glm::vec3(b) / b.w;
    const float span = std::max(farDistance - nearDistance, 1e-3f);
    const glm::vec3 pf = pa + (pb - pa) * std::clamp((reach - nearDistance) / span, 0.0f, 1.0f);
    for (const glm::vec3& p : {pa, pf}) {
      const glm::vec3 l(lightView * glm::vec4(p, 1.0f));
      lo = glm::min(lo, l);
      hi = glm::max(hi, l);
    }
  }
  // Square and snapped to texels: the same world point lands on the same texel frame after frame.
  const float extent = std::max(hi.x - lo.x, hi.y - lo.y);
  texel_ = extent / kSize;
  glm::vec2 centre = (glm::vec2(lo) + glm::vec2(hi)) * 0.5f;
  centre = glm::floor(centre / texel_) * texel_;
  const float half = extent * 0.5f;
  // View space looks down -Z: the nearest point to the light has the largest z.
  const glm::mat4 proj = glm::ortho(centre.x - half, centre.x + half, centre.y - half, centre.y + half, -hi.z - kCasterReach, -lo.z + 1.0f);
  viewProjection_ = proj * lightView;
}

void ShadowMap::begin() const {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, kSize, kSize);
  glClear(GL_DEPTH_BUFFER_BIT);
}

}  // namespace bg
