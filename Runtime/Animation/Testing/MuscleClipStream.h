#pragma once
// Where the fields of a stored clip named with four characters and without curves lie, and small
// helpers that edit such a stream (set a value, insert array contents) to give the clip a muscle
// clip of chosen curves when it is read back:
//
//   std::vector<UInt8> bytes = WriteObjectBytes(*clip);
//   SetStreamValue<UInt32>(bytes, kMuscleClipSizeAt, 3000);
//   SetStreamValue<SInt32>(bytes, kConstantCountAt, 1);
//   InsertStreamBytes(bytes, kConstantCountAt + 4, StreamFloats({4.5F}));
//   ReadObjectBytes(*clip, bytes);

#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace MuscleClipStream
{
enum : size_t
{
    kMuscleClipSizeAt = 72,
    kMuscleClipAt = 76,
    kStreamedCountAt = kMuscleClipAt + 1172,
    // The dense clip's frame count, curve count, sample rate and begin time follow the streamed
    // clip's (empty) data and curve count.
    kDenseFrameCountAt = kStreamedCountAt + 8,
    kDenseCurveCountAt = kStreamedCountAt + 12,
    kDenseSampleRateAt = kStreamedCountAt + 16,
    kDenseBeginTimeAt = kStreamedCountAt + 20,
    kDenseSampleCountAt = kStreamedCountAt + 24,
    kConstantCountAt = kDenseSampleCountAt + 4,
    kBindingCountAt = kConstantCountAt + 4,
    kStopTimeAt = kBindingCountAt + 8,
    kIndexArrayAt = kMuscleClipAt + 1232,
    kValueDeltaCountAt = kIndexArrayAt + 4 + 155 * 4,
    kReferencePoseCountAt = kValueDeltaCountAt + 4,
    kMuscleFlagsAt = kReferencePoseCountAt + 4,
    kNewClipSize = 1964,
};

template<typename T>
T StreamValue(const std::vector<UInt8>& bytes, size_t position)
{
    T value;
    std::memcpy(&value, &bytes[position], sizeof(T));
    return value;
}

template<typename T>
void SetStreamValue(std::vector<UInt8>& bytes, size_t position, T value)
{
    std::memcpy(&bytes[position], &value, sizeof(T));
}

inline void InsertStreamBytes(std::vector<UInt8>& bytes, size_t position, const std::vector<UInt8>& inserted)
{
    bytes.insert(bytes.begin() + ptrdiff_t(position), inserted.begin(), inserted.end());
}

inline std::vector<UInt8> StreamWords(std::initializer_list<UInt32> words)
{
    StoredBytes stored;
    for (UInt32 word : words)
        stored.Value(word);
    return stored.Bytes();
}

template<typename Floats>
std::vector<UInt8> StreamFloatsOf(const Floats& values)
{
    StoredBytes stored;
    for (float value : values)
        stored.Value(value);
    return stored.Bytes();
}

inline std::vector<UInt8> StreamFloats(std::initializer_list<float> values)
{
    return StreamFloatsOf(values);
}

inline std::vector<UInt8> StreamFloats(const std::vector<float>& values)
{
    return StreamFloatsOf(values);
}
} // namespace MuscleClipStream
