#include "platform/nav/BuildThreads.h"

#include <Recast.h>

#include <algorithm>
#include <memory>
#include <system_error>

namespace bg::nav {

int BuildThreads::defaultCount() {
  // The other scenes are checked in processes of their own at the same time, each building its mesh,
  // and a thread that is taken off its core holds up the stage it has a piece of: a few threads each
  // leave cores for the rest.
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores / 4u, 1u, 3u));
}

BuildThreads::BuildThreads(int count) {
  const int extra = std::max(count, 1) - 1;
  workers_.reserve(static_cast<std::size_t>(extra));
  for (int i = 0; i < extra; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // the pieces are shared among the threads there are
    }
  }
}

BuildThreads::~BuildThreads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void BuildThreads::take(unsigned long long generation, void* job, Call call, int pieces) {
  unsigned long long n = next_.load(std::memory_order_relaxed);
  for (;;) {
    if (n >> 32 != generation || static_cast<int>(n & 0xffffffffu) >= pieces) return;
    if (!next_.compare_exchange_weak(n, n + 1, std::memory_order_relaxed)) continue;
    call(job, static_cast<int>(n & 0xffffffffu));
    // The last piece done releases the caller, which may then end the job.
    if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == pieces) finished_.notify_all();
    n = next_.load(std::memory_order_relaxed);
  }
}

void BuildThreads::work() {
  unsigned long long seen = 0;
  for (;;) {
    void* job;
    Call call;
    int pieces;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      job = job_, call = call_, pieces = pieces_;
    }
    take(seen & 0xffffffffu, job, call, pieces);
  }
}

void BuildThreads::run(int pieces, void* job, Call call) {
  if (pieces <= 0) return;
  if (workers_.empty() || pieces == 1) {
    for (int i = 0; i < pieces; ++i) call(job, i);
    return;
  }
  unsigned long long generation;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    generation = ++generation_ & 0xffffffffu;
    job_ = job, call_ = call, pieces_ = pieces;
    finished_.store(0, std::memory_order_relaxed);
    next_.store(generation << 32, std::memory_order_release);
  }
  wake_.notify_all();
  take(generation, job, call, pieces);
  // Workers still asleep need not wake for this job: only the pieces taken must be done, and a
  // worker that wakes later finds the job's number changed before it can take one.
  for (int f = finished_.load(std::memory_order_acquire); f != pieces; f = finished_.load(std::memory_order_acquire))
    finished_.wait(f, std::memory_order_acquire);
}

// ---------------------------------------------------------------------------------------------------
// The detail mesh

namespace {

struct DetailFree {
  void operator()(rcPolyMeshDetail* d) const { rcFreePolyMeshDetail(d); }
};

// Polygons [begin, end) of `mesh` as a mesh of their own, on the same vertices and arrays. Recast's
// detail build of it is the full build's detail of those polygons: it reads a polygon, its region and
// the compact heightfield, and numbers vertices and triangles from its first polygon.
struct PolygonRun {
  rcPolyMesh view;
  PolygonRun(const rcPolyMesh& mesh, int begin, int end) {
    const int nvp = mesh.nvp;
    view.verts = mesh.verts;
    view.polys = mesh.polys + static_cast<std::ptrdiff_t>(begin) * nvp * 2;
    view.regs = mesh.regs + begin;
    view.flags = mesh.flags ? mesh.flags + begin : nullptr;
    view.areas = mesh.areas + begin;
    view.nverts = mesh.nverts;
    view.npolys = end - begin;
    view.maxpolys = end - begin;
    view.nvp = nvp;
    rcVcopy(view.bmin, mesh.bmin);
    rcVcopy(view.bmax, mesh.bmax);
    view.cs = mesh.cs;
    view.ch = mesh.ch;
    view.borderSize = mesh.borderSize;
    view.maxEdgeError = mesh.maxEdgeError;
  }
  ~PolygonRun() {
    // The arrays are the full mesh's: its own destructor frees them.
    view.verts = view.polys = view.regs = view.flags = nullptr;
    view.areas = nullptr;
  }
  PolygonRun(const PolygonRun&) = delete;
  PolygonRun& operator=(const PolygonRun&) = delete;
};

// Polygons cost about their bounding rectangle: the height data is gathered over it and the samples
// are laid over it. The constant stands for a polygon's fixed work (its hull, triangulation, flags).
std::vector<long long> polygonCosts(const rcPolyMesh& mesh) {
  std::vector<long long> cost(static_cast<std::size_t>(mesh.npolys));
  const int nvp = mesh.nvp;
  for (int i = 0; i < mesh.npolys; ++i) {
    const unsigned short* p = &mesh.polys[static_cast<std::ptrdiff_t>(i) * nvp * 2];
    int xmin = 0xffff, xmax = 0, zmin = 0xffff, zmax = 0;
    for (int j = 0; j < nvp && p[j] != RC_MESH_NULL_IDX; ++j) {
      const unsigned short* v = &mesh.verts[p[j] * 3];
      xmin = std::min(xmin, static_cast<int>(v[0]));
      xmax = std::max(xmax, static_cast<int>(v[0]));
      zmin = std::min(zmin, static_cast<int>(v[2]));
      zmax = std::max(zmax, static_cast<int>(v[2]));
    }
    const long long area = xmax >= xmin && zmax >= zmin ? static_cast<long long>(xmax - xmin + 2) * (zmax - zmin + 2) : 0;
    cost[static_cast<std::size_t>(i)] = area + 64;
  }
  return cost;
}

}  // namespace

bool buildPolyMeshDetail(rcContext* ctx, const rcPolyMesh& mesh, const rcCompactHeightfield& chf, float sampleDist,
                         float sampleMaxError, rcPolyMeshDetail& dmesh, BuildThreads& threads) {
  // Several runs a thread, so that one slow run does not hold up the rest; each run costs a little
  // set-up, so not many more.
  constexpr int kRunsPerThread = 3;
  constexpr int kMinPolygonsPerRun = 8;
  const int runs = std::min(threads.count() * kRunsPerThread, mesh.npolys / kMinPolygonsPerRun);
  if (runs <= 1 || mesh.nverts == 0)
    return rcBuildPolyMeshDetail(ctx, mesh, chf, sampleDist, sampleMaxError, dmesh);

  // Runs of polygons in order, of about equal cost.
  const std::vector<long long> cost = polygonCosts(mesh);
  long long total = 0;
  for (long long c : cost) total += c;
  std::vector<int> first(static_cast<std::size_t>(runs) + 1, mesh.npolys);
  first[0] = 0;
  {
    long long sum = 0;
    int run = 1;
    for (int i = 0; i < mesh.npolys && run < runs; ++i) {
      sum += cost[static_cast<std::size_t>(i)];
      while (run < runs && sum * runs >= total * run) first[static_cast<std::size_t>(run++)] = i + 1;
    }
  }

  std::vector<std::unique_ptr<rcPolyMeshDetail, DetailFree>> parts(static_cast<std::size_t>(runs));
  std::vector<char> built(static_cast<std::size_t>(runs), 0);
  threads.run(runs, [&](int r) {
    const int begin = first[static_cast<std::size_t>(r)], end = first[static_cast<std::size_t>(r) + 1];
    if (begin >= end) {
      built[static_cast<std::size_t>(r)] = 1;
      return;
    }
    rcPolyMeshDetail* part = rcAllocPolyMeshDetail();
    if (!part) return;
    parts[static_cast<std::size_t>(r)].reset(part);
    // A context of its own: Recast's logs and timers are not made to be shared between threads (the
    // game's build logs nothing).
    rcContext local(false);
    PolygonRun run(mesh, begin, end);
    built[static_cast<std::size_t>(r)] =
        rcBuildPolyMeshDetail(&local, run.view, chf, sampleDist, sampleMaxError, *part) ? 1 : 0;
  });
  for (char ok : built)
    if (!ok) return false;

  std::vector<rcPolyMeshDetail*> list;
  for (auto& p : parts)
    if (p) list.push_back(p.get());
  return rcMergePolyMeshDetails(ctx, list.data(), static_cast<int>(list.size()), dmesh);
}

}  // namespace bg::nav
