// A small trade scene read from JSON, with the game's own trade templates: the frame objects
// (UIManager from its template, a tutorial with the guides the money point and the spots switch), a
// bare "Player" capsule that the tests move by hand, and whatever objects a test adds. The save is the
// real store in the fixture's temporary folder, so reopen() and load() play a restart of the game.
#pragma once

#include <filesystem>
#include <string>

#include "frame/UIManager.h"
#include "support/GameFixture.h"

namespace bg::test {

struct SpotSpec {
  std::string name;
  int price;
  std::string saveName;
  std::string next;  // the next spot's name, or empty
  bool waiting;      // opened by the spot before it
  float x;
  std::string extraFields = "";  // more fields of the spot's component, each as `, "name": value`
};

// A spot as a level places it: its trigger and component in the scene, its bars and price label from
// the trade templates as children 0 and 1, and its content beside it, with a station inside.
inline std::string spotJson(const SpotSpec& s) {
  const std::string path = "Areas/" + s.name;
  const std::string hidden = s.waiting ? R"(, "active": false)" : "";
  const std::string pos = "[" + std::to_string(s.x) + ", 0, 0]";
  return R"({"name": ")" + s.name + R"(", "position": )" + pos + R"(,
     "components": [
       {"type": "BoxCollider", "trigger": true, "center": [0, 1, 0], "size": [2.8, 2, 2.8], "enabled": )" +
         (s.waiting ? "false" : "true") + R"(},
       {"type": "BuyAuctionAreae", "MoneyForBuy": )" + std::to_string(s.price) + R"(, "saveName": ")" + s.saveName +
         R"(", "placeActivate": ")" + path + R"(Content", "moneyTxt": ")" + path + R"(/Price/Label",
        "slider": ")" + path + R"(/Bars/Paid", "waitBeforeBuySlider": ")" + path + R"(/Bars/Hold")" +
         (s.next.empty() ? std::string() : R"(, "nextObjectToBuy": "Areas/)" + s.next + R"(")") + R"(,
        "tut_event": [{"target": "Tutorial", "method": "TutorialController.CloseFlowerLR"}])" +
         s.extraFields + R"(}],
     "children": [{"template": "templates/trade/SpotBars.json")" + hidden + R"(},
                  {"template": "templates/trade/SpotPrice.json")" + hidden + R"(}]},
    {"template": "templates/trade/AreaContent.json", "name": ")" + s.name + R"(Content", "position": )" + pos + R"(,
     "children": [{"name": "Station", "components": [{"type": "MeshRenderer", "primitive": "box"}]}]})";
}

/// The main camera's ear, for scenes whose sounds a test listens to.
inline const std::string kListenerJson = R"({"name": "Ear", "components": [{"type": "AudioListener"}]})";

class TradeWorld : public GameFixture {
 protected:
  static constexpr glm::vec3 kAway{0.0f, 0.0f, -30.0f};

  /// Writes a one-scene build holding the frame objects and `objects` (JSON objects, comma separated),
  /// with the game's templates beside it.
  void writeScene(const std::string& objects) {
    copyGameTemplates();
    writeOneScene(R"([
      {"template": "templates/frame/UIManager.json"},
      {"name": "Tutorial",
       "components": [{"type": "TutorialController", "toplamaAlanLR": "Tutorial/Collect",
                       "ikinciAlanBuy": "Tutorial/Buy", "firstSectionBuyed": "Tutorial/FirstSection",
                       "ogutucu": "Tutorial/Grinder", "GoToFlowers": "Tutorial/Flowers"}],
       "children": [{"name": "Collect", "active": false}, {"name": "Buy", "active": false},
                    {"name": "FirstSection", "active": false}, {"name": "Grinder", "active": false},
                    {"name": "Flowers"}]},
      {"name": "Player", "tag": "Player", "position": [0, 0, -30],
       "components": [{"type": "CharacterMover", "center": [0, 1, 0], "radius": 0.5, "height": 2}]},
      )" + objects + "]");
  }

  /// Starts the game on the written scene with `money` in the save (the starting grant already given),
  /// and plays the first frame.
  void load(int money) {
    prefs->setInt("baslangicParasi", 10);
    prefs->setInt("Score", money);
    load();
  }
  /// Starts the game on the written scene with the save as it stands, as after a restart.
  void load() {
    useBuild(0);
    frames(1);
    player = find("Player");
  }
  /// A new engine on an empty save folder, for the next case of a table.
  void startOver() {
    engine.reset();
    prefs.reset();
    std::filesystem::remove_all(dir / "save");
    reopen();
  }
  /// The same save folder opened by a new run of the game.
  void restart() {
    reopen();
    load();
  }

  int money() const { return UIManager::Instance->score; }
  float earnings() const { return UIManager::Instance->inGameScore; }
  void moveTo(glm::vec3 p) { player->setPosition(p); }
  void stepOn(const std::string& path) { moveTo(find(path)->position()); }
  void stepOff() { moveTo(kAway); }
  bool active(const std::string& path) { return find(path)->activeInHierarchy(); }

  GameObject* player = nullptr;
};

}  // namespace bg::test
