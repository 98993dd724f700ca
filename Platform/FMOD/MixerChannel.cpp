// Channels: the calls of a playing voice beside its plain accessors (MixerAccessors.def).
#include "Platform/FMOD/Internal/MixerObjects.h"

namespace FMOD
{
// ---- Channel -------------------------------------------------------------------------------------

FMOD_RESULT Channel::stop()
{
    FMOD_CHANNEL_CALL("Channel::stop");
    // Stopping only marks the voice. The channel stays in use until System::update finds it ended
    // and passes it to EndVoiceNow, so playSound does not count its slot as free before then.
    self->ended = true;
    return FMOD_OK;
}

FMOD_RESULT Channel::setVolume(float volume)
{
    FMOD_CHANNEL_CALL("Channel::setVolume");
    // Values outside the range are held to it and not refused: 1.5 is kept as 1.0 and -0.2 as 0.0.
    self->volume = std::clamp(volume, 0.0f, 1.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::setFrequency(float frequency)
{
    FMOD_CHANNEL_CALL("Channel::setFrequency");
    // NaN has to be refused before the clamp, because its comparisons are all false and it would
    // pass through unchanged.
    if (!std::isfinite(frequency))
        return FMOD_ERR_INVALID_PARAM;
    // The ceiling follows the output rate: at 48000 Hz a voice may run at up to 384000 Hz. A
    // negative frequency becomes 0.
    self->frequency = std::clamp(frequency, 0.0f, 8.0f * static_cast<float>(self->system->rate));
    return FMOD_OK;
}

FMOD_RESULT Channel::setPan(float pan)
{
    FMOD_CHANNEL_CALL("Channel::setPan");
    self->pan = std::clamp(pan, -1.0f, 1.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::setPriority(int priority)
{
    FMOD_CHANNEL_CALL("Channel::setPriority");
    // Both ends are allowed, 0 and 256. Unlike volume and pan, a value outside is refused and the
    // old priority stays.
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    self->priority = priority;
    return FMOD_OK;
}

FMOD_RESULT Channel::setDelay(FMOD_DELAYTYPE type, unsigned int hi, unsigned int lo)
{
    FMOD_CHANNEL_CALL("Channel::setDelay");
    // The type indexes the delay array, here and in getDelay, so it is checked before it is used.
    if (type < 0 || type >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // With hi 1 and lo 5 the stored delay is 4294967301.
    self->delay[type] = (static_cast<std::uint64_t>(hi) << 32) | lo;
    return FMOD_OK;
}

FMOD_RESULT Channel::getDelay(FMOD_DELAYTYPE type, unsigned int* hi, unsigned int* lo)
{
    FMOD_CHANNEL_CALL("Channel::getDelay");
    if (type < 0 || type >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // Either half may be left out by passing null. The narrowing cast for the low half simply
    // drops the upper 32 bits.
    if (hi)
        *hi = static_cast<unsigned int>(self->delay[type] >> 32);
    if (lo)
        *lo = static_cast<unsigned int>(self->delay[type]);
    return FMOD_OK;
}

FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT unit)
{
    FMOD_CHANNEL_CALL("Channel::setPosition");
    double frames;
    // Both units are turned into frames of the sound's own rate: 500 ms of a 44100 Hz sound is
    // frame 22050. Other units are refused before the voice is touched.
    if (unit == FMOD_TIMEUNIT_PCM)
        frames = position;
    else if (unit == FMOD_TIMEUNIT_MS)
        frames = static_cast<double>(position) * self->sound->pcm.sampleRate / 1000.0;
    else
        return FMOD_ERR_INVALID_PARAM;
    // The frame count itself is already past the end: a sound of 1000 frames takes 0 to 999. Where
    // the length is not known there is nothing to compare with, and the seek goes ahead.
    if (self->sound->lengthKnown && frames >= static_cast<double>(self->sound->frames()))
        return FMOD_ERR_INVALID_POSITION;
    if (self->stream)
    {
        // The stream thread re-positions the decoder and refills the ring from there.
        self->stream->Seek(static_cast<std::uint64_t>(frames));
        // Window and segments still belong to the place before the seek, so they are emptied along
        // with it.
        self->window.clear();
        self->segments.clear();
        // A streamed voice keeps only the part of a frame here, as the whole frames went to Seek:
        // 22050.5 leaves 0.5.
        self->position = frames - std::floor(frames);
        return FMOD_OK;
    }
    self->position = frames;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT unit)
{
    FMOD_CHANNEL_CALL("Channel::getPosition");
    if (!position)
        return FMOD_ERR_INVALID_PARAM;
    // For a streamed voice the position field is not the place in the sound, so the frame comes
    // from StreamPosition.
    const double at = self->stream ? static_cast<double>(StreamPosition(self)) : self->position;
    // Milliseconds undo the sum in setPosition: frame 22050 at 44100 Hz answers 500. A sound with
    // no sample rate answers 0, which avoids a division by zero.
    if (unit == FMOD_TIMEUNIT_PCM)
        *position = static_cast<unsigned int>(at);
    else if (unit == FMOD_TIMEUNIT_MS)
        *position =
            self->sound->pcm.sampleRate ? static_cast<unsigned int>(at * 1000.0 / self->sound->pcm.sampleRate) : 0;
    else
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK;
}

FMOD_RESULT Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    FMOD_CHANNEL_CALL("Channel::setReverbProperties");
    if (!prop)
        return FMOD_ERR_INVALID_PARAM;
    self->reverb = *prop;
    return FMOD_OK;
}

FMOD_RESULT Channel::setChannelGroup(ChannelGroup* group)
{
    FMOD_CHANNEL_CALL("Channel::setChannelGroup");
    // Null sends the voice back to the master group, where playSound also puts each new voice.
    self->group = group ? Impl(group) : self->system->master;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    FMOD_CHANNEL_CALL("Channel::set3DAttributes");
    // A null vector leaves the stored one as it was, so position and velocity can be updated
    // separately.
    if (pos)
        self->pos = *pos;
    if (vel)
        self->vel = *vel;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel)
{
    FMOD_CHANNEL_CALL("Channel::get3DAttributes");
    if (pos)
        *pos = self->pos;
    if (vel)
        *vel = self->vel;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    FMOD_CHANNEL_CALL("Channel::set3DMinMaxDistance");
    // The tests are written as negations so that NaN fails them too. A minimum of 0 is refused,
    // while a maximum equal to the minimum is allowed.
    if (!(mindistance > 0) || !(maxdistance >= mindistance))
        return FMOD_ERR_INVALID_PARAM;
    self->minDistance = mindistance;
    self->maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    FMOD_CHANNEL_CALL("Channel::get3DMinMaxDistance");
    if (mindistance)
        *mindistance = self->minDistance;
    if (maxdistance)
        *maxdistance = self->maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeSettings(float inside, float outside, float volume)
{
    FMOD_CHANNEL_CALL("Channel::set3DConeSettings");
    self->coneInside = inside;
    self->coneOutside = outside;
    self->coneVolume = volume;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeOrientation(FMOD_VECTOR* orientation)
{
    FMOD_CHANNEL_CALL("Channel::set3DConeOrientation");
    if (!orientation)
        return FMOD_ERR_INVALID_PARAM;
    self->cone = *orientation;
    return FMOD_OK;
}

FMOD_RESULT Channel::isPlaying(bool* playing)
{
    FMOD_FAULT("Channel::isPlaying");
    auto* self = Impl(this);
    Lock lock(self->system->mutex);
    if (!playing)
        return FMOD_ERR_INVALID_PARAM;
    *playing = self->inUse && !self->ended;
    // A channel that is not in use still gets its answer: false is written first and the invalid
    // handle is reported after. A stopped voice that is not collected yet answers false with
    // FMOD_OK.
    return self->inUse ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    FMOD_CHANNEL_CALL("Channel::setMode");
    self->mode = mode;
    // FollowLoop is given only the voice, so the new mode must be stored in it first. The sound's
    // own mode is not changed.
    FollowLoop(self);
    return FMOD_OK;
}

} // namespace FMOD
