#include "Runtime/Networking/StatePacker.h"

#include <cmath>
#include <cstring>
#include <type_traits>

StatePacker::StatePacker(RakNet::BitStream& stream, std::vector<UInt8>* newState, const UInt8* previous,
                         int previousSize, bool reading)
    : m_Stream(stream), m_Previous(previous),
      m_PreviousSize(previous != nullptr && previousSize > 0 ? previousSize : 0), m_NewState(newState),
      m_Reading(reading)
{
}

StatePacker::StatePacker(RakNet::BitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading) {}

template<typename T>
T StatePacker::TakePrevious()
{
    T value{};
    unsigned char bytes[sizeof(T)] = {};
    for (size_t i = 0; i < sizeof(T); ++i, ++m_PreviousPosition)
        if (m_PreviousPosition < m_PreviousSize)
            bytes[i] = m_Previous[m_PreviousPosition];
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

void StatePacker::AppendNew(const void* bytes, size_t size)
{
    // A reader's new state starts zero-filled to the previous size: write over it, then append.
    std::vector<UInt8>& state = *m_NewState;
    const size_t end = static_cast<size_t>(m_NewPosition) + size;
    if (state.size() < end)
        state.resize(end);
    std::memcpy(state.data() + m_NewPosition, bytes, size);
    m_NewPosition = static_cast<int>(end);
}

bool StatePacker::ReadChangeBit(bool& changedBit)
{
    if (!m_Stream.ReadBit(changedBit))
    {
        m_Ok = false;
        return false;
    }
    return true;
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

void StatePacker::SerializeBool(bool& value)
{
    if (m_Reading)
    {
        if (IsDelta())
            TakePrevious<UInt8>();
        bool bit = false;
        if (m_Stream.ReadBit(bit))
            value = bit;
        else
            m_Ok = false;
        if (IsDelta())
        {
            const UInt8 byte = value ? 1 : 0;
            AppendNew(&byte, 1);
        }
        return;
    }
    m_Stream.WriteBool(value);
    if (IsDelta())
    {
        const UInt8 previous = TakePrevious<UInt8>();
        const UInt8 byte = value ? 1 : 0;
        AppendNew(&byte, 1);
        if (byte != previous)
            m_Changed = true;
    }
    else
        m_Changed = true;
}

void StatePacker::SerializeChar(char& value)
{
    SerializeNumber(value, 0);
}

void StatePacker::SerializeShort(SInt16& value)
{
    SerializeNumber(value, 0);
}

void StatePacker::SerializeInt(SInt32& value)
{
    SerializeNumber(value, 0);
}

void StatePacker::SerializeFloat(float& value, float threshold)
{
    SerializeNumber(value, threshold);
}

void StatePacker::SerializeVector3(float* xyz, float threshold)
{
    for (int i = 0; i < 3; ++i)
        SerializeFloat(xyz[i], threshold);
}

void StatePacker::SerializeQuaternion(float* xyzw, float threshold)
{
    for (int i = 0; i < 4; ++i)
        SerializeFloat(xyzw[i], threshold);
}

void StatePacker::SerializeViewID(NetworkViewID& value)
{
    if (!IsDelta())
    {
        if (m_Reading)
        {
            if (!NetworkViewID::Read(value, m_Stream))
                m_Ok = false;
        }
        else if (value.Write(m_Stream))
            m_Changed = true;
        else
            m_Ok = false;
        return;
    }
    NetworkViewID previous;
    previous.levelPrefix = TakePrevious<UInt32>();
    previous.id = TakePrevious<UInt32>();
    previous.type = TakePrevious<UInt32>();
    NetworkViewID result = previous;
    if (m_Reading)
    {
        bool changedBit = false;
        if (ReadChangeBit(changedBit) && changedBit && !NetworkViewID::Read(result, m_Stream))
        {
            m_Ok = false;
            result = previous;
        }
        value = result;
    }
    else if (value == previous)
        m_Stream.Write0();
    else
    {
        m_Stream.Write1();
        if (value.Write(m_Stream))
            result = value;
        else
            m_Ok = false;
        m_Changed = true;
    }
    const UInt32 fields[3] = {result.levelPrefix, result.id, result.type};
    AppendNew(fields, sizeof(fields));
}

void StatePacker::SerializeString(std::string& value)
{
    if (!IsDelta())
    {
        if (m_Reading)
        {
            if (!RakNet::DecodeString(value, kMaxStringCharacters, m_Stream))
                value.clear();
        }
        else
        {
            RakNet::EncodeString(value, kMaxStringCharacters, m_Stream);
            m_Changed = true;
        }
        return;
    }
    // The previous string's slot: its length, then its bytes, bounded by the previous state.
    SInt32 previousLength = TakePrevious<SInt32>();
    const int available = m_PreviousSize > m_PreviousPosition ? m_PreviousSize - m_PreviousPosition : 0;
    if (previousLength < 0 || previousLength > available)
        previousLength = 0;
    std::string previous(reinterpret_cast<const char*>(m_Previous) + (previousLength > 0 ? m_PreviousPosition : 0),
                         static_cast<size_t>(previousLength));
    m_PreviousPosition += previousLength;
    std::string result = previous;
    if (m_Reading)
    {
        bool changedBit = false;
        if (ReadChangeBit(changedBit) && changedBit && !RakNet::DecodeString(result, kMaxStringCharacters, m_Stream))
            result = previous;
        value = result;
    }
    else if (value == previous)
        m_Stream.Write0();
    else
    {
        m_Stream.Write1();
        RakNet::EncodeString(value, kMaxStringCharacters, m_Stream);
        result = value;
        m_Changed = true;
    }
    const SInt32 length = static_cast<SInt32>(result.size());
    AppendNew(&length, sizeof(length));
    AppendNew(result.data(), result.size());
}

void StatePacker::SerializeBytes(UInt8* bytes, SInt32& length)
{
    if (length < 0)
    {
        m_Ok = false;
        return;
    }
    if (!IsDelta())
    {
        if (m_Reading)
        {
            if (!m_Stream.ReadBytes(bytes, static_cast<size_t>(length)))
                m_Ok = false;
        }
        else
        {
            m_Stream.WriteBytes(bytes, static_cast<size_t>(length));
            m_Changed = true;
        }
        return;
    }
    SInt32 previousLength = TakePrevious<SInt32>();
    const int available = m_PreviousSize > m_PreviousPosition ? m_PreviousSize - m_PreviousPosition : 0;
    if (previousLength < 0 || previousLength > available)
        previousLength = 0;
    const UInt8* previous = m_Previous != nullptr ? m_Previous + m_PreviousPosition : nullptr;
    m_PreviousPosition += previousLength;
    if (m_Reading)
    {
        // The block's length comes from the previous slot, bounded by the caller's capacity.
        const SInt32 count = previousLength < length ? previousLength : length;
        bool changedBit = false;
        if (count > 0)
            std::memcpy(bytes, previous, static_cast<size_t>(count));
        if (ReadChangeBit(changedBit) && changedBit && !m_Stream.ReadBytes(bytes, static_cast<size_t>(count)))
        {
            m_Ok = false;
            if (count > 0)
                std::memcpy(bytes, previous, static_cast<size_t>(count));
        }
        length = count;
    }
    else if (length == previousLength &&
             (length == 0 || std::memcmp(bytes, previous, static_cast<size_t>(length)) == 0))
        m_Stream.Write0();
    else
    {
        m_Stream.Write1();
        m_Stream.WriteBytes(bytes, static_cast<size_t>(length));
        m_Changed = true;
    }
    AppendNew(&length, sizeof(length));
    AppendNew(bytes, static_cast<size_t>(length));
}
