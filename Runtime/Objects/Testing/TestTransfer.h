#pragma once
// A small binary transfer for the object model's tests: it follows the transfer interface of
// TransferFlags.h and writes or reads native or byte-swapped bytes, so that the tests can check
// the serialized layout of references, components and game objects before the engine's own
// backends exist.

#include "Runtime/Core/Containers/CoreString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Serialize/TransferFlags.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace test_transfer_detail
{
template<typename T>
struct IsDynamicArray : std::false_type
{
};
template<typename T>
struct IsDynamicArray<dynamic_array<T>> : std::true_type
{
};
} // namespace test_transfer_detail

template<bool Reading>
class TestBinaryTransfer
{
public:
    TestBinaryTransfer(UInt32 flags, std::vector<UInt8>& bytes, bool swapped = false)
        : m_Flags(flags), m_Bytes(bytes), m_Swapped(swapped), m_Position(0)
    {
    }

    UInt32 GetFlags() const { return m_Flags; }
    static constexpr bool IsReading() { return Reading; }
    static constexpr bool IsWriting() { return !Reading; }
    static constexpr bool IsRemapping() { return false; }

    template<typename T>
    void Transfer(T& value, const char* name, UInt32 metaFlags = 0)
    {
        if constexpr (std::is_arithmetic_v<T>)
            TransferBytes(&value, sizeof(T));
        else if constexpr (std::is_same_v<T, CoreString>)
        {
            SInt32 length = SInt32(value.size());
            Transfer(length, "size");
            if constexpr (Reading)
                value.resize(size_t(length));
            for (char& c : value)
                TransferBytes(&c, 1);
            Align();
        }
        else if constexpr (test_transfer_detail::IsDynamicArray<T>::value)
        {
            SInt32 count = SInt32(value.size());
            Transfer(count, "size");
            if constexpr (Reading)
                value.resize(size_t(count));
            for (auto& element : value)
                Transfer(element, "data");
        }
        else
            value.Transfer(*this);
    }

    void Align()
    {
        while (m_Position % 4 != 0)
        {
            UInt8 zero = 0;
            TransferBytes(&zero, 1);
        }
    }

    void SetVersion(int) {}
    bool IsVersionAtMost(int) const { return false; }

    size_t GetPosition() const { return m_Position; }

private:
    void TransferBytes(void* data, size_t size)
    {
        UInt8* bytes = static_cast<UInt8*>(data);
        if constexpr (Reading)
        {
            if (m_Position + size > m_Bytes.size())
                std::memset(bytes, 0, size);
            else
                std::memcpy(bytes, m_Bytes.data() + m_Position, size);
            if (m_Swapped)
                std::reverse(bytes, bytes + size);
        }
        else
            m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        m_Position += size;
    }

    UInt32 m_Flags;
    std::vector<UInt8>& m_Bytes;
    bool m_Swapped;
    size_t m_Position;
};

typedef TestBinaryTransfer<false> TestBinaryWriter;
typedef TestBinaryTransfer<true> TestBinaryReader;
