#include "platform/nav/NavMesh.h"

#include <Recast.h>
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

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

}  // namespace

NavMesh::~NavMesh() { dtFreeNavMesh(mesh_); }

NavMesh::Result NavMesh::build(const NavMeshInput& in) {
  Result r;
  if (!std::isfinite(in.agentRadius) || in.agentRadius < kMinAgentRadius || in.agentRadius > kMaxAgentRadius) {
    r.error = "an agent radius from " + metres(kMinAgentRadius) + " to " + metres(kMaxAgentRadius) + " m (got " +
              metres(in.agentRadius) + ")";
    return r;
  }
  if (!std::isfinite(in.agentHeight) || in.agentHeight < kMinAgentHeight || in.agentHeight > kMaxAgentHeight) {
    r.error = "an agent height from " + metres(kMinAgentHeight) + " to " + metres(kMaxAgentHeight) + " m (got " +
              metres(in.agentHeight) + ")";
    return r;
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
    r.error = "walkable ground (a NavMeshSurface on an object with a solid collider) for the navigation mesh";
    return r;
  }

  rcConfig cfg{};
  cfg.cs = kCellSize;
  cfg.ch = kCellHeight;
  cfg.walkableSlopeAngle = kMaxSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(in.agentHeight / kCellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(kMaxClimb / kCellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(in.agentRadius / kCellSize));
  cfg.maxEdgeLen = static_cast<int>(kMaxEdgeLength / kCellSize);
  cfg.maxSimplificationError = kContourMaxError;
  cfg.minRegionArea = kMinRegionCells;
  cfg.mergeRegionArea = kMergeRegionCells;
  cfg.maxVertsPerPoly = kVertsPerPolygon;
  cfg.detailSampleDist = kCellSize * kDetailSampleCells;
  cfg.detailSampleMaxError = kCellHeight;
  // The floor of the grid sits on a whole cell below the lowest ground, so that floors at multiples of
  // the cell height are met exactly; head room above the highest ground is all that obstacles need.
  lo.y = std::floor(lo.y / kCellHeight) * kCellHeight - kCellHeight;
  hi.y = hi.y + in.agentHeight + kMaxClimb + kCellHeight;
  cfg.bmin[0] = lo.x, cfg.bmin[1] = lo.y, cfg.bmin[2] = lo.z;
  cfg.bmax[0] = hi.x, cfg.bmax[1] = hi.y, cfg.bmax[2] = hi.z;
  const double cellsX = std::ceil((static_cast<double>(hi.x) - lo.x) / kCellSize);
  const double cellsZ = std::ceil((static_cast<double>(hi.z) - lo.z) / kCellSize);
  if (cellsX > kMaxCellsPerSide || cellsZ > kMaxCellsPerSide) {
    r.error = "walkable ground at most " + metres(kMaxCellsPerSide * kCellSize) + " m across (it spans " +
              metres(hi.x - lo.x) + " x " + metres(hi.z - lo.z) + " m)";
    return r;
  }
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  cfg.width = std::max(cfg.width, 1);
  cfg.height = std::max(cfg.height, 1);

  Soup soup;
  soup.verts.reserve((in.ground.size() + in.obstacles.size()) * 24);
  for (const NavBox& b : in.ground)
    if (finite(b)) soup.add(b, true);
  for (const NavBox& b : in.obstacles)
    if (finite(b)) soup.add(b, false);

  rcContext ctx(false);
  const std::string failed = "a navigation mesh the builder can make (it failed while ";
  Heightfield hf(rcAllocHeightfield());
  if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) ||
      !rcRasterizeTriangles(&ctx, soup.verts.data(), static_cast<int>(soup.verts.size() / 3), soup.tris.data(),
                            soup.areas.data(), static_cast<int>(soup.areas.size()), *hf, cfg.walkableClimb)) {
    r.error = failed + "rasterising the colliders)";
    return r;
  }
  for (const NavBox& b : in.obstacles)
    if (finite(b)) fillObstacle(ctx, *hf, b, cfg.walkableClimb);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

  Compact chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf) ||
      !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    r.error = failed + "finding the walkable regions)";
    return r;
  }
  hf.reset();
  Contours cset(rcAllocContourSet());
  PolyMesh pmesh(rcAllocPolyMesh());
  Detail dmesh(rcAllocPolyMeshDetail());
  if (!cset || !pmesh || !dmesh || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset) ||
      !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh) ||
      !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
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
  dtNavMesh* nav = dtAllocNavMesh();
  if (!nav || dtStatusFailed(nav->init(data, size, DT_TILE_FREE_DATA))) {
    // A tile that was not added still belongs to us.
    dtFree(data);
    dtFreeNavMesh(nav);
    r.error = failed + "loading the polygons)";
    return r;
  }
  r.mesh.reset(new NavMesh());
  r.mesh->mesh_ = nav;
  r.mesh->polygons_ = pmesh->npolys;
  r.mesh->radius_ = in.agentRadius;
  r.mesh->height_ = in.agentHeight;
  r.mesh->bmin_ = glm::vec3(pmesh->bmin[0], pmesh->bmin[1], pmesh->bmin[2]);
  r.mesh->bmax_ = glm::vec3(pmesh->bmax[0], pmesh->bmax[1], pmesh->bmax[2]);
  return r;
}

}  // namespace bg
