#pragma once
// A source for libsndfile whose container was checked first (ContainerCheck.h).

#include "Platform/FMOD/Internal/Decoder.h"

#include <memory>

namespace FMOD::Decoding
{
// Null when the container is refused; else the source at its start, shortened to the checked bytes
// when what follows them is no chunk, and sought anywhere within them even where its bytes have not
// arrived yet (they read as nothing until they have).
std::unique_ptr<ByteSource> CheckedSource(std::unique_ptr<ByteSource> source);
} // namespace FMOD::Decoding
