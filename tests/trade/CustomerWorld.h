// A small level for the trade tests, loaded as a scene from the real templates: ground, a bare player
// with its capsule, the inventory, and GM with the three customer looks, two appearance points high up
// and one landing place. Each test adds its stations (tables, the special cauldron) as scene objects,
// with the real money drop point under each station and a MoneyWatch beside it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "frame/GM.h"
#include "frame/UISecondManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "support/GameFixture.h"
#include "trade/CustomerController.h"
#include "trade/MoneyWatch.h"

namespace bg::test {

class CustomerWorld : public GameFixture {
 protected:
  CustomerWorld() { copyTemplates(); }

  /// A new engine on an empty save folder, for the next case of a table.
  void startOver() {
    engine.reset();
    prefs.reset();
    std::filesystem::remove_all(dir / "save");
    reopen();
  }

  /// Loads the level with `stations` (JSON objects, comma separated, may be empty) and plays one frame.
  /// `landing` is the one landing place of the level.
  void buildLevel(const std::string& stations, glm::vec3 landing = {6, 0, 0}) {
    auto vec = [](glm::vec3 v) {
      return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
    };
    writeOneScene(R"([
      {"template": "templates/world/Ground.json"},
      {"name": "Player", "tag": "Player", "position": [0, 0, -20],
       "components": [{"type": "CharacterMover", "center": [0, 1, 0], "radius": 0.5, "height": 2}]},
      {"name": "Inventory", "components": [{"type": "UISecondManager"}]},
      {"name": "Sky", "children": [{"name": "Spawn0", "position": [-15, 12, 25]},
                                  {"name": "Spawn1", "position": [15, 12, 25]}]},
      {"name": "Landing", "position": )" + vec(landing) + R"(},
      {"name": "GM", "components": [{"type": "GM",
        "customers": ["templates/trade/customers/WitchCustomer.json",
                      "templates/trade/customers/WizardCustomer.json",
                      "templates/trade/customers/GnomeCustomer.json"],
        "customerSpawnPos": ["Sky/Spawn0", "Sky/Spawn1"],
        "shopping_Place": ["Landing"]}]})" +
                  (stations.empty() ? "" : ",\n" + stations) + "]");
    useBuild(0);
    frames(1);
    inventory = UISecondManager::instance.get();
    player = find("Player");
  }

  /// A station from `templatePath` at `at`, named `name`, with a money drop point and its watch under it.
  static std::string station(const std::string& name, const std::string& templatePath, glm::vec3 at) {
    return R"({"template": ")" + templatePath + R"(", "name": ")" + name + R"(", "position": [)" +
           std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.z) +
           R"(], "children": [{"template": "templates/trade/MoneyPoint.json"},)"
           R"( {"name": "MoneyWatch", "components": [{"type": "MoneyWatch"}]}]})";
  }
  MoneyWatch& moneyAt(const std::string& stationName) {
    return *find(stationName + "/MoneyWatch")->get<MoneyWatch>();
  }

  /// The live customers, in scene order.
  std::vector<CustomerController*> customers() const {
    std::vector<CustomerController*> out;
    engine->forEachObject([&](GameObject& o) {
      if (o.pendingDestroy()) return;
      if (auto* c = o.get<CustomerController>()) out.push_back(c);
    });
    return out;
  }
  static std::string_view stateOf(const CustomerController& c) { return c.animator()->currentStateName(); }

  /// Clones customer look `look` (index into GM's list) at `at` for the buy place `shelf`.
  CustomerController* customerAt(glm::vec3 at, GameObject* shelf, Potions kind = Potions::potion1, int look = 0) {
    const TemplateRef& t = GM::instance->customers[static_cast<std::size_t>(look)];
    GameObject* o = engine->instantiate(*t.get(), at, glm::quat(1, 0, 0, 0));
    auto* c = o->get<CustomerController>();
    c->potion_shelf = shelf;
    c->myCurrentPotion = kind;
    return c;
  }

  UISecondManager* inventory = nullptr;
  GameObject* player = nullptr;

 private:
  void copyTemplates() {
    namespace fs = std::filesystem;
    const fs::path real = fs::path(BREWGROVE_SOURCE_DIR) / "levels/templates";
    fs::create_directories(dir / "levels");
    fs::copy(real, dir / "levels/templates", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
};

}  // namespace bg::test
