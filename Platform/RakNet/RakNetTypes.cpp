/*
 * Implements the text forms of addresses and GUIDs, the unassigned constants, and the clock and
 * sleep helpers.
 */
#include "Platform/RakNet/RakNetTypes.h"

#include <arpa/inet.h>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <thread>

namespace RakNet
{
// The member defaults, all bits set, are what make these two values mean unassigned.
const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;
const RakNetGUID UNASSIGNED_RAKNET_GUID;

std::string SystemAddress::ToString(bool writePort) const
{
    in_addr address;
    address.s_addr = binaryAddress;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof(text));
    if (!writePort)
        return text;
    // The extra 8 bytes cover a colon and five port digits.
    char result[INET_ADDRSTRLEN + 8];
    std::snprintf(result, sizeof(result), "%s:%u", text, static_cast<unsigned>(port));
    return result;
}

bool SystemAddress::SetBinaryAddress(const char* text)
{
    if (text == nullptr)
        return false;
    if (std::strcmp(text, "localhost") == 0)
        text = "127.0.0.1";
    // Parsing into a local keeps the old address when the text is refused; the port is never
    // touched.
    in_addr address;
    if (inet_pton(AF_INET, text, &address) != 1)
        return false;
    binaryAddress = address.s_addr;
    return true;
}

std::string RakNetGUID::ToString() const
{
    // The largest 64-bit value has 20 digits, so it fits with its terminator.
    char text[24];
    std::snprintf(text, sizeof(text), "%" PRIu64, g);
    return text;
}

Time GetTime()
{
    using namespace std::chrono;
    return static_cast<Time>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RakSleep(unsigned int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
} // namespace RakNet
