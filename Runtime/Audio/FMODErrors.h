#pragma once
// Checking a mixer call at the place it is made: a failure is logged with the file, the line, the
// call as written and the mixer's text for the result, and the caller goes on.
//   FMOD_ASSERT(m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL));

#include "Platform/FMOD/fmod.h"

void LogFMODCallFailure(const char* file, int line, const char* call, FMOD_RESULT result);

#define FMOD_ASSERT(call)                                                     \
    do                                                                        \
    {                                                                         \
        FMOD_RESULT fmodAssertResult_ = (call);                               \
        if (fmodAssertResult_ != FMOD_OK)                                     \
            LogFMODCallFailure(__FILE__, __LINE__, #call, fmodAssertResult_); \
    } while (0)
