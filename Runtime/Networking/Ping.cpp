#include "Runtime/Networking/Ping.h"

#include "Platform/RakNet/RakNetTypes.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

SInt32 PingTime::GetTime() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Time;
}

bool PingTime::IsDone() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Done;
}

std::string PingTime::GetAddress() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Address;
}

void PingTime::Begin()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Time = -1;
    m_Done = false;
}

void PingTime::Finish(SInt32 time)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Time = time;
    m_Done = true;
}

UInt16 InternetChecksum(const UInt8* bytes, size_t size)
{
    UInt32 sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
    {
        UInt16 word;
        std::memcpy(&word, bytes + i, 2);
        sum += word;
    }
    if (size % 2 != 0)
    {
        UInt16 last = 0;
        std::memcpy(&last, bytes + size - 1, 1);
        sum += last;
    }
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<UInt16>(~sum);
}

void BuildEchoRequest(UInt8 (&packet)[kEchoRequestSize])
{
    std::memset(packet, 0, sizeof(packet));
    packet[0] = 8;
    std::memset(packet + 8, 'X', 55);
    const UInt16 checksum = InternetChecksum(packet, sizeof(packet));
    std::memcpy(packet + 2, &checksum, 2);
}

namespace
{
void PrintSystemError(const char* text)
{
    PrintConsole("%s: %s\n", text, std::strerror(errno));
}
} // namespace

void PingThread(PingTime* record)
{
    record->Begin();
    SInt32 result = -1;
    const std::string address = record->GetAddress();
    int socketHandle = -1;
    if (address.empty())
        ErrorString("No IP present in PingTime structure.");
    else if ((socketHandle = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP)) < 0)
        PrintSystemError("Ping: Error creating socket");
    else
    {
        timeval timeout{1, 0};
        sockaddr_in target{};
        target.sin_family = AF_INET;
        UInt8 packet[kEchoRequestSize];
        if (setsockopt(socketHandle, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
            PrintSystemError("Ping: Error setting socket options");
        else if (inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1 ||
                 connect(socketHandle, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0)
            PrintSystemError("Ping: Error during connect");
        else
        {
            BuildEchoRequest(packet);
            const RakNet::Time start = RakNet::GetTime();
            if (send(socketHandle, packet, sizeof(packet), 0) != static_cast<ssize_t>(sizeof(packet)))
                PrintSystemError("Ping: Error sending ICMP packet");
            else
            {
                UInt8 reply[kEchoRequestSize];
                const ssize_t received = recv(socketHandle, reply, sizeof(reply), 0);
                if (received < 0)
                    PrintSystemError("Ping: Error receiving ICMP packet response. Possibly a timeout.");
                else if (received == 0)
                    PrintConsole("Ping: Nothing to receive\n");
                else
                    result = static_cast<SInt32>(RakNet::GetTime() - start);
            }
        }
        if (close(socketHandle) != 0)
            PrintSystemError("Ping: Error closing socket");
    }
    // Every way out finishes the record, so that a waiter sees the ping end.
    record->Finish(result);
    record->Release();
}

int CollectIPv4Addresses(const std::vector<InterfaceAddress>& interfaces,
                         char (&buffer)[kMaxInterfaceAddresses * kInterfaceAddressSlotSize])
{
    std::memset(buffer, 0, sizeof(buffer));
    int count = 0;
    for (const InterfaceAddress& entry : interfaces)
    {
        if (count >= kMaxInterfaceAddresses)
            break;
        if (!entry.up || !entry.ipv4)
            continue;
        in_addr address;
        address.s_addr = entry.address;
        char* slot = buffer + count * kInterfaceAddressSlotSize;
        if (inet_ntop(AF_INET, &address, slot, kInterfaceAddressSlotSize) == nullptr)
        {
            PrintConsole("%s: inet_ntop failed!\n", entry.name.c_str());
            continue;
        }
        // The loopback address does not name the device to others: its slot is used again.
        if (std::strcmp(slot, "127.0.0.1") != 0)
            ++count;
    }
    // A loopback address left in the slot after the last counted one is not an address of ours.
    if (count < kMaxInterfaceAddresses)
        std::memset(buffer + count * kInterfaceAddressSlotSize, 0, kInterfaceAddressSlotSize);
    return count;
}

int GetIPv4Addresses(char (&buffer)[kMaxInterfaceAddresses * kInterfaceAddressSlotSize])
{
    std::vector<InterfaceAddress> interfaces;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        PrintConsole("Error getting interface addresses\n");
        std::memset(buffer, 0, sizeof(buffer));
        return 0;
    }
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        InterfaceAddress address;
        address.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        address.up = (entry->ifa_flags & IFF_UP) != 0;
        address.ipv4 = entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET;
        if (address.ipv4)
            address.address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        interfaces.push_back(address);
    }
    freeifaddrs(list);
    return CollectIPv4Addresses(interfaces, buffer);
}

std::string GetLocalIP(const char* probeAddress)
{
    const std::string fallbackDefault = "0.0.0.0";
    const auto fallback = [&]() {
        char addresses[kMaxInterfaceAddresses * kInterfaceAddressSlotSize];
        return GetIPv4Addresses(addresses) > 0 ? std::string(addresses) : fallbackDefault;
    };
    // Descriptor 0 is a valid descriptor: only a negative one is a failure.
    const int socketHandle = socket(AF_INET, SOCK_DGRAM, 0);
    if (socketHandle < 0)
    {
        PrintConsole("GetLocalIP: Error setting socket\n");
        return fallbackDefault;
    }
    sockaddr_in probe{};
    probe.sin_family = AF_INET;
    probe.sin_port = htons(80);
    if (probeAddress == nullptr || inet_pton(AF_INET, probeAddress, &probe.sin_addr) != 1 ||
        connect(socketHandle, reinterpret_cast<sockaddr*>(&probe), sizeof(probe)) != 0)
    {
        PrintConsole("GetLocalIP: Error during connect\n");
        close(socketHandle);
        return fallback();
    }
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    if (getsockname(socketHandle, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    {
        PrintConsole("GetLocalIP: Error using getsockname\n");
        close(socketHandle);
        return fallback();
    }
    close(socketHandle);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text));
    return text;
}
