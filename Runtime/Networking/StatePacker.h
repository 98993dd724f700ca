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

#include <string>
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
