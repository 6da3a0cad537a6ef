/*
 * Takes a snapshot of a running session as JSON and writes it to a file. stateDump gathers the
 * scene, the preferences, the objects with their components and station contents, and then the
 * analytics events, vibrations and sounds so far. It uses ordered_json throughout, which keeps
 * keys in the order they are added, so two dumps can be compared line by line. writeStateDump puts
 * the text in a temporary file first and renames it over the target.
 */
#include "app/StateDump.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "app/GameSession.h"
#include "frame/UIManager.h"
#include "gathering/InstantiatedSingleMaterials.h"
#include "production/KazanFireController.h"
#include "production/MaterialDropperFirstSection.h"
#include "production/MaterialDropperSecondSection.h"
#include "production/PotionCollectingController.h"
#include "trade/MoneyManager.h"
#include "trade/ShoppingTableController.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipBank.h"
#include "platform/services/VirtualCamera.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace bg {

namespace {

// Positions rounded to 1e-4 so that dumps compare well by eye; exact repeats are unaffected.
double round4(float v) {
  // Worked in double: 1.23456 becomes 12345.6, then 12346, then 1.2346. A tiny negative such as
  // -0.00001 rounds to -0.0, which would print with its sign and differ from 0.0, so the next line
  // replaces it.
  double r = std::round(static_cast<double>(v) * 10000.0) / 10000.0;
  return r == 0.0 ? 0.0 : r;
}

// The final std::get throws if the variant holds something else, so a new argument type needs its
// own branch here.
nlohmann::ordered_json argJson(const AnalyticsArg& a) {
  if (auto* s = std::get_if<std::string>(&a)) return *s;
  if (auto* i = std::get_if<int>(&a)) return *i;
  return std::get<float>(a);
}

// What stations hold, which no label shows in full: with the inventory in the preferences, every unit
// of material can be accounted for from a dump. A virtual camera's priority tells which view is up.
nlohmann::ordered_json stationState(GameObject& o) {
  // Starts as an empty object so the caller can leave out "state" when nothing was added. An
  // object with several of these components gets all their values side by side, so each key has to
  // be distinct.
  nlohmann::ordered_json s = nlohmann::ordered_json::object();
  if (auto* k = o.get<KazanFireController>()) {
    s["currentWood"] = k->currentWood;
    s["materialOne_InMachine"] = k->materialOne_InMachine;
    s["materialTwo_InMachine"] = k->materialTwo_InMachine;
    s["isKazanWorking"] = k->isKazanWorking;
  }
  if (auto* g = o.get<MaterialDropperFirstSection>()) {
    s["flowerCount_InMachine"] = g->FlowerCount_InMachine();
    s["piecesInMaking"] = g->PiecesInMaking();
  }
  if (auto* m = o.get<MaterialDropperSecondSection>()) {
    s["material_One_InMachine"] = m->material_One_InMachine;
    s["material_Two_InMachine"] = m->material_Two_InMachine;
  }
  if (auto* p = o.get<InstantiatedSingleMaterials>()) s["singleCreatedMaterialCount"] = p->singleCreatedMaterialCount;
  if (auto* p = o.get<PotionCollectingController>()) s["potionCount"] = p->potionCount;
  if (auto* t = o.get<ShoppingTableController>()) s["currentPotionCount"] = t->currentPotionCount;
  if (auto* m = o.get<MoneyManager>()) s["moneyCount"] = m->moneyList.size();
  if (auto* u = o.get<UIManager>()) s["inGameScore"] = u->inGameScore;
  if (auto* v = o.get<VirtualCamera>()) s["priority"] = v->priority;
  return s;
}

}  // namespace

nlohmann::ordered_json stateDump(GameSession& session) {
  Engine& e = session.engine();
  nlohmann::ordered_json j;
  j["scene"] = {{"index", e.activeSceneIndex()}, {"name", e.activeSceneName()}, {"count", e.sceneCount()}};
  j["frame"] = e.time().frameCount;
  // Rounded to a millionth of a second, which hides the noise of adding up frame times.
  j["time"] = std::round(e.time().time * 1e6) / 1e6;
  // Begun as an object explicitly: a default json value is null, and a session without preferences
  // would then show null instead of {}.
  nlohmann::ordered_json prefs = nlohmann::ordered_json::object();
  for (const auto& [key, value] : session.prefs().all()) {
    if (auto* i = std::get_if<std::int32_t>(&value)) {
      // The type is written next to the value, so that a preference that changed from int to float
      // shows up even when the number is the same.
      prefs[key] = {{"type", "int"}, {"value", *i}};
    } else {
      prefs[key] = {{"type", "float"}, {"value", std::get<float>(value)}};
    }
  }
  j["prefs"] = std::move(prefs);
  nlohmann::ordered_json objects = nlohmann::ordered_json::array();
  e.forEachObject([&](GameObject& o) {
    nlohmann::ordered_json oj;
    oj["path"] = o.path();
    oj["active"] = o.activeInHierarchy();
    oj["tag"] = o.tag();
    const glm::vec3 p = o.position();
    // A braced list of plain numbers becomes a JSON array, whereas the pairs that start with a
    // string, as in the scene entry above, become an object.
    oj["position"] = {round4(p.x), round4(p.y), round4(p.z)};
    nlohmann::ordered_json comps = nlohmann::ordered_json::array();
    for (auto& c : o.components()) comps.push_back(std::string(c->typeName()));
    oj["components"] = std::move(comps);
    if (auto* t = o.get<Text>()) oj["text"] = t->text;
    if (auto* s = o.get<Slider>()) oj["slider"] = s->value;
    // Objects without station data get no "state" key at all, which keeps the dump short.
    if (nlohmann::ordered_json st = stationState(o); !st.empty()) oj["state"] = std::move(st);
    objects.push_back(std::move(oj));
  });
  j["objects"] = std::move(objects);
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
  for (const auto& ev : session.analytics().sent()) {
    nlohmann::ordered_json args = nlohmann::ordered_json::array();
    for (const auto& a : ev.args) args.push_back(argJson(a));
    events.push_back({{"event", ev.event}, {"args", std::move(args)}});
  }
  j["analytics"] = std::move(events);
  j["vibrations"] = session.vibration().requests();
  nlohmann::ordered_json sounds = nlohmann::ordered_json::array();
  const auto clips = ClipBank::clips();
  // The log of played sounds holds clip ids, used here as indices into the clip table; each id
  // must lie within it.
  for (const std::uint16_t id : AudioSystem::of(e).played()) sounds.push_back(std::string(clips[id].name));
  j["sounds"] = std::move(sounds);
  return j;
}

void writeStateDump(GameSession& session, const std::string& file) {
  // Next to the target, so the rename stays on one file system and replaces the old dump in one
  // step; a reader finds either the old dump or the full new one.
  const std::string tmp = file + ".tmp";
  // Whatever goes wrong, no half-written temporary is left behind.
  auto fail = [&](const std::string& why) {
    std::error_code ec;
    // The error_code form does not throw, so a failed removal cannot hide the reason for the
    // failed dump.
    std::filesystem::remove(tmp, ec);
    throw std::runtime_error("cannot write the state dump to " + file + (why.empty() ? "" : ": " + why));
  };
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) fail("");
    out << stateDump(session).dump(1) << '\n';
    // Text may still sit in the stream's buffer; flushing brings out a late error such as a full
    // disk for the check that follows. The block then closes the file before it is renamed.
    out.flush();
    if (!out) fail("");
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) fail(ec.message());
}

}  // namespace bg
