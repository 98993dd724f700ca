// Sounds: their release, length, format, defaults, open state, loop points and mode.
#include "Platform/FMOD/Internal/MixerObjects.h"

namespace FMOD
{
// ---- Sound ---------------------------------------------------------------------------------------

FMOD_RESULT Sound::release()
{
    FMOD_FAULT("Sound::release");
    auto* self = Impl(this);
    SystemImpl* s = self->system;
    std::shared_ptr<Streaming::Stream> stream;
    {
        Lock lock(s->mutex);
        // Its channels end with it, and say so, so that their owners let go of them.
        for (auto& ch : s->channels)
            if (ch->inUse && ch->sound == self)
                EndVoiceNow(s, ch.get());
        // A load still running is dropped when it ends.
        if (self->load)
        {
            self->load->cancelled = true;
            self->load->sound = nullptr;
        }
        stream = std::move(self->stream);
    }
    // The stream is read no more once this returns. Its feed may be the host's reader, which may
    // call the system: the lock is not held while it finishes.
    if (stream)
        s->streamThread.Remove(stream);
    Lock lock(s->mutex);
    std::erase(s->sounds, self);
    delete self;
    return FMOD_OK;
}

FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT unit)
{
    FMOD_SOUND_CALL("Sound::getLength");
    if (!length)
        return FMOD_ERR_INVALID_PARAM;
    if (self->openState != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    std::uint64_t frames = self->frames();
    // An endless stream, or one whose data does not say its length, answers ~0.
    if (!self->lengthKnown || frames > 0xFFFFFFFFu)
    {
        if (unit != FMOD_TIMEUNIT_PCM && unit != FMOD_TIMEUNIT_MS && unit != FMOD_TIMEUNIT_PCMBYTES)
            return FMOD_ERR_INVALID_PARAM;
        *length = 0xFFFFFFFFu;
        return FMOD_OK;
    }
    switch (unit)
    {
        case FMOD_TIMEUNIT_PCM: *length = static_cast<unsigned int>(frames); break;
        case FMOD_TIMEUNIT_MS:
            *length = self->pcm.sampleRate ? static_cast<unsigned int>(frames * 1000 / self->pcm.sampleRate) : 0;
            break;
        case FMOD_TIMEUNIT_PCMBYTES: *length = static_cast<unsigned int>(frames * self->pcm.channels * 2); break;
        default: return FMOD_ERR_INVALID_PARAM;
    }
    return FMOD_OK;
}

FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    FMOD_SOUND_CALL("Sound::getFormat");
    if (type)
        *type = self->pcm.type;
    if (format)
        *format = FMOD_SOUND_FORMAT_PCMFLOAT;
    if (channels)
        *channels = self->pcm.channels;
    if (bits)
        *bits = 32;
    return FMOD_OK;
}

FMOD_RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    FMOD_SOUND_CALL("Sound::getDefaults");
    if (frequency)
        *frequency = static_cast<float>(self->pcm.sampleRate);
    if (volume)
        *volume = 1;
    if (pan)
        *pan = 0;
    if (priority)
        *priority = 128;
    return FMOD_OK;
}

FMOD_RESULT Sound::getNumSubSounds(int* count)
{
    FMOD_SOUND_CALL("Sound::getNumSubSounds");
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    *count = 0;
    return FMOD_OK;
}

FMOD_RESULT Sound::getSubSound(int, Sound** subsound)
{
    FMOD_SOUND_CALL("Sound::getSubSound");
    if (subsound)
        *subsound = nullptr;
    return FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* state, unsigned int* percent, bool* starving, bool* diskbusy)
{
    FMOD_SOUND_CALL("Sound::getOpenState");
    if (state)
        *state = self->openState;
    if (percent)
        *percent = self->openState == FMOD_OPENSTATE_READY ? 100 : 0;
    if (starving)
        *starving = self->streamChannel && self->streamChannel->window.empty() && !self->stream->Ended();
    if (diskbusy)
        *diskbusy = self->openState == FMOD_OPENSTATE_LOADING;
    return FMOD_OK;
}

FMOD_RESULT Sound::setLoopPoints(unsigned int start, FMOD_TIMEUNIT startunit, unsigned int end, FMOD_TIMEUNIT endunit)
{
    FMOD_SOUND_CALL("Sound::setLoopPoints");
    if (startunit != FMOD_TIMEUNIT_PCM || endunit != FMOD_TIMEUNIT_PCM || start > end)
        return FMOD_ERR_INVALID_PARAM;
    // Points are kept as given and held to the decoded length when mixing, so they may be set
    // while a sound is still opening.
    self->loopStart = start;
    self->loopEnd = end;
    self->loopPointsSet = true;
    for (auto& ch : self->system->channels)
        if (ch->inUse && ch->sound == self)
            FollowLoop(ch.get());
    return FMOD_OK;
}

FMOD_RESULT Sound::getLoopPoints(unsigned int* start, FMOD_TIMEUNIT startunit, unsigned int* end, FMOD_TIMEUNIT endunit)
{
    FMOD_SOUND_CALL("Sound::getLoopPoints");
    if (startunit != FMOD_TIMEUNIT_PCM || endunit != FMOD_TIMEUNIT_PCM)
        return FMOD_ERR_INVALID_PARAM;
    if (start)
        *start = self->loopStart;
    if (end)
        *end = self->loopEnd;
    return FMOD_OK;
}

FMOD_RESULT Sound::setMode(FMOD_MODE mode)
{
    FMOD_SOUND_CALL("Sound::setMode");
    self->mode = mode;
    for (auto& ch : self->system->channels)
        if (ch->inUse && ch->sound == self)
            FollowLoop(ch.get());
    return FMOD_OK;
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode)
{
    FMOD_SOUND_CALL("Sound::getMode");
    if (mode)
        *mode = self->mode;
    return FMOD_OK;
}

// The user data is read and written without the system's lock: the host's callbacks on the stream
// thread ask for it while the mixer may be waiting for them. Once a new one is set, no callback of
// the stream still works with the old one (a host that lets go of what the old one named may free it).
FMOD_RESULT Sound::setUserData(void* userdata)
{
    FMOD_FAULT("Sound::setUserData");
    auto* self = Impl(this);
    self->userData.store(userdata);
    std::shared_ptr<Streaming::Stream> stream;
    {
        Lock lock(self->system->mutex);
        stream = self->stream;
    }
    if (stream)
        stream->Barrier();
    return FMOD_OK;
}

FMOD_RESULT Sound::getUserData(void** userdata)
{
    FMOD_FAULT("Sound::getUserData");
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userData.load();
    return FMOD_OK;
}

} // namespace FMOD
