// Turns a canvas's tree into quads: images (tinted, filled, nine-sliced panels), labels, the particle
// effects that draw on the HUD, with scroll views clipping their content. Sliders, buttons and the
// joystick are drawn through the images they are made of; a button tints its target graphic while it
// is pressed or not interactable.
//
// Everything is laid out in the canvas's own space (canvas units, +Y up) and then mapped by one
// matrix: an orthographic view of the canvas for the HUD, the canvas's world transform for a world
// canvas. Element matrices are built down the tree, so every element costs one matrix product. Only
// active objects are drawn, and an element follows its whole transform chain, scale included: a panel
// scaled to nothing by a fade draws nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/ui/Rect.h"
#include "platform/ui/Text.h"
#include "render/QuadBatch.h"

namespace bg {

class Canvas;
class GameObject;
class Image;
class ParticleEffect;
class Font;
class IconCache;
struct Icon;

class UiPainter {
 public:
  UiPainter(Font& font, IconCache& icons) : font_(font), icons_(icons) {}

  /// Paints the tree of root canvas `canvas` into `out`, mapping canvas space by `canvasToOut`.
  void paint(const Canvas& canvas, const glm::mat4& canvasToOut, QuadBatch& out);
  /// Paints one HUD particle effect whose emitter sits at `emitter` (canvas space), `scale` canvas
  /// units per metre.
  void paintParticles(const ParticleEffect& fx, glm::vec2 emitter, float scale, const glm::mat4& canvasToOut,
                      QuadBatch& out);
  /// Paints a line of text centred at `centre` (canvas units), for the renderer's own notices.
  void paintLabel(const std::string& text, glm::vec2 centre, float fontSize, const glm::vec4& color,
                  const glm::mat4& canvasToOut, QuadBatch& out);

 private:
  struct Clip {
    bool on = false;
    Rect rect;
  };
  struct Line {
    std::size_t begin, end;
    float width;  // baked pixels
  };
  void visit(const GameObject& o, const glm::mat4& m, Clip clip, bool root);
  void paintImage(const Image& image, const glm::mat4& m, const Clip& clip);
  void paintText(const Text& text, const glm::mat4& m, const Clip& clip);
  void paintTextIn(const std::string& s, Rect r, float fontSize, const glm::vec4& color, TextAlignment align,
                   const glm::mat4& m, const Clip& clip);
  void paintNineSlice(const Icon& icon, Rect r, const glm::vec4& color, const glm::mat4& m, const Clip& clip);
  void emit(const glm::mat4& m, Rect r, glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4& color, QuadKind kind,
            const Clip& clip);
  void layoutLines(const std::string& s, float maxWidth);

  Font& font_;
  IconCache& icons_;
  const glm::mat4* toOut_ = nullptr;
  QuadBatch* out_ = nullptr;
  const GameObject* space_ = nullptr;  // the root canvas's object
  std::vector<Line> lines_;            // scratch, reused
  std::vector<std::pair<const Image*, glm::vec4>> tints_;  // button looks found so far this paint
};

}  // namespace bg
