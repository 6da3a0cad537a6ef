// The heightfield's filters and its compact form, as Recast's rcFilterLedgeSpans,
// rcFilterWalkableLowHeightSpans and rcBuildCompactHeightfield make them, with the same result to the
// bit: every span's area, and every compact cell, span, connection and area.
//
// Why. Between the rasteriser and the regions, these three walked the heightfield's span lists five
// times a span (each span's own column, then its four neighbours' lists, once more for the low
// ceilings and twice for the compact form), chasing a pointer into the span pools at every step, and
// looked up a table for every neighbour's offset and every connection they set. A level is mostly one
// span per column over big flat ground, so nearly all of that is the chase. filterAndBuildCompact
// walks the lists once, into a flat copy of every column's spans laid out cell after cell, and takes
// both filters and the compact form from that copy, which the neighbour tests then read in order. And
// where a column holds the same spans as its neighbour, as over flat ground nearly every one does, the
// tests against that neighbour are known beforehand to come to nothing (a span's ledge test) or to its
// twin (a link), and are skipped.
//
// Exactness. A span's area only ever goes from walkable to none, and what the filters test of a span
// (its top, the next span's bottom, its neighbours' heights) never changes, so both filters can decide
// every span in one visit and in any order; the compact form then reads the areas they left. The
// connection search keeps Recast's order (the first neighbour span that fits, by its place in its
// column) and its limits: a neighbour further up its column than RC_NOT_CONNECTED - 1 spans is left
// unconnected, and a cell's span count wraps at 8 bits as the library's does.
#pragma once

struct rcContext;
struct rcHeightfield;
struct rcCompactHeightfield;

namespace bg::nav {

/// rcFilterLedgeSpans(ctx, walkableHeight, walkableClimb, hf): a walkable span next to a drop of more
/// than walkableClimb (a cell off the grid counts as one), or whose reachable neighbours' floors differ
/// by more than that, becomes unwalkable.
void filterLedgeSpans(rcContext* ctx, int walkableHeight, int walkableClimb, rcHeightfield& hf);

/// rcFilterWalkableLowHeightSpans(ctx, walkableHeight, hf): a span with no more than walkableHeight of
/// room above it becomes unwalkable.
void filterWalkableLowHeightSpans(rcContext* ctx, int walkableHeight, rcHeightfield& hf);

/// rcBuildCompactHeightfield(ctx, walkableHeight, walkableClimb, hf, chf): the same fields and arrays
/// (from rcAlloc, so rcFreeCompactHeightfield frees them). False when an array could not be allocated.
bool buildCompactHeightfield(rcContext* ctx, int walkableHeight, int walkableClimb, rcHeightfield& hf,
                             rcCompactHeightfield& chf);

/// The three above in that order, with the same heightfield and compact heightfield afterwards, from
/// one walk of the span lists (the three one by one when its scratch memory cannot be had).
bool filterAndBuildCompact(rcContext* ctx, int walkableHeight, int walkableClimb, rcHeightfield& hf,
                           rcCompactHeightfield& chf);

}  // namespace bg::nav
