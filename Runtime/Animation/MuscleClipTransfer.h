/*
 * Describes a muscle clip record by record, with one Transfer per record type that serves reading,
 * writing and building the type tree. ClipMuscleConstant is the root and reaches the other records
 * through its fields. Counted arrays and references are wrapped on the spot in MuscleClipArray and
 * MuscleClipReference, which work directly on the record's own count and pointer, so nothing is
 * copied back afterwards. The order of the Transfer calls is the stored order, and the names are
 * what a converting read looks fields up by, so changing either breaks existing data.
 */
#pragma once
// The stored form of a muscle clip ("ClipMuscleConstant", version 2) for every transfer backend.
// Readers build the records into the arena the clip hands over as the transfer's user data (a
// kinovar::memory::ChainedAllocator): a null reference gets a zeroed record before it is read, and
// every counted array gets fresh storage of the count read. Offsets are never taken from data.
//
//   transfer.SetUserData(&m_ClipAllocator);
//   transfer.Transfer(*m_MuscleClip, "m_MuscleClip");
//
// Forms in a stream: a reference ("OffsetPtr") adds no bytes, its record follows inline; a counted
// array ("vector") is its count then its elements; a fixed array ("staticvector") is stored with
// a count too: writers store the capacity, readers keep at most the capacity and step over the
// rest. Counts are believed only as far as the bytes left can hold their elements.

#include "Runtime/Kinovar/ClipMuscleConstant.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace MuscleClipTransferDetail
{
// A cast from void* adjusts no address, so the user data must point at the Allocator itself. Null
// stays null, and NewZeroedRecords then makes nothing.
inline kinovar::memory::Allocator* GetArena(const void* userData)
{
    return static_cast<kinovar::memory::Allocator*>(const_cast<void*>(userData));
}

// Returns null for a missing arena, a count of 0, a size too large or a failed allocation, so
// callers must handle null. The storage belongs to the arena and is not freed one by one.
template<typename T>
T* NewZeroedRecords(kinovar::memory::Allocator* arena, size_t count)
{
    // Allocate takes a 32-bit size. Dividing the limit instead of multiplying the count keeps the
    // test itself from overflowing: for UInt32 elements at most 1073741820 pass.
    if (arena == nullptr || count == 0 || count > size_t(0xFFFFFFF0u) / sizeof(T))
        return nullptr;
    const UInt32 align = UInt32(std::max<size_t>(alignof(T), 4));
    void* memory = arena->Allocate(UInt32(count * sizeof(T)), align);
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, count * sizeof(T));
    T* records = static_cast<T*>(memory);
    // Starts the lifetime of each record in the raw memory; plain numbers such as float are set to
    // zero by T().
    for (size_t i = 0; i < count; ++i)
        new (records + i) T();
    return records;
}

// True for the two readers that take a count straight from the bytes, in native or swapped order;
// only for them does the fixed array code use the cached reader.
template<typename TransferFunction>
constexpr bool IsBinaryReader()
{
    return std::is_same_v<TransferFunction, BinaryReadTransfer> ||
           std::is_same_v<TransferFunction, SwappedBinaryReadTransfer>;
}
} // namespace MuscleClipTransferDetail

// A counted array inside a muscle clip seen as a container of the backends: growing it takes fresh,
// zero-filled storage from the arena (the old elements are copied, the old storage stays in the
// arena until it is reset).
template<typename T>
class MuscleClipArray
{
public:
    typedef T value_type;

    // The capacity starts as the count already in the record, so an array that is filled can be
    // read again in its present storage if the new count is no larger.
    MuscleClipArray(UInt32& count, kinovar::OffsetPtr<T>& data, kinovar::memory::Allocator* arena)
        : m_Count(count), m_Data(data), m_Arena(arena), m_Capacity(count), m_Excess()
    {
    }

    static const char* GetTypeString() { return "vector"; }

    size_t size() const { return m_Count; }
    T* data() { return m_Data.Get(); }
    T* begin() { return m_Data.Get(); }
    // For an empty array with a null pointer both ends are null, which makes an empty range.
    T* end() { return m_Data.Get() + m_Count; }
    // An element the storage could not be made for reads into a scratch element.
    T& operator[](size_t index) { return index < m_Count ? m_Data.Get()[index] : m_Excess; }

    void resize(size_t count)
    {
        if (count <= m_Capacity)
        {
            m_Count = UInt32(count);
            if (count == 0)
                m_Data.Set(nullptr);
            return;
        }
        // Growing takes room for exactly the count asked for, with nothing spare: going from 0 to
        // 5 elements makes storage for 5, and a later 6 takes a new block.
        T* storage = MuscleClipTransferDetail::NewZeroedRecords<T>(m_Arena, count);
        if (storage == nullptr)
        {
            // Without storage the array becomes empty, so that the record never holds a count with
            // no elements behind it.
            m_Count = 0;
            m_Capacity = 0;
            m_Data.Set(nullptr);
            return;
        }
        // The copy must come before the pointer is replaced, since m_Data still leads to the old
        // elements here. Elements past the old count stay zero.
        if (m_Count != 0)
            std::copy(m_Data.Get(), m_Data.Get() + m_Count, storage);
        m_Data.Set(storage);
        m_Count = UInt32(count);
        m_Capacity = count;
    }

private:
    // Both references lead into the record being transferred, so a resize shows there at once and
    // the wrapper must not outlive the record.
    UInt32& m_Count;
    kinovar::OffsetPtr<T>& m_Data;
    // May be null, as for a transfer without user data; growing then leaves the array empty.
    kinovar::memory::Allocator* m_Arena;
    size_t m_Capacity;
    // Shared by all indices past the count, so what one of them stores is overwritten by the next.
    T m_Excess;
};

template<typename T>
struct SerializeTraits<MuscleClipArray<T>> : SerializeTraitsSequence<MuscleClipArray<T>>
{
    // The element types used here are numbers and records of numbers, with no object references to
    // look for.
    static constexpr bool MightContainPPtr() { return false; }
};

// A reference inside a muscle clip ("OffsetPtr" with the record as "data"). Readers give a null
// reference a zeroed record from the arena first; the writer and the type tree describe a zeroed
// record in its place.
template<typename T>
class MuscleClipReference
{
public:
    explicit MuscleClipReference(kinovar::OffsetPtr<T>& reference) : m_Reference(reference) {}

    static const char* GetTypeString() { return "OffsetPtr"; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // A reference that already has a record is read in place, over the old values; only a null
        // one takes memory from the arena.
        T* target = m_Reference.Get();
        if (target == nullptr && TransferFunction::IsReading())
        {
            target = MuscleClipTransferDetail::NewZeroedRecords<T>(
                MuscleClipTransferDetail::GetArena(transfer.GetUserData()), 1);
            // Set before the record is read, so the clip already owns it while nested arrays and
            // references fill in. If the arena gave nothing this stays null.
            m_Reference.Set(target);
        }
        if (target != nullptr)
        {
            transfer.Transfer(*target, "data");
            return;
        }
        // Also reached by a reader that got no record: it reads into this local one and drops it,
        // so that the position still moves past the stored bytes and the following fields are read
        // from the right place.
        alignas(T) UInt8 storage[sizeof(T)] = {};
        T* zeroed = new (storage) T();
        transfer.Transfer(*zeroed, "data");
        // Built with placement new in raw storage, so the destructor has to be called by hand.
        zeroed->~T();
    }

private:
    kinovar::OffsetPtr<T>& m_Reference;
};

// Lets a backend transfer the wrapper like any other field, while the handling of null stays in
// MuscleClipReference.
template<typename T>
struct SerializeTraits<MuscleClipReference<T>> : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return false; }
    static const char* GetTypeString() { return "OffsetPtr"; }
    template<typename TransferFunction>
    static void Transfer(MuscleClipReference<T>& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// A fixed array ("staticvector") of capacity N.
template<typename TransferFunction, typename T, size_t N>
void TransferMuscleClipStaticArray(TransferFunction& transfer, T (&elements)[N], const char* name)
{
    using namespace MuscleClipTransferDetail;
    // The branches are chosen at compile time, because each backend offers only some of the calls
    // used below.
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.BeginNode(name, "staticvector", elements, 0);
        transfer.BeginArray("Array", "Array", elements, 0);
        // One sample element describes the array, whatever its capacity is.
        T element{};
        transfer.Transfer(element, "data");
        transfer.EndArray();
        transfer.EndNode();
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        // The whole capacity is written, used or not: three floats take 16 bytes, 4 for the count
        // and 12 for the elements.
        SInt32 count = SInt32(N);
        transfer.TransferBasicData(count);
        for (T& element : elements)
            transfer.Transfer(element, "data");
    }
    else if constexpr (IsBinaryReader<TransferFunction>())
    {
        SInt32 count = 0;
        transfer.TransferBasicData(count);
        CachedBlockReader& reader = transfer.GetCachedReader();
        // A lower bound for one element, used to judge the count before anything is read.
        const UInt64 minimumSize = SerializeTraits<T>::GetMinimumStoredSize();
        // The negative test comes first, since -1 would turn into a huge unsigned number. For
        // HumanGoal, at 76 bytes each, a count of 3 needs 228 bytes; with only 100 left the count
        // becomes 0 and the elements keep their values.
        if (count < 0 || !reader.CheckRange(reader.GetPosition(), UInt64(count) * minimumSize))
            count = 0;
        // With a stored count of 5 and a capacity of 3, three elements are kept and the loop after
        // them reads two more to get past their bytes.
        const size_t kept = std::min(size_t(count), N);
        for (size_t i = 0; i < kept; ++i)
            transfer.Transfer(elements[i], "data");
        // The excess is read and dropped; the count was checked against the bytes left.
        for (size_t i = kept; i < size_t(count) && !reader.IsEndOfData(); ++i)
        {
            // Read as a whole element, because its stored size may be more than the minimum. For
            // the same reason the loop tests for the end of the data at each step.
            T excess{};
            transfer.Transfer(excess, "data");
        }
    }
    else if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        // A field missing from the stored data leaves the elements as they were, which is zero in
        // a fresh record.
        if (transfer.BeginField(name, "staticvector", nullptr, true) == ConvertingReadTransfer::kFieldAbsent)
            return;
        SInt32 count = SInt32(N);
        if (transfer.BeginArray("Array", "Array", count))
        {
            // A negative count is turned into 0 before the cast to size_t would make it huge. No
            // loop drops the excess in this branch; the array and field are closed by their End
            // calls.
            const size_t kept = count < 0 ? 0 : std::min(size_t(count), N);
            for (size_t i = 0; i < kept; ++i)
                transfer.Transfer(elements[i], "data");
            transfer.EndArray();
        }
        transfer.EndField();
    }
}

// The records.
template<>
struct SerializeTraits<kinovar::float4> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "float4"; }
    // Four floats of 4 bytes. The minimum sizes here must not exceed what an element really takes,
    // or valid arrays near the end of the data would be refused.
    static constexpr size_t GetMinimumStoredSize() { return 16; }
    template<typename TransferFunction>
    static void Transfer(kinovar::float4& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template<>
struct SerializeTraits<kinovar::xform> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "xform"; }
    // Three float4 of 16 bytes each.
    static constexpr size_t GetMinimumStoredSize() { return 48; }
    template<typename TransferFunction>
    static void Transfer(kinovar::xform& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.t, "t");
        transfer.Transfer(data.q, "q");
        transfer.Transfer(data.s, "s");
    }
};

template<>
struct SerializeTraits<kinovar::HumanGoal> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "HumanGoal"; }
    // 48 for the xform, 16 for m_HintT and 4 for each of the three weights. It must follow any
    // change to the fields below.
    static constexpr size_t GetMinimumStoredSize() { return 76; }
    template<typename TransferFunction>
    static void Transfer(kinovar::HumanGoal& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_X, "m_X");
        transfer.Transfer(data.m_WeightT, "m_WeightT");
        transfer.Transfer(data.m_WeightR, "m_WeightR");
        transfer.Transfer(data.m_HintT, "m_HintT");
        transfer.Transfer(data.m_HintWeightT, "m_HintWeightT");
    }
};

template<>
struct SerializeTraits<kinovar::HandPose> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "HandPose"; }
    template<typename TransferFunction>
    static void Transfer(kinovar::HandPose& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_GrabX, "m_GrabX");
        // Carries a count of its own, so the stored size of a hand pose depends on the data and
        // not only on its type.
        TransferMuscleClipStaticArray(transfer, data.m_DoFArray, "m_DoFArray");
        transfer.Transfer(data.m_Override, "m_Override");
        transfer.Transfer(data.m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(data.m_InOut, "m_InOut");
        transfer.Transfer(data.m_Grab, "m_Grab");
    }
};

template<>
struct SerializeTraits<kinovar::HumanPose> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "HumanPose"; }
    template<typename TransferFunction>
    static void Transfer(kinovar::HumanPose& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_RootX, "m_RootX");
        transfer.Transfer(data.m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(data.m_LookAtWeight, "m_LookAtWeight");
        // Each goal is a whole HumanGoal record, so this array is checked against 76 bytes per
        // element when it is read.
        TransferMuscleClipStaticArray(transfer, data.m_GoalArray, "m_GoalArray");
        transfer.Transfer(data.m_LeftHandPose, "m_LeftHandPose");
        transfer.Transfer(data.m_RightHandPose, "m_RightHandPose");
        TransferMuscleClipStaticArray(transfer, data.m_DoFArray, "m_DoFArray");
        TransferMuscleClipStaticArray(transfer, data.m_TDoFArray, "m_TDoFArray");
    }
};

template<>
struct SerializeTraits<kinovar::ValueDelta> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "ValueDelta"; }
    // Two values of 4 bytes.
    static constexpr size_t GetMinimumStoredSize() { return 8; }
    template<typename TransferFunction>
    static void Transfer(kinovar::ValueDelta& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Start, "m_Start");
        transfer.Transfer(data.m_Stop, "m_Stop");
    }
};

template<>
struct SerializeTraits<kinovar::ValueConstant> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "ValueConstant"; }
    // Four values of 4 bytes.
    static constexpr size_t GetMinimumStoredSize() { return 16; }
    template<typename TransferFunction>
    static void Transfer(kinovar::ValueConstant& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_ID, "m_ID");
        transfer.Transfer(data.m_TypeID, "m_TypeID");
        transfer.Transfer(data.m_Type, "m_Type");
        transfer.Transfer(data.m_Index, "m_Index");
    }
};

// Records that hold counted arrays take their storage from the transfer's arena.
template<>
struct SerializeTraits<kinovar::ValueArrayConstant> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template<typename TransferFunction>
    static void Transfer(kinovar::ValueArrayConstant& data, TransferFunction& transfer)
    {
        // m_ValueArraySize is not transferred as a field: the array's stored count sets it through
        // the wrapper.
        MuscleClipArray<kinovar::ValueConstant> values(data.m_ValueArraySize, data.m_ValueArray,
                                                       MuscleClipTransferDetail::GetArena(transfer.GetUserData()));
        transfer.Transfer(values, "m_ValueArray");
    }
};

template<>
struct SerializeTraits<kinovar::StreamedClip> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "StreamedClip"; }
    template<typename TransferFunction>
    static void Transfer(kinovar::StreamedClip& data, TransferFunction& transfer)
    {
        // dataSize counts 32-bit words, not bytes.
        MuscleClipArray<UInt32> words(data.dataSize, data.data,
                                      MuscleClipTransferDetail::GetArena(transfer.GetUserData()));
        transfer.Transfer(words, "data");
        transfer.Transfer(data.curveCount, "curveCount");
    }
};

template<>
struct SerializeTraits<kinovar::DenseClip> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "DenseClip"; }
    template<typename TransferFunction>
    static void Transfer(kinovar::DenseClip& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_FrameCount, "m_FrameCount");
        transfer.Transfer(data.m_CurveCount, "m_CurveCount");
        transfer.Transfer(data.m_SampleRate, "m_SampleRate");
        transfer.Transfer(data.m_BeginTime, "m_BeginTime");
        // m_SampleArraySize comes from the array's own stored count, apart from m_FrameCount and
        // m_CurveCount, which are plain fields read before it.
        MuscleClipArray<float> samples(data.m_SampleArraySize, data.m_SampleArray,
                                       MuscleClipTransferDetail::GetArena(transfer.GetUserData()));
        transfer.Transfer(samples, "m_SampleArray");
    }
};

template<>
struct SerializeTraits<kinovar::ConstantClip> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "ConstantClip"; }
    template<typename TransferFunction>
    static void Transfer(kinovar::ConstantClip& data, TransferFunction& transfer)
    {
        // Here dataSize counts floats, while in StreamedClip the field of the same name counts
        // UInt32 words.
        MuscleClipArray<float> values(data.dataSize, data.data,
                                      MuscleClipTransferDetail::GetArena(transfer.GetUserData()));
        transfer.Transfer(values, "data");
    }
};

template<>
struct SerializeTraits<kinovar::Clip> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "Clip"; }
    template<typename TransferFunction>
    static void Transfer(kinovar::Clip& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(data.m_DenseClip, "m_DenseClip");
        transfer.Transfer(data.m_ConstantClip, "m_ConstantClip");
        // The three clips above are stored by value, but the binding is a pointer, so it needs the
        // wrapper to get a record when it is read into an empty clip.
        MuscleClipReference<kinovar::ValueArrayConstant> binding(data.m_Binding);
        transfer.Transfer(binding, "m_Binding");
    }
};

template<>
struct SerializeTraits<kinovar::ClipMuscleConstant> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<typename TransferFunction>
    static void Transfer(kinovar::ClipMuscleConstant& data, TransferFunction& transfer)
    {
        // Comes before the fields, as the version test further down depends on it. A change to the
        // stored form needs a higher number here and a test for the older data.
        transfer.SetVersion(2);
        // Handed to the two arrays wrapped directly below; nested records fetch the same arena
        // from the transfer themselves.
        kinovar::memory::Allocator* arena = MuscleClipTransferDetail::GetArena(transfer.GetUserData());
        transfer.Transfer(data.m_DeltaPose, "m_DeltaPose");
        transfer.Transfer(data.m_StartX, "m_StartX");
        transfer.Transfer(data.m_LeftFootStartX, "m_LeftFootStartX");
        transfer.Transfer(data.m_RightFootStartX, "m_RightFootStartX");
        transfer.Transfer(data.m_AverageSpeed, "m_AverageSpeed");
        // The whole clip, with its arrays and binding, is stored at this point, between
        // m_AverageSpeed and m_StartTime.
        MuscleClipReference<kinovar::Clip> clip(data.m_Clip);
        transfer.Transfer(clip, "m_Clip");
        transfer.Transfer(data.m_StartTime, "m_StartTime");
        transfer.Transfer(data.m_StopTime, "m_StopTime");
        transfer.Transfer(data.m_OrientationOffsetY, "m_OrientationOffsetY");
        transfer.Transfer(data.m_Level, "m_Level");
        transfer.Transfer(data.m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(data.m_AverageAngularSpeed, "m_AverageAngularSpeed");
        TransferMuscleClipStaticArray(transfer, data.m_IndexArray, "m_IndexArray");
        // The deltas and the reference pose each have their own count, so their lengths are stored
        // independently of each other.
        MuscleClipArray<kinovar::ValueDelta> deltas(data.m_ValueArrayDeltaSize, data.m_ValueArrayDelta, arena);
        transfer.Transfer(deltas, "m_ValueArrayDelta");
        MuscleClipArray<float> referencePose(data.m_ValueArrayReferencePoseSize, data.m_ValueArrayReferencePose, arena);
        transfer.Transfer(referencePose, "m_ValueArrayReferencePose");
        transfer.Transfer(data.m_Mirror, "m_Mirror");
        transfer.Transfer(data.m_LoopTime, "m_LoopTime");
        // Must be read before the version test that follows, which copies it: version 1 data with
        // m_LoopBlend set ends up with m_LoopTime set as well.
        transfer.Transfer(data.m_LoopBlend, "m_LoopBlend");
        // The first version had one flag for both.
        if (transfer.IsVersionAtMost(1))
            data.m_LoopTime = data.m_LoopBlend;
        transfer.Transfer(data.m_LoopBlendOrientation, "m_LoopBlendOrientation");
        transfer.Transfer(data.m_LoopBlendPositionY, "m_LoopBlendPositionY");
        transfer.Transfer(data.m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        transfer.Transfer(data.m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        transfer.Transfer(data.m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        transfer.Transfer(data.m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        transfer.Transfer(data.m_HeightFromFeet, "m_HeightFromFeet");
        // The run of flags above may end off an alignment boundary; this moves the position to the
        // next one, for writers and readers alike, so that whatever follows the record is found
        // where it was written.
        transfer.Align();
    }
};
