// Small value types that level files name: sprites (procedural icons by name) and callback arguments.
#pragma once

#include <string>
#include <variant>

#include <glm/glm.hpp>

namespace bg {

/// A picture shown by images and sprite renderers. Sprites are drawn procedurally by the renderer from
/// their name ("coin", "log", "potion1", ...); `size` is the picture's own size in canvas units.
struct Sprite {
  std::string name;
  glm::vec2 size{100.0f, 100.0f};
  bool empty() const { return name.empty(); }
  friend bool operator==(const Sprite&, const Sprite&) = default;
};

/// The one simple argument an invokable method may take.
using CallArg = std::variant<std::monostate, bool, int, float, std::string>;

}  // namespace bg
