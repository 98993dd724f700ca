#pragma once
// The GI debug view's state: the selected renderer and its system, the quantity shown (a debug
// texture type), the debug texture built for them (rebuilt only when its key changes) and the
// optional cycling through every GI renderer on a timer. Draw runs after a camera has rendered;
// with nothing selected it returns at once. Main thread only.
//
//   GIDebugVisualization& view = *GetGIDebugVisualization();
//   view.Cycle(1);      // select the next GI renderer
//   view.Draw();

#include "Runtime/Core/Hashing/Hash128.h"
#include "Runtime/Core/Kernel/BaseTypes.h"

#include <vector>

class Object;
class Texture2D;

struct GIDebugCandidate
{
    Object* renderer;
    Hash128 systemGuid;
};

// The renderers of the lightmap settings' GI scene mapping, in order, with their systems.
void CollectGIDebugCandidates(std::vector<GIDebugCandidate>& candidates);

class GIDebugVisualization
{
public:
    GIDebugVisualization() = default;
    ~GIDebugVisualization();
    GIDebugVisualization(const GIDebugVisualization&) = delete;
    GIDebugVisualization& operator=(const GIDebugVisualization&) = delete;

    void Draw();
    void Cycle(int step);
    void RefreshTexture();

    SInt32 m_Renderer = 0;
    int m_Type = 3;
    Hash128 m_SystemGuid;
    Hash128 m_TextureKey;
    Texture2D* m_Texture = nullptr;
    int m_FilterMode = 0;
    bool m_Cycling = false;
    bool m_Paused = false;
    int m_Index = 0;
    float m_Interval = 2.0F;
    double m_NextSwitchTime = 0.0;
};

// The process's one view (made with the GI module), or null.
bool HasGIDebugVisualization();
GIDebugVisualization* GetGIDebugVisualization();
void CreateGIDebugVisualization();
void DestroyGIDebugVisualization();
