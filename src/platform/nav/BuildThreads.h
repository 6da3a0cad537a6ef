// A few threads for the independent work of one navigation mesh build, and the stages that use them.
//
// Why. A cold start builds each scene's mesh on the way to its first frame, on one core of many. Some
// of the build is made of pieces that read only what earlier stages left and write only their own
// output: the detail mesh of each polygon, for one. Those pieces run here on a few threads, started
// once for the build (starting one costs about as much as the detail of a dozen polygons).
//
// Exactness. The split never depends on timing: the pieces are fixed before any thread starts, each
// writes only its own output, and the outputs are joined in order on the calling thread, so the result
// is byte for byte what one thread makes. When threads cannot be had, every piece runs on the caller.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct rcContext;
struct rcPolyMesh;
struct rcCompactHeightfield;
struct rcPolyMeshDetail;

namespace bg::nav {

class BuildThreads {
 public:
  /// How many threads a build uses, its own included, unless told otherwise.
  static int defaultCount();

  /// The calling thread and up to `count - 1` more; fewer when the system will not start them.
  explicit BuildThreads(int count = defaultCount());
  ~BuildThreads();
  BuildThreads(const BuildThreads&) = delete;
  BuildThreads& operator=(const BuildThreads&) = delete;

  /// Threads that take pieces of a job, the caller's own included.
  int count() const { return static_cast<int>(workers_.size()) + 1; }

  /// Calls job(i) once for every i in [0, pieces), on any of the threads, and returns when all calls
  /// have returned. The job must not throw.
  template <class Job>
  void run(int pieces, Job&& job) {
    run(pieces, &job, [](void* j, int i) { (*static_cast<Job*>(j))(i); });
  }

 private:
  using Call = void (*)(void*, int);
  void run(int pieces, void* job, Call call);
  void work();
  // Takes pieces of job `generation` until none is left, and says how many it finished.
  void take(unsigned long long generation, void* job, Call call, int pieces);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // Guarded by mutex_: the job in hand and its number, and whether the threads should stop.
  void* job_ = nullptr;
  Call call_ = nullptr;
  int pieces_ = 0;
  unsigned long long generation_ = 0;
  bool stop_ = false;
  // The job's number in the high half and its next piece in the low half: a worker that wakes after
  // its job is over finds a different number and takes nothing of the next one.
  std::atomic<unsigned long long> next_{0};
  std::atomic<int> finished_{0};
};

/// rcBuildPolyMeshDetail(ctx, mesh, chf, sampleDist, sampleMaxError, dmesh), the polygons shared out
/// in runs among the threads and the runs' details joined in polygon order: the same arrays to the
/// byte. False when any run fails, as Recast's call fails.
bool buildPolyMeshDetail(rcContext* ctx, const rcPolyMesh& mesh, const rcCompactHeightfield& chf, float sampleDist,
                         float sampleMaxError, rcPolyMeshDetail& dmesh, BuildThreads& threads);

}  // namespace bg::nav
