/*
 * Turns the registered meshes, sprites, particles, lines and canvases into GPU work, one frame per
 * render call. The collect methods fill the instance buffers, the world quads and the HUD quads;
 * after that the atlas is uploaded and the picture is drawn as meshes, then blended world quads,
 * then the HUD. The shadow pass runs once the mesh instances it reads are on the GPU. The GLSL
 * sources at the top share their attribute locations with buildMesh and QuadBatch, so a layout
 * change has to be made on both sides.
 */
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/visual/Camera.h"
#include "platform/visual/Light.h"
#include "platform/visual/LineRenderer.h"
#include "platform/visual/ParticleEffect.h"
#include "platform/visual/SpriteRenderer.h"
#include "platform/visual/UIParticleRenderer.h"
#include "platform/visual/VisualRegistry.h"
#include "render/PrimitiveMesh.h"

namespace bg {

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The cut look of MeshRenderer::blendShapeWeight, shared by the view and the shadow, about the
// shape's base: squash (style 0) sinks it and keeps most of its width, so a cut trunk is a stump;
// shrink (style 1) takes it down to a tenth, so a cut crown is all but gone. Both lean it over.
constexpr const char* kDeform = R"(
vec3 deform(vec3 p, float b, float style) {
  if (b <= 0.0) return p;
  vec3 q = p + vec3(0.0, 0.5, 0.0);
  if (style > 0.5) {
    q *= 1.0 - 0.9 * b;
  } else {
    q.y *= 1.0 - 0.7 * b;
    q.xz *= 1.0 - 0.15 * b;
  }
  float a = radians(30.0) * b;
  float c = cos(a), s = sin(a);
  q = vec3(q.x, c * q.y - s * q.z, s * q.y + c * q.z);
  return q - vec3(0.0, 0.5, 0.0);
}
vec3 deformNormal(vec3 n, float b) {
  float a = radians(30.0) * b;
  float c = cos(a), s = sin(a);
  return vec3(n.x, c * n.y - s * n.z, s * n.y + c * n.z);
}
)";

// The matrix iModel fills locations 2 to 5, which is why the colour starts at 6. The normal matrix
// needs only three components per column, so the spare w of each carries a per-instance value: the
// deform amount in iN0, its style in iN1 and the water flag in iN2. collectMeshes packs them in
// that order.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 iModel;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iN0;
layout(location = 8) in vec4 iN1;
layout(location = 9) in vec4 iN2;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uNormalBias;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
out vec4 vLight;
flat out float vWater;
void main() {
  float b = iN0.w;
  vWater = iN2.w;
  vec4 world = iModel * vec4(deform(aPos, b, iN1.w), 1.0);
  vec3 n = normalize(mat3(iN0.xyz, iN1.xyz, iN2.xyz) * deformNormal(aNormal, b));
  vNormal = n;
  vWorld = world.xyz;
  vColor = iColor;
  // Sampling the shadow a little off the surface keeps a lit face from shadowing itself.
  vLight = uLightViewProj * vec4(world.xyz + n * uNormalBias, 1.0);
  gl_Position = uViewProj * world;
}
)";

// uSunDir points from the sun towards the scene, hence the minus sign in the direct term. Points
// outside the shadow map count as lit, and uShadowStrength fades the shadow's effect, with 0
// ignoring it. Ambient light runs from full on a face looking up to 0.6 of it on one looking down.
// Fog starts 60 units from the eye and stops at 0.6: at 90 units it is 30 / 120 = 0.25, and from
// 132 units on it no longer grows.
constexpr const char* kMeshFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
in vec4 vLight;
flat in float vWater;
uniform float uTime;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform float uShadowStrength;
uniform int uShadowOn;
uniform int uTwoSided;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform sampler2DShadow uShadow;
uniform float uTexel;
out vec4 fragColor;
float sunVisibility() {
  if (uShadowOn == 0) return 1.0;
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.z >= 1.0 || p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0) return 1.0;
  // Four filtered taps (each already a 2 x 2 comparison) make a soft 4 x 4 texel edge.
  float sum = 0.0;
  sum += texture(uShadow, vec3(p.xy + vec2(-0.75, -0.75) * uTexel, p.z));
  sum += texture(uShadow, vec3(p.xy + vec2(0.75, -0.75) * uTexel, p.z));
  sum += texture(uShadow, vec3(p.xy + vec2(-0.75, 0.75) * uTexel, p.z));
  sum += texture(uShadow, vec3(p.xy + vec2(0.75, 0.75) * uTexel, p.z));
  return sum * 0.25;
}
void main() {
  vec3 n = normalize(vNormal);
  vec3 toEye = uCameraPos - vWorld;
  if (uTwoSided == 1 && dot(n, toEye) < 0.0) n = -n;
  float direct = max(dot(n, -uSunDir), 0.0);
  float vis = mix(1.0, sunVisibility(), uShadowStrength);
  // Sky light from above, a little less from below: the undersides of things read as undersides.
  vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
  vec3 color = vColor.rgb * (ambient + uSunColor * direct * vis);
  if (vWater > 0.5) {
    // Two swells crossing at an angle and a finer chop, all drifting: crests catch the light, troughs
    // darken, and the pattern slides past the shore without a vertex moving.
    vec2 p = vWorld.xz;
    float swell = sin(p.x * 0.45 + p.y * 0.2 + uTime * 1.1) * sin(p.y * 0.38 - p.x * 0.15 - uTime * 0.8);
    float chop = sin(p.x * 1.7 - p.y * 1.1 + uTime * 2.3) * 0.5 + sin(p.y * 2.1 + p.x * 0.6 - uTime * 1.9) * 0.5;
    float h = swell * 0.7 + chop * 0.3;
    color *= 0.9 + 0.16 * h;
    color += vec3(0.55, 0.65, 0.7) * smoothstep(0.55, 0.9, h) * 0.35;
  }
  float fog = clamp((length(toEye) - 60.0) / 120.0, 0.0, 0.6);
  fragColor = vec4(mix(color, uFogColor, fog), 1.0);
}
)";

// Applies the same deform to the same inputs as the view's vertex shader, so a leaning or shrunken
// shape casts a matching shadow. Its locations are a subset of that shader's, which lets both
// passes use one vertex array per primitive.
constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in mat4 iModel;
layout(location = 7) in vec4 iN0;
layout(location = 8) in vec4 iN1;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * iModel * vec4(deform(aPos, iN0.w, iN1.w), 1.0); }
)";

// The shadow pass needs only depth, which is written without any code here, but an OpenGL ES
// program does not link without a fragment shader.
constexpr const char* kDepthFragment = R"(
void main() {}
)";

// The kind travels as a float attribute; adding 0.5 before truncating recovers the exact QuadKind
// number. It is flat because a blend between two kinds would have no meaning.
constexpr const char* kQuadVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aKind;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
flat out int vKind;
void main() {
  vUv = aUv;
  vColor = aColor;
  vKind = int(aKind + 0.5);
  gl_Position = uMatrix * vec4(aPos, 1.0);
}
)";

// Colours are premultiplied, so fading an edge scales all four channels at once. A glyph's edge
// lies where the distance is 0.5; the outlined kind reaches out to 0.34 and adds alpha alone
// there, which darkens the ground without adding light. A dash covers u from 0.15 to 0.85 of each
// period, leaving 30 percent as the gap, and its edges are softened by the screen-space rate of
// change of u and v.
constexpr const char* kQuadFragment = R"(
in vec2 vUv;
in vec4 vColor;
flat in int vKind;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
  vec4 c;
  if (vKind == 1 || vKind == 3) {
    // Distance field to coverage, as sharp as the glyph's size on screen allows.
    float d = texture(uAtlas, vUv).a;
    float w = max(fwidth(d) * 0.7, 1e-4);
    float fill = smoothstep(0.5 - w, 0.5 + w, d);
    c = vColor * fill;
    if (vKind == 3) {
      float rim = smoothstep(0.34 - w, 0.34 + w, d);
      c.a += 0.55 * vColor.a * rim * (1.0 - fill);
    }
  } else if (vKind == 2) {
    float f = fract(vUv.x);
    float wu = max(fwidth(vUv.x), 1e-4);
    float wv = max(fwidth(vUv.y), 1e-4);
    float along = smoothstep(0.15 - wu, 0.15 + wu, f) * (1.0 - smoothstep(0.85 - wu, 0.85 + wu, f));
    float across = smoothstep(0.0, 1.5 * wv, vUv.y) * smoothstep(0.0, 1.5 * wv, 1.0 - vUv.y);
    c = vColor * (along * across);
  } else {
    c = texture(uAtlas, vUv) * vColor;
  }
  if (c.a <= 0.002) discard;
  fragColor = c;
}
)";

// The same shader bodies run on desktop OpenGL 3.3 and on OpenGL ES 3.0 (phones). ES wants its own
// version line and a precision for floats and for the shadow sampler; high precision everywhere keeps
// the two pictures the same (the shadow depths and the fog distance need it).
std::string withHeader(const char* body, bool deform, bool gles) {
  // The version line has to be the very first thing in the source, so the header goes in front of
  // everything else.
  std::string s = gles ? "#version 300 es\n"
                         "precision highp float;\n"
                         "precision highp int;\n"
                         "precision highp sampler2D;\n"
                         "precision highp sampler2DShadow;\n"
                       : "#version 330 core\n";
  // The deform functions come before the body because GLSL needs a function declared before it is
  // called.
  if (deform) s += kDeform;
  s += body;
  return s;
}

// Puts column i of the normal matrix in xyz and an unrelated per-instance value in w, saving a
// further vertex attribute.
glm::vec4 instanceNormalColumn(const glm::mat3& n, int i, float w) { return glm::vec4(n[i], w); }

}  // namespace

// A GL context must be current before construction: the choice of shader header asks it which API
// it is, and the shaders and meshes are created at once.
Renderer::Renderer() : font_(kFontPath, atlas_), icons_(atlas_, &font_), painter_(font_, icons_) {
  const bool es = !epoxy_is_desktop_gl();
  const std::string mv = withHeader(kMeshVertex, true, es), mf = withHeader(kMeshFragment, false, es);
  const std::string dv = withHeader(kDepthVertex, true, es), df = withHeader(kDepthFragment, false, es);
  const std::string qv = withHeader(kQuadVertex, false, es), qf = withHeader(kQuadFragment, false, es);
  meshShader_.build("mesh", mv.c_str(), mf.c_str());
  depthShader_.build("shadow", dv.c_str(), df.c_str());
  quadShader_.build("quad", qv.c_str(), qf.c_str());
  shadow_ = std::make_unique<ShadowMap>();
  // Each primitive's number is also its index in meshes_, which collectMeshes and drawMeshes rely
  // on.
  for (int k = 0; k < kPrimitiveCount; ++k) buildMesh(static_cast<Primitive>(k));
  items_.reserve(256);
  canvases_.reserve(16);
}

// Needs the GL context to be current still, as the buffers and vertex arrays are deleted by name.
Renderer::~Renderer() {
  for (GpuMesh& m : meshes_) {
    const GLuint buffers[3] = {m.vbo, m.ebo, m.instances};
    glDeleteBuffers(3, buffers);
    glDeleteVertexArrays(1, &m.vao);
  }
}

// Uploads the shape once and records the whole attribute layout in a vertex array, so that a later
// draw only has to bind it. The instance buffer gets its name here but no storage; collectMeshes
// allocates that when there is something to draw.
void Renderer::buildMesh(Primitive kind) {
  const PrimitiveMesh data = PrimitiveMesh::build(kind);
  GpuMesh& m = meshes_[static_cast<std::size_t>(kind)];
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ebo);
  glGenBuffers(1, &m.instances);
  // The vertex array is bound first because it records the attribute setup and the index buffer
  // binding made after it.
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  // Indices are 16 bits wide, which has to agree with GL_UNSIGNED_SHORT in both draw passes.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)), data.indices.data(),
               GL_STATIC_DRAW);
  m.indexCount = static_cast<GLsizei>(data.indices.size());
  // Each attribute keeps the buffer that was bound when its pointer was set. Switching here leaves
  // position and normal on the shape's own buffer and puts the following attributes on the
  // instance buffer.
  glBindBuffer(GL_ARRAY_BUFFER, m.instances);
  const auto stride = static_cast<GLsizei>(sizeof(Instance));
  for (int c = 0; c < 4; ++c) {
    // A mat4 attribute takes four locations in a row, one for each column, so column 3 lands on
    // location 5.
    const GLuint loc = static_cast<GLuint>(2 + c);
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Instance, model) + sizeof(glm::vec4) * static_cast<std::size_t>(c)));
    // A divisor of 1 moves the attribute on once per instance instead of once per vertex.
    glVertexAttribDivisor(loc, 1);
  }
  // The order here fixes locations 6 to 9 and must match iColor, iN0, iN1 and iN2 in the mesh
  // shader.
  const std::size_t offsets[4] = {offsetof(Instance, color), offsetof(Instance, normal0), offsetof(Instance, normal1),
                                  offsetof(Instance, normal2)};
  for (int i = 0; i < 4; ++i) {
    const GLuint loc = static_cast<GLuint>(6 + i);
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsets[i]));
    glVertexAttribDivisor(loc, 1);
  }
  glBindVertexArray(0);
}

// Draws a frame at the given pixel size. Without a camera the world is skipped and the HUD is
// drawn over a plain background; without a light the scene gets bright ambient light and no
// shadows. Only the first registered light is used.
void Renderer::render(Engine& engine, glm::ivec2 size) {
  drawCalls_ = 0;
  time_ = static_cast<float>(std::fmod(engine.time().time, kRippleWrap));
  target_.resize(size);
  const glm::vec2 screen(size);
  VisualRegistry& reg = VisualRegistry::of(engine);
  const Camera* cam = reg.mainCamera();
  const Light* sun = reg.lights().empty() ? nullptr : reg.lights().front();

  sunDirection_ = sun ? sun->direction() : glm::normalize(glm::vec3(0.3f, -1.0f, 0.4f));
  sunColor_ = sun ? sun->color * sun->intensity : glm::vec3(0.0f);
  ambient_ = sun ? sun->ambientColor : glm::vec3(0.85f);
  shadowStrength_ = sun ? std::clamp(sun->shadowStrength, 0.0f, 1.0f) : 0.0f;
  shadowsOn_ = sun && sun->shadows;

  // Build everything first: painting may put new icons and glyphs into the atlas, which then goes to
  // the GPU once before any quad is drawn.
  world_.clear();
  // Batches keep their quads after drawing, so both are emptied before this frame's are gathered.
  hud_.clear();
  glm::mat4 viewProj(1.0f);
  glm::vec3 cameraPos(0.0f);
  if (cam) {
    viewProj = cam->viewProjection();
    cameraPos = cam->gameObject().position();
    cameraForward_ = cam->gameObject().forward();
    // This has to precede the shadow pass, which reads both the uploaded instances and
    // anyCasters_.
    collectMeshes(engine);
    collectWorldQuads(engine, *cam);
    // With nothing to cast a shadow the depth pass is skipped, and drawMeshes tests the same two
    // flags so it does not sample a map that was not drawn this frame.
    if (shadowsOn_ && anyCasters_) {
      shadow_->fit(glm::inverse(viewProj), cam->nearClip, cam->farClip, sunDirection_);
      drawShadows();
    }
  }
  collectHud(engine, screen);
  atlas_.upload();

  const glm::vec4 sky = cam ? cam->backgroundColor : glm::vec4(0.1f, 0.1f, 0.12f, 1.0f);
  // Binding comes after the shadow pass, which draws to a target of its own.
  target_.bind();
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  // Clearing depth obeys the depth mask, so writes must be on before glClear.
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glClearColor(sky.x, sky.y, sky.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The sky colour doubles as the fog colour, so distant meshes fade towards the background.
  if (cam) drawMeshes(viewProj, cameraPos, glm::vec3(sky));

  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the atlas and the batches are premultiplied
  // World quads are still tested against the meshes' depth but do not write their own: the soft,
  // see-through parts of one quad would otherwise hide the quads behind it.
  glDepthMask(GL_FALSE);
  if (cam) drawQuads(world_, viewProj);
  glDisable(GL_DEPTH_TEST);
  const float k = Canvas::scaleFactorFor(screen);
  // The HUD is measured in canvas units with the origin at the centre of the screen. At 1920 x
  // 1080 with a factor of 1.5, half is 640 x 360.
  const glm::vec2 half = screen / k * 0.5f;
  drawQuads(hud_, glm::ortho(-half.x, half.x, -half.y, half.y, -1e4f, 1e4f));
  // Depth writes and blending go back to the state the opaque passes expect.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  target_.resolve();
}

// Rebuilds the instance list of each primitive from the registered renderers and uploads it.
// Shadow casters and the rest are gathered apart and joined afterwards, so a single buffer serves
// both passes.
void Renderer::collectMeshes(Engine& engine) {
  for (GpuMesh& m : meshes_) {
    m.casters.clear();
    m.others.clear();
  }
  anyCasters_ = false;
  for (const MeshRenderer* r : VisualRegistry::of(engine).meshes()) {
    const GameObject& o = r->gameObject();
    Instance in;
    in.model = o.localToWorld();
    // The inverse transpose keeps normals at right angles to surfaces under uneven scale. A box
    // stretched along x by 2 has its x normals scaled by 0.5 instead, and the shader normalises
    // the result.
    const glm::mat3 n = glm::inverseTranspose(glm::mat3(in.model));
    in.color = r->color;
    in.normal0 = instanceNormalColumn(n, 0, r->blend01());
    // The shader compares this flag with 0.5, so 1 picks shrink and 0 picks squash.
    in.normal1 = instanceNormalColumn(n, 1, r->blendShapeStyle == BlendShapeStyle::Shrink ? 1.0f : 0.0f);
    in.normal2 = instanceNormalColumn(n, 2, r->water ? 1.0f : 0.0f);
    GpuMesh& m = meshes_[static_cast<std::size_t>(r->primitive)];
    if (r->castShadows) {
      m.casters.push_back(in);
      anyCasters_ = true;
    } else {
      m.others.push_back(in);
    }
  }
  // Casters first, so the shadow pass draws a prefix of the same buffer.
  for (GpuMesh& m : meshes_) {
    m.upload.clear();
    m.upload.insert(m.upload.end(), m.casters.begin(), m.casters.end());
    m.upload.insert(m.upload.end(), m.others.begin(), m.others.end());
    // An empty list leaves the buffer untouched; drawMeshes skips the primitive by the same test.
    if (m.upload.empty()) continue;
    glBindBuffer(GL_ARRAY_BUFFER, m.instances);
    const std::size_t bytes = m.upload.size() * sizeof(Instance);
    // Capacity counts instances, not bytes. Needing 11 with room for 10 allocates 20, and the
    // vertex array stays valid because the buffer keeps its name.
    if (m.upload.size() > m.capacity) {
      m.capacity = std::max(m.upload.size(), m.capacity * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.capacity * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m.upload.data());
  }
}

// Draws the casters' depth as seen from the sun. It relies on collectMeshes having uploaded the
// instances and on the shadow map having been fitted to the camera's view for this frame.
void Renderer::drawShadows() {
  shadow_->begin();
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth slightly away from the sun, more on steep slopes, so that rounding
  // does not make a lit surface shadow itself. It is switched off again below, or it would shift
  // the view's depths too.
  glPolygonOffset(2.0f, 4.0f);
  glUseProgram(depthShader_.id());
  glUniformMatrix4fv(depthShader_.uniform("uViewProj"), 1, GL_FALSE, &shadow_->viewProjection()[0][0]);
  for (GpuMesh& m : meshes_) {
    if (m.casters.empty()) continue;
    glBindVertexArray(m.vao);
    // Counting only the casters stops the draw before the other instances, which follow them in
    // the buffer.
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(m.casters.size()));
    ++drawCalls_;
  }
  glBindVertexArray(0);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// Draws every collected instance, casters or not, with one instanced call per primitive in use. It
// expects render to have set up the depth state and bound the target.
void Renderer::drawMeshes(const glm::mat4& viewProj, const glm::vec3& cameraPos, const glm::vec3& fogColor) {
  const GlShader& s = meshShader_;
  glUseProgram(s.id());
  const bool shadows = shadowsOn_ && anyCasters_;
  glUniformMatrix4fv(s.uniform("uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
  glUniformMatrix4fv(s.uniform("uLightViewProj"), 1, GL_FALSE, &shadow_->viewProjection()[0][0]);
  // The offset is tied to the size of a shadow texel, so it grows along with the error when the
  // map covers a wider area.
  glUniform1f(s.uniform("uNormalBias"), shadow_->texelSize() * 2.5f);
  glUniform3fv(s.uniform("uSunDir"), 1, &sunDirection_[0]);
  glUniform3fv(s.uniform("uSunColor"), 1, &sunColor_[0]);
  glUniform3fv(s.uniform("uAmbient"), 1, &ambient_[0]);
  glUniform1f(s.uniform("uShadowStrength"), shadowStrength_);
  glUniform1i(s.uniform("uShadowOn"), shadows ? 1 : 0);
  glUniform3fv(s.uniform("uCameraPos"), 1, &cameraPos[0]);
  glUniform3fv(s.uniform("uFogColor"), 1, &fogColor[0]);
  // The step between neighbouring shadow texels in texture coordinates, used to space the four
  // taps.
  glUniform1f(s.uniform("uTexel"), 1.0f / ShadowMap::kSize);
  // Scene time wrapped to a whole number of the slowest ripple's periods, so float precision never runs
  // out however long the game runs.
  glUniform1f(s.uniform("uTime"), time_);
  // The shadow map sits on unit 1, leaving unit 0 to the quads' atlas; unit 0 is made active again
  // at the end.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadow_->texture());
  glUniform1i(s.uniform("uShadow"), 1);
  const GLint twoSided = s.uniform("uTwoSided");
  for (std::size_t k = 0; k < meshes_.size(); ++k) {
    GpuMesh& m = meshes_[k];
    if (m.upload.empty()) continue;
    // A plane is seen from either side; closed shapes only ever show their outside. Planes are ground,
    // paths and floor tiles laid on other things: pulled a little towards the eye, a plane lying on the
    // top of a box shows instead of flickering with it.
    const bool plane = static_cast<Primitive>(k) == Primitive::Plane;
    glUniform1i(twoSided, plane ? 1 : 0);
    if (plane) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1.0f, -4.0f);
    }
    glBindVertexArray(m.vao);
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(m.upload.size()));
    // The offset must not carry over to the next primitive, which would then be pulled forward as
    // well.
    if (plane) glDisable(GL_POLYGON_OFFSET_FILL);
    ++drawCalls_;
  }
  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE0);
}

// Gathers everything blended in the world into one list, sorts it by depth and only then writes
// quads, because the batch draws them in the order they are added. The camera's right and up
// vectors are handed on so that sprites and particles face the view.
void Renderer::collectWorldQuads(Engine& engine, const Camera& cam) {
  VisualRegistry& reg = VisualRegistry::of(engine);
  const GameObject& co = cam.gameObject();
  const glm::vec3 eye = co.position(), fwd = co.forward(), right = co.right(), up = co.up();
  // Depth is measured along the view direction, not as distance from the eye, so items side by
  // side on a plane facing the camera get equal depths and those behind it get negative ones.
  const auto depthOf = [&](const glm::vec3& p) { return glm::dot(p - eye, fwd); };

  items_.clear();
  orphanHudEffects_.clear();
  for (const SpriteRenderer* s : reg.sprites()) items_.push_back({depthOf(s->gameObject().position()), ItemKind::Sprite, s});
  for (const ParticleEffect* fx : reg.particles()) {
    if (fx->particles().empty()) continue;
    if (fx->gameObject().getInParent<UIParticleRenderer>()) {
      // Drawn on the HUD: by its canvas's walk, or after the canvases when it sits under none.
      if (!fx->gameObject().getInParent<Canvas>()) orphanHudEffects_.push_back(fx);
      continue;
    }
    // An effect is sorted as a whole by its emitter's position, so its particles are not
    // interleaved with other items.
    items_.push_back({depthOf(fx->gameObject().position()), ItemKind::Particles, fx});
  }
  for (const LineRenderer* l : reg.lines()) {
    // A ribbon needs two points, and addLine reads the first one without checking.
    if (l->points.size() < 2) continue;
    // The middle between the two end points stands for the whole line; points in between do not
    // affect its place in the order.
    const glm::vec3 mid = (l->points.front() + l->points.back()) * 0.5f;
    items_.push_back({depthOf(mid), ItemKind::Line, l});
  }
  if (EventSystem* es = EventSystem::of(engine)) {
    es->canvasesInDrawOrder(canvases_);
    for (Canvas* c : canvases_)
      if (c->worldSpace) items_.push_back({depthOf(c->gameObject().position()), ItemKind::Canvas, c});
  }
  // Back to front: the quads blend over what is behind them.
  std::sort(items_.begin(), items_.end(), [](const WorldItem& a, const WorldItem& b) { return a.depth > b.depth; });

  for (const WorldItem& it : items_) {
    if (it.depth < 0.0f) continue;  // behind the camera
    switch (it.kind) {
      case ItemKind::Sprite:
        addSprite(*static_cast<const SpriteRenderer*>(it.what), right, up);
        break;
      case ItemKind::Particles:
        addParticles(*static_cast<const ParticleEffect*>(it.what), right, up);
        break;
      case ItemKind::Line:
        addLine(*static_cast<const LineRenderer*>(it.what), eye);
        break;
      case ItemKind::Canvas: {
        const Canvas& c = *static_cast<const Canvas*>(it.what);
        const GameObject& o = c.gameObject();
        glm::mat4 toWorld = o.localToWorld();
        // A label is meant to be read: seen from behind, it is drawn as seen from the front.
        if (glm::dot(o.forward(), eye - o.position()) > 0.0f) toWorld = toWorld * glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1));
        // The painter adds the canvas's quads straight to the world batch, so they keep the place
        // the sort gave this item.
        painter_.paint(c, toWorld, world_);
        break;
      }
    }
  }
}

// Builds a rectangle from the camera's axes, so the object's position and scale count but its
// rotation does not. A width of 2 at scale 1.5 reaches 1.5 to either side of the centre.
void Renderer::addSprite(const SpriteRenderer& s, const glm::vec3& right, const glm::vec3& up) {
  const GameObject& o = s.gameObject();
  // Taking absolute values keeps a negative scale from mirroring the picture.
  const glm::vec3 scale = glm::abs(o.lossyScale());
  const glm::vec3 r = right * (s.size.x * scale.x * 0.5f), u = up * (s.size.y * scale.y * 0.5f);
  const glm::vec3 c = o.position();
  const Icon& icon = icons_.get(s.sprite.name);
  const glm::vec3 corners[4] = {c - r - u, c + r - u, c + r + u, c - r + u};
  world_.add(corners, icon.region.uvMin, icon.region.uvMax, s.color, QuadKind::Picture);
}

void Renderer::addParticles(const ParticleEffect& fx, const glm::vec3& right, const glm::vec3& up) {
  static const std::string kDot = "dot";
  // An effect without a sprite name falls back to the dot icon, looked up once for all its
  // particles.
  const Icon& icon = icons_.get(fx.sprite.name.empty() ? kDot : fx.sprite.name);
  const glm::vec3 emitter = fx.gameObject().position();
  for (const Particle& p : fx.particles()) {
    const float h = fx.sizeOf(p) * 0.5f;
    // Offsets are added to the emitter's position as they are, so turning or scaling the emitter
    // does not move its particles.
    const glm::vec3 c = emitter + p.offset, r = right * h, u = up * h;
    const glm::vec3 corners[4] = {c - r - u, c + r - u, c + r + u, c - r + u};
    world_.add(corners, icon.region.uvMin, icon.region.uvMax, fx.colorOf(p), QuadKind::Picture);
  }
}

// Builds a ribbon that turns towards the eye, one quad per segment. Neighbouring quads share the
// side vector at their common point, which keeps the ribbon free of gaps at bends. It needs at
// least one point, and a width of zero or less draws nothing.
void Renderer::addLine(const LineRenderer& l, const glm::vec3& eye) {
  const std::vector<glm::vec3>& pts = l.points;
  const float half = std::max(l.width, 0.0f) * 0.5f;
  if (half <= 0.0f) return;
  const QuadKind kind = l.tileTexture ? QuadKind::Dashes : QuadKind::Picture;
  const glm::vec2 white = atlas_.whiteUv();
  // The ribbon's side at each point: across the line's direction there and the view towards it.
  const auto sideAt = [&](std::size_t i, const glm::vec3& previous) {
    // An inner point takes its direction from the neighbour before to the neighbour after,
    // averaging the bend; an end point uses its single segment.
    const glm::vec3 a = pts[i > 0 ? i - 1 : i], b = pts[i + 1 < pts.size() ? i + 1 : i];
    const glm::vec3 s = glm::cross(b - a, eye - pts[i]);
    const float len = glm::length(s);
    // The cross product vanishes when the neighbours coincide or the line points straight at the
    // eye. The previous side is kept then, which avoids dividing by zero; the first point falls
    // back to straight up.
    return len > 1e-6f ? s * (half / len) : previous;
  };
  glm::vec3 side0 = sideAt(0, glm::vec3(0.0f, half, 0.0f));
  float u0 = 0.0f;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const glm::vec3 side1 = sideAt(i + 1, side0);
    // The dash coordinate runs on across segments, so the pattern does not restart at each point.
    // A segment 3 long with a texture scale of 2 advances u by 6 periods.
    const float u1 = u0 + glm::length(pts[i + 1] - pts[i]) * l.textureScale.x;
    const glm::vec3 corners[4] = {pts[i] - side0, pts[i + 1] - side1, pts[i + 1] + side1, pts[i] + side0};
    if (kind == QuadKind::Dashes) {
      const glm::vec2 uv[4] = {{u0, 0.0f}, {u1, 0.0f}, {u1, 1.0f}, {u0, 1.0f}};
      world_.add(corners, uv, l.color, kind);
    } else {
      // All four corners sample the same white spot of the atlas, so a solid line shows just its
      // tint.
      const glm::vec2 uv[4] = {white, white, white, white};
      world_.add(corners, uv, l.color, kind);
    }
    side0 = side1;
    u0 = u1;
  }
}

// Paints the screen canvases in draw order, then the effects that belong to no canvas, then the
// notice. The order matters because the HUD is drawn without a depth test, so whatever is added
// later covers what came before.
void Renderer::collectHud(Engine& engine, glm::vec2 screen) {
  const float k = Canvas::scaleFactorFor(screen);
  const glm::mat4 identity(1.0f);
  EventSystem* es = EventSystem::of(engine);
  const Canvas* top = nullptr;
  if (es) {
    es->canvasesInDrawOrder(canvases_);
    for (const Canvas* c : canvases_) {
      if (c->worldSpace) continue;
      painter_.paint(*c, identity, hud_);
      // Ends up as the last screen canvas painted, whose coordinates then place the effects
      // without a canvas.
      top = c;
    }
  }
  for (const ParticleEffect* fx : orphanHudEffects_) {
    const auto* r = fx->gameObject().getInParent<UIParticleRenderer>();
    const glm::vec3 p = fx->gameObject().position();
    // With no screen canvas to convert through, the position's x and y are taken directly as
    // canvas units.
    const glm::vec2 at = top ? top->worldToCanvas(p) : glm::vec2(p);
    painter_.paintParticles(*fx, at, r ? r->scale : 1.0f, identity, hud_);
  }
  if (!notice_.empty()) {
    const glm::vec2 half = screen / k * 0.5f;
    // The corners use the same half extents as the HUD projection in render, so the veil covers
    // exactly the whole screen. It darkens everything painted so far, and the notice text goes on
    // top.
    const glm::vec3 veil[4] = {{-half.x, -half.y, 0}, {half.x, -half.y, 0}, {half.x, half.y, 0}, {-half.x, half.y, 0}};
    hud_.add(veil, atlas_.whiteUv(), atlas_.whiteUv(), glm::vec4(0.0f, 0.0f, 0.0f, 0.45f), QuadKind::Picture);
    painter_.paintLabel(notice_, {0.0f, 0.0f}, 120.0f, glm::vec4(1.0f), identity, hud_);
  }
}

// Draws a batch with the given projection; blending and depth state are the caller's to set. An
// empty batch returns before touching any GL state, and draw reports how many calls to count.
void Renderer::drawQuads(QuadBatch& batch, const glm::mat4& matrix) {
  if (batch.empty()) return;
  glUseProgram(quadShader_.id());
  glUniformMatrix4fv(quadShader_.uniform("uMatrix"), 1, GL_FALSE, &matrix[0][0]);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas_.texture());
  glUniform1i(quadShader_.uniform("uAtlas"), 0);
  drawCalls_ += batch.draw();
}

}  // namespace bg
