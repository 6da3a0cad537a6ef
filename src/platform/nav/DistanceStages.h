// Eroding the walkable area by the agent radius, and the distance field the watershed regions grow
// in, as Recast's rcErodeWalkableArea and rcBuildDistanceField compute them and with the same result
// in every span: the same areas, the same distances, the same largest distance.
//
// Why. Both walk the compact heightfield three or four times, and each step to a neighbour decodes the
// span's packed connection, looks up the direction's offsets and reads the neighbour cell's first span,
// again for the diagonals; on a level's big flat ground that was a sixth of the mesh build. Here the
// connections are decoded once for every pass of both stages: a level's ground has one span a cell,
// so its field is seen as a grid with a border of empty cells, a neighbour a fixed step away and its
// connection one bit of a byte a cell; any other field gets a table of each span's four neighbours.
// The edge marking is done as each span is reached in the first pass, and the erosion's threshold as
// each span gets its last value in the second.
//
// Both distances are chamfer distances (2 a straight step, 3 a diagonal one, diagonals reached
// through the straight neighbour's connection: left then down, down then right, and so on), and the
// order of the passes and the paths to the diagonals decide the values, so these follow the library's
// order and paths exactly. A field whose spans are not laid out cell by cell in rows, as the library's
// compact builder lays them out, goes to the library itself.
#pragma once

struct rcContext;
struct rcCompactHeightfield;

namespace bg::nav {

/// rcErodeWalkableArea(ctx, radius, chf) with the same field afterwards: every span within `radius`
/// cells (chamfer distance under radius * 2, that product taken as an unsigned char as the library
/// does) of a null span or of the field's edge becomes null. False, with the field unchanged, when
/// memory runs out.
bool erodeWalkableArea(rcContext* ctx, int radius, rcCompactHeightfield& chf);

/// rcBuildDistanceField(ctx, chf) with the same field afterwards: chf.dist (allocated with rcAlloc and
/// owned by the field, an earlier one freed first, as the library does) holds each span's blurred
/// chamfer distance to the nearest edge of its area, and chf.maxDistance the largest distance before
/// the blur. False when memory runs out; chf.dist is then null.
bool buildDistanceField(rcContext* ctx, rcCompactHeightfield& chf);

/// erodeWalkableArea then buildDistanceField, with the same result, looking the neighbours up once
/// for both (the erosion changes areas, never connections). False when memory runs out: the field is
/// then unchanged, or eroded with chf.dist null when the distance field found none.
bool erodeAndBuildDistanceField(rcContext* ctx, int radius, rcCompactHeightfield& chf);

}  // namespace bg::nav
