#pragma once
// The audio manager, the audio components and the clip classes belong to the audio library, which the object model's
// test program does not link. Its tests still count every class of the engine list as registered, so the program
// registers these stand-ins under the classes' IDs and names. Include it in one source of the program only (it defines
// the class's registration function).

#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/NamedObject.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"

namespace ObjectsTestStandIns
{
class AudioManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
    explicit AudioManager(MemoryLabel label) : GlobalGameManager(label) {}
};

class AudioBehaviour : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)
    explicit AudioBehaviour(MemoryLabel label) : Behaviour(label) {}
};

class AudioListener : public AudioBehaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
    explicit AudioListener(MemoryLabel label) : AudioBehaviour(label) {}
};

class AudioSource : public AudioBehaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
    explicit AudioSource(MemoryLabel label) : AudioBehaviour(label) {}
};

class ReverbZone : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(ReverbZone, Behaviour)
    explicit ReverbZone(MemoryLabel label) : Behaviour(label) {}
};

class AudioFilter : public AudioBehaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioFilter, AudioBehaviour)
    explicit AudioFilter(MemoryLabel label) : AudioBehaviour(label) {}
};

class AudioLowPassFilter : public AudioFilter
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioLowPassFilter, AudioFilter)
    explicit AudioLowPassFilter(MemoryLabel label) : AudioFilter(label) {}
};

class SampleClip : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(SampleClip, NamedObject)
    explicit SampleClip(MemoryLabel label) : NamedObject(label) {}
};

class AudioClip : public SampleClip
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioClip, SampleClip)
    explicit AudioClip(MemoryLabel label) : SampleClip(label) {}
};
} // namespace ObjectsTestStandIns

ORVEX_IMPLEMENT_CLASS(AudioManager, ObjectsTestStandIns::AudioManager, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_ABSTRACT_CLASS(AudioBehaviour, ObjectsTestStandIns::AudioBehaviour, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(AudioListener, ObjectsTestStandIns::AudioListener, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(AudioSource, ObjectsTestStandIns::AudioSource, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(ReverbZone, ObjectsTestStandIns::ReverbZone, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_ABSTRACT_CLASS(AudioFilter, ObjectsTestStandIns::AudioFilter, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(AudioLowPassFilter, ObjectsTestStandIns::AudioLowPassFilter, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(SampleClip, ObjectsTestStandIns::SampleClip, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(AudioClip, ObjectsTestStandIns::AudioClip, nullptr, nullptr, nullptr)
