/*
 * Stores one built tile per file and hands it back only after checking it from the outside in.
 * writeTile puts a fixed header with the key and the tile's digest before the bytes, fills a
 * temporary file and renames it. readTile undoes this: header fields first, then the digest over
 * the tile, then tileIsSound on its layout and indices. Failures stay silent on both sides, as an
 * empty vector or an unwritten file, so the caller sees no more than a cache miss.
 */
#include "platform/nav/NavMeshCache.h"

#include <DetourNavMesh.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/data/BoundedFile.h"

namespace bg::navcache {

namespace {

// Far above any island's tile (a few hundred KiB): a larger file is not ours.
constexpr std::size_t kMaxBytes = 64u << 20;
constexpr char kMagic[8] = {'B', 'G', 'N', 'A', 'V', 'T', 'L', '\0'};

// r must lie between 1 and 63: at 0 the right shift would be by 64, which is undefined.
std::uint64_t rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
std::uint64_t fmix(std::uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return k;
}

struct CacheHeader {
  char magic[8];
  std::uint32_t format;
  std::uint32_t size;  // bytes of the tile that follows
  Digest key;          // what it was built from
  Digest sum;          // the tile's own digest
};
// The header is written and read as raw bytes: 8 + 4 + 4 + 16 + 16 = 48 leaves no room for
// padding, which would otherwise reach the file unset.
static_assert(sizeof(CacheHeader) == 48);

// Detour reads a tile's arrays by the counts in its header, unchecked: a file must hold exactly the
// arrays its header names, and every index in them must point inside them, before Detour may see it.
bool tileIsSound(const unsigned char* data, std::size_t size) {
  if (size < sizeof(dtMeshHeader)) return false;
  // Copied out rather than cast, here and below, since the tile follows a 48-byte header in a byte
  // buffer and need not be aligned for these types.
  dtMeshHeader h;
  std::memcpy(&h, data, sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION || h.x != 0 || h.y != 0 || h.layer != 0)
    return false;
  const int counts[] = {h.vertCount, h.polyCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                        h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
  // Negative counts would turn huge as size_t; the upper limit keeps the sums below far from
  // overflow.
  for (int c : counts)
    if (c < 0 || c > (1 << 24)) return false;
  if (h.offMeshConCount != 0 || h.detailMeshCount != h.polyCount || h.polyCount == 0) return false;
  // Rounds up to a multiple of four, as Detour places its arrays: 13 bytes take 16.
  auto align = [](std::size_t x) { return (x + 3) & ~std::size_t{3}; };
  const std::size_t header = align(sizeof(dtMeshHeader));
  const std::size_t verts = header, polys = verts + align(sizeof(float) * 3 * h.vertCount);
  const std::size_t links = polys + align(sizeof(dtPoly) * h.polyCount);
  const std::size_t details = links + align(sizeof(dtLink) * h.maxLinkCount);
  const std::size_t detailVerts = details + align(sizeof(dtPolyDetail) * h.detailMeshCount);
  const std::size_t detailTris = detailVerts + align(sizeof(float) * 3 * h.detailVertCount);
  const std::size_t bv = detailTris + align(4 * static_cast<std::size_t>(h.detailTriCount));
  const std::size_t end = bv + align(sizeof(dtBVNode) * h.bvNodeCount);
  if (end != size) return false;
  for (int i = 0; i < h.polyCount; ++i) {
    dtPoly poly;
    std::memcpy(&poly, data + polys + sizeof(dtPoly) * i, sizeof poly);
    dtPolyDetail d;
    std::memcpy(&d, data + details + sizeof(dtPolyDetail) * i, sizeof d);
    if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON || poly.getType() != DT_POLYTYPE_GROUND)
      return false;
    for (int j = 0; j < poly.vertCount; ++j) {
      if (poly.verts[j] >= h.vertCount) return false;
      const unsigned short n = poly.neis[j];
      // Neighbours are numbered from one, with zero for none, so n equal to polyCount is still
      // valid.
      if (!(n & DT_EXT_LINK) && n > h.polyCount) return false;
    }
    // Widened before adding, so that a huge base cannot wrap round to a small sum.
    if (static_cast<long long>(d.vertBase) + d.vertCount > h.detailVertCount ||
        static_cast<long long>(d.triBase) + d.triCount > h.detailTriCount)
      return false;
    // A corner below poly.vertCount names one of the polygon's own vertices, a higher one a detail
    // vertex: with 4 and 2 of them, 0 to 5 are valid. The fourth byte holds flags and is not an
    // index.
    for (unsigned t = 0; t < d.triCount; ++t)
      for (int c = 0; c < 3; ++c)
        if (data[detailTris + 4 * (d.triBase + t) + c] >= poly.vertCount + d.vertCount) return false;
  }
  for (int i = 0; i < h.bvNodeCount; ++i) {
    dtBVNode n;
    std::memcpy(&n, data + bv + sizeof(dtBVNode) * i, sizeof n);
    // A leaf holds a polygon index; a negative value is the jump past a subtree. In a tree of 5
    // nodes, node 2 may hold -3, which lands on 5, the end, but not -4.
    if (n.i >= 0 ? n.i >= h.polyCount : i - n.i > h.bvNodeCount) return false;
  }
  return true;
}

}  // namespace

// MurmurHash3's 128-bit mixing; the last block zero-padded, the length folded in at the end.
Digest digestOf(const unsigned char* p, std::size_t n) {
  constexpr std::uint64_t c1 = 0x87c37b91114253d5ULL, c2 = 0x4cf5ad432745937fULL;
  std::uint64_t h1 = 0x6a09e667f3bcc908ULL, h2 = 0xbb67ae8584caa73bULL;
  auto block = [&](const unsigned char* b) {
    std::uint64_t k1, k2;
    std::memcpy(&k1, b, 8);
    std::memcpy(&k2, b + 8, 8);
    h1 ^= rotl(k1 * c1, 31) * c2;
    h1 = (rotl(h1, 27) + h2) * 5 + 0x52dce729;
    h2 ^= rotl(k2 * c2, 33) * c1;
    h2 = (rotl(h2, 31) + h1) * 5 + 0x38495ab5;
  };
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) block(p + i);
  unsigned char last[16] = {};
  std::memcpy(last, p + i, n - i);
  // Runs even with nothing left over: 32 bytes take three blocks, the last all zeros, and 20 bytes
  // take two.
  block(last);
  // Zero padding alone would give an input and the same input with a zero byte added one digest;
  // the length tells them apart.
  h1 ^= n;
  h2 ^= n;
  h1 += h2;
  h2 += h1;
  h1 = fmix(h1);
  h2 = fmix(h2);
  h1 += h2;
  h2 += h1;
  return {{h1, h2}};
}

std::string hex(const Digest& d) {
  char buf[33];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(d.h[0]),
                static_cast<unsigned long long>(d.h[1]));
  return buf;
}

std::vector<unsigned char> readTile(const std::filesystem::path& file, const Digest& key) {
  std::string why;
  const auto text = readBoundedFile(file, kMaxBytes, why);
  if (!text || text->size() < sizeof(CacheHeader)) return {};
  CacheHeader h;
  std::memcpy(&h, text->data(), sizeof h);
  const auto* tile = reinterpret_cast<const unsigned char*>(text->data()) + sizeof h;
  const std::size_t size = text->size() - sizeof h;
  // The order matters: the digest is worked out only for a matching header, and the layout is
  // walked last.
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.format != kFormat || h.size != size ||
      !(h.key == key) || !(h.sum == digestOf(tile, size)) || !tileIsSound(tile, size))
    return {};
  return std::vector<unsigned char>(tile, tile + size);
}

void writeTile(const std::filesystem::path& file, const Digest& key, const std::vector<unsigned char>& tile) {
  // The limit also guarantees that the size fits the header's 32-bit field.
  if (tile.size() > kMaxBytes) return;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return;
  CacheHeader h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.format = kFormat;
  h.size = static_cast<std::uint32_t>(tile.size());
  h.key = key;
  h.sum = digestOf(tile.data(), tile.size());
  // In the target's own folder, so the rename stays within one file system; the process id keeps
  // two running programs off each other's temporary file.
  const std::filesystem::path tmp = file.string() + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  auto writeAll = [fd](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    while (n > 0) {
      const ssize_t w = ::write(fd, b, n);
      // A write may take only part of the bytes, so the loop goes on from where it stopped, and a
      // signal merely repeats the call.
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      b += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  };
  const bool ok = writeAll(&h, sizeof h) && writeAll(tile.data(), tile.size());
  // close comes first so that the descriptor is released even after a failed write; the rename is
  // reached only when everything before it succeeded.
  if (::close(fd) != 0 || !ok || ::rename(tmp.c_str(), file.c_str()) != 0) ::unlink(tmp.c_str());
}

}  // namespace bg::navcache
