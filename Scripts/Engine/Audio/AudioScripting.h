#pragma once
// The audio's script face: the three script methods the audio engine calls by name.
//   - OrvexEngine.AudioSettings::InvokeOnAudioConfigurationChanged (static, the flag whether the
//     output device changed): the handlers of the static OnAudioConfigurationChanged event, in the
//     order they were added;
//   - OrvexEngine.AudioClip::InvokePCMReaderCallback_Internal (the buffer to fill) and
//     ::InvokePCMSetPositionCallback_Internal (the read position): the clip's sample-reader and
//     sample-position callbacks, when set; otherwise nothing (the buffer stays as the engine passed
//     it).
// An exception a callback throws travels back to the engine's invocation, which logs it.
//
//   AudioSettings::add_OnAudioConfigurationChanged(handler);
//   clip->m_PCMReaderCallback = AudioClip::SampleReaderCallback::New([](Kestro::ArrayRef<float> data) { ... });

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Delegate.h"
#include "Scripts/Engine/Core/EngineObject.h"

#include <cstdint>

namespace OrvexEngine
{
struct AudioSettings : Kestro::Object
{
    typedef Kestro::DelegateRef<void(bool)> ConfigurationChangeHandler;

    // The event's handlers, combined (null when none).
    static ConfigurationChangeHandler OnAudioConfigurationChanged;
    static void add_OnAudioConfigurationChanged(ConfigurationChangeHandler handler);
    static void remove_OnAudioConfigurationChanged(ConfigurationChangeHandler handler);

    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
};

// The wrapper of an engine audio clip.
struct AudioClip : Object
{
    typedef Kestro::DelegateRef<void(Kestro::ArrayRef<float>)> SampleReaderCallback;
    typedef Kestro::DelegateRef<void(std::int32_t)> SamplePositionCallback;

    SampleReaderCallback m_PCMReaderCallback;
    SamplePositionCallback m_PCMSetPositionCallback;

    void InvokePCMReaderCallback_Internal(Kestro::ArrayRef<float> data);
    void InvokePCMSetPositionCallback_Internal(std::int32_t position);
};
} // namespace OrvexEngine
