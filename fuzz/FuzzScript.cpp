// Play scripts from arbitrary bytes: parsed and checked as the program does before a run. A refusal
// (ScriptError) is expected; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    bg::Script s = bg::Script::parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt");
    (void)s.commands().size();
  } catch (const bg::ScriptError&) {
  }
  return 0;
}
