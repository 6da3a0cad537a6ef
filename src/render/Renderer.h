// Draws the active scene of an engine: the meshes lit by the sun with its shadows, then the world's
// camera-facing quads (sprites, particle effects, lines and world canvases, back to front), then the
// HUD canvases in their sort order.
//
// Draw calls: per primitive kind that has instances, one for the shadow map and one for the view;
// one for all world quads; one for the whole HUD. Everything drawn comes from the visual registry's
// live lists and the event system's canvases, so nothing walks the scene except the canvas trees;
// the vectors filled per frame keep their capacity, so a steady scene allocates nothing.
//
// Needs a current OpenGL 3.3 core or OpenGL ES 3.0 context for its whole life; it asks the context which.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include "platform/visual/MeshRenderer.h"
#include "render/Atlas.h"
#include "render/Font.h"
#include "render/FrameTarget.h"
#include "render/GlShader.h"
#include "render/IconCache.h"
#include "render/QuadBatch.h"
#include "render/ShadowMap.h"
#include "render/UiPainter.h"

namespace bg {

class Engine;
class Canvas;
class Camera;
class ParticleEffect;
class SpriteRenderer;
class LineRenderer;

class Renderer {
 public:
  /// Sets up shaders, meshes, the atlas and the font; throws std::runtime_error on a GL failure.
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Draws one frame of `engine` into the frame target, `size` pixels.
  void render(Engine& engine, glm::ivec2 size);
  /// The finished frame: the framebuffer to copy to the window or read a screenshot from.
  const FrameTarget& target() const { return target_; }
  /// Draw calls made by the last render.
  int drawCalls() const { return drawCalls_; }
  /// A line shown over the HUD (the pause notice); empty for none.
  void setNotice(std::string s) { notice_ = std::move(s); }

 private:
  struct Instance {
    glm::mat4 model;
    glm::vec4 color;
    glm::vec4 normal0;  // normal matrix columns; .w: the blend weight 0..1 (normal0), its style (normal1)
    glm::vec4 normal1;
    glm::vec4 normal2;
  };
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0, instances = 0;
    GLsizei indexCount = 0;
    std::size_t capacity = 0;  // instances the buffer holds
    std::vector<Instance> casters, others, upload;
  };
  enum class ItemKind : std::uint8_t { Sprite, Particles, Line, Canvas };
  struct WorldItem {
    float depth;
    ItemKind kind;
    const void* what;
  };

  void buildMesh(Primitive kind);
  void collectMeshes(Engine& engine);
  void drawShadows();
  void drawMeshes(const glm::mat4& viewProj, const glm::vec3& cameraPos, const glm::vec3& fogColor);
  void collectWorldQuads(Engine& engine, const Camera& cam);
  void collectHud(Engine& engine, glm::vec2 screen);
  void addSprite(const SpriteRenderer& s, const glm::vec3& right, const glm::vec3& up);
  void addParticles(const ParticleEffect& fx, const glm::vec3& right, const glm::vec3& up);
  void addLine(const LineRenderer& l, const glm::vec3& cameraPos);
  void drawQuads(QuadBatch& batch, const glm::mat4& matrix);

  Atlas atlas_;
  Font font_;
  IconCache icons_;
  UiPainter painter_;
  FrameTarget target_;
  std::unique_ptr<ShadowMap> shadow_;
  GlShader meshShader_, depthShader_, quadShader_;
  std::array<GpuMesh, kPrimitiveCount> meshes_;
  QuadBatch world_, hud_;

  // Per-frame scratch, reused.
  std::vector<WorldItem> items_;
  std::vector<Canvas*> canvases_;
  std::vector<const ParticleEffect*> orphanHudEffects_;

  // This frame's light.
  bool shadowsOn_ = false;
  bool anyCasters_ = false;
  glm::vec3 sunDirection_{0.3f, -1.0f, 0.4f};
  glm::vec3 sunColor_{1.0f};
  glm::vec3 ambient_{0.4f};
  float shadowStrength_ = 0.8f;
  glm::vec3 cameraForward_{0.0f, 0.0f, 1.0f};

  std::string notice_;
  int drawCalls_ = 0;
  float time_ = 0.0f;  // s, for the water's ripples
  // s: a common period of the ripples' speeds (each a multiple of 0.1 rad/s), so the wrap is seamless.
  static constexpr double kRippleWrap = 20.0 * 3.14159265358979;
};

}  // namespace bg
