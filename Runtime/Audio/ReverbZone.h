#pragma once
// ReverbZone: a sphere of reverb in the world. Inside its minimum distance the listener hears the
// room's full tail, fading out at its maximum distance. Its room is one of the 27 presets, or,
// past them, its own levels, decay, reflections and reverb settings on top of the "off" room.
//
//   ReverbZone zone(audio);
//   zone.m_ReverbPreset = ReverbZone::kPresetHangar;
//   zone.CreateReverb(position);             // after every start of the mixer
//
// Main thread only; destroy a zone before the mixer stops (ReleaseReverb).

#include "Platform/FMOD/fmod.h"
#include "Runtime/Core/Math/Vector3.h"

class AudioManagerCore;

// The rooms a zone may take, "off" first: generic, padded cell, room, bathroom, living room, stone
// room, auditorium, concert hall, cave, arena, hangar, carpeted hallway, hallway, stone corridor,
// alley, forest, city, mountains, quarry, plain, parking lot, sewer pipe, underwater, drugged,
// dizzy, psychotic.
constexpr int kReverbPresetCount = 27;
const FMOD_REVERB_PROPERTIES& GetReverbPreset(int index);

class ReverbZone
{
public:
    enum
    {
        kPresetOff = 0,
        kPresetGeneric = 1,
        kPresetHangar = 11,
        kPresetUser = kReverbPresetCount,
    };

    explicit ReverbZone(AudioManagerCore& audio);
    ~ReverbZone();
    ReverbZone(const ReverbZone&) = delete;
    ReverbZone& operator=(const ReverbZone&) = delete;

    // Makes the zone's reverb when it has none (nothing while audio is disabled), activates it,
    // routes the effect chain's reverb again, applies the attributes and updates the mixer.
    void CreateReverb(const Vector3f& position);
    // The position and distances, and the properties of the zone's preset or of its own settings.
    void Update(const Vector3f& position);
    // Where the zone is; the manager's frame update and a restart of the mixer use it.
    void SetPosition(const Vector3f& position) { m_Position = position; }
    const Vector3f& GetPosition() const { return m_Position; }
    void ReleaseReverb();
    // The properties the zone's settings give.
    FMOD_REVERB_PROPERTIES GetProperties() const;
    FMOD::Reverb* GetReverb() const { return m_FMODReverb; }

    float m_MinDistance = 10.0F;
    float m_MaxDistance = 15.0F;
    int m_ReverbPreset = kPresetGeneric;
    // The user room (a preset index past the table).
    int m_Room = -1000, m_RoomHF = -100, m_RoomLF = 0;
    float m_DecayTime = 1.49F, m_DecayHFRatio = 0.83F;
    int m_Reflections = -2602;
    float m_ReflectionsDelay = 0.007F;
    int m_Reverb = 200;
    float m_ReverbDelay = 0.011F;
    float m_HFReference = 5000.0F, m_LFReference = 250.0F;
    float m_Diffusion = 100.0F, m_Density = 100.0F;

private:
    void ApplyAttributes(const Vector3f& position);

    AudioManagerCore& m_Audio;
    FMOD::Reverb* m_FMODReverb = nullptr;
    Vector3f m_Position;
};
