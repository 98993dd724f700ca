/*
 * Keeps one mixer reverb matched to a zone's place and settings. Construction only registers the
 * zone with the manager; CreateReverb makes the mixer object, and Update then pushes position,
 * distances and room to it through ApplyAttributes. The handle m_FMODReverb decides what each step
 * does: while it is null there is nothing to update or release, and only then does CreateReverb
 * make a reverb. After a mixer restart, ReleaseReverb therefore has to clear the old handle before
 * CreateReverb is called again.
 */
#include "Runtime/Audio/ReverbZone.h"

#include "Runtime/Audio/AudioManagerCore.h"
#include "Runtime/Audio/FMODErrors.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

namespace ReverbZoneDetail
{
// Instance, environment, environment diffusion, room, room HF, room LF, decay time, decay HF and LF
// ratios, reflections, reflections delay, reverb, reverb delay, modulation time and depth, HF and
// LF reference, diffusion, density, flags.
const FMOD_REVERB_PROPERTIES kPresets[kReverbPresetCount] = {
    {0,      -1,  1.00F,  -10000, -10000, 0,       1.00F,  1.00F, 1.0F, -2602,
     0.007F, 200, 0.011F, 0.25F,  0.000F, 5000.0F, 250.0F, 0.0F,  0.0F, 0x33f},
    {0,      0,   1.00F,  -1000, -100,   0,       1.49F,  0.83F,  1.0F,   -2602,
     0.007F, 200, 0.011F, 0.25F, 0.000F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x3f},
    {0,      1,   1.00F,  -1000, -6000,  0,       0.17F,  0.10F,  1.0F,   -1204,
     0.001F, 207, 0.002F, 0.25F, 0.000F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x3f},
    {0,      2,  1.00F,  -1000, -454,   0,       0.40F,  0.83F,  1.0F,   -1646,
     0.002F, 53, 0.003F, 0.25F, 0.000F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x3f},
    {0,      3,    1.00F,  -1000, -1200,  0,       1.49F,  0.54F,  1.0F,  -370,
     0.007F, 1030, 0.011F, 0.25F, 0.000F, 5000.0F, 250.0F, 100.0F, 60.0F, 0x3f},
    {0,      4,     1.00F,  -1000, -6000,  0,       0.50F,  0.10F,  1.0F,   -1376,
     0.003F, -1104, 0.004F, 0.25F, 0.000F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x3f},
    {0,      5,  1.00F,  -1000, -300,   0,       2.31F,  0.64F,  1.0F,   -711,
     0.012F, 83, 0.017F, 0.25F, 0.000F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x3f},
    {0,      6,    1.00F,  -1000, -476,   0,       4.32F,  0.59F,  1.0F,   -789,
     0.020F, -289, 0.030F, 0.25F, 0.000F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x3f},
    {0,      7,  1.00F,  -1000, -500,   0,       3.92F,  0.70F,  1.0F,   -1230,
     0.020F, -2, 0.029F, 0.25F, 0.000F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x3f},
    {0,      8,    1.00F,  -1000, 0,      0,       2.91F,  1.30F,  1.0F,   -602,
     0.015F, -302, 0.022F, 0.25F, 0.000F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x1f},
    {0,      9,  1.00F,  -1000, -698,   0,       7.24F,  0.33F,  1.0F,   -1166,
     0.020F, 16, 0.030F, 0.25F, 0.000F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x3f},
    {0,      10,  1.00F,  -1000, -1000,  0,       10.05F, 0.23F,  1.0F,   -602,
     0.020F, 198, 0.030F, 0.25F, 0.000F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x3f},
    {0,      11,    1.00F,  -1000, -4000,  0,       0.30F,  0.10F,  1.0F,   -1831,
     0.002F, -1630, 0.030F, 0.25F, 0.000F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x3f},
    {0,      12,  1.00F,  -1000, -300,   0,       1.49F,  0.59F,  1.0F,   -1219,
     0.007F, 441, 0.011F, 0.25F, 0.000F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x3f},
    {0,      13,  1.00F,  -1000, -237,   0,       2.70F,  0.79F,  1.0F,   -1214,
     0.013F, 395, 0.020F, 0.25F, 0.000F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x3f},
    {0,      14, 0.30F,  -1000,  -270,   0,       1.49F,  0.86F,  1.0F,   -1204,
     0.007F, -4, 0.011F, 0.125F, 0.950F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x3f},
    {0,      15,   0.30F,  -1000,  -3300,  0,       1.49F,  0.54F, 1.0F,   -2560,
     0.162F, -229, 0.088F, 0.125F, 1.000F, 5000.0F, 250.0F, 79.0F, 100.0F, 0x3f},
    {0,      16,    0.50F,  -1000,  -800,   0,       1.49F,  0.67F, 1.0F,   -2273,
     0.007F, -1691, 0.011F, 0.250F, 0.000F, 5000.0F, 250.0F, 50.0F, 100.0F, 0x3f},
    {0,      17,    0.27F,  -1000,  -2500,  0,       1.49F,  0.21F, 1.0F,   -2780,
     0.300F, -1434, 0.100F, 0.250F, 1.000F, 5000.0F, 250.0F, 27.0F, 100.0F, 0x1f},
    {0,      18,  1.00F,  -1000,  -1000,  0,       1.49F,  0.83F,  1.0F,   -10000,
     0.061F, 500, 0.025F, 0.125F, 0.700F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x3f},
    {0,      19,    0.21F,  -1000,  -2000,  0,       1.49F,  0.50F, 1.0F,   -2466,
     0.179F, -1926, 0.100F, 0.250F, 1.000F, 5000.0F, 250.0F, 21.0F, 100.0F, 0x3f},
    {0,      20,    1.00F,  -1000,  0,      0,       1.65F,  1.50F,  1.0F,   -1363,
     0.008F, -1153, 0.012F, 0.250F, 0.000F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x1f},
    {0,      21,   0.80F,  -1000,  -1000,  0,       2.81F,  0.14F, 1.0F,  429,
     0.014F, 1023, 0.021F, 0.250F, 0.000F, 5000.0F, 250.0F, 80.0F, 60.0F, 0x3f},
    {0,      22,   1.00F,  -1000,  -4000,  0,       1.49F,  0.10F,  1.0F,   -449,
     0.007F, 1700, 0.011F, 1.180F, 0.348F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x3f},
    {0,      23,  0.50F,  -1000,  0,      0,       8.39F,  1.39F,  1.0F,   -115,
     0.002F, 985, 0.030F, 0.250F, 1.000F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x1f},
    {0,      24,   0.60F,  -1000,  -400,   0,       17.23F, 0.56F,  1.0F,   -1713,
     0.020F, -613, 0.030F, 0.250F, 0.810F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x1f},
    {0,      25,  0.50F,  -1000,  -151,   0,       7.56F,  0.91F,  1.0F,   -626,
     0.020F, 774, 0.030F, 0.250F, 4.000F, 5000.0F, 250.0F, 100.0F, 100.0F, 0x1f},
};
} // namespace ReverbZoneDetail

// The reference points into the constant table and stays valid for the whole run. An index outside
// 0 to 26, such as -1 or 27, gives row 0, the off room. A row's environment is its index less one,
// so index 11 gives the row with environment 10.
const FMOD_REVERB_PROPERTIES& GetReverbPreset(int index)
{
    return ReverbZoneDetail::kPresets[index >= 0 && index < kReverbPresetCount ? index : 0];
}

// The manager is handed this object's address, so it must outlive the zone, whose destructor still
// calls it. No reverb exists yet.
ReverbZone::ReverbZone(AudioManagerCore& audio) : m_Audio(audio)
{
    m_Audio.AddReverbZone(this);
}

ReverbZone::~ReverbZone()
{
    m_Audio.RemoveReverbZone(this);
    ReleaseReverb();
}

FMOD_REVERB_PROPERTIES ReverbZone::GetProperties() const
{
    // The range is tested here because GetReverbPreset would turn the user index 27 into the off
    // room. An index outside the table, negative ones included, falls through to the zone's own
    // settings.
    if (m_ReverbPreset >= 0 && m_ReverbPreset < kReverbPresetCount)
        return GetReverbPreset(m_ReverbPreset);
    // The off row supplies what the zone has no field for: environment, environment diffusion, LF
    // decay ratio, modulation and flags. Its room level of -10000 has to be overwritten below, or
    // the user room would keep the off level.
    FMOD_REVERB_PROPERTIES properties = GetReverbPreset(kPresetOff);
    properties.Room = m_Room;
    properties.RoomHF = m_RoomHF;
    properties.RoomLF = m_RoomLF;
    properties.DecayTime = m_DecayTime;
    properties.DecayHFRatio = m_DecayHFRatio;
    properties.Reflections = m_Reflections;
    properties.ReflectionsDelay = m_ReflectionsDelay;
    properties.Reverb = m_Reverb;
    properties.ReverbDelay = m_ReverbDelay;
    properties.HFReference = m_HFReference;
    properties.LFReference = m_LFReference;
    properties.Diffusion = m_Diffusion;
    properties.Density = m_Density;
    return properties;
}

void ReverbZone::CreateReverb(const Vector3f& position)
{
    // Stored before the early return, so a zone placed while audio is disabled still has its
    // position for a later start.
    m_Position = position;
    FMOD::System* system = m_Audio.GetFMODSystem();
    // When a reverb already exists, a repeat call changes nothing in the mixer; Update is what
    // moves it.
    if (system == nullptr || m_FMODReverb != nullptr)
        return;
    FMOD_RESULT result = system->createReverb(&m_FMODReverb);
    if (result != FMOD_OK)
    {
        ErrorString(FMOD_ErrorString(result));
        // Null makes Update and ReleaseReverb skip the mixer, and lets a later CreateReverb try
        // again.
        m_FMODReverb = nullptr;
        return;
    }
    // FMOD_ASSERT only logs, so a failure in one of these steps does not stop the ones after it.
    FMOD_ASSERT(m_FMODReverb->setActive(true));
    m_Audio.RerouteReverb();
    ApplyAttributes(position);
    FMOD_ASSERT(system->update());
}

void ReverbZone::Update(const Vector3f& position)
{
    m_Position = position;
    if (m_FMODReverb != nullptr)
        ApplyAttributes(position);
}

// Needs a non-null m_FMODReverb, which both callers check first. The settings are read afresh on
// each call, so a changed public field reaches the mixer with the next Update.
void ReverbZone::ApplyAttributes(const Vector3f& position)
{
    const FMOD_VECTOR at{position.x, position.y, position.z};
    FMOD_ASSERT(m_FMODReverb->set3DAttributes(&at, m_MinDistance, m_MaxDistance));
    const FMOD_REVERB_PROPERTIES properties = GetProperties();
    FMOD_ASSERT(m_FMODReverb->setProperties(&properties));
}

void ReverbZone::ReleaseReverb()
{
    if (m_FMODReverb == nullptr)
        return;
    // A mixer that stopped has freed its reverbs already: the handle answers as invalid.
    const FMOD_RESULT result = m_FMODReverb->release();
    // FMOD_ASSERT would log an invalid handle too, so the result is tested by hand.
    if (result != FMOD_OK && result != FMOD_ERR_INVALID_HANDLE)
        LogFMODCallFailure(__FILE__, __LINE__, "m_FMODReverb->release()", result);
    // Cleared whatever release answered, so a second call does nothing.
    m_FMODReverb = nullptr;
}
