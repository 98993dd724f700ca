/*
 * Turns avatar and controller data into relocatable blobs and checks an avatar blob before it is
 * used in place. Each record has one field list, a template run over two visitors: SizeWalk
 * measures the record, then Writer emits it into a section of that size, so both always see the
 * same order and padding. Pointers become offsets, and their targets are written as sections of
 * their own. Reading works the other way round: BlobChecker resolves each offset against the byte
 * range before the contents behind it are looked at.
 */
#include "Runtime/Kinovar/KinovarBlobs.h"

#include <cstring>

namespace kinovar
{
namespace KinovarBlobsDetail
{
// Works by division, so the alignment needs to be nonzero but not a power of two: 13 with 8 gives
// 20 / 8 * 8 = 16.
UInt32 RoundUp(UInt32 value, UInt32 alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Records holding offsets are aligned to 4 or to the offsets' width, whichever is more.
UInt32 RecordAlignment(UInt32 pointerSize)
{
    return pointerSize > 4 ? pointerSize : 4;
}

// The record-size walk: fields aligned and added, offsets counted without their targets.
class SizeWalk
{
public:
    explicit SizeWalk(UInt32 pointerSize) : m_PointerSize(pointerSize) {}
    UInt32 PointerSize() const { return m_PointerSize; }
    UInt32 Size() const { return m_Size; }
    void Align(UInt32 alignment) { m_Size = RoundUp(m_Size, alignment); }
    // The walk ignores the value and counts its width, which is why default-constructed records
    // can be measured.
    void U32(UInt32) { Add(4); }
    void S32(SInt32) { Add(4); }
    void F32(float) { Add(4); }
    // Bools take one byte without alignment, so consecutive ones pack together; the next wider
    // field restores the alignment.
    void Bool(bool) { m_Size += 1; }
    void F4(const float4&)
    {
        Align(16);
        m_Size += 16;
    }
    void X(const xform& x)
    {
        F4(x.t);
        F4(x.q);
        F4(x.s);
    }
    // Counts the offset field alone and never calls the target, so a null pointer and a filled one
    // measure the same.
    template<typename Fields>
    void Pointer(bool, UInt32, Fields&&)
    {
        Add(m_PointerSize);
    }

private:
    // For fields whose alignment equals their size.
    void Add(UInt32 size)
    {
        Align(size);
        m_Size += size;
    }

    UInt32 m_PointerSize;
    UInt32 m_Size = 0;
};

// The end is rounded up as well, so the size includes the tail padding of the matching in-memory
// struct.
template<typename Fields>
UInt32 RecordSize(UInt32 pointerSize, UInt32 alignment, Fields&& fields)
{
    SizeWalk walk(pointerSize);
    fields(walk);
    return RoundUp(walk.Size(), alignment);
}

// Writes the same field lists into the blob writer's sections.
class Writer
{
public:
    // The offset width comes from the transfer's target, not from the machine that writes.
    explicit Writer(BlobWriteTransfer& writer) : m_Writer(writer), m_PointerSize(writer.UsesEightBytePointers() ? 8 : 4)
    {
    }
    UInt32 PointerSize() const { return m_PointerSize; }
    // Pads with zero bytes until start + cursor is a multiple of the alignment. SizeWalk pads from
    // 0 instead; the two agree as long as a section starts at a multiple of its record's
    // alignment, so a record must be given at least the alignment of its widest field.
    void Align(UInt32 alignment)
    {
        const BlobWriteTransfer::Section& section = m_Writer.GetTopSection();
        UInt8 zero = 0;
        while ((section.start + section.cursor) % alignment != 0)
            m_Writer.TransferBasicData(zero);
    }
    void U32(UInt32 value)
    {
        Align(4);
        m_Writer.TransferBasicData(value);
    }
    void S32(SInt32 value)
    {
        Align(4);
        m_Writer.TransferBasicData(value);
    }
    void F32(float value)
    {
        Align(4);
        m_Writer.TransferBasicData(value);
    }
    void Bool(bool value)
    {
        // Stored as exactly 0 or 1, which is what the reading side demands of flag bytes.
        UInt8 byte = value ? 1 : 0;
        m_Writer.TransferBasicData(byte);
    }
    void F4(const float4& value)
    {
        Align(16);
        F32(value.x);
        F32(value.y);
        F32(value.z);
        F32(value.w);
    }
    void X(const xform& x)
    {
        F4(x.t);
        F4(x.q);
        F4(x.s);
    }
    // The target follows at once as a section of its own at the blob's end.
    template<typename Target>
    void Pointer(bool nonNull, UInt32 alignment, Target&& target)
    {
        Align(m_PointerSize);
        if (m_Writer.WriteOffsetPtr(nonNull, nullptr, alignment))
            target();
    }
    // Runs the field list twice, first to learn the section's size and then to fill it, so a field
    // list must have no side effects. Targets met during the second run push sections of their own
    // before this one is popped.
    template<typename Fields>
    void Record(UInt32 alignment, Fields&& fields)
    {
        m_Writer.PushSection(RecordSize(m_PointerSize, alignment, fields), nullptr, alignment);
        fields(*this);
        m_Writer.PopSection();
    }

private:
    BlobWriteTransfer& m_Writer;
    UInt32 m_PointerSize;
};

// Visitors that only measure never descend.
template<typename Fields>
void Descend(SizeWalk&, UInt32, Fields&&)
{
}
// Picked by overload for the writer. The target lambdas are compiled for both visitors, so the
// measuring one needs an overload too although it never reaches it.
template<typename Fields>
void Descend(Writer& writer, UInt32 alignment, Fields&& fields)
{
    writer.Record(alignment, fields);
}

// Writes the count, then an offset to the elements. A count of 0 gives a null offset even when
// data is set. The elements form one section, so alignment has to suit the element type.
template<typename V, typename T, typename Element>
void Array(V& v, UInt32 count, const T* data, UInt32 alignment, Element&& element)
{
    v.U32(count);
    const bool present = count != 0 && data != nullptr;
    v.Pointer(present, alignment, [&]() {
        Descend(v, alignment, [&](auto& inner) {
            for (UInt32 i = 0; i < count; ++i)
                element(inner, data[i]);
        });
    });
}

// An offset to a single record, null when there is no target. The target is dereferenced just
// inside the lambda, which does not run for null.
template<typename V, typename T, typename Fields>
void Reference(V& v, const T* target, UInt32 alignment, Fields&& fields)
{
    v.Pointer(target != nullptr, alignment,
              [&]() { Descend(v, alignment, [&](auto& inner) { fields(inner, *target); }); });
}

// Field order and types have to mirror the in-memory struct, because a blob is used in place. The
// same holds for the other field lists below.
template<typename V>
void AvatarMemoryFields(V& v, const AvatarMemory& m)
{
    v.X(m.m_AvatarX);
    v.X(m.m_LeftFootX);
    v.X(m.m_RightFootX);
    v.F4(m.m_Pivot);
    v.F32(m.m_PivotWeight);
    v.Bool(m.m_FirstEval);
    v.Bool(m.m_SkeletonPoseOutputReady);
}

// Six count and offset pairs. Bools need alignment 1, numbers 4 and vectors 16.
template<typename V>
void ValueArrayFields(V& v, const ValueArray& a)
{
    Array(v, a.m_BoolCount, a.m_BoolValues.Get(), 1, [](auto& e, bool b) { e.Bool(b); });
    Array(v, a.m_IntCount, a.m_IntValues.Get(), 4, [](auto& e, SInt32 i) { e.S32(i); });
    Array(v, a.m_FloatCount, a.m_FloatValues.Get(), 4, [](auto& e, float f) { e.F32(f); });
    Array(v, a.m_PositionCount, a.m_PositionValues.Get(), 16, [](auto& e, const float4& f) { e.F4(f); });
    Array(v, a.m_QuaternionCount, a.m_QuaternionValues.Get(), 16, [](auto& e, const float4& f) { e.F4(f); });
    Array(v, a.m_ScaleCount, a.m_ScaleValues.Get(), 16, [](auto& e, const float4& f) { e.F4(f); });
}

// With 8-byte offsets the array takes 16 bytes, the six indices 24 and the twelve floats 48, which
// makes 88. Five bools reach 93 and the sixth 94, and both round up to 96, so the last flag does
// not change the size.
template<typename V>
void StateMachineMemoryFields(V& v, const StateMachineMemory& m)
{
    Array(v, m.m_MotionSetCount, m.m_MotionSetAutoWeightArray.Get(), 4, [](auto& e, float f) { e.F32(f); });
    v.U32(m.m_CurrentStateIndex);
    v.U32(m.m_NextStateIndex);
    v.U32(m.m_ExitStateIndex);
    v.U32(m.m_TransitionIndex);
    v.U32(m.m_TransitionSourceStateIndex);
    v.U32(m.m_TransitionType);
    v.F32(m.m_CurrentStatePreviousTime);
    v.F32(m.m_NextStatePreviousTime);
    v.F32(m.m_CurrentStateDuration);
    v.F32(m.m_NextStateDuration);
    v.F32(m.m_ExitStateDuration);
    v.F32(m.m_CurrentStateSpeedModifier);
    v.F32(m.m_NextStateSpeedModifier);
    v.F32(m.m_ExitStateSpeedModifier);
    v.F32(m.m_TransitionStartTime);
    v.F32(m.m_TransitionTime);
    v.F32(m.m_TransitionDuration);
    v.F32(m.m_TransitionOffset);
    v.Bool(m.m_InInterruptedTransition);
    v.Bool(m.m_InTransition);
    v.Bool(m.m_InDynamicTransition);
    v.Bool(m.m_ActiveGotoState);
    v.Bool(m.m_FixedTransition);
    // The in-memory form also carries the promotion of the next state's playables that a finished
    // transition leaves for the following frame; it lies in the stored form's padding.
    if (v.PointerSize() == 8)
        v.Bool(m.m_PromotePending);
}

template<typename V>
void ControllerMemoryFields(V& v, const ControllerMemory& m)
{
    // These records hold offsets but no inline vectors, so the offset width is alignment enough.
    const UInt32 record = RecordAlignment(v.PointerSize());
    Array(v, m.m_StateMachineCount, m.m_StateMachineMemory.Get(), v.PointerSize(),
          [record](auto& e, const OffsetPtr<StateMachineMemory>& machine) {
              // The array holds offsets, not records: each machine gets a section of its own, and
              // a null entry stays null.
              Reference(e, machine.Get(), record,
                        [](auto& inner, const StateMachineMemory& target) { StateMachineMemoryFields(inner, target); });
          });
    Array(v, m.m_LayerCount, m.m_LayerWeights.Get(), 4, [](auto& e, float f) { e.F32(f); });
    Reference(v, m.m_Values.Get(), record,
              [](auto& inner, const ValueArray& values) { ValueArrayFields(inner, values); });
    v.S32(m.m_FirstEval);
    v.Bool(m.m_InPlayback);
}

// Nodes and ids share the one node count, so their offsets are written by hand; Array would put a
// second count in front of the ids.
template<typename V>
void SkeletonFields(V& v, const Skeleton& s)
{
    v.U32(s.m_NodeCount);
    const UInt32 count = s.m_NodeCount;
    v.Pointer(count != 0 && !s.m_NodeArray.IsNull(), 4, [&]() {
        Descend(v, 4, [&](auto& e) {
            for (UInt32 i = 0; i < count; ++i)
            {
                e.S32(s.m_NodeArray[i].m_ParentIndex);
                e.S32(s.m_NodeArray[i].m_AxesIndex);
            }
        });
    });
    v.Pointer(count != 0 && !s.m_IDArray.IsNull(), 4, [&]() {
        Descend(v, 4, [&](auto& e) {
            for (UInt32 i = 0; i < count; ++i)
                e.U32(s.m_IDArray[i]);
        });
    });
    Array(v, s.m_AxesCount, s.m_AxesArray.Get(), 16, [](auto& e, const SkeletonAxes& a) {
        e.F4(a.m_PreRotation);
        e.F4(a.m_PostRotation);
        e.F4(a.m_Sign);
        e.F4(a.m_LimitMin);
        e.F4(a.m_LimitMax);
        e.F32(a.m_Length);
        e.S32(a.m_AxesType);
        // Five vectors take 80 bytes and the last two fields 8 more; padding the 88 to 96 lets the
        // next element start aligned.
        e.Align(16);
    });
}

template<typename V>
void SkeletonPoseFields(V& v, const SkeletonPose& p)
{
    Array(v, p.m_XformCount, p.m_XformArray.Get(), 16, [](auto& e, const xform& x) { e.X(x); });
}

// The phalanx array has a fixed length, so no count or offset is stored and 4 is alignment enough.
template<typename V>
void HandRigFields(V& v, const HandRig& h)
{
    for (SInt32 node : h.m_PhalanxNode)
        v.S32(node);
}

// Starts with a transform, so its record must be aligned to 16 whatever the offset width.
template<typename V>
void HumanRigFields(V& v, const HumanRig& r)
{
    const UInt32 record = RecordAlignment(v.PointerSize());
    v.X(r.m_RigX);
    Reference(v, r.m_RigSkeleton.Get(), record, [](auto& e, const Skeleton& s) { SkeletonFields(e, s); });
    Reference(v, r.m_RestPose.Get(), record, [](auto& e, const SkeletonPose& p) { SkeletonPoseFields(e, p); });
    Reference(v, r.m_LeftHandRig.Get(), 4, [](auto& e, const HandRig& h) { HandRigFields(e, h); });
    Reference(v, r.m_RightHandRig.Get(), 4, [](auto& e, const HandRig& h) { HandRigFields(e, h); });
    for (SInt32 node : r.m_BoneNode)
        v.S32(node);
    for (float mass : r.m_BoneMass)
        v.F32(mass);
    v.F32(r.m_BodyScale);
    v.F32(r.m_UpperArmTwistShare);
    v.F32(r.m_ForearmTwistShare);
    v.F32(r.m_UpperLegTwistShare);
    v.F32(r.m_LowerLegTwistShare);
    v.F32(r.m_ArmStretchFactor);
    v.F32(r.m_LegStretchFactor);
    v.F32(r.m_FootSpacing);
    v.Bool(r.m_HasLeftHandRig);
    v.Bool(r.m_HasRightHandRig);
    v.Bool(r.m_HasTranslationDoF);
}

// The skeleton, pose and index visitors are named once and shared, so the avatar and root-motion
// parts are laid out alike.
template<typename V>
void AvatarConstantFields(V& v, const AvatarConstant& c)
{
    const UInt32 record = RecordAlignment(v.PointerSize());
    const auto skeleton = [](auto& e, const Skeleton& s) { SkeletonFields(e, s); };
    const auto pose = [](auto& e, const SkeletonPose& p) { SkeletonPoseFields(e, p); };
    const auto index = [](auto& e, SInt32 i) { e.S32(i); };
    Reference(v, c.m_AvatarSkeleton.Get(), record, skeleton);
    Reference(v, c.m_AvatarSkeletonPose.Get(), record, pose);
    Reference(v, c.m_DefaultPose.Get(), record, pose);
    Array(v, c.m_SkeletonNameIDCount, c.m_SkeletonNameIDArray.Get(), 4, [](auto& e, UInt32 id) { e.U32(id); });
    // The human rig is given 16 and not the record alignment, because transforms lie inline in it.
    Reference(v, c.m_Human.Get(), 16, [](auto& e, const HumanRig& r) { HumanRigFields(e, r); });
    Array(v, c.m_HumanSkeletonIndexCount, c.m_HumanSkeletonIndexArray.Get(), 4, index);
    Array(v, c.m_HumanSkeletonReverseIndexCount, c.m_HumanSkeletonReverseIndexArray.Get(), 4, index);
    v.S32(c.m_RootMotionBoneIndex);
    v.X(c.m_RootMotionBoneX);
    Reference(v, c.m_RootMotionSkeleton.Get(), record, skeleton);
    Reference(v, c.m_RootMotionSkeletonPose.Get(), record, pose);
    Array(v, c.m_RootMotionSkeletonIndexCount, c.m_RootMotionSkeletonIndexArray.Get(), 4, index);
}
} // namespace KinovarBlobsDetail

using namespace KinovarBlobsDetail;

// Three transforms take 144 bytes, the pivot brings 160, its weight 164 and two bools 166, which
// rounds up to 176. No offsets are involved, so the pointer size makes no difference.
UInt32 AvatarMemoryBlobSize(UInt32 pointerSize)
{
    return RecordSize(pointerSize, 16, [](auto& v) { AvatarMemoryFields(v, AvatarMemory{}); });
}

// With 8-byte offsets the fields end at 45 and round up to 48; with 4-byte ones they end at 25 and
// round up to 28. Targets are not included.
UInt32 ControllerMemoryBlobSize(UInt32 pointerSize)
{
    return RecordSize(pointerSize, RecordAlignment(pointerSize),
                      [](auto& v) { ControllerMemoryFields(v, ControllerMemory{}); });
}

UInt32 StateMachineMemoryBlobSize(UInt32 pointerSize)
{
    return RecordSize(pointerSize, RecordAlignment(pointerSize),
                      [](auto& v) { StateMachineMemoryFields(v, StateMachineMemory{}); });
}

// Six pairs of count and offset: 16 bytes each with 8-byte offsets, 96 in all, and 8 each with
// 4-byte ones, 48 in all.
UInt32 ValueArrayBlobSize(UInt32 pointerSize)
{
    return RecordSize(pointerSize, RecordAlignment(pointerSize), [](auto& v) { ValueArrayFields(v, ValueArray{}); });
}

void WriteAvatarMemoryBlob(BlobWriteTransfer& blobWriter, const AvatarMemory& memory)
{
    Writer writer(blobWriter);
    writer.Record(16, [&](auto& v) { AvatarMemoryFields(v, memory); });
}

void WriteControllerMemoryBlob(BlobWriteTransfer& blobWriter, const ControllerMemory& memory)
{
    Writer writer(blobWriter);
    writer.Record(RecordAlignment(writer.PointerSize()), [&](auto& v) { ControllerMemoryFields(v, memory); });
}

// The root record goes first, aligned to 16 for its inline transform and for the reader, which
// takes the blob's first byte as the constant.
void WriteAvatarConstantBlob(BlobWriteTransfer& blobWriter, const AvatarConstant& constant)
{
    Writer writer(blobWriter);
    writer.Record(16, [&](auto& v) { AvatarConstantFields(v, constant); });
}

// Offsets are relative to their own field, so a plain byte copy stays valid at the new address.
// Gives null for an empty blob, for one too large for the allocator's 32-bit size, and when the
// allocator has no room. The block is released through the same allocator. The alignment of 16 is
// the one ReadAvatarConstantBlob asks for.
void* CopyBlob(const dynamic_array<UInt8>& bytes, memory::Allocator& allocator)
{
    if (bytes.size() == 0 || bytes.size() > 0xFFFFFFFFu)
        return nullptr;
    void* block = allocator.Allocate(UInt32(bytes.size()), 16);
    if (block != nullptr)
        std::memcpy(block, bytes.data(), bytes.size());
    return block;
}
} // namespace kinovar

namespace kinovar
{
namespace KinovarBlobsDetail
{
// Resolves offsets of a blob used in place, each target checked to lie wholly in the bytes.
class BlobChecker
{
public:
    // Keeps a reference to the caller's string and a pointer to the bytes, so both must outlive
    // the checker.
    BlobChecker(const UInt8* bytes, size_t size, std::string& error) : m_Begin(bytes), m_Size(size), m_Error(error) {}

    // Keeps a message that is already set, and returns false so that a check can return the call
    // directly.
    bool Fail(const char* message)
    {
        if (m_Error.empty())
            m_Error = message;
        return false;
    }

    // count elements at the target (null allowed only when optional or count is 0).
    template<typename T>
    bool Resolve(const OffsetPtr<T>& field, size_t count, bool optional, const T*& target, const char* what)
    {
        // Cleared first, so a null offset that is allowed leaves the caller with a null target.
        target = nullptr;
        if (field.IsNull())
        {
            if (count == 0 || optional)
                return true;
            m_Error = std::string("the blob lacks ") + what;
            return false;
        }
        // The raw 8-byte offset is read instead of following the pointer, so nothing outside the
        // bytes is touched before the range is known. The field itself must already lie inside the
        // bytes, as members of a resolved record do.
        SInt64 offset = 0;
        std::memcpy(&offset, &field, sizeof(offset));
        const SInt64 fieldPosition = SInt64(reinterpret_cast<const UInt8*>(&field) - m_Begin);
        // Offsets larger than the blob in either direction are dropped before the addition, which
        // therefore cannot overflow. A field at 16 with offset 112 targets position 128.
        const bool near = offset >= -SInt64(m_Size) && offset <= SInt64(m_Size);
        const SInt64 position = near ? fieldPosition + offset : -1;
        // Dividing the remaining bytes avoids an overflow that count * sizeof(T) could have. In a
        // blob of 1000 bytes, position 900 leaves 100, so 6 elements of 16 bytes fit and 7 do not.
        // With a count of 0 the position may equal the size.
        if (position < 0 || size_t(position) > m_Size || count > (m_Size - size_t(position)) / sizeof(T))
        {
            m_Error = std::string("the blob's ") + what + " lies outside it";
            return false;
        }
        // Positions stand in for addresses here, which holds because the start of the bytes was
        // checked to be 16-aligned.
        if (size_t(position) % alignof(T) != 0)
        {
            m_Error = std::string("the blob's ") + what + " is misaligned";
            return false;
        }
        target = reinterpret_cast<const T*>(m_Begin + position);
        return true;
    }

    // Takes a skeleton that Resolve has already placed in the bytes. A null one passes, since
    // whether it may be missing is decided by the caller.
    bool Skeleton(const kinovar::Skeleton* skeleton, const char* what)
    {
        if (skeleton == nullptr)
            return true;
        const SkeletonNode* nodes = nullptr;
        const UInt32* ids = nullptr;
        const SkeletonAxes* axes = nullptr;
        if (!Resolve(skeleton->m_NodeArray, skeleton->m_NodeCount, false, nodes, what) ||
            !Resolve(skeleton->m_IDArray, skeleton->m_NodeCount, false, ids, what) ||
            !Resolve(skeleton->m_AxesArray, skeleton->m_AxesCount, false, axes, what))
            return false;
        // One root at node 0, every other node after its parent.
        for (UInt32 i = 0; i < skeleton->m_NodeCount; ++i)
        {
            const SInt32 parent = nodes[i].m_ParentIndex;
            // Node 0 must have parent -1, and node 3 may have parent 0, 1 or 2. That rules out
            // cycles and lets a single forward pass meet each parent before its children.
            const bool ordered = i == 0 ? parent == -1 : (parent >= 0 && UInt32(parent) < i);
            const SInt32 axesIndex = nodes[i].m_AxesIndex;
            // An axes index is -1 for none or lies below the axes count. The sign is tested before
            // the cast, as -1 would become a huge unsigned number.
            if (!ordered || axesIndex < -1 || (axesIndex >= 0 && UInt32(axesIndex) >= skeleton->m_AxesCount))
                return Fail("a skeleton node of the blob is out of order or names no axes it has");
        }
        return true;
    }

    // A missing pose is accepted when it is optional or when there is no skeleton to pose; a pose
    // without a skeleton is refused.
    bool Pose(const SkeletonPose* pose, const kinovar::Skeleton* skeleton, bool optional, const char* what)
    {
        if (pose == nullptr)
            return optional || skeleton == nullptr ? true : Fail("the blob lacks a skeleton's pose");
        const xform* array = nullptr;
        if (!Resolve(pose->m_XformArray, pose->m_XformCount, false, array, what))
            return false;
        // One transform per node, so code that walks the skeleton can index the pose with the same
        // number.
        if (skeleton == nullptr || pose->m_XformCount != skeleton->m_NodeCount)
            return Fail("a pose of the blob does not match its skeleton");
        return true;
    }

    // Checks a map from one skeleton's nodes to another's: expectedCount is the size of the first,
    // bound the size of the second. Entries run from -1, meaning no counterpart, to bound - 1.
    bool Indices(const OffsetPtr<SInt32>& field, UInt32 count, UInt32 expectedCount, UInt32 bound, const char* what)
    {
        const SInt32* array = nullptr;
        if (!Resolve(field, count, false, array, what))
            return false;
        if (count != expectedCount)
        {
            m_Error = std::string("the blob's ") + what + " does not match its skeleton";
            return false;
        }
        for (UInt32 i = 0; i < count; ++i)
            if (array[i] < -1 || (array[i] >= 0 && UInt32(array[i]) >= bound))
            {
                m_Error = std::string("the blob's ") + what + " names a node its skeleton lacks";
                return false;
            }
        return true;
    }

private:
    const UInt8* m_Begin;
    size_t m_Size;
    std::string& m_Error;
};

// Bones that a rig may leave at -1; CheckHumanRig insists on a node for the others.
bool IsOptionalBone(int bone)
{
    return bone == kNeck || bone == kChest || bone == kLeftShoulder || bone == kRightShoulder || bone == kLeftToes ||
           bone == kRightToes || bone == kLeftEye || bone == kRightEye || bone == kJaw;
}

// Checks the rig in steps that rely on one another: flags first, then the four offsets, then the
// skeleton whose node count bounds the bone and finger indices.
bool CheckHumanRig(BlobChecker& check, const HumanRig& rig)
{
    // A flag byte other than 0 or 1 is no bool.
    const bool* flags[3] = {&rig.m_HasLeftHandRig, &rig.m_HasRightHandRig, &rig.m_HasTranslationDoF};
    for (const bool* flag : flags)
    {
        // The flag is copied out as a byte, because reading a bool that holds any other value is
        // undefined behaviour in C++.
        UInt8 byte;
        std::memcpy(&byte, flag, 1);
        if (byte > 1)
            return check.Fail("a flag of the blob's human rig is neither false nor true");
    }
    const Skeleton* skeleton = nullptr;
    const SkeletonPose* rest = nullptr;
    const HandRig* leftHand = nullptr;
    const HandRig* rightHand = nullptr;
    // All four may be null at this stage; what must be present depends on the skeleton and the
    // flags tested below.
    if (!check.Resolve(rig.m_RigSkeleton, 1, true, skeleton, "human skeleton") ||
        !check.Resolve(rig.m_RestPose, 1, true, rest, "human rest pose") ||
        !check.Resolve(rig.m_LeftHandRig, 1, true, leftHand, "left hand") ||
        !check.Resolve(rig.m_RightHandRig, 1, true, rightHand, "right hand"))
        return false;
    if (skeleton == nullptr || skeleton->m_NodeCount == 0)
        return true; // not humanoid: no step reads the rig
    if (!check.Skeleton(skeleton, "human skeleton") || !check.Pose(rest, skeleton, false, "human rest pose"))
        return false;
    const UInt32 count = skeleton->m_NodeCount;
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
    {
        const SInt32 node = rig.m_BoneNode[bone];
        // No bone may be the root node 0. In a skeleton of 20 nodes a required bone therefore
        // names 1 to 19, and an optional one may also be -1.
        if (node < -1 || (node >= 0 && UInt32(node) >= count) || node == 0 || (node == -1 && !IsOptionalBone(bone)))
            return check.Fail("the blob's human rig names a bone node its skeleton lacks");
    }
    // A hand counts just when its flag is set; one that is stored without its flag is not looked
    // into further.
    const HandRig* hands[2] = {rig.m_HasLeftHandRig ? leftHand : nullptr, rig.m_HasRightHandRig ? rightHand : nullptr};
    if ((rig.m_HasLeftHandRig && leftHand == nullptr) || (rig.m_HasRightHandRig && rightHand == nullptr))
        return check.Fail("the blob lacks a hand rig its human names");
    // Fingers are checked more loosely than bones: a phalanx may be -1, and node 0 is not refused.
    for (const HandRig* hand : hands)
        for (UInt32 p = 0; hand != nullptr && p < UInt32(kHandPhalanxCount); ++p)
            if (hand->m_PhalanxNode[p] < -1 || (hand->m_PhalanxNode[p] >= 0 && UInt32(hand->m_PhalanxNode[p]) >= count))
                return check.Fail("the blob's hand rig names a node its skeleton lacks");
    return true;
}
} // namespace KinovarBlobsDetail

// Checks the bytes and returns a pointer to their start, without copying, so they must stay alive
// and in place as long as the constant is used. On failure it returns null and error holds the
// reason; on success error is empty. The steps go from the outside in: size and alignment before
// the cast, offsets before the records behind them, skeletons before the index arrays that their
// node counts bound.
const AvatarConstant* ReadAvatarConstantBlob(const UInt8* bytes, size_t size, std::string& error)
{
    using namespace KinovarBlobsDetail;
    error.clear();
    // The whole root record has to fit before any of its members can be read.
    if (bytes == nullptr || size < sizeof(AvatarConstant))
    {
        error = "the blob is shorter than an avatar constant";
        return nullptr;
    }
    // The vectors in the records need this alignment, and Resolve's own alignment test counts on
    // it.
    if (reinterpret_cast<uintptr_t>(bytes) % 16 != 0)
    {
        error = "the blob is not 16-aligned";
        return nullptr;
    }
    BlobChecker check(bytes, size, error);
    const AvatarConstant& constant = *reinterpret_cast<const AvatarConstant*>(bytes);
    const Skeleton* skeleton = nullptr;
    const SkeletonPose* pose = nullptr;
    const SkeletonPose* defaultPose = nullptr;
    const UInt32* names = nullptr;
    const HumanRig* human = nullptr;
    const Skeleton* rootSkeleton = nullptr;
    const SkeletonPose* rootPose = nullptr;
    // The single records may be absent, but a nonzero name id count needs its array. Later checks
    // work on the resolved pointers and treat null as absent.
    if (!check.Resolve(constant.m_AvatarSkeleton, 1, true, skeleton, "avatar skeleton") ||
        !check.Resolve(constant.m_AvatarSkeletonPose, 1, true, pose, "avatar pose") ||
        !check.Resolve(constant.m_DefaultPose, 1, true, defaultPose, "default pose") ||
        !check.Resolve(constant.m_SkeletonNameIDArray, constant.m_SkeletonNameIDCount, false, names, "name ids") ||
        !check.Resolve(constant.m_Human, 1, true, human, "human rig") ||
        !check.Resolve(constant.m_RootMotionSkeleton, 1, true, rootSkeleton, "root-motion skeleton") ||
        !check.Resolve(constant.m_RootMotionSkeletonPose, 1, true, rootPose, "root-motion pose"))
        return nullptr;
    // The avatar skeleton needs its pose, whereas the default pose and the root-motion pose may be
    // left out.
    if (!check.Skeleton(skeleton, "avatar skeleton") || !check.Pose(pose, skeleton, false, "avatar pose") ||
        !check.Pose(defaultPose, skeleton, true, "default pose") ||
        !check.Skeleton(rootSkeleton, "root-motion skeleton") ||
        !check.Pose(rootPose, rootSkeleton, true, "root-motion pose"))
        return nullptr;
    // A missing skeleton counts as 0 nodes, so index entries into it can be nothing but -1.
    const UInt32 avatarCount = skeleton != nullptr ? skeleton->m_NodeCount : 0;
    UInt32 humanCount = 0;
    if (human != nullptr)
    {
        if (!CheckHumanRig(check, *human))
            return nullptr;
        // The offset may be followed here because CheckHumanRig has just resolved it.
        humanCount = human->m_RigSkeleton.IsNull() ? 0 : human->m_RigSkeleton->m_NodeCount;
    }
    // The two human arrays map in opposite directions. With 20 human and 60 avatar nodes, the
    // first has 20 entries from -1 to 59 and the reverse one 60 entries from -1 to 19. Without a
    // human rig both must be empty, and without a root-motion skeleton so must the last array.
    if (!check.Indices(constant.m_HumanSkeletonIndexArray, constant.m_HumanSkeletonIndexCount,
                       human != nullptr ? humanCount : 0, avatarCount, "human index array") ||
        !check.Indices(constant.m_HumanSkeletonReverseIndexArray, constant.m_HumanSkeletonReverseIndexCount,
                       human != nullptr ? avatarCount : 0, humanCount, "human reverse index array") ||
        !check.Indices(constant.m_RootMotionSkeletonIndexArray, constant.m_RootMotionSkeletonIndexCount,
                       rootSkeleton != nullptr ? constant.m_RootMotionSkeletonIndexCount : 0, avatarCount,
                       "root-motion index array"))
        return nullptr;
    // The index is -1 for no bone or a node of the avatar skeleton; without that skeleton, -1 is
    // the one value accepted.
    if (constant.m_RootMotionBoneIndex < -1 ||
        (constant.m_RootMotionBoneIndex >= 0 && UInt32(constant.m_RootMotionBoneIndex) >= avatarCount))
    {
        error = "the blob's root-motion bone is not a node of its skeleton";
        return nullptr;
    }
    return &constant;
}
} // namespace kinovar
