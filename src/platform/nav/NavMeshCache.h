// The files of the navigation mesh cache (NavMesh.h): a tile as Detour is given it, behind a header that
// names the digest of the input it was built from and the tile's own digest. A file is outside input:
// it is trusted only when both digests match and every count and index in the tile lies inside it, so
// that Detour, which reads a tile's arrays unchecked, never meets a damaged or foreign one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

namespace bg::navcache {

/// Raise when what the build does with Recast's output changes in a way the program's file does not
/// show (it always does today: the program's size and time are part of the key).
constexpr std::uint32_t kFormat = 1;

/// 128 bits of a MurmurHash3-style digest.
struct Digest {
  std::uint64_t h[2] = {0, 0};
  bool operator==(const Digest&) const = default;
};

/// The digest of `n` bytes at `p`: it tells a damaged file or a different input apart, which is all a
/// cache of our own output needs (it is no defence against a forger: the layout check is).
Digest digestOf(const unsigned char* p, std::size_t n);
/// 32 hexadecimal digits, the name of the file a key is kept in.
std::string hex(const Digest& d);

// The bytes a key is the digest of.
struct KeyBytes {
  std::vector<unsigned char> bytes;
  template <class T>
  void put(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* b = reinterpret_cast<const unsigned char*>(&v);
    bytes.insert(bytes.end(), b, b + sizeof v);
  }
  template <class T>
  void put(const std::vector<T>& v) {
    put(v.size());
    const auto* b = reinterpret_cast<const unsigned char*>(v.data());
    bytes.insert(bytes.end(), b, b + v.size() * sizeof(T));
  }
  void put(const std::string& s) {
    put(s.size());
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
};


/// The tile kept in `file` for `key`, or nothing when there is none or it cannot be trusted.
std::vector<unsigned char> readTile(const std::filesystem::path& file, const Digest& key);
/// Writes `tile` for `key` beside `file` and renames it into place, so that a reader (another start at
/// the same time) sees the whole file or none; a write that fails leaves nothing behind.
void writeTile(const std::filesystem::path& file, const Digest& key, const std::vector<unsigned char>& tile);

}  // namespace bg::navcache
