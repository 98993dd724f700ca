#pragma once
// What the loading code needs of the procedural-material system: while it has work, the preload
// manager pumps it on the main thread, and a load counts itself among the system's loads in
// progress so that the system knows to generate the materials the load brings. The system installs
// its implementation once it exists; while none is installed there is nothing to pump.

class IProceduralMaterials
{
public:
    // True while work is queued or running.
    virtual bool IsProcessing() = 0;
    // Pumps the system once; stopping is set while the preload manager shuts down.
    virtual void Update(bool stopping) = 0;
    // A load operation started on the loading thread.
    virtual void IncrementLoadsInProgress() = 0;

protected:
    ~IProceduralMaterials() = default;
};

IProceduralMaterials* GetIProceduralMaterials();
void SetIProceduralMaterials(IProceduralMaterials* system);
