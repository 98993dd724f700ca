#pragma once
// Pieces of the blit shared between its files.

class RasterView;

// Converts the overlapping min(width) x min(height) corner of the source into the destination's
// format; nothing when no converter exists between the two formats.
void ConvertImageRows(const RasterView& destination, const RasterView& source);

// Mode 3 of BlitImage: the resampling filters (Mitchell when an axis shrinks, cubic B-spline when
// it grows), clamped at the edges. Both images are non-empty.
void BlitHighQuality(const RasterView& destination, const RasterView& source, bool sRGB);
