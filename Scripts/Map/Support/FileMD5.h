#pragma once
// The MD5 digest of a file's contents as lower-case hexadecimal text:
//   Kestro::String* digest = FileMD5::GetDigest(path);   // "d41d8cd98f00b204e9800998ecf8427e" for no bytes

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/String.h"

namespace OrvexSlippyMap
{
struct FileMD5 : Kestro::Object
{
    // ArgumentNullException for null, FileNotFoundException when nothing is at the path,
    // IOException when the file cannot be read.
    static Kestro::String* GetDigest(Kestro::String* path);
    // Two hexadecimal digits per byte, in order; ArgumentNullException for null.
    static Kestro::String* ToHex(Kestro::ArrayRef<std::uint8_t> bytes);
};
} // namespace OrvexSlippyMap
