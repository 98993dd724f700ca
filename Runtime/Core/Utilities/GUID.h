#pragma once
// 128-bit identifier of assets, bundles and cache folders: four 32-bit words in memory order.
// The zero GUID means "none".

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <string>

struct GUID
{
    UInt32 data[4];

    GUID() : data{0, 0, 0, 0} {}
    GUID(UInt32 a, UInt32 b, UInt32 c, UInt32 d) : data{a, b, c, d} {}

    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }

    friend bool operator==(const GUID& a, const GUID& b)
    {
        return a.data[0] == b.data[0] && a.data[1] == b.data[1] && a.data[2] == b.data[2] && a.data[3] == b.data[3];
    }
    friend bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
    friend bool operator<(const GUID& a, const GUID& b)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (a.data[i] != b.data[i])
                return a.data[i] < b.data[i];
        }
        return false;
    }
};

// A new random GUID from the platform's identifier source.
GUID GenerateGUID();

// 32 lowercase hexadecimal digits: each word in order, each written from its lowest nibble to its
// highest (a first word of 0x12345678 starts the text with "87654321").
std::string GUIDToString(const GUID& guid);
