#pragma once
// The player's side of applying a quality level: the screen re-applies its resolution when the
// antialiasing or the vertical sync change, and the asynchronous texture upload reads its time
// slice and buffer size from the level in use each frame, and the level-of-detail selection takes
// the level's bias and maximum level. The level's texture filtering and texture mip limit are only
// kept (GetQualityTargetsState): the texture objects' own settings do not follow them.
//   InstallPlayerQualityTargets();     // engine start-up
//   UninstallPlayerQualityTargets();   // engine cleanup

void InstallPlayerQualityTargets();
void UninstallPlayerQualityTargets();

// What the last applied level pushed.
struct QualityTargetsState
{
    int anisotropicFilteringMode = 0;
    int globalMipLimit = 0;
    float lodBias = 1.0F;
    int maximumLODLevel = 0;
};
const QualityTargetsState& GetQualityTargetsState();
