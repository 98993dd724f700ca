#pragma once
// What culling one camera produced for its render: the render manager makes one per camera and
// frame, culling fills it (with jobs of its own) and rendering reads it. Destroying it waits for
// those jobs.

struct CullResults
{
    CullResults() = default;
    ~CullResults() { SyncJobs(); }
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // Waits for the culling jobs; none are started yet.
    void SyncJobs() {}
};
