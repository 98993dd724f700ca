#pragma once
// The record a mixer object carries as its user data: a tag naming the owner's type, so that a
// callback accepts only the user data of the type it expects.

#include "Runtime/Core/Hashing/CRC32.h"

#include <cstdint>
#include <cstring>

struct SoundUserData
{
    std::uint32_t tag;
    void* owner;
    const char* typeText;
};

inline std::uint32_t SoundUserDataTag(const char* text)
{
    return CRC32End(CRC32Update(CRC32Begin(), text, std::strlen(text)));
}

extern const char* const kSoundInstanceUserDataText;
extern const char* const kSoundChannelUserDataText;
std::uint32_t SoundInstanceUserDataTag();
std::uint32_t SoundChannelUserDataTag();

// Nothing on the main thread; elsewhere logs "Function <text> may only be called from main
// thread!" and stops the process.
void AssertMainThread(const char* function);
