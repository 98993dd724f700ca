#pragma once
// Ping and local addresses: an ICMP echo measured on a thread of its own, reported through a
// shared PingTime record; the device's local IPv4 address as text; and the list of its IPv4
// interface addresses that a host registers with the master server.
//
// The echo uses an ICMP datagram socket, which the system allows only to the groups in
// net.ipv4.ping_group_range; elsewhere the socket cannot be made and the ping reports -1. Every
// way out of PingThread stores its time (-1 on any failure) and sets done before the thread lets
// go of the record, so a waiter always sees the ping finish.
//
//   PingTime* ping = new PingTime("127.0.0.1");   // one reference, the caller's
//   ping->Retain();                                // the thread's
//   std::thread(PingThread, ping).detach();
//   ... ping->IsDone(), ping->GetTime() ...
//   ping->Release();

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class PingTime
{
public:
    explicit PingTime(std::string address) : m_Address(std::move(address)) {}

    void Retain() { m_References.fetch_add(1); }
    // Destroys the record with the last reference.
    void Release()
    {
        if (m_References.fetch_sub(1) == 1)
            delete this;
    }

    SInt32 GetTime() const;
    bool IsDone() const;
    std::string GetAddress() const;
    void Finish(SInt32 time);
    void Begin();

private:
    ~PingTime() = default;

    mutable std::mutex m_Mutex;
    std::string m_Address;
    SInt32 m_Time = -1;
    bool m_Done = false;
    std::atomic<SInt32> m_References{1};
};

// The thread body: measures one echo to the record's address, then releases one reference.
void PingThread(PingTime* record);

enum
{
    kEchoRequestSize = 64,
    kMaxInterfaceAddresses = 10,
    kInterfaceAddressSlotSize = 16,
};

// The echo request: type 8, code 0, the checksum, identifier and sequence 0, then 55 'X' and a 0.
void BuildEchoRequest(UInt8 (&packet)[kEchoRequestSize]);
// The Internet checksum (RFC 1071) of the bytes, 16-bit words in memory order.
UInt16 InternetChecksum(const UInt8* bytes, size_t size);

// The local IPv4 address that a connection to the probe address would use, without sending
// anything; the first interface address, or "0.0.0.0", when there is none.
std::string GetLocalIP(const char* probeAddress = "198.51.100.1");

struct InterfaceAddress
{
    std::string name;
    bool up = false;
    bool ipv4 = false;
    UInt32 address = 0; // network byte order
};
// Writes the dotted texts of up to ten IPv4 addresses of interfaces that are up into the slots of
// the buffer (a slot holding "127.0.0.1" is used again by the next address) and answers the count.
int CollectIPv4Addresses(const std::vector<InterfaceAddress>& interfaces,
                         char (&buffer)[kMaxInterfaceAddresses * kInterfaceAddressSlotSize]);
// The same over the system's interface list.
int GetIPv4Addresses(char (&buffer)[kMaxInterfaceAddresses * kInterfaceAddressSlotSize]);
