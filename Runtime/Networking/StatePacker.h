#pragma once
// StatePacker: reads or writes typed values on a bit stream, one call serving both directions, so
// a single routine per kind of state packs and unpacks it. View states, RPC parameters,
// instantiation data and the scripts' BitStream all go through it.
//
// In delta mode the packer keeps a byte copy of every value in call order (the new state) and
// compares each value with the same slot of the previous state: an unchanged value costs one 0 bit,
// a changed one a 1 bit and the value. A float counts as unchanged within its threshold, and the
// state keeps the value last transmitted, so small drifts add up until they pass the threshold.
// A slot past the end of the previous state reads as zero. Bools always carry their value.
//
// Slots: bool 1 byte, char 1, short 2, int 4, float 4, view ID 12 (prefix, id, type), string and
// byte block an int32 length and the bytes.
//
// Reads never fail loudly: a failed read keeps the previous (or unchanged) value and clears Ok(),
// which the caller tests after the whole record.
//   std::vector<UInt8> next;
//   StatePacker packer(stream, &next, last.data(), last.size(), false);
//   packer.SerializeVector3(position, 0.00001F);
//   if (packer.HasChanged()) Send(stream);

#include "Platform/RakNet/BitStream.h"
#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Networking/NetworkViewID.h"

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

class StatePacker
{
public:
    // Strings travel with at most this many characters.
    enum
    {
        kMaxStringCharacters = 4096
    };

    // Delta form over the previous state (may be empty).
    StatePacker(RakNet::BitStream& stream, std::vector<UInt8>* newState, const UInt8* previous, int previousSize,
                bool reading);
    // Plain form.
    StatePacker(RakNet::BitStream& stream, bool reading);
    // A writer's new state holds exactly the written slots once the packer is gone.
    ~StatePacker();
    StatePacker(const StatePacker&) = delete;
    StatePacker& operator=(const StatePacker&) = delete;

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool Ok() const { return m_Ok; }
    bool IsDelta() const { return m_NewState != nullptr; }
    RakNet::BitStream& GetStream() { return m_Stream; }

    void SerializeBool(bool& value);
    void SerializeChar(char& value);
    void SerializeShort(SInt16& value);
    void SerializeInt(SInt32& value);
    void SerializeFloat(float& value, float threshold);
    void SerializeVector3(float* xyz, float threshold);
    void SerializeQuaternion(float* xyzw, float threshold);
    void SerializeViewID(NetworkViewID& value);
    void SerializeString(std::string& value);
    // A block of length bytes; in delta mode a reader takes the length from the previous state's
    // slot (at most the capacity given in length) and answers it in length.
    void SerializeBytes(UInt8* bytes, SInt32& length);

private:
    template<typename T>
    void SerializeNumber(T& value, float threshold);
    template<typename T>
    T TakePrevious();
    void AppendNew(const void* bytes, size_t size);
    bool ReadChangeBit(bool& changedBit);

    RakNet::BitStream& m_Stream;
    const UInt8* m_Previous = nullptr;
    int m_PreviousSize = 0;
    int m_PreviousPosition = 0;
    std::vector<UInt8>* m_NewState = nullptr;
    int m_NewPosition = 0;
    bool m_Changed = false;
    bool m_Reading;
    bool m_Ok = true;
};

// The numbers' paths are inline: state packing runs them for every value.
template<typename T>
T StatePacker::TakePrevious()
{
    T value{};
    if (m_PreviousPosition + static_cast<int>(sizeof(T)) <= m_PreviousSize)
    {
        std::memcpy(&value, m_Previous + m_PreviousPosition, sizeof(T));
        m_PreviousPosition += static_cast<int>(sizeof(T));
        return value;
    }
    // Past the end of the previous state the slot reads as zero.
    unsigned char bytes[sizeof(T)] = {};
    for (size_t i = 0; i < sizeof(T); ++i, ++m_PreviousPosition)
        if (m_PreviousPosition < m_PreviousSize)
            bytes[i] = m_Previous[m_PreviousPosition];
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

inline void StatePacker::AppendNew(const void* bytes, size_t size)
{
    // A reader's new state starts zero-filled to the previous size: write over it, then append.
    std::vector<UInt8>& state = *m_NewState;
    const size_t end = static_cast<size_t>(m_NewPosition) + size;
    if (state.size() < end)
        state.resize(end);
    std::memcpy(state.data() + m_NewPosition, bytes, size);
    m_NewPosition = static_cast<int>(end);
}

template<typename T>
void StatePacker::SerializeNumber(T& value, float threshold)
{
    if (!IsDelta())
    {
        if (m_Reading)
        {
            if (!m_Stream.Read(value))
                m_Ok = false;
        }
        else
        {
            m_Stream.Write(value);
            m_Changed = true;
        }
        return;
    }
    const T previous = TakePrevious<T>();
    if (m_Reading)
    {
        bool changedBit = false;
        T result = previous;
        if (ReadChangeBit(changedBit) && changedBit && !m_Stream.Read(result))
        {
            m_Ok = false;
            result = previous;
        }
        value = result;
        AppendNew(&value, sizeof(T));
        return;
    }
    bool unchanged;
    if constexpr (std::is_floating_point_v<T>)
        unchanged = std::fabs(value - previous) <= threshold;
    else
        unchanged = value == previous;
    if (unchanged)
    {
        m_Stream.Write0();
        AppendNew(&previous, sizeof(T));
    }
    else
    {
        m_Stream.Write1();
        m_Stream.Write(value);
        AppendNew(&value, sizeof(T));
        m_Changed = true;
    }
}

inline void StatePacker::SerializeChar(char& value)
{
    SerializeNumber(value, 0);
}

inline void StatePacker::SerializeShort(SInt16& value)
{
    SerializeNumber(value, 0);
}

inline void StatePacker::SerializeInt(SInt32& value)
{
    SerializeNumber(value, 0);
}

inline void StatePacker::SerializeFloat(float& value, float threshold)
{
    SerializeNumber(value, threshold);
}
