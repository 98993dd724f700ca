// Reverb zones: made by the system, placed, given properties and switched on and off.
#include "Platform/FMOD/Internal/MixerObjects.h"

namespace FMOD
{
// ---- Reverb --------------------------------------------------------------------------------------

FMOD_RESULT System::createReverb(Reverb** reverb)
{
    FMOD_FAULT("System::createReverb");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (!reverb)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    auto* created = new ReverbImpl;
    created->system = s;
    // A new reverb is the "off" room until it is given properties.
    created->properties.Room = -10000;
    created->properties.Reverb = -10000;
    created->properties.DecayTime = 1.0f;
    // The system's list is what System::close works through, so a reverb its host never releases
    // is still dropped there.
    s->reverbs.push_back(created);
    {
        // The global list has a mutex of its own, taken while the system's lock is held. Code that
        // needs both must take them in this order, or two threads could block each other.
        std::lock_guard<std::mutex> live(g_LiveReverbsMutex);
        g_LiveReverbs.push_back(created);
    }
    *reverb = created;
    return FMOD_OK;
}

FMOD_RESULT Reverb::release()
{
    FMOD_REVERB_CALL("Reverb::release");
    // System::close makes the same call until the system's list is empty, so ForgetReverb must
    // take the reverb off that list.
    ForgetReverb(self);
    return FMOD_OK;
}

FMOD_RESULT Reverb::set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance)
{
    FMOD_REVERB_CALL("Reverb::set3DAttributes");
    // NaN would slip through the two comparisons, so finiteness is tested first. A minimum of 0 is
    // allowed here, unlike for a channel, and so are equal distances.
    if (!std::isfinite(mindistance) || !std::isfinite(maxdistance) || mindistance < 0 || maxdistance < mindistance)
        return FMOD_ERR_INVALID_PARAM;
    // The position is optional, but the distances are replaced on each call that passes the check.
    if (position)
        self->position = *position;
    self->minDistance = mindistance;
    self->maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Reverb::get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance)
{
    FMOD_REVERB_CALL("Reverb::get3DAttributes");
    if (position)
        *position = self->position;
    if (mindistance)
        *mindistance = self->minDistance;
    if (maxdistance)
        *maxdistance = self->maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setProperties(const FMOD_REVERB_PROPERTIES* properties)
{
    FMOD_REVERB_CALL("Reverb::setProperties");
    if (!properties)
        return FMOD_ERR_INVALID_PARAM;
    // The structure is copied whole, so the caller need not keep it, and fields it left unset are
    // taken over as they are.
    self->properties = *properties;
    return FMOD_OK;
}

} // namespace FMOD
