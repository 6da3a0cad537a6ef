// The watershed partition of the walkable area into regions, as Recast's rcBuildRegions makes it and
// with the same result: every span's region, the field's region count and border size, and the same
// warning about overlapping regions.
//
// Why. The library's partition walks down the distance field two levels at a time and, at each,
// grows the regions it has up to eight steps into the cells the level uncovers, then floods a new
// region from every cell still left. Its growing pass goes over every uncovered cell at each of the
// eight steps, also those no region is near yet, and it sorts the whole field into its level stacks
// again every eight levels; on a level's ground that was the largest stage of the mesh build. Here
// the field is sorted by level once, a growing step after the first looks only at the cells beside
// the ones the step before took, and a flood checks each cell once.
//
// What makes this exact. A growing step decides every cell from the regions as they were when the
// step began (the library writes its choices back only at the end of the step), so the cells a step
// takes and what they take do not depend on the order they are looked at. A flood's test of a cell
// looks only at regions other than its own, which do not change while it runs, so a flood always
// ends on the cells reachable from its seed through cells that pass the test, whatever its order. The
// order that does matter, the order the seeds are tried in (it decides the region numbers and which
// flood reaches a cell first), is the library's: the cells of the newest level in the field's order,
// then those left over from the level above, and so on up to the cells sorted at the last full sort,
// in the field's order. The merging and filtering of the regions afterwards follows the library step
// by step. A field whose spans are not laid out cell by cell in rows, as the library's compact
// builder lays them out, goes to the library itself.
#pragma once

struct rcContext;
struct rcCompactHeightfield;

namespace bg::nav {

/// rcBuildRegions(ctx, chf, borderSize, minRegionArea, mergeRegionArea) with the same field
/// afterwards: each span's reg, chf.maxRegions and chf.borderSize. False when memory runs out or the
/// region numbers overflow, with the spans' regions unchanged, as the library leaves them.
bool buildRegions(rcContext* ctx, rcCompactHeightfield& chf, int borderSize, int minRegionArea, int mergeRegionArea);

}  // namespace bg::nav
