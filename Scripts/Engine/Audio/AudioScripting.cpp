/*
 * Passes audio engine notices on to script callbacks and registers the two script classes that
 * hold them. Configuration handlers are combined in one static delegate shared by the whole
 * program, while each clip keeps its reader and position callbacks in its own fields. The invoking
 * methods copy the delegate to a local, test it and then call it, so a callback that is not set is
 * simply passed over. The registrations at the end supply the names by which the fields and
 * methods are found.
 */
#include "Scripts/Engine/Audio/AudioScripting.h"

#include "Platform/Kestro/ClassBuilder.h"

namespace OrvexEngine
{
AudioSettings::ConfigurationChangeHandler AudioSettings::OnAudioConfigurationChanged;

void AudioSettings::add_OnAudioConfigurationChanged(ConfigurationChangeHandler handler)
{
    // Puts the new handler last and replaces the static value; a notification already running goes
    // on with the copy it took.
    OnAudioConfigurationChanged = ConfigurationChangeHandler::Combine(OnAudioConfigurationChanged, handler);
}

void AudioSettings::remove_OnAudioConfigurationChanged(ConfigurationChangeHandler handler)
{
    OnAudioConfigurationChanged = ConfigurationChangeHandler::Remove(OnAudioConfigurationChanged, handler);
}

void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    // Read once: a handler that adds or removes handlers changes the next notification.
    const ConfigurationChangeHandler handlers = OnAudioConfigurationChanged;
    if (handlers)
        handlers(deviceWasChanged);
}

void AudioClip::InvokePCMReaderCallback_Internal(Kestro::ArrayRef<float> data)
{
    // Tested and called through one copy, so a reader that reassigns the field while it runs does
    // not disturb this call.
    const SampleReaderCallback reader = m_PCMReaderCallback;
    if (reader)
        reader(data);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(std::int32_t position)
{
    const SamplePositionCallback callback = m_PCMSetPositionCallback;
    if (callback)
        callback(position);
}
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::AudioSettings, Kestro::Object, "OrvexEngine.dll", "OrvexEngine", "AudioSettings")
{
    using OrvexEngine::AudioSettings;
    // Private to scripts; the engine still reaches these methods by name.
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.StaticField("OnAudioConfigurationChanged", &AudioSettings::OnAudioConfigurationChanged);
    c.Method<&AudioSettings::add_OnAudioConfigurationChanged>("add_OnAudioConfigurationChanged");
    c.Method<&AudioSettings::remove_OnAudioConfigurationChanged>("remove_OnAudioConfigurationChanged");
    c.Method<&AudioSettings::InvokeOnAudioConfigurationChanged>("InvokeOnAudioConfigurationChanged", kPrivate);
}

KESTRO_CLASS(OrvexEngine::AudioClip, OrvexEngine::Object, "OrvexEngine.dll", "OrvexEngine", "AudioClip")
{
    using OrvexEngine::AudioClip;
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Field("m_PCMReaderCallback", &AudioClip::m_PCMReaderCallback, Kestro::kFieldPrivate);
    c.Field("m_PCMSetPositionCallback", &AudioClip::m_PCMSetPositionCallback, Kestro::kFieldPrivate);
    c.Method<&AudioClip::InvokePCMReaderCallback_Internal>("InvokePCMReaderCallback_Internal", kPrivate);
    c.Method<&AudioClip::InvokePCMSetPositionCallback_Internal>("InvokePCMSetPositionCallback_Internal", kPrivate);
}
