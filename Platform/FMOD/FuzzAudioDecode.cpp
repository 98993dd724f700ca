// Bytes of any sound format through the layer's decoding and on into a mixed block, with the
// decode limits small enough that a claim beyond them shows as a refusal, not as memory.
#include "Platform/FMOD/fmod.h"

#include <cstddef>
#include <cstdint>

namespace
{
FMOD::System* g_System = nullptr;
void DropLog(int, const char*) {}
}

// libvorbis keeps the header block of a stream whose open fails part way (inside libsndfile's
// open, out of this layer's reach); the leak checker is told of that one.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbis.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FMOD::SetLogCallback(DropLog);
    FMOD::DecodeLimits limits;
    limits.maxChannels = 8;
    limits.maxSampleRate = 192000;
    limits.maxSamples = 4u << 20;
    limits.maxSourceBytes = 1u << 20;
    FMOD::SetDecodeLimits(limits);
    FMOD::System_Create(&g_System);
    g_System->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    g_System->setDSPBufferSize(256, 2);
    g_System->init(4, FMOD_INIT_NORMAL, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FMOD::DecodedPCM pcm;
    FMOD::DecodeMemory(data, size, FMOD_SOUND_TYPE_UNKNOWN, pcm);
    if (size == 0)
        return 0;
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = static_cast<unsigned int>(size);
    // Decoded whole, kept compressed and decoded as it plays, and streamed: each played, the
    // streamed ones also sought (the stream thread re-positions their decoders) and looped.
    for (FMOD_MODE kind : {FMOD_CREATESAMPLE, FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESTREAM})
    {
        FMOD::Sound* sound = nullptr;
        if (g_System->createSound(reinterpret_cast<const char*>(data), FMOD_OPENMEMORY | FMOD_LOOP_NORMAL | kind, &info,
                                  &sound) != FMOD_OK)
            continue;
        FMOD::Channel* channel = nullptr;
        if (g_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel) == FMOD_OK)
        {
            channel->setFrequency(static_cast<float>(size % 200000));
            g_System->mixBlocks(2);
            if (kind != FMOD_CREATESAMPLE)
            {
                unsigned int length = 0;
                sound->getLength(&length, FMOD_TIMEUNIT_PCM);
                channel->setPosition(length > 1 ? static_cast<unsigned int>(size % length) : 0, FMOD_TIMEUNIT_PCM);
                sound->setLoopPoints(0, FMOD_TIMEUNIT_PCM, length > 2 ? length / 2 : 0, FMOD_TIMEUNIT_PCM);
                g_System->mixBlocks(2);
            }
        }
        sound->release();
    }
    g_System->update();
    return 0;
}
