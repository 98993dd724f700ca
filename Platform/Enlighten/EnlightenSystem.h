#pragma once
// A GI system as the kit's update manager holds it: its precomputed data, the five output
// textures the kit writes into (output 1 is the directional one) and which outputs were written
// since the owner last looked. The owner derives from CpuSystem to give the kit its textures.

#include "Platform/Enlighten/EnlightenData.h"
#include "Platform/Enlighten/EnlightenGpuTextures.h"

namespace Enlighten
{
enum
{
    kSystemOutputCount = 5
};

class BaseSystem
{
public:
    virtual ~BaseSystem() = default;

    // Systems live in the kit's memory, whoever derives from them.
    static void* operator new(size_t size) { return GEO_ALLOCATE(size, 16, "CpuSystem"); }
    static void operator delete(void* pointer) { GEO_FREE(pointer, "CpuSystem"); }

    Geo::GeoGuid m_Guid;
    Geo::GeoGuid m_EnvironmentGuid;
    bool m_EnvironmentChanged = false;
};

class CpuSystemCommon : public BaseSystem
{
public:
    const RadSystemCore* m_RadiosityCore = nullptr;
    const InputWorkspace* m_InputWorkspace = nullptr;
    const VisibilityData* m_Visibility = nullptr;
};

class CpuSystem : public CpuSystemCommon
{
public:
    CpuSystem(const RadSystemCore* core, const InputWorkspace* workspace, const VisibilityData* visibility)
    {
        m_RadiosityCore = core;
        m_InputWorkspace = workspace;
        m_Visibility = visibility;
        if (core != nullptr)
            m_Guid = core->guid;
    }
    ~CpuSystem() override = default;

    // The kit asks for the texture of one output, in a format of its own.
    virtual IGpuTexture* CreateOutputTexture(int outputIndex, int format) = 0;
    // The kit wrote the outputs whose flags are set.
    virtual void MarkOutputsUpdated() = 0;

    IGpuTexture* m_OutputTextures[kSystemOutputCount] = {};
    bool m_OutputWritten[kSystemOutputCount] = {};
};
}
