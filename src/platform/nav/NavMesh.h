// The navigation mesh of a scene, built with Recast from boxes: the walkable ground and the obstacles.
//
// What it must do. Turn the level's floor, minus everything solid that stands on it, into Detour
// polygons that an agent of the given radius and height can walk, cheaply (a 40 x 60 m island builds
// in a few milliseconds) and deterministically (the same boxes give the same mesh, bit for bit).
//
// Algorithm. One Recast tile over the ground's extent: every box is rasterised into a voxel heightfield
// as its 12 triangles (the flat ones more cheaply than Recast does it, to the same spans: Rasterize.h).
// Only upward faces of ground boxes may be walkable (slope at most kMaxSlope); obstacles are never
// walkable and are filled solid, so an obstacle's top is no floor and the ground under it is covered,
// however tall it is. Ledges and low ceilings are filtered, the walkable area is eroded by the agent
// radius (those stages and the distance field are ours too, to Recast's results: HeightfieldFilters.h,
// DistanceStages.h), and watershed regions become polygons of up to six vertices with a height detail
// mesh.
//
// Assumptions. Round colliders reach the builder as the boxes around them (NavigationSystem), which
// keeps agents a few centimetres further from a trunk than strictly needed. Cell sizes are fixed
// (0.25 m across, 0.125 m up: exact in binary, so a floor at a multiple of 0.125 m is met exactly and
// agents stand on it; other floors are met to within a cell height). Walls are kept an agent radius
// away, rounded up to whole cells; a drop-off such as the island's edge one cell more.
//
// Cache. Recast takes most of a start, and a level gives it the same boxes every time, so a built mesh
// (the tile Detour is given) is kept in the cache folder under a digest of everything the build reads:
// the triangles and obstacle boxes, every setting, and the files of the code that builds it (this
// program's and Recast's and Detour's libraries, by path, size and change time). A file is trusted only
// when its own digest, its key and its tile's layout all check out; anything else is built afresh, and
// the mesh is written back only once the scene it belongs to has passed every check (keep()).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/nav/NavMeshCache.h"

class dtNavMesh;
struct rcHeightfield;

namespace bg {

/// An oriented box in world space, the one shape the builder reads.
struct NavBox {
  glm::vec3 center{0.0f};  ///< m
  glm::mat3 axes{1.0f};    ///< columns: the box's unit x, y, z in world
  glm::vec3 half{0.5f};    ///< m, half extents along the axes
};

/// What a mesh is built from.
struct NavMeshInput {
  std::vector<NavBox> ground;     ///< walkable ground
  std::vector<NavBox> obstacles;  ///< solid things standing on it
  float agentRadius = 0.5f;       ///< m: the mesh keeps this far from walls and ledges
  float agentHeight = 2.0f;       ///< m: the head room an agent needs
};

class NavMesh {
 public:
  static constexpr float kCellSize = 0.25f;     ///< m, voxel width
  static constexpr float kCellHeight = 0.125f;  ///< m, voxel height
  static constexpr float kMaxClimb = 0.375f;    ///< m, the highest step an agent walks up
  static constexpr float kMaxSlope = 45.0f;     ///< degrees, the steepest walkable floor
  /// The ground may span at most this many cells along x and along z (512 m at 0.25 m): a stray
  /// gigantic ground box is refused instead of filling memory.
  static constexpr int kMaxCellsPerSide = 2048;
  static constexpr float kMinAgentRadius = 0.05f;  ///< m
  static constexpr float kMaxAgentRadius = 5.0f;   ///< m
  static constexpr float kMinAgentHeight = 0.1f;   ///< m
  static constexpr float kMaxAgentHeight = 10.0f;  ///< m

  /// The result of a build: a mesh, or why there is none.
  struct Result {
    std::unique_ptr<NavMesh> mesh;
    std::string error;  ///< set when `mesh` is empty; a sentence for a level designer
  };
  /// Builds a mesh, or reads the one built from the same input out of the cache folder; never throws
  /// for bad geometry (the error says what is wrong) nor for a missing or damaged cache file.
  /// `into`: a Detour mesh allocated (dtAllocNavMesh) and not yet set up, for the result to be loaded
  /// into at that address, so that queries and a crowd can be made on it while this builds; the
  /// result's mesh then owns it. When no mesh comes out it stays the caller's, blank again.
  static Result build(const NavMeshInput& input, dtNavMesh* into = nullptr);

  /// Where built meshes are kept between runs; empty (the default) keeps none.
  static void setCacheDir(std::filesystem::path dir);
  static const std::filesystem::path& cacheDir();
  /// $XDG_CACHE_HOME/brewgrove, else ~/.cache/brewgrove; empty when neither variable is set.
  static std::filesystem::path defaultCacheDir();
  /// The cache file a mesh built from `input` is kept in (under cacheDir()).
  static std::filesystem::path cacheFile(const NavMeshInput& input);

  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  dtNavMesh& detour() const { return *mesh_; }
  int polygonCount() const { return polygons_; }
  float agentRadius() const { return radius_; }  ///< m, the radius the mesh was eroded by
  float agentHeight() const { return height_; }  ///< m
  glm::vec3 boundsMin() const { return bmin_; }  ///< m, world
  glm::vec3 boundsMax() const { return bmax_; }  ///< m, world
  /// Whether this mesh was read from the cache folder rather than built.
  bool fromCache() const { return fromCache_; }
  /// Writes a freshly built mesh to the cache folder for the next build of the same input (once; a
  /// mesh read from the cache, or with no folder set, writes nothing). A write that fails is dropped:
  /// the next start builds again.
  void keep();

 private:
  NavMesh() = default;
  bool install(unsigned char* data, int size, dtNavMesh* into);
  dtNavMesh* mesh_ = nullptr;
  bool fromCache_ = false;
  std::filesystem::path cacheFile_;        // where keep() writes; empty once written or not to be
  navcache::Digest cacheKey_;              // the digest of the input, written into the file
  std::vector<unsigned char> unwritten_;   // the tile as Detour was given it (it rewrites its copy)
  int polygons_ = 0;
  float radius_ = 0.0f;
  float height_ = 0.0f;
  glm::vec3 bmin_{0.0f};
  glm::vec3 bmax_{0.0f};
};

namespace nav {

/// The cell counts NavMesh::build gives Recast for an input: head room, climb and radius.
struct GridSettings {
  int walkableHeight = 0;
  int walkableClimb = 0;
  int walkableRadius = 0;
};

/// The heightfield NavMesh::build filters, made as it makes it (every box's triangles rasterised, the
/// obstacles filled), into `hf` fresh from rcAllocHeightfield, with the settings it filters by. False
/// when the input makes no mesh or rasterising fails. For the tests of the stages after it.
bool rasterizedInput(const NavMeshInput& input, rcHeightfield& hf, GridSettings& settings);

}  // namespace nav

}  // namespace bg
