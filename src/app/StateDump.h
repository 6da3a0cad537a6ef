// The state dump: one JSON document of the whole game state, in a fixed shape that tools can read
// (keys in a fixed order, objects in scene order; see README).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace bg {

class GameSession;

nlohmann::ordered_json stateDump(GameSession& session);
/// Writes the dump to `file` (through a temporary file, so a reader never sees half a document).
void writeStateDump(GameSession& session, const std::string& file);

}  // namespace bg
