/*
 * Holds the settings of one playing sound and passes them to its FMOD channel, or keeps them until
 * there is one. Setters store the value in a buffer; without a channel they also flag it, and
 * `SetFMODChannel` replays what is flagged once a channel is attached. Volume, pitch and pause
 * carry no flags but are recomputed from members, so a change to one takes effect at its update
 * method. The channel's user data points back to the instance, and FMOD's end callback uses it to
 * delete the instance, which tells its owner through `Detach`. The methods that work on the
 * channel expect the main thread.
 */
#include "Runtime/Audio/sound/SoundChannel.h"

#include "Runtime/Audio/FMODErrors.h"

// Stores a value; without a channel flags it as buffered, with one makes the call.
#define SOUND_CHANNEL_SET(flag, store, call)                   \
    store;                                                     \
    if (m_FMODChannel == nullptr)                              \
    {                                                          \
        m_Buffer.flag = true;                                  \
        m_Buffer.anything = true;                              \
        return FMOD_OK;                                        \
    }                                                          \
    m_Buffer.flag = false;                                     \
    FMOD_RESULT result = call;                                 \
    if (result != FMOD_OK)                                     \
        LogFMODCallFailure(__FILE__, __LINE__, #call, result); \
    return result

// The record given to FMOD as the channel's user data. Its tag lets the callback and `FromChannel`
// tell it from other user data before they use the owner pointer.
SoundChannelInstance::SoundChannelInstance() : m_UserData{SoundChannelUserDataTag(), this, kSoundChannelUserDataText} {}

// Tells the owner however the instance comes to its end; after `Stop` this does nothing, as the
// owner was told there.
SoundChannelInstance::~SoundChannelInstance()
{
    Detach();
}

// Tells the owner, once, that this instance is going away. Both members are copied and cleared
// before the call, so a callback that leads back here finds nothing left to do, and no member is
// touched after it returns.
void SoundChannelInstance::Detach()
{
    if (m_Detached == nullptr)
        return;
    DetachCallback detached = m_Detached;
    void* owner = m_Owner;
    m_Detached = nullptr;
    m_Owner = nullptr;
    detached(owner, this);
}

// Attaches a channel and brings it up to the stored settings. With null the instance just lets go,
// and setters buffer again. FMOD keeps the address of `m_UserData`, so the instance must not move
// or die while the channel still carries it.
void SoundChannelInstance::SetFMODChannel(FMOD::Channel* fmodchannel)
{
    AssertMainThread("void SoundChannelInstance::SetFMODChannel(FMOD::Channel *)");
    m_FMODChannel = fmodchannel;
    if (fmodchannel == nullptr)
        return;
    // Set before the callback, which finds its instance through this record and ignores a channel
    // without one.
    FMOD_ASSERT(fmodchannel->setUserData(&m_UserData));
    FMOD_ASSERT(fmodchannel->setCallback(FMODChannelCallback));
    // Read before the buffered settings are applied: `UpdatePitch` multiplies by this value, and
    // reading it after a pitch was set would count that pitch twice.
    FMOD_ASSERT(fmodchannel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    AssertMainThread("void SoundChannelInstance::ApplyBufferedParameters()");
    if (m_FMODChannel == nullptr)
        return;
    m_Buffer.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    // Comes last, so that a channel handed over paused starts only with its volume, pitch and
    // position in place.
    UpdatePauseState();
}

// Replays the flagged settings on a channel and clears their flags, so that a second run does not
// repeat them.
void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel* channel)
{
    if (!anything)
        return;
    anything = false;
    // Takes the flag by reference, as it clears it after the call.
    auto apply = [](bool& flag, auto call) {
        if (flag)
        {
            call();
            flag = false;
        }
    };
    apply(hasMute, [&] { FMOD_ASSERT(channel->setMute(mute)); });
    apply(hasCallback, [&] { FMOD_ASSERT(channel->setCallback(callback)); });
    apply(hasLoop, [&] { channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF); });
    apply(hasPositionPCM, [&] { FMOD_ASSERT(channel->setPosition(positionPCM, FMOD_TIMEUNIT_PCM)); });
    // Runs after the sample position, so if both are flagged, the one in milliseconds wins.
    apply(hasPositionMS, [&] { FMOD_ASSERT(channel->setPosition(positionMS, FMOD_TIMEUNIT_MS)); });
    apply(hasGroup, [&] { FMOD_ASSERT(channel->setChannelGroup(group)); });
    apply(hasPriority, [&] { FMOD_ASSERT(channel->setPriority(priority)); });
    apply(hasReverb, [&] { FMOD_ASSERT(channel->setReverbProperties(&reverb)); });
    // The end-in-milliseconds delay is never applied from the buffer.
    apply(hasDelay[FMOD_DELAYTYPE_DSPCLOCK_START], [&] {
        FMOD_ASSERT(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayHi[FMOD_DELAYTYPE_DSPCLOCK_START],
                                      delayLo[FMOD_DELAYTYPE_DSPCLOCK_START]));
    });
    apply(hasDelay[FMOD_DELAYTYPE_DSPCLOCK_END], [&] {
        FMOD_ASSERT(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayHi[FMOD_DELAYTYPE_DSPCLOCK_END],
                                      delayLo[FMOD_DELAYTYPE_DSPCLOCK_END]));
    });
    apply(hasDelay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], [&] {
        FMOD_ASSERT(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayHi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE],
                                      delayLo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE]));
    });
    apply(hasPan, [&] { FMOD_ASSERT(channel->setPan(pan)); });
    // One FMOD call takes both vectors. If only the position was set, the velocity stored in the
    // buffer goes along with it.
    if (hasPosition || hasVelocity)
    {
        FMOD_ASSERT(channel->set3DAttributes(&position, &velocity));
        hasPosition = hasVelocity = false;
    }
    apply(hasOrientation, [&] { FMOD_ASSERT(channel->set3DConeOrientation(&orientation)); });
    // `set3DConeSettings` raises its three flags together, so looking at this one is enough.
    if (hasInsideAngle)
    {
        FMOD_ASSERT(channel->set3DConeSettings(insideConeAngle, outsideConeAngle, outsideVolume));
        hasInsideAngle = hasOutsideAngle = hasOutsideVolume = false;
    }
    apply(hasDoppler, [&] { FMOD_ASSERT(channel->set3DDopplerLevel(dopplerLevel)); });
    if (hasMinDistance)
    {
        FMOD_ASSERT(channel->set3DMinMaxDistance(minDistance, maxDistance));
        hasMinDistance = hasMaxDistance = false;
    }
    apply(hasPanLevel, [&] { FMOD_ASSERT(channel->set3DPanLevel(panLevel)); });
    apply(hasSpread, [&] { FMOD_ASSERT(channel->set3DSpread(spread)); });
}

// Either vector may be null, which leaves that one as it is. There are two flags to keep, so this
// does by hand what the macro does for the simpler setters.
FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    AssertMainThread("FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR *, const FMOD_VECTOR *)");
    if (pos != nullptr)
        m_Buffer.position = *pos;
    if (vel != nullptr)
        m_Buffer.velocity = *vel;
    if (m_FMODChannel == nullptr)
    {
        // Or-ed in, so that a position buffered earlier stays flagged when a later call brings
        // only a velocity.
        m_Buffer.hasPosition |= pos != nullptr;
        m_Buffer.hasVelocity |= vel != nullptr;
        m_Buffer.anything = true;
        return FMOD_OK;
    }
    m_Buffer.hasPosition = m_Buffer.hasVelocity = false;
    // Passes the caller's pointers and not the buffer, so a null still means no change to FMOD.
    FMOD_RESULT result = m_FMODChannel->set3DAttributes(pos, vel);
    if (result != FMOD_OK)
        LogFMODCallFailure(__FILE__, __LINE__, "m_FMODChannel->set3DAttributes(pos, vel)", result);
    return result;
}

FMOD_RESULT SoundChannelInstance::set3DPanLevel(float panlevel)
{
    AssertMainThread("FMOD_RESULT SoundChannelInstance::set3DPanLevel(float)");
    // The macro returns on both of its paths and so has to be the last statement. Without a
    // channel, FMOD_OK only means that the value was stored; with one, the flag is dropped because
    // the live call replaces whatever was pending.
    SOUND_CHANNEL_SET(hasPanLevel, m_Buffer.panLevel = panlevel, m_FMODChannel->set3DPanLevel(panlevel));
}

FMOD_RESULT SoundChannelInstance::set3DSpread(float spread)
{
    AssertMainThread("FMOD_RESULT SoundChannelInstance::set3DSpread(float)");
    SOUND_CHANNEL_SET(hasSpread, m_Buffer.spread = spread, m_FMODChannel->set3DSpread(spread));
}

FMOD_RESULT SoundChannelInstance::setPan(float pan)
{
    AssertMainThread("FMOD_RESULT SoundChannelInstance::setPan(float)");
    SOUND_CHANNEL_SET(hasPan, m_Buffer.pan = pan, m_FMODChannel->setPan(pan));
}

FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    AssertMainThread("FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE, unsigned int, unsigned int)");
    // Checked first, since the type indexes the flag and both value arrays.
    if (delaytype < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // The parentheses make the two assignments a single macro argument; without them the comma
    // would split it.
    SOUND_CHANNEL_SET(hasDelay[delaytype],
                      (m_Buffer.delayHi[delaytype] = delayhi, m_Buffer.delayLo[delaytype] = delaylo),
                      m_FMODChannel->setDelay(delaytype, delayhi, delaylo));
}

FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* reverbproperties)
{
    AssertMainThread("FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES *)");
    // Has to come before the macro, which copies the pointed-to properties even when there is no
    // channel.
    if (reverbproperties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    SOUND_CHANNEL_SET(hasReverb, m_Buffer.reverb = *reverbproperties,
                      m_FMODChannel->setReverbProperties(reverbproperties));
}

FMOD_RESULT SoundChannelInstance::set3DConeSettings(float inside, float outside, float volume)
{
    AssertMainThread("FMOD_RESULT SoundChannelInstance::set3DConeSettings(float, float, float)");
    // The macro handles one flag, so the other two are set here to the same result: raised without
    // a channel, cleared with one.
    m_Buffer.hasOutsideAngle = m_Buffer.hasOutsideVolume = m_FMODChannel == nullptr;
    SOUND_CHANNEL_SET(
        hasInsideAngle,
        (m_Buffer.insideConeAngle = inside, m_Buffer.outsideConeAngle = outside, m_Buffer.outsideVolume = volume),
        m_FMODChannel->set3DConeSettings(inside, outside, volume));
}

// Seeks, or remembers the seek. The flag goes up before the attempt and comes down only on
// success, so a refused seek stays pending for `Update` to repeat. The refusal is returned to the
// caller but not logged, since it can be temporary.
FMOD_RESULT SoundChannelInstance::setPosition(unsigned int position, FMOD_TIMEUNIT unit)
{
    AssertMainThread("FMOD_RESULT SoundChannelInstance::setPosition(unsigned int, FMOD_TIMEUNIT)");
    // Kept flagged until the mixer accepts it: a stream may refuse a seek until it can make it.
    if (unit == FMOD_TIMEUNIT_MS)
    {
        m_Buffer.positionMS = position;
        m_Buffer.hasPositionMS = true;
    }
    else
    {
        m_Buffer.positionPCM = position;
        m_Buffer.hasPositionPCM = true;
    }
    m_Buffer.anything = true;
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    FMOD_RESULT result = m_FMODChannel->setPosition(position, unit);
    if (result == FMOD_OK)
        (unit == FMOD_TIMEUNIT_MS ? m_Buffer.hasPositionMS : m_Buffer.hasPositionPCM) = false;
    return result;
}

FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    AssertMainThread("FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup *)");
    SOUND_CHANNEL_SET(hasGroup, m_Buffer.group = group, m_FMODChannel->setChannelGroup(group));
}

// Answers from the buffer and does not ask the channel. `setDelay` stores its values with or
// without a channel, so this is the delay last requested, even if FMOD refused it. Either output
// may be null.
FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    AssertMainThread("FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE, unsigned int *, unsigned int *)");
    if (delaytype < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    if (delayhi != nullptr)
        *delayhi = m_Buffer.delayHi[delaytype];
    if (delaylo != nullptr)
        *delaylo = m_Buffer.delayLo[delaytype];
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* reverbproperties)
{
    AssertMainThread("FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    if (reverbproperties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *reverbproperties = m_Buffer.reverb;
    // Without a channel the buffered properties copied above are the answer; with one, FMOD gets
    // the struct already filled with them.
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    FMOD_RESULT result = m_FMODChannel->getReverbProperties(reverbproperties);
    if (result != FMOD_OK)
        LogFMODCallFailure(__FILE__, __LINE__, "m_FMODChannel->getReverbProperties(reverbproperties)", result);
    return result;
}

FMOD_RESULT SoundChannelInstance::isPlaying(bool* playing)
{
    AssertMainThread("FMOD_RESULT SoundChannelInstance::isPlaying(bool *)");
    if (playing == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *playing = false;
    // Without a channel the answer is "not playing" and no error; the output was set to false
    // first, so it is defined on this path too.
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    FMOD_RESULT result = m_FMODChannel->isPlaying(playing);
    if (result != FMOD_OK)
        LogFMODCallFailure(__FILE__, __LINE__, "m_FMODChannel->isPlaying(playing)", result);
    return result;
}

// Only stores the factor; `UpdateVolume` has to follow for it to be heard. An index outside 0 to 3
// is ignored.
void SoundChannelInstance::SetVolumeFactor(int index, float value)
{
    if (index < 0 || index > 3)
        return;
    m_VolumeFactors[index] = value;
    // The fourth factor takes part in the product only once it has been set.
    if (index == 3)
        m_HasFourthFactor = true;
}

void SoundChannelInstance::UpdateVolume()
{
    AssertMainThread("void SoundChannelInstance::UpdateVolume()");
    if (m_FMODChannel == nullptr)
        return;
    // The factors multiply: 0.5, 0.8 and 1 give 0.4, and a fourth of 0.5 makes it 0.2.
    float mixVolume = m_VolumeFactors[0] * m_VolumeFactors[1] * m_VolumeFactors[2];
    if (m_HasFourthFactor)
        mixVolume *= m_VolumeFactors[3];
    FMOD_ASSERT(m_FMODChannel->setVolume(mixVolume));
}

void SoundChannelInstance::UpdatePitch()
{
    AssertMainThread("void SoundChannelInstance::UpdatePitch()");
    if (m_FMODChannel == nullptr)
        return;
    // Computed from the frequency read when the channel was attached, so repeated calls do not add
    // up: 44100 Hz at a pitch of 1.5 gives 66150 Hz each time.
    FMOD_ASSERT(m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency));
}

void SoundChannelInstance::UpdatePauseState()
{
    AssertMainThread("void SoundChannelInstance::UpdatePauseState()");
    if (m_FMODChannel == nullptr)
        return;
    // Two independent reasons to pause: clearing one does not resume the sound while the other
    // holds.
    bool paused = m_Paused || m_SecondPause;
    FMOD_ASSERT(m_FMODChannel->setPaused(paused));
}

void SoundChannelInstance::Stop()
{
    AssertMainThread("void SoundChannelInstance::Stop()");
    m_Stopped = true;
    // The owner is told while the instance is still whole. Stopping the channel makes FMOD report
    // its end, and `FMODChannelCallback` then deletes this object, so nothing may touch a member
    // after `stop`.
    Detach();
    if (m_FMODChannel != nullptr)
        FMOD_ASSERT(m_FMODChannel->stop());
}

// Repeats the seeks that the channel has refused so far. It has to be called regularly for them to
// get through; a flag stays up until FMOD accepts its position.
void SoundChannelInstance::Update()
{
    AssertMainThread("void SoundChannelInstance::Update()");
    if (m_FMODChannel == nullptr)
        return;
    if (m_Buffer.hasPositionPCM && m_FMODChannel->setPosition(m_Buffer.positionPCM, FMOD_TIMEUNIT_PCM) == FMOD_OK)
        m_Buffer.hasPositionPCM = false;
    if (m_Buffer.hasPositionMS && m_FMODChannel->setPosition(m_Buffer.positionMS, FMOD_TIMEUNIT_MS) == FMOD_OK)
        m_Buffer.hasPositionMS = false;
}

// FMOD calls this for several kinds of channel event; only the end of a channel carrying this
// class's record is acted on. The instance is deleted here, so it must have been made with `new`,
// and nobody may use it once its sound has ended.
FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD::Channel* fmodchannel, FMOD_CHANNEL_CALLBACKTYPE type, void*,
                                                      void*)
{
    SoundUserData* userData = nullptr;
    FMOD_ASSERT(fmodchannel->getUserData((void**)&userData));
    if (userData == nullptr || userData->tag != SoundChannelUserDataTag() || type != FMOD_CHANNEL_CALLBACKTYPE_END ||
        userData->owner == nullptr)
        return FMOD_OK;
    // Cleared before the delete because the record is a member of the instance: afterwards
    // `FromChannel` finds null on this channel instead of a pointer into freed memory.
    FMOD_ASSERT(fmodchannel->setUserData(NULL));
    delete static_cast<SoundChannelInstance*>(userData->owner);
    return FMOD_OK;
}

// Finds the instance behind a channel, or null for a null channel, a failed query, no user data or
// a different tag. The tag is read through the pointer, so any user data set on a channel must
// begin as a `SoundUserData` does.
SoundChannelInstance* SoundChannelInstance::FromChannel(FMOD::Channel* channel)
{
    void* userData = nullptr;
    if (channel == nullptr || channel->getUserData(&userData) != FMOD_OK || userData == nullptr)
        return nullptr;
    auto* record = static_cast<SoundUserData*>(userData);
    return record->tag == SoundChannelUserDataTag() ? static_cast<SoundChannelInstance*>(record->owner) : nullptr;
}
