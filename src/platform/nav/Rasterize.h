// Rasterising the colliders' triangles into Recast's heightfield, as rcRasterizeTriangles does it and
// with the same result span for span, only without clipping a flat triangle into every cell it covers.
//
// Why. A level's ground is a few large boxes, and Recast clips each of their top and bottom triangles
// against every row and then every cell of a row, which took over a quarter of a level's mesh build.
// A flat (horizontal) triangle adds the same span to every cell it covers, so all that the
// cell-by-cell clipping decides is which cells those are; that follows from the row polygons alone,
// which are clipped exactly as Recast clips them, with only the cells near a row polygon's corners
// clipped one by one (see Rasterize.cpp). Every other triangle goes to Recast itself.
//
// Order matters: where spans meet in a cell, Recast merges them and the area that wins depends on
// which came first, so triangles are taken in the given order and each one's spans are added in
// Recast's order (row by row, each row from low x to high x).
#pragma once

struct rcContext;
struct rcHeightfield;

namespace bg::nav {

class BuildThreads;

/// rcRasterizeTriangles(ctx, verts, nv, tris, areas, nt, hf, flagMergeThr) with the same heightfield
/// afterwards: the same spans, heights and areas in every cell. False when a span could not be
/// allocated (the heightfield then holds what was added up to there, as with Recast).
bool rasterizeTriangles(rcContext* ctx, const float* verts, int nv, const int* tris, const unsigned char* areas, int nt,
                        rcHeightfield& hf, int flagMergeThr);

/// The same on `threads`, each taking bands of rows: every triangle clipped to a band in triangle order,
/// so that each cell gets its spans in the same order and merges them the same way, and the heightfield
/// comes out as from one thread. Each band takes its spans from pools of its own, which the heightfield
/// is given afterwards (rcFreeHeightField frees them with the rest). False when a span could not be
/// allocated (the heightfield then holds some of the spans and frees them all).
bool rasterizeTriangles(rcContext* ctx, const float* verts, int nv, const int* tris, const unsigned char* areas, int nt,
                        rcHeightfield& hf, int flagMergeThr, BuildThreads& threads);

/// The same, for flat triangles only: what rcRasterizeTriangles would add for the triangle (v0, v1, v2)
/// whose corners have one height. Exposed for the tests.
bool rasterizeFlatTriangle(rcContext* ctx, const float* v0, const float* v1, const float* v2, unsigned char area,
                           rcHeightfield& hf, int flagMergeThr);

}  // namespace bg::nav
