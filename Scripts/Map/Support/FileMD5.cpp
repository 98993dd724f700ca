/*
 * Computes the MD5 digest of a file by streaming it through OpenSSL in blocks, so memory use does
 * not grow with the file. The path is opened, read to its end, and the raw digest is handed to the
 * hexadecimal formatter, which can also be called alone. The descriptor and the digest context
 * belong to a local guard object, so an exception raised midway releases both.
 */
#include "Scripts/Map/Support/FileMD5.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/Map/MapImage.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

KESTRO_CLASS(OrvexSlippyMap::FileMD5, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "FileMD5")
{
    c.Flags(Kestro::kClassAbstract | Kestro::kClassSealed);
    // Registered under a name that differs from the C++ one, so renaming the C++ method must leave
    // this string alone.
    c.Method<&OrvexSlippyMap::FileMD5::GetDigest>("GetMD5HashFromFile");
    c.Method<&OrvexSlippyMap::FileMD5::ToHex>("ToHex");
}

namespace OrvexSlippyMap
{
namespace
{
// Closes the descriptor and frees the digest context however the digest ends.
struct FileMD5Resources
{
    // Minus one marks no open descriptor, because zero is a valid one.
    int descriptor = -1;
    EVP_MD_CTX* context = nullptr;
    ~FileMD5Resources()
    {
        if (descriptor >= 0)
            ::close(descriptor);
        if (context != nullptr)
            EVP_MD_CTX_free(context);
    }
};
} // namespace

Kestro::String* FileMD5::GetDigest(Kestro::String* path)
{
    if (path == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("path");
    const std::string file = path->ToUTF8();
    FileMD5Resources resources;
    resources.descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (resources.descriptor < 0)
    {
        // ENOTDIR means that a parent in the path is a plain file, so nothing can exist at the
        // path either. Test errno before any other call can change it.
        if (errno == ENOENT || errno == ENOTDIR)
            Kestro::Raise<Kestro::FileNotFoundException>("There is no file at \"" + file + "\" to digest.");
        Kestro::Raise<Kestro::IOException>("Could not open \"" + file + "\" to digest it.");
    }
    resources.context = EVP_MD_CTX_new();
    // Initialisation can fail when the OpenSSL configuration does not offer MD5.
    if (resources.context == nullptr || EVP_DigestInit_ex(resources.context, EVP_md5(), nullptr) != 1)
        Kestro::Raise<Kestro::InvalidOperationException>("The MD5 digest is not available.");
    char buffer[65536];
    for (;;)
    {
        const ssize_t result = ::read(resources.descriptor, buffer, sizeof(buffer));
        // A signal interrupted the read before any data arrived, so it is tried again.
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            Kestro::Raise<Kestro::IOException>("Could not read \"" + file + "\" to digest it.");
        // Zero bytes mark the end of the file; an empty file gets here at once and yields the
        // digest of no data.
        if (result == 0)
            break;
        EVP_DigestUpdate(resources.context, buffer, static_cast<std::size_t>(result));
    }
    // The buffer fits the largest digest OpenSSL has; the length it reports, 16 for MD5, decides
    // how many bytes are used.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(resources.context, digest, &length);
    Kestro::ArrayRef<std::uint8_t> bytes = Kestro::ArrayRef<std::uint8_t>::New(static_cast<std::int32_t>(length));
    for (unsigned int i = 0; i < length; ++i)
        bytes.SetAt(static_cast<std::int32_t>(i), digest[i]);
    return ToHex(bytes);
}

Kestro::String* FileMD5::ToHex(Kestro::ArrayRef<std::uint8_t> bytes)
{
    if (!bytes)
        Kestro::Raise<Kestro::ArgumentNullException>("bytes");
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(static_cast<std::size_t>(bytes.Length()) * 2);
    for (std::int32_t i = 0; i < bytes.Length(); ++i)
    {
        const std::uint8_t byte = bytes.GetAt(i);
        // The high half comes first, so 0xD4 becomes "d4" and 0x0A keeps its leading zero as "0a".
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return Kestro::String::New(text);
}
} // namespace OrvexSlippyMap
