#pragma once
// Opening a sound from its file, the host's file callbacks or memory: the work createSound does at
// once for a blocking sound and the loader thread does for a non-blocking one. Nothing here touches
// the system; the result is handed over under the system's lock.

#include "Platform/FMOD/Internal/Decoder.h"

#include <atomic>
#include <string>

namespace FMOD::Opening
{
enum class SoundKind
{
    Sample,     // decoded whole at its opening
    Compressed, // the data kept as stored, decoded as each voice plays
    Stream,     // decoded as it plays from its source
};

SoundKind KindOfMode(FMOD_MODE mode);

// Everything createSound was given, kept past the call for a loader.
struct OpenRequest
{
    std::string name;
    // A sound's own file callbacks get the caller's name as it was given (it may name something
    // other than a file), so it must outlive the opening.
    const char* passedName = nullptr;
    FMOD_MODE mode = 0;
    SoundKind kind = SoundKind::Sample;
    std::uint64_t offset = 0;
    std::uint64_t length = 0; // 0: to the end of the file
    Decoding::FileCallbacks callbacks;
    Decoding::SharedBytes memory; // FMOD_OPENMEMORY: a copy of the caller's bytes
    FMOD_SOUND_TYPE hint = FMOD_SOUND_TYPE_UNKNOWN;
    const char* NameForCallbacks() const { return passedName ? passedName : name.c_str(); }
};

// The request for createSound's arguments (a copy of the bytes of an in-memory sound, held to the
// source limit); fails as createSound would.
FMOD_RESULT MakeRequest(const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* ex,
                        const Decoding::FileCallbacks& systemCallbacks, const DecodeLimits& limits,
                        OpenRequest& request);

struct OpenedSound
{
    FMOD_RESULT result = FMOD_OK;
    DecodedPCM pcm; // a sample's frames; the format of every kind
    std::vector<Decoding::Speaker> speakers;
    std::uint64_t frames = 0;
    bool framesKnown = false;
    Decoding::SharedBytes encoded;              // a compressed sample's data
    std::unique_ptr<Decoding::Decoder> decoder; // a stream's decoder, at its first frame
};

// Reads and decodes (a sample), reads and checks (a compressed sample) or opens (a stream). A set
// cancel flag ends the work early with FMOD_ERR_FILE_EOF.
OpenedSound OpenSound(const OpenRequest& request, const DecodeLimits& limits,
                      const std::atomic<bool>* cancel = nullptr);
} // namespace FMOD::Opening
