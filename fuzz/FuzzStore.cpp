// The preference store opened over arbitrary file bytes, as after a crash, a full disk or an edited
// save: it must open (moving an unreadable file aside) or refuse with a StoreError, and then read and
// write as usual. Anything else is a finding.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/services/Analytics.h"
#include "platform/services/PreferenceStore.h"

namespace fs = std::filesystem;

namespace {
fs::path gSave;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static bg::fuzz::RemoveAtExit cleanup{bg::fuzz::scratchFolder("store")};
  gSave = cleanup.dir / "save";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::error_code ec;
  fs::remove_all(gSave, ec);
  fs::create_directories(gSave);
  bg::fuzz::writeFile(gSave / "prefs.sqlite3", data, size);
  try {
    bg::PreferenceStore store(gSave);
    double sum = 0;
    for (const auto& [key, value] : store.all()) sum += store.getInt(key) + static_cast<double>(store.getFloat(key));
    (void)sum;
    store.setInt("Score", 55);
    store.setMany({{"Score", 60}, {"upgradeSpeed", 1.0f}});
    bg::OutboxAnalytics analytics(store);
    analytics.send({"design", {std::string("save_name : raf1"), 1.0f}});
    (void)analytics.outbox();
  } catch (const bg::StoreError&) {
  }
  return 0;
}
