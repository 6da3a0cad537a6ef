#include "support/TiledLevel.h"

#include <cmath>
#include <fstream>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace bg::test {

namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;

// Template folders and files of the objects a level holds once: copying the GM, the player or the HUD
// would make a second game, not a bigger level.
constexpr const char* kHeldOnceFolders[] = {"templates/frame/", "templates/player/", "templates/hud/",
                                            "templates/rewards/"};
constexpr const char* kHeldOnceFiles[] = {"templates/world/Sun.json"};
constexpr const char* kHeldOnceComponents[] = {"GM", "LevelGoal"};
// The GM's lists of places, each point of which gets a twin in every copy.
constexpr const char* kPlaceLists[] = {"customerSpawnPos", "shopping_Place"};

Json readJson(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  Json j = Json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw std::runtime_error(file.string() + " is not a JSON object");
  return j;
}

void writeJson(const fs::path& file, const Json& j) {
  std::ofstream out(file);
  out << j.dump();
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

bool hasComponent(const Json& object, const std::string& type) {
  if (auto cs = object.find("components"); cs != object.end() && cs->is_array())
    for (const Json& c : *cs)
      if (c.is_object() && c.value("type", "") == type) return true;
  return false;
}

const Json* component(const Json& object, const std::string& type) {
  if (auto cs = object.find("components"); cs != object.end() && cs->is_array())
    for (const Json& c : *cs)
      if (c.is_object() && c.value("type", "") == type) return &c;
  return nullptr;
}

bool heldOnce(const Json& object) {
  const std::string tmpl = object.value("template", "");
  for (const char* folder : kHeldOnceFolders)
    if (tmpl.starts_with(folder)) return true;
  for (const char* file : kHeldOnceFiles)
    if (tmpl == file) return true;
  for (const char* type : kHeldOnceComponents)
    if (hasComponent(object, type)) return true;
  return false;
}

// What an object of the scene is: itself, or the object of the template it places.
Json resolved(const fs::path& levels, const Json& object) {
  if (!object.contains("template")) return object;
  return readJson(levels / object["template"].get<std::string>()).value("object", Json::object());
}

std::string nameOf(const fs::path& levels, const Json& object) {
  if (auto n = object.find("name"); n != object.end() && n->is_string()) return n->get<std::string>();
  return resolved(levels, object).value("name", "");
}

glm::vec3 vec3(const Json& object, const char* key, glm::vec3 fallback) {
  auto v = object.find(key);
  if (v == object.end() || !v->is_array() || v->size() != 3) return fallback;
  return {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>()};
}

// Which of the world's objects is the walkable ground, and its footprint (x, z), m: the step between
// copies.
std::size_t findGround(const fs::path& levels, const std::vector<Json>& world, glm::vec2& size) {
  for (std::size_t i = 0; i < world.size(); ++i) {
    const Json object = resolved(levels, world[i]);
    const Json* box = component(object, "BoxCollider");
    if (!hasComponent(object, "NavMeshSurface") || !box) continue;
    const glm::vec3 s = vec3(*box, "size", glm::vec3(1.0f)) * vec3(object, "scale", glm::vec3(1.0f)) *
                        vec3(world[i], "scale", glm::vec3(1.0f));
    if (std::isfinite(s.x) && std::isfinite(s.z) && s.x > 0.0f && s.z > 0.0f) {
      size = {s.x, s.z};
      return i;
    }
  }
  throw std::runtime_error("the scene has no walkable ground box to lay copies beside");
}

// The sides of a ground that another copy's ground touches.
struct Sides {
  bool east = false, west = false, north = false, south = false;  // +x, -x, +z, -z
  bool any() const { return east || west || north || south; }
  std::string name() const {
    return std::string(east ? "-east" : "") + (west ? "-west" : "") + (north ? "-north" : "") + (south ? "-south" : "");
  }
};

// The ground as the level has it keeps walkers in with a wall along each side; between two copies those
// walls would make islands of them again. `ground` loses the solid children that stand on an open side.
void openSides(Json& ground, glm::vec2 size, const Sides& open) {
  auto children = ground.find("children");
  if (children == ground.end() || !children->is_array()) return;
  constexpr float kNear = 1.0f;  // m from the side: a wall along it
  Json kept = Json::array();
  for (Json& child : *children) {
    const glm::vec3 p = vec3(child, "position", glm::vec3(0.0f));
    const bool onOpenSide = (open.east && std::abs(p.x - size.x / 2) < kNear) ||
                            (open.west && std::abs(p.x + size.x / 2) < kNear) ||
                            (open.north && std::abs(p.z - size.y / 2) < kNear) ||
                            (open.south && std::abs(p.z + size.y / 2) < kNear);
    if (!(onOpenSide && hasComponent(child, "BoxCollider"))) kept.push_back(std::move(child));
  }
  *children = std::move(kept);
}

// Copy `k`'s ground: the level's, with its walls taken down where other copies touch it. A ground
// placed from a template gets a template of its own beside the original (written once per set of open
// sides), so that its references keep their template's scope.
Json groundOfCopy(const fs::path& levels, const fs::path& into, const Json& ground, glm::vec2 size, const Sides& open) {
  Json placed = ground;
  if (!open.any()) return placed;
  if (!ground.contains("template")) {
    openSides(placed, size, open);
    return placed;
  }
  const std::string tmpl = ground["template"].get<std::string>();
  const std::string variant = tmpl.substr(0, tmpl.size() - fs::path(tmpl).extension().string().size()) + open.name() + ".json";
  if (!fs::exists(into / variant)) {
    Json file = readJson(levels / tmpl);
    openSides(file["object"], size, open);
    writeJson(into / variant, file);
  }
  placed["template"] = variant;
  return placed;
}

// Rows of the rectangle of `copies` whole copies whose sides come nearest each other.
int rowsFor(int copies, glm::vec2 ground) {
  const double ideal = std::sqrt(copies * static_cast<double>(ground.x) / ground.y);
  int best = 1;
  for (int rows = 1; rows <= copies; ++rows)
    if (copies % rows == 0 && std::abs(rows - ideal) < std::abs(best - ideal)) best = rows;
  return best;
}

bool namesRoot(const std::string& s, const std::set<std::string>& roots) {
  const std::string first = s.substr(0, s.find('/'));
  return roots.contains(first);
}

// Every string in a component's fields that names a path under one of the copied roots is a
// reference into the copy (the shipped scenes hold no plain text that starts like a root's path).
void rewriteStrings(Json& value, const std::set<std::string>& roots, const std::string& prefix) {
  if (value.is_string()) {
    if (namesRoot(value.get_ref<const std::string&>(), roots)) value = prefix + value.get<std::string>();
  } else if (value.is_array()) {
    for (Json& v : value) rewriteStrings(v, roots, prefix);
  } else if (value.is_object()) {
    for (auto& [key, v] : value.items())
      if (key != "type") rewriteStrings(v, roots, prefix);
  }
}

void rewriteObject(Json& object, const std::set<std::string>& roots, const std::string& prefix) {
  if (auto cs = object.find("components"); cs != object.end()) rewriteStrings(*cs, roots, prefix);
  if (auto ch = object.find("children"); ch != object.end() && ch->is_array())
    for (Json& child : *ch) rewriteObject(child, roots, prefix);
}

// The GM's spawn and landing points, one set per copy: the twin of "GM/Sky/Spawn0" in copy k is
// "GM/Sky_k/Spawn0", a copy of the group moved with the copy.
void twinPlaces(Json& gm, const std::vector<glm::vec2>& offsets) {
  const std::string gmName = gm.value("name", "");
  Json* fields = nullptr;
  for (Json& c : gm["components"])
    if (c.value("type", "") == "GM") fields = &c;
  if (!fields) return;
  Json& children = gm["children"];
  std::set<std::string> twinned;
  for (const char* list : kPlaceLists) {
    auto places = fields->find(list);
    if (places == fields->end() || !places->is_array()) continue;
    const Json originals = *places;
    for (std::size_t k = 1; k < offsets.size(); ++k)
      for (const Json& place : originals) {
        const std::string path = place.get<std::string>();
        if (!path.starts_with(gmName + "/")) throw std::runtime_error("GM place outside the GM: " + path);
        const std::string rest = path.substr(gmName.size() + 1);
        const std::string group = rest.substr(0, rest.find('/'));
        const std::string twin = group + "_" + std::to_string(k);
        if (twinned.insert(twin).second) {
          Json copy;
          for (const Json& child : children)
            if (child.value("name", "") == group) copy = child;
          if (copy.is_null()) throw std::runtime_error("no GM child " + group + " for " + path);
          const glm::vec3 at = vec3(copy, "position", glm::vec3(0.0f)) + glm::vec3(offsets[k].x, 0.0f, offsets[k].y);
          copy["name"] = twin;
          copy["position"] = {at.x, at.y, at.z};
          children.push_back(std::move(copy));
        }
        places->push_back(gmName + "/" + twin + rest.substr(group.size()));
      }
  }
}
}  // namespace

TiledLevel TiledLevel::Write(const fs::path& levels, const std::string& sceneRel, int copies, const fs::path& into) {
  if (copies < 1) throw std::runtime_error("a tiled level needs at least one copy");
  const Json build = readJson(levels / "build.json");
  bool listed = false;
  for (const Json& s : build.value("scenes", Json::array())) listed = listed || (s.is_string() && s == sceneRel);
  if (!listed) throw std::runtime_error(sceneRel + " is not in " + (levels / "build.json").string());

  TiledLevel out;
  out.levelsDir = into;
  out.buildFile = into / "build.json";
  out.sceneFile = into / sceneRel;
  std::error_code ec;
  fs::remove_all(into, ec);
  fs::create_directories(into);
  // Links stay links, so that the loader judges them in the copy as it does in levels/.
  fs::copy(levels, into, fs::copy_options::recursive | fs::copy_options::copy_symlinks);

  Json scene = readJson(levels / sceneRel);
  std::vector<Json> world;
  std::set<std::string> roots;
  Json objects = Json::array();
  std::size_t worldAt = 0;
  for (const Json& o : scene.value("objects", Json::array())) {
    if (heldOnce(o)) {
      objects.push_back(o);
      continue;
    }
    if (world.empty()) worldAt = objects.size();
    roots.insert(nameOf(levels, o));
    world.push_back(o);
  }
  const std::size_t groundAt = findGround(levels, world, out.ground);
  const int rows = rowsFor(copies, out.ground);
  const int cols = copies / rows;
  for (int k = 0; k < copies; ++k)
    out.offsets.push_back({static_cast<float>(k % cols) * out.ground.x, static_cast<float>(k / cols) * out.ground.y});

  Json tiles = Json::array();
  for (int k = 0; k < copies; ++k) {
    const int col = k % cols, row = k / cols;
    const Sides open{col + 1 < cols, col > 0, row + 1 < rows, row > 0};
    Json children = Json::array();
    for (std::size_t i = 0; i < world.size(); ++i) {
      Json o = i == groundAt ? groundOfCopy(levels, into, world[i], out.ground, open) : world[i];
      rewriteObject(o, roots, Root(k) + "/");
      children.push_back(std::move(o));
    }
    tiles.push_back({{"name", Root(k)},
                     {"position", {out.offsets[k].x, 0.0f, out.offsets[k].y}},
                     {"children", std::move(children)}});
  }
  for (Json& o : objects)
    if (hasComponent(o, "GM")) twinPlaces(o, out.offsets);
  objects.insert(objects.begin() + static_cast<std::ptrdiff_t>(worldAt), tiles.begin(), tiles.end());
  scene["objects"] = std::move(objects);
  writeJson(out.sceneFile, scene);
  return out;
}

}  // namespace bg::test
