#pragma once
// The gamma curve between gamma-space and linear-space colour values (single precision), with its
// linear toe near 0 and a plain 2.2 power above 1.

// x / 12.92 up to 0.04045 (negative values too), ((x + 0.055) / 1.055) ^ 2.4 below 1, 1 at 1,
// x ^ 2.2 above.
float GammaToLinearSpace(float value);
// 0 for 0 and below, v * 12.92 up to 0.0031308, 1.055 * v ^ (1 / 2.4) - 0.055 below 1, 1 at 1,
// v ^ (1 / 2.2) above.
float LinearToGammaSpace(float value);
