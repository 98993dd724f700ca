// Channel groups: their tree, their DSP chain and the channels that play through them.
#include "Platform/FMOD/Internal/MixerObjects.h"

namespace FMOD
{
// ---- ChannelGroup --------------------------------------------------------------------------------

FMOD_RESULT ChannelGroup::release()
{
    FMOD_GROUP_CALL("ChannelGroup::release");
    // The master group stays for as long as the system is initialized: the sound card unit reads
    // its head, and channels fall back to it when they are given no group.
    if (self == self->system->master)
        return FMOD_ERR_INVALID_HANDLE;
    DestroyGroup(self->system, self);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    FMOD_GROUP_CALL("ChannelGroup::setVolume");
    self->volume = std::clamp(volume, 0.0f, 1.0f);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    FMOD_GROUP_CALL("ChannelGroup::addGroup");
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    // The walk below starts at this group itself, so adding a group to itself is refused as well
    // as adding one of its ancestors.
    auto* child = Impl(group);
    // A group may not become its own ancestor.
    for (GroupImpl* g = self; g; g = g->parent)
        if (g == child)
            return FMOD_ERR_INVALID_PARAM;
    // A group has one parent at a time. Without this step the child would stay in the old parent's
    // list and its head would still feed the old chain.
    if (child->parent)
    {
        std::erase(child->parent->children, child);
        Unhook(child->head);
    }
    child->parent = self;
    self->children.push_back(child);
    // The tree is kept twice, as parent and children for the queries and as DSP links for the
    // sound. Both have to change together.
    Connect(Bottom(self), child->head);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getNumGroups(int* count)
{
    FMOD_GROUP_CALL("ChannelGroup::getNumGroups");
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    *count = static_cast<int>(self->children.size());
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    FMOD_GROUP_CALL("ChannelGroup::getGroup");
    if (!group || index < 0 || index >= static_cast<int>(self->children.size()))
        return FMOD_ERR_INVALID_PARAM;
    *group = self->children[static_cast<std::size_t>(index)];
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addDSP(DSP* dsp, void** connection)
{
    FMOD_GROUP_CALL("ChannelGroup::addDSP");
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    auto* unit = Impl(dsp);
    // A unit sits in one group's chain at a time. DSP::remove clears the owner, after which the
    // unit can be added again.
    if (unit->ownerGroup)
        return FMOD_ERR_INVALID_PARAM;
    // The unit goes between the head and what fed it, and runs after the units added before it.
    std::vector<DSPImpl*> fed = self->head->inputs;
    // The loop walks a copy, because Disconnect changes the head's own input list.
    for (DSPImpl* input : fed)
    {
        Disconnect(self->head, input);
        Connect(unit, input);
    }
    // This link is made after the old inputs have moved. Had it been there when they were copied,
    // the unit would have been connected to itself. A head fed by A ends up as A to the new unit
    // to the head.
    Connect(self->head, unit);
    unit->ownerGroup = self;
    self->effects.push_back(unit);
    // Links have no object of their own to hand out, so the caller's pointer is set to null and
    // not left unset.
    if (connection)
        *connection = nullptr;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getName(char* name, int namelen)
{
    FMOD_GROUP_CALL("ChannelGroup::getName");
    CopyName(name, namelen, self->name);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getNumChannels(int* count)
{
    FMOD_GROUP_CALL("ChannelGroup::getNumChannels");
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    int n = 0;
    // Only channels placed directly in this group are counted, not those of child groups. Stopped
    // ones count until they are collected, and getChannel uses the same test, so its indices run
    // from 0 to this count less one.
    for (auto& ch : self->system->channels)
        n += ch->inUse && ch->group == self;
    *count = n;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getChannel(int index, Channel** channel)
{
    FMOD_GROUP_CALL("ChannelGroup::getChannel");
    if (!channel)
        return FMOD_ERR_INVALID_PARAM;
    // The index goes down only on a channel of this group, since the tests before it cut the
    // expression short. For index 1 the first match lowers it to 0 and the second match is
    // returned.
    for (auto& ch : self->system->channels)
        if (ch->inUse && ch->group == self && index-- == 0)
        {
            *channel = ch.get();
            return FMOD_OK;
        }
    return FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT ChannelGroup::stop()
{
    FMOD_GROUP_CALL("ChannelGroup::stop");
    // As with Channel::stop, the voices are only marked, and System::update ends them. Voices in
    // child groups play on.
    for (auto& ch : self->system->channels)
        if (ch->inUse && ch->group == self)
            ch->ended = true;
    return FMOD_OK;
}

} // namespace FMOD
