/*
 * Keeps a device's frame counters and works out the bytes its screen buffers take.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <algorithm>
#include <cstring>

// The initial screenBytes agrees with the formula in SetScreenParams: 64 x 64 x (4 + 1 x (4 + 4))
// = 49152, which is 0xC000.
GfxDeviceStats::GfxDeviceStats()
    : counters(), screenWidth(64), screenHeight(64), frontBufferBPP(4), backBufferBPP(4), depthBPP(4),
      antiAliasingSamples(0), screenBytes(0xC000), resources(), renderStartTime(0.0), renderTime(0.0F),
      workerTime(0.0F), timing(false)
{
}

void GfxDeviceStats::SetScreenParams(int width, int height, int backBPP, int frontBPP, int depth, int samples)
{
    screenWidth = width;
    screenHeight = height;
    if (backBPP >= 0)
        backBufferBPP = backBPP;
    if (frontBPP >= 0)
        frontBufferBPP = frontBPP;
    if (depth >= 0)
        depthBPP = depth;
    if (samples >= 0)
        antiAliasingSamples = samples;
    screenBytes =
        screenWidth * screenHeight * (frontBufferBPP + std::max(antiAliasingSamples, 1) * (backBufferBPP + depthBPP));
}

void GfxDeviceStats::ResetFrame()
{
    counters = GfxDeviceFrameCounters();
    resources = GfxDeviceResourceCounters();
}

void GfxDeviceStats::ResetPartial()
{
    // The first two further counters survive until ResetFrame.
    for (int i = 2; i < 7; ++i)
        counters.further[i] = 0;
    renderTime = 0.0F;
}

// Screen figures, renderStartTime and timing are left alone, so the target keeps its own screen
// and running measurement.
void GfxDeviceStats::CopyCountersFrom(const GfxDeviceStats& other)
{
    counters = other.counters;
    resources = other.resources;
    renderTime = other.renderTime;
    workerTime = other.workerTime;
}
