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
    // A writer's new state usually has the previous state's size: room for it up front, trimmed
    // to what was written when the packer ends.
    if (m_NewState != nullptr && !reading)
    {
        m_NewState->clear();
        m_NewState->resize(static_cast<size_t>(m_PreviousSize));
    }
}

StatePacker::~StatePacker()
{
    if (m_NewState != nullptr && !m_Reading)
        m_NewState->resize(static_cast<size_t>(m_NewPosition));
}

StatePacker::StatePacker(RakNet::BitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading) {}

bool StatePacker::ReadChangeBit(bool& changedBit)
{
    if (!m_Stream.ReadBit(changedBit))
    {
        m_Ok = false;
        return false;
    }
    return true;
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
            NetworkViewID read;
            if (NetworkViewID::Read(read, m_Stream))
                value = read;
            else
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
            std::string read;
            if (RakNet::DecodeString(read, kMaxStringCharacters, m_Stream))
                value = std::move(read);
            else
                m_Ok = false;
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
