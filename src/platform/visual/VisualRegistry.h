// The live visual components of a run, kept in lists so that the renderer (and Camera::main) never
// walk the object tree to find them.
//
// A component joins its list when it becomes enabled on an active object and leaves it when it stops
// being so (deactivation, disabling, destruction), so the lists hold exactly what is to be drawn this
// frame. Meshes, sprites, lines and particle effects leave by swap-remove (the renderer does not care
// about their order); cameras and lights keep the order they became live in, because "the first live
// camera" must mean the same camera frame after frame.
//
// It also hands the main camera's view to the pointer event system once per frame, after the last
// system has moved things (its systems hooks run last), so world canvases can be pointed at in
// headless runs as well as in the window, through the view that was last shown.
//
// One registry per engine, created with it as an EngineSystem; it holds plain pointers, which is safe
// because every component leaves its list in whenDisabled, before it is destroyed (an engine torn down
// without hooks drops its systems too).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Engine.h"

namespace bg {

class MeshRenderer;
class SpriteRenderer;
class LineRenderer;
class ParticleEffect;
class Camera;
class Light;

class VisualRegistry final : public EngineSystem {
 public:
  static constexpr std::uint32_t kNotListed = UINT32_MAX;

  /// The registry of `engine` (every engine has one).
  explicit VisualRegistry(Engine& engine) : engine_(engine) {}
  static VisualRegistry& of(Engine& engine);

  void tween(float dt) override;

  const std::vector<MeshRenderer*>& meshes() const { return meshes_; }
  const std::vector<SpriteRenderer*>& sprites() const { return sprites_; }
  const std::vector<LineRenderer*>& lines() const { return lines_; }
  const std::vector<ParticleEffect*>& particles() const { return particles_; }
  const std::vector<Camera*>& cameras() const { return cameras_; }
  const std::vector<Light*>& lights() const { return lights_; }
  /// The live camera tagged "MainCamera", else the first that became live, else nullptr.
  Camera* mainCamera() const;

  /// Joins or leaves a list. Each component keeps its own place in its list (`registrySlot_`), so
  /// both are O(1), and a second add or remove does nothing.
  void add(MeshRenderer* c);
  void remove(MeshRenderer* c);
  void add(SpriteRenderer* c);
  void remove(SpriteRenderer* c);
  void add(LineRenderer* c);
  void remove(LineRenderer* c);
  void add(ParticleEffect* c);
  void remove(ParticleEffect* c);
  void add(Camera* c);
  void remove(Camera* c);
  void add(Light* c);
  void remove(Light* c);

 private:
  template <class T>
  static void addTo(std::vector<T*>& list, T* c) {
    if (c->registrySlot_ != kNotListed) return;
    c->registrySlot_ = static_cast<std::uint32_t>(list.size());
    list.push_back(c);
  }
  template <class T>
  static void removeFrom(std::vector<T*>& list, T* c) {
    const std::uint32_t i = c->registrySlot_;
    if (i == kNotListed || i >= list.size() || list[i] != c) return;
    list[i] = list.back();
    list[i]->registrySlot_ = i;
    list.pop_back();
    c->registrySlot_ = kNotListed;
  }
  template <class T>
  static void addOrdered(std::vector<T*>& list, T* c) {
    for (T* x : list)
      if (x == c) return;
    list.push_back(c);
  }
  template <class T>
  static void removeOrdered(std::vector<T*>& list, T* c) {
    std::erase(list, c);
  }

  Engine& engine_;
  std::vector<MeshRenderer*> meshes_;
  std::vector<SpriteRenderer*> sprites_;
  std::vector<LineRenderer*> lines_;
  std::vector<ParticleEffect*> particles_;
  std::vector<Camera*> cameras_;
  std::vector<Light*> lights_;
};

}  // namespace bg
