// DSP units: their links, activity, bypass and parameters.
#include "Platform/FMOD/Internal/MixerObjects.h"

namespace FMOD
{
// ---- DSP -----------------------------------------------------------------------------------------

FMOD_RESULT DSP::release()
{
    FMOD_DSP_CALL("DSP::release");
    // A head belongs to its group, whose effects and children are linked through it, so it cannot
    // be released on its own.
    if (self->isHead)
        return FMOD_ERR_INVALID_HANDLE;
    DestroyDSP(self->system, self);
    return FMOD_OK;
}

FMOD_RESULT DSP::addInput(DSP* target, void** connection)
{
    FMOD_DSP_CALL("DSP::addInput");
    if (!target || target == this)
        return FMOD_ERR_INVALID_PARAM;
    // The first argument of Connect is the unit that reads and the second is the one that feeds
    // it, so the target becomes an input of this unit.
    Connect(self, Impl(target));
    if (connection)
        *connection = nullptr;
    return FMOD_OK;
}

FMOD_RESULT DSP::disconnectFrom(DSP* target)
{
    FMOD_DSP_CALL("DSP::disconnectFrom");
    if (!target)
        return FMOD_ERR_INVALID_PARAM;
    // The caller does not say which of the two feeds the other, so the link is cut in both
    // directions. Disconnect therefore has to accept a pair that is not linked that way round.
    Disconnect(self, Impl(target));
    Disconnect(Impl(target), self);
    return FMOD_OK;
}

FMOD_RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    FMOD_DSP_CALL("DSP::disconnectAll");
    // The loop ends because each Disconnect shortens the list it tests. Taking the last entry
    // avoids holding an iterator into a list that is changing.
    if (inputs)
        while (!self->inputs.empty())
            Disconnect(self, self->inputs.back());
    // Here this unit is the feeding side, so the arguments change places.
    if (outputs)
        while (!self->outputs.empty())
            Disconnect(self->outputs.back(), self);
    return FMOD_OK;
}

FMOD_RESULT DSP::remove()
{
    FMOD_DSP_CALL("DSP::remove");
    if (self->isHead)
        return FMOD_ERR_INVALID_HANDLE;
    // What fed the unit feeds what it fed.
    std::vector<DSPImpl*> ins = self->inputs, outs = self->outputs;
    // Both link lists were copied above, because the calls below change the originals while they
    // are being walked.
    for (DSPImpl* in : ins)
        Disconnect(self, in);
    // Each output gets each input: A to this unit to B becomes A to B, and two inputs with two
    // outputs give four links.
    for (DSPImpl* out : outs)
    {
        Disconnect(out, self);
        for (DSPImpl* in : ins)
            Connect(out, in);
    }
    // Clearing the owner lets ChannelGroup::addDSP take the unit again. Unlike release, the unit
    // itself lives on, with its parameters.
    if (self->ownerGroup)
    {
        std::erase(self->ownerGroup->effects, self);
        self->ownerGroup = nullptr;
    }
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumInputs(int* count)
{
    FMOD_DSP_CALL("DSP::getNumInputs");
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    *count = static_cast<int>(self->inputs.size());
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumOutputs(int* count)
{
    FMOD_DSP_CALL("DSP::getNumOutputs");
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    *count = static_cast<int>(self->outputs.size());
    return FMOD_OK;
}

FMOD_RESULT DSP::getInput(int index, DSP** input, void** connection)
{
    FMOD_DSP_CALL("DSP::getInput");
    if (!input || index < 0 || index >= static_cast<int>(self->inputs.size()))
        return FMOD_ERR_INVALID_PARAM;
    *input = self->inputs[static_cast<std::size_t>(index)];
    if (connection)
        *connection = nullptr;
    return FMOD_OK;
}

FMOD_RESULT DSP::getOutput(int index, DSP** output, void** connection)
{
    FMOD_DSP_CALL("DSP::getOutput");
    if (!output || index < 0 || index >= static_cast<int>(self->outputs.size()))
        return FMOD_ERR_INVALID_PARAM;
    *output = self->outputs[static_cast<std::size_t>(index)];
    if (connection)
        *connection = nullptr;
    return FMOD_OK;
}

FMOD_RESULT DSP::reset()
{
    FMOD_DSP_CALL("DSP::reset");
    // A unit without the callback has nothing to reset and reports success. Otherwise the
    // callback's own result is passed on.
    return self->description.reset ? self->description.reset(&self->state) : FMOD_OK;
}

FMOD_RESULT DSP::setParameter(int index, float value)
{
    FMOD_DSP_CALL("DSP::setParameter");
    // The range is checked here for all units, so a callback may index its parameter table
    // directly, as LowPassSetParameter does.
    if (index < 0 || index >= self->description.numparameters)
        return FMOD_ERR_INVALID_PARAM;
    return self->description.setparameter ? self->description.setparameter(&self->state, index, value) : FMOD_OK;
}

FMOD_RESULT DSP::getParameter(int index, float* value, char* valuestr, int)
{
    FMOD_DSP_CALL("DSP::getParameter");
    if (index < 0 || index >= self->description.numparameters)
        return FMOD_ERR_INVALID_PARAM;
    // The callback is not told the length of the text buffer. The built-in low-pass unit writes up
    // to 16 bytes, so the caller must provide at least that much. Without a callback the outputs
    // stay untouched.
    return self->description.getparameter ? self->description.getparameter(&self->state, index, value, valuestr)
                                          : FMOD_OK;
}

FMOD_RESULT DSP::getNumParameters(int* count)
{
    FMOD_DSP_CALL("DSP::getNumParameters");
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    *count = self->description.numparameters;
    return FMOD_OK;
}

FMOD_RESULT DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    FMOD_DSP_CALL("DSP::getInfo");
    if (name)
    {
        // The whole fixed-size field is copied whatever the length of the name, so the caller's
        // buffer must be as large as the field. The last byte is then forced to zero to end the
        // text.
        std::memcpy(name, self->description.name, sizeof(self->description.name));
        name[31] = '\0';
    }
    if (version)
        *version = self->description.version;
    if (channels)
        *channels = self->description.channels;
    // Units have no configuration window, so its size is given as 0 by 0.
    if (configwidth)
        *configwidth = 0;
    if (configheight)
        *configheight = 0;
    return FMOD_OK;
}

} // namespace FMOD
