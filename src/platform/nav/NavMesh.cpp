#include "platform/nav/NavMesh.h"
#include "platform/nav/BuildThreads.h"
#include "platform/nav/DistanceStages.h"
#include "platform/nav/HeightfieldFilters.h"
#include "platform/nav/Rasterize.h"
#include "platform/nav/Regions.h"

#include <Recast.h>
#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>


namespace bg {

namespace {

// Watershed regions smaller than this many cells (1 m²) are dropped: pockets between obstacles that
// small are no place to walk to, and they only add polygons.
constexpr int kMinRegionCells = 16;
// Regions below this many cells are merged into a neighbour when they can be.
constexpr int kMergeRegionCells = 400;
constexpr float kContourMaxError = 1.3f;  // cells
constexpr float kMaxEdgeLength = 12.0f;   // m
constexpr int kVertsPerPolygon = 6;
constexpr float kDetailSampleCells = 6.0f;
constexpr unsigned short kWalkFlag = 1;

template <class T, void (*Free)(T*)>
struct RcDeleter {
  void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, RcDeleter<rcHeightfield, rcFreeHeightField>>;
using Compact = std::unique_ptr<rcCompactHeightfield, RcDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using Contours = std::unique_ptr<rcContourSet, RcDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, RcDeleter<rcPolyMesh, rcFreePolyMesh>>;
using Detail = std::unique_ptr<rcPolyMeshDetail, RcDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

bool finite(const NavBox& b) {
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(b.center[i]) || !std::isfinite(b.half[i])) return false;
    for (int j = 0; j < 3; ++j)
      if (!std::isfinite(b.axes[i][j])) return false;
  }
  return true;
}

glm::vec3 extent(const NavBox& b) {
  const glm::mat3 a(glm::abs(b.axes[0]), glm::abs(b.axes[1]), glm::abs(b.axes[2]));
  return a * b.half;
}

// A box's 12 triangles, wound so that Recast sees each face's normal pointing out of the box.
struct Soup {
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<unsigned char> areas;

  void add(const NavBox& b, bool ground) {
    const int base = static_cast<int>(verts.size() / 3);
    glm::vec3 corner[8];
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 s((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
      corner[i] = b.center + b.axes * (s * b.half);
      verts.insert(verts.end(), {corner[i].x, corner[i].y, corner[i].z});
    }
    // Faces as corner quads (around the face) and the local axis with sign that points outward.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    static constexpr int kAxis[6] = {0, 0, 1, 1, 2, 2};
    static constexpr float kSign[6] = {-1, 1, -1, 1, -1, 1};
    const float walkableCos = std::cos(glm::radians(NavMesh::kMaxSlope));
    for (int f = 0; f < 6; ++f) {
      const glm::vec3 out = b.axes[kAxis[f]] * kSign[f];
      const int* q = kFaces[f];
      for (int t = 0; t < 2; ++t) {
        int i0 = q[0], i1 = q[t + 1], i2 = q[t + 2];
        // Recast's normal is (v1 - v0) x (v2 - v0).
        if (glm::dot(glm::cross(corner[i1] - corner[i0], corner[i2] - corner[i0]), out) < 0.0f) std::swap(i1, i2);
        tris.insert(tris.end(), {base + i0, base + i1, base + i2});
        areas.push_back(ground && out.y > walkableCos ? RC_WALKABLE_AREA : RC_NULL_AREA);
      }
    }
  }
};

// Recast reads a triangle mesh as surfaces: the space between a box's bottom and top faces counts as
// open, so ground under an obstacle taller than an agent would stay walkable, an island sealed inside
// the obstacle. Obstacles are therefore also filled, column by column: the vertical line through each
// cell centre is clipped against the box, and that stretch becomes a solid, unwalkable span. (The box's
// triangles are still rasterised, so thin obstacles that miss every cell centre still block.)
void fillObstacle(rcContext& ctx, rcHeightfield& hf, const NavBox& b, int climb) {
  const glm::vec3 e = extent(b);
  const float cs = hf.cs, ch = hf.ch;
  const float top = hf.bmax[1] - hf.bmin[1];
  const int x0 = std::max(0, static_cast<int>(std::floor((b.center.x - e.x - hf.bmin[0]) / cs)));
  const int x1 = std::min(hf.width - 1, static_cast<int>(std::floor((b.center.x + e.x - hf.bmin[0]) / cs)));
  const int z0 = std::max(0, static_cast<int>(std::floor((b.center.z - e.z - hf.bmin[2]) / cs)));
  const int z1 = std::min(hf.height - 1, static_cast<int>(std::floor((b.center.z + e.z - hf.bmin[2]) / cs)));
  for (int z = z0; z <= z1; ++z) {
    for (int x = x0; x <= x1; ++x) {
      const glm::vec3 q(hf.bmin[0] + (static_cast<float>(x) + 0.5f) * cs, 0.0f,
                        hf.bmin[2] + (static_cast<float>(z) + 0.5f) * cs);
      float lo = -INFINITY, hi = INFINITY;
      for (int i = 0; i < 3 && lo <= hi; ++i) {
        const glm::vec3 a = b.axes[i];
        const float d = glm::dot(q - b.center, a);
        if (std::abs(a.y) < 1e-6f) {
          if (std::abs(d) > b.half[i]) lo = INFINITY;
          continue;
        }
        const float t0 = (-b.half[i] - d) / a.y, t1 = (b.half[i] - d) / a.y;
        lo = std::max(lo, std::min(t0, t1));
        hi = std::min(hi, std::max(t0, t1));
      }
      lo -= hf.bmin[1];
      hi -= hf.bmin[1];
      if (lo > hi || hi < 0.0f || lo > top) continue;
      const int smin = std::clamp(static_cast<int>(std::floor(std::max(lo, 0.0f) / ch)), 0, RC_SPAN_MAX_HEIGHT - 1);
      const int smax = std::clamp(static_cast<int>(std::ceil(std::min(hi, top) / ch)), smin + 1, RC_SPAN_MAX_HEIGHT);
      rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(smin), static_cast<unsigned short>(smax), RC_NULL_AREA,
                climb);
    }
  }
}

std::string metres(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  return buf;
}

// ---------------------------------------------------------------------------------------------------
// The cache (the files themselves: NavMeshCache.h)

using navcache::Digest;
using navcache::KeyBytes;

std::filesystem::path& cacheDirSetting() {
  static std::filesystem::path dir;
  return dir;
}

// The files that hold the code of the build: this program (or library) and Recast's and Detour's, by
// path, size and change time, so that an upgraded library or a rebuilt game never reads an old mesh.
const std::string& buildCodeIdentity() {
  static const std::string id = [] {
    KeyBytes k;
    const void* code[] = {reinterpret_cast<const void*>(&NavMesh::build), reinterpret_cast<const void*>(&rcBuildPolyMesh),
                          reinterpret_cast<const void*>(&dtCreateNavMeshData)};
    for (const void* f : code) {
      Dl_info info{};
      struct stat st {};
      if (::dladdr(f, &info) == 0 || !info.dli_fname || ::stat(info.dli_fname, &st) != 0) {
        k.put(std::string("?"));
        continue;
      }
      k.put(std::string(info.dli_fname));
      k.put(static_cast<long long>(st.st_size));
      k.put(static_cast<long long>(st.st_mtim.tv_sec));
      k.put(static_cast<long long>(st.st_mtim.tv_nsec));
      k.put(static_cast<unsigned long long>(st.st_ino));
    }
    return std::string(k.bytes.begin(), k.bytes.end());
  }();
  return id;
}

}  // namespace

NavMesh::~NavMesh() { dtFreeNavMesh(mesh_); }

namespace {

// What Recast is given for an input: its settings and triangles (or why there are none).
struct Prepared {
  rcConfig cfg{};
  Soup soup;
  std::string error;
};

Prepared prepare(const NavMeshInput& in) {
  using M = NavMesh;
  Prepared pr;
  if (!std::isfinite(in.agentRadius) || in.agentRadius < M::kMinAgentRadius || in.agentRadius > M::kMaxAgentRadius) {
    pr.error = "an agent radius from " + metres(M::kMinAgentRadius) + " to " + metres(M::kMaxAgentRadius) + " m (got " +
              metres(in.agentRadius) + ")";
    return pr;
  }
  if (!std::isfinite(in.agentHeight) || in.agentHeight < M::kMinAgentHeight || in.agentHeight > M::kMaxAgentHeight) {
    pr.error = "an agent height from " + metres(M::kMinAgentHeight) + " to " + metres(M::kMaxAgentHeight) + " m (got " +
              metres(in.agentHeight) + ")";
    return pr;
  }

  glm::vec3 lo(INFINITY), hi(-INFINITY);
  int groundCount = 0;
  for (const NavBox& b : in.ground) {
    if (!finite(b)) continue;
    const glm::vec3 e = extent(b);
    lo = glm::min(lo, b.center - e);
    hi = glm::max(hi, b.center + e);
    ++groundCount;
  }
  if (groundCount == 0) {
    pr.error = "walkable ground (a NavMeshSurface on an object with a solid collider) for the navigation mesh";
    return pr;
  }

  rcConfig& cfg = pr.cfg;
  cfg.cs = M::kCellSize;
  cfg.ch = M::kCellHeight;
  cfg.walkableSlopeAngle = M::kMaxSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(in.agentHeight / M::kCellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(M::kMaxClimb / M::kCellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(in.agentRadius / M::kCellSize));
  cfg.maxEdgeLen = static_cast<int>(kMaxEdgeLength / M::kCellSize);
  cfg.maxSimplificationError = kContourMaxError;
  cfg.minRegionArea = kMinRegionCells;
  cfg.mergeRegionArea = kMergeRegionCells;
  cfg.maxVertsPerPoly = kVertsPerPolygon;
  cfg.detailSampleDist = M::kCellSize * kDetailSampleCells;
  cfg.detailSampleMaxError = M::kCellHeight;
  // The floor of the grid sits on a whole cell below the lowest ground, so that floors at multiples of
  // the cell height are met exactly; head room above the highest ground is all that obstacles need.
  lo.y = std::floor(lo.y / M::kCellHeight) * M::kCellHeight - M::kCellHeight;
  hi.y = hi.y + in.agentHeight + M::kMaxClimb + M::kCellHeight;
  cfg.bmin[0] = lo.x, cfg.bmin[1] = lo.y, cfg.bmin[2] = lo.z;
  cfg.bmax[0] = hi.x, cfg.bmax[1] = hi.y, cfg.bmax[2] = hi.z;
  const double cellsX = std::ceil((static_cast<double>(hi.x) - lo.x) / M::kCellSize);
  const double cellsZ = std::ceil((static_cast<double>(hi.z) - lo.z) / M::kCellSize);
  if (cellsX > M::kMaxCellsPerSide || cellsZ > M::kMaxCellsPerSide) {
    pr.error = "walkable ground at most " + metres(M::kMaxCellsPerSide * M::kCellSize) + " m across (it spans " +
              metres(hi.x - lo.x) + " x " + metres(hi.z - lo.z) + " m)";
    return pr;
  }
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  cfg.width = std::max(cfg.width, 1);
  cfg.height = std::max(cfg.height, 1);

  Soup& soup = pr.soup;
  soup.verts.reserve((in.ground.size() + in.obstacles.size()) * 24);
  for (const NavBox& b : in.ground)
    if (finite(b)) soup.add(b, true);
  for (const NavBox& b : in.obstacles)
    if (finite(b)) soup.add(b, false);

  return pr;
}

// Everything the build reads, as one digest.
Digest keyOf(const Prepared& pr, const NavMeshInput& in) {
  KeyBytes k;
  k.put(navcache::kFormat);
  k.put(buildCodeIdentity());
  const rcConfig& c = pr.cfg;
  k.put(c.width), k.put(c.height), k.put(c.tileSize), k.put(c.borderSize), k.put(c.cs), k.put(c.ch);
  k.put(c.bmin), k.put(c.bmax), k.put(c.walkableSlopeAngle), k.put(c.walkableHeight), k.put(c.walkableClimb);
  k.put(c.walkableRadius), k.put(c.maxEdgeLen), k.put(c.maxSimplificationError), k.put(c.minRegionArea);
  k.put(c.mergeRegionArea), k.put(c.maxVertsPerPoly), k.put(c.detailSampleDist), k.put(c.detailSampleMaxError);
  k.put(pr.soup.verts), k.put(pr.soup.tris), k.put(pr.soup.areas);
  // The obstacles are also filled column by column from their boxes.
  std::vector<float> boxes;
  for (const NavBox& b : in.obstacles) {
    if (!finite(b)) continue;
    for (int i = 0; i < 3; ++i) boxes.insert(boxes.end(), {b.center[i], b.half[i], b.axes[i].x, b.axes[i].y, b.axes[i].z});
  }
  k.put(boxes);
  k.put(in.agentRadius), k.put(in.agentHeight), k.put(NavMesh::kMaxClimb), k.put(kWalkFlag);
  return navcache::digestOf(k.bytes.data(), k.bytes.size());
}

// The heightfield the filters start from: every box's triangles rasterised, then the obstacles filled.
// False when rasterising fails.
bool rasterize(rcContext& ctx, const Prepared& pr, const NavMeshInput& in, rcHeightfield& hf, nav::BuildThreads& threads) {
  const rcConfig& cfg = pr.cfg;
  const Soup& soup = pr.soup;
  if (!rcCreateHeightfield(&ctx, hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) ||
      !nav::rasterizeTriangles(&ctx, soup.verts.data(), static_cast<int>(soup.verts.size() / 3), soup.tris.data(),
                               soup.areas.data(), static_cast<int>(soup.areas.size()), hf, cfg.walkableClimb, threads))
    return false;
  for (const NavBox& b : in.obstacles)
    if (finite(b)) fillObstacle(ctx, hf, b, cfg.walkableClimb);
  return true;
}

std::filesystem::path cacheFileOf(const Digest& key) { return NavMesh::cacheDir() / "navmesh" / (navcache::hex(key) + ".bin"); }

}  // namespace

NavMesh::Result NavMesh::build(const NavMeshInput& in, dtNavMesh* into) {
  Result r;
  Prepared pr = prepare(in);
  if (!pr.error.empty()) {
    r.error = std::move(pr.error);
    return r;
  }
  const rcConfig& cfg = pr.cfg;
  std::filesystem::path file;
  Digest key;
  if (!cacheDir().empty()) {
    key = keyOf(pr, in);
    file = cacheFileOf(key);
    std::vector<unsigned char> tile = navcache::readTile(file, key);
    if (!tile.empty()) {
      auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
      if (data) {
        std::memcpy(data, tile.data(), tile.size());
        std::unique_ptr<NavMesh> mesh(new NavMesh());
        if (mesh->install(data, static_cast<int>(tile.size()), into)) {
          mesh->radius_ = in.agentRadius;
          mesh->height_ = in.agentHeight;
          mesh->fromCache_ = true;
          r.mesh = std::move(mesh);
          return r;
        }
      }
    }
  }

  rcContext ctx(false);
  nav::BuildThreads threads;
  const std::string failed = "a navigation mesh the builder can make (it failed while ";
  Heightfield hf(rcAllocHeightfield());
  if (!hf || !rasterize(ctx, pr, in, *hf, threads)) {
    r.error = failed + "rasterising the colliders)";
    return r;
  }
  // The ledge and low ceiling filters go with the compact form: one walk of the heightfield for all three.
  Compact chf(rcAllocCompactHeightfield());
  if (!chf || !nav::filterAndBuildCompact(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf) ||
      !nav::erodeAndBuildDistanceField(&ctx, cfg.walkableRadius, *chf) ||
      !nav::buildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    r.error = failed + "finding the walkable regions)";
    return r;
  }
  hf.reset();
  Contours cset(rcAllocContourSet());
  PolyMesh pmesh(rcAllocPolyMesh());
  Detail dmesh(rcAllocPolyMeshDetail());
  if (!cset || !pmesh || !dmesh || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset) ||
      !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh) ||
      !nav::buildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh, threads)) {
    r.error = failed + "tracing the walkable regions into polygons)";
    return r;
  }
  if (pmesh->npolys == 0) {
    r.error = "walkable ground with room for an agent " + metres(in.agentRadius) + " m in radius and " +
              metres(in.agentHeight) + " m tall (the ground yields no navigation mesh)";
    return r;
  }
  // Recast gives a flat face the top of the voxel that holds it, one cell above where it lies: lower the
  // mesh by that cell, so that agents stand on the floor rather than hover over it.
  pmesh->bmin[1] -= kCellHeight;
  pmesh->bmax[1] -= kCellHeight;
  for (int i = 0; i < dmesh->nverts; ++i) dmesh->verts[i * 3 + 1] -= kCellHeight;
  if (pmesh->nverts >= 0xffff) {
    r.error = "a navigation mesh of fewer than 65535 vertices (the ground is too broken up)";
    return r;
  }
  for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams p{};
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = pmesh->flags;
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.detailMeshes = dmesh->meshes;
  p.detailVerts = dmesh->verts;
  p.detailVertsCount = dmesh->nverts;
  p.detailTris = dmesh->tris;
  p.detailTriCount = dmesh->ntris;
  p.walkableHeight = in.agentHeight;
  p.walkableRadius = in.agentRadius;
  p.walkableClimb = kMaxClimb;
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size)) {
    r.error = failed + "packing the polygons)";
    return r;
  }
  std::unique_ptr<NavMesh> mesh(new NavMesh());
  // Detour links the tile in place: the cache keeps it as it was packed.
  if (!file.empty()) {
    mesh->unwritten_.assign(data, data + size);
    mesh->cacheFile_ = file;
    mesh->cacheKey_ = key;
  }
  if (!mesh->install(data, size, into)) {
    r.error = failed + "loading the polygons)";
    return r;
  }
  mesh->radius_ = in.agentRadius;
  mesh->height_ = in.agentHeight;
  r.mesh = std::move(mesh);
  return r;
}

namespace nav {

bool rasterizedInput(const NavMeshInput& in, rcHeightfield& hf, GridSettings& settings) {
  const Prepared pr = prepare(in);
  if (!pr.error.empty()) return false;
  const rcConfig& cfg = pr.cfg;
  rcContext ctx(false);
  nav::BuildThreads threads;
  if (!rasterize(ctx, pr, in, hf, threads)) return false;
  settings.walkableHeight = cfg.walkableHeight;
  settings.walkableClimb = cfg.walkableClimb;
  settings.walkableRadius = cfg.walkableRadius;
  return true;
}

}  // namespace nav

bool NavMesh::install(unsigned char* data, int size, dtNavMesh* into) {
  dtNavMesh* nav = into ? into : dtAllocNavMesh();
  if (!nav || dtStatusFailed(nav->init(data, size, DT_TILE_FREE_DATA))) {
    // A tile that was not added still belongs to us.
    dtFree(data);
    if (into) {
      // Blank again at the same address: whatever was set up on it keeps pointing there, and a build
      // after a cache file that failed to load starts from nothing.
      into->~dtNavMesh();
      new (into) dtNavMesh();
    } else {
      dtFreeNavMesh(nav);
    }
    return false;
  }
  mesh_ = nav;
  const dtMeshHeader& h = *static_cast<const dtNavMesh*>(nav)->getTile(0)->header;
  polygons_ = h.polyCount;
  bmin_ = glm::vec3(h.bmin[0], h.bmin[1], h.bmin[2]);
  bmax_ = glm::vec3(h.bmax[0], h.bmax[1], h.bmax[2]);
  return true;
}

void NavMesh::keep() {
  if (cacheFile_.empty()) return;
  navcache::writeTile(cacheFile_, cacheKey_, unwritten_);
  cacheFile_.clear();
  std::vector<unsigned char>().swap(unwritten_);
}

void NavMesh::setCacheDir(std::filesystem::path dir) { cacheDirSetting() = std::move(dir); }

const std::filesystem::path& NavMesh::cacheDir() { return cacheDirSetting(); }

std::filesystem::path NavMesh::defaultCacheDir() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / "brewgrove";
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".cache" / "brewgrove";
  return {};
}

std::filesystem::path NavMesh::cacheFile(const NavMeshInput& input) {
  const Prepared pr = prepare(input);
  if (!pr.error.empty() || cacheDir().empty()) return {};
  return cacheFileOf(keyOf(pr, input));
}

}  // namespace bg
