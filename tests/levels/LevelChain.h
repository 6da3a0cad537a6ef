// The chain of purchasable spots of a level scene, read from its file: the spot that is open at the
// start, then each spot's `nextObjectToBuy` in turn.
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bg::test {

struct ChainSpot {
  std::string path;      ///< the spot, "Areas/Name"
  std::string saveName;
  int price = 0;
  std::string content;   ///< path of the content it switches on
  float x = 0, z = 0;    ///< where it stands
  bool open = false;     ///< open at the start (collider on)
};

/// The spots of levels/scenes/`scene`.json in chain order; `loose` gets the spots no chain reaches.
inline std::vector<ChainSpot> readChain(const std::string& scene, std::vector<std::string>* loose = nullptr) {
  std::ifstream in(std::string(BREWGROVE_SOURCE_DIR) + "/levels/scenes/" + scene + ".json");
  const nlohmann::json s = nlohmann::json::parse(in);
  std::map<std::string, ChainSpot> spots;
  std::map<std::string, std::string> next;
  for (const auto& o : s["objects"]) {
    if (o.value("name", "") != "Areas") continue;
    for (const auto& c : o["children"]) {
      ChainSpot spot;
      spot.path = "Areas/" + c["name"].get<std::string>();
      spot.x = c["position"][0].get<float>();
      spot.z = c["position"][2].get<float>();
      for (const auto& comp : c["components"]) {
        if (comp["type"] == "BoxCollider") spot.open = comp.value("enabled", true);
        if (comp["type"] == "BuyAuctionAreae") {
          spot.saveName = comp["saveName"];
          spot.price = comp.value("MoneyForBuy", 25);
          spot.content = comp["placeActivate"];
          next[spot.path] = comp.value("nextObjectToBuy", "");
        }
      }
      spots[spot.path] = spot;
    }
  }
  std::vector<ChainSpot> chain;
  for (const auto& [path, spot] : spots)
    if (spot.open) chain.push_back(spot);
  if (chain.size() == 1) {
    for (std::string at = next[chain[0].path]; !at.empty() && spots.count(at) && chain.size() <= spots.size();
         at = next[at])
      chain.push_back(spots[at]);
  }
  if (loose) {
    for (const auto& [path, spot] : spots) {
      bool found = false;
      for (const auto& c : chain) found = found || c.path == path;
      if (!found) loose->push_back(path);
    }
  }
  return chain;
}

}  // namespace bg::test
