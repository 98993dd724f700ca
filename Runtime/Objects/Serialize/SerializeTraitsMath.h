/*
 * Describes the stored form of each math type as a type name plus a Transfer routine that hands
 * the fields, one by one and by name, to whichever backend is running. The same routine serves
 * writing and reading, so the order of its calls is the order of the data, and changing an order
 * or a name changes the format. Work needed only after a read, such as restoring byte order or
 * range checks, sits behind IsReading(). Composite types pass their parts back to the backend,
 * which looks up the traits of each part in turn.
 */
#pragma once
// How the core's value types are serialized: vectors, quaternions, matrices, colours, rectangles,
// bounding boxes, GUIDs, 128-bit hashes, gradients and curve keys. Their type names are those the
// type trees of stored files use ("Vector3f", "Matrix4x4f", "GradientNEW" ...).

#include "Runtime/Core/Bytes/ByteOrder.h"
#include "Runtime/Core/Hashing/Hash128.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Curves/AnimationCurve.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"

#include <cstring>

// Base of all traits here. With this answer ObjectRefRemapTransfer drops the value at compile
// time, and containers of such values are skipped as well. The minimum stored size stays at the
// inherited 1, which is a lower bound for count checks and not the real size.
struct SerializeTraitsPlainStruct : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return false; }
};

// Float vectors whose members are x, y, z, w in order. Each member is named: reading the later
// ones through the address of x would run past x itself.
template<typename T, int kCount>
struct SerializeTraitsFloatVector : SerializeTraitsPlainStruct
{
    // Belongs to the type itself, so a routine with a field of this type need not pass the flag.
    static constexpr UInt32 GetMetaFlags() { return kVectorValueMetaFlag; }
    template<typename TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        // Has to be decided at compile time: a Vector2f has no z to name, and a plain if would not
        // compile. A count of 3 transfers x, y and z and leaves out w.
        if constexpr (kCount > 2)
            transfer.Transfer(data.z, "z");
        if constexpr (kCount > 3)
            transfer.Transfer(data.w, "w");
    }
};

template<>
struct SerializeTraits<Vector2f> : SerializeTraitsFloatVector<Vector2f, 2>
{
    static const char* GetTypeString() { return "Vector2f"; }
};

template<>
struct SerializeTraits<Vector3f> : SerializeTraitsFloatVector<Vector3f, 3>
{
    static const char* GetTypeString() { return "Vector3f"; }
};

template<>
struct SerializeTraits<Vector4f> : SerializeTraitsFloatVector<Vector4f, 4>
{
    static const char* GetTypeString() { return "Vector4f"; }
};

template<>
struct SerializeTraits<Quaternionf> : SerializeTraitsFloatVector<Quaternionf, 4>
{
    // The fields match those of Vector4f; only this name tells the two apart in a type tree.
    static const char* GetTypeString() { return "Quaternionf"; }
};

template<>
struct SerializeTraits<ColorRGBA> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    // The vector helper cannot be used because the members are not called x to w, so the flag is
    // repeated here.
    static constexpr UInt32 GetMetaFlags() { return kVectorValueMetaFlag; }
    template<typename TransferFunction>
    static void Transfer(ColorRGBA& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.r, "r");
        transfer.Transfer(data.g, "g");
        transfer.Transfer(data.b, "b");
        transfer.Transfer(data.a, "a");
    }
};

// One 32-bit word "rgba" whose bytes are r, g, b, a in memory order; readers keep the four bytes in
// stream order even when they swap every other value.
template<>
struct SerializeTraits<ColorRGBA32> : SerializeTraitsPlainStruct
{
    // Same type name as the ColorRGBA traits above; the stored forms differ in their version and
    // in having the single child "rgba" in place of four channels.
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<typename TransferFunction>
    static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        UInt32 word;
        // Copying through memcpy avoids reading the colour through a pointer of another type, and
        // gives writers the bytes in memory order.
        std::memcpy(&word, static_cast<const void*>(&data), sizeof(word));
        transfer.Transfer(word, "rgba", kHiddenPartMetaFlag);
        if constexpr (TransferFunction::IsReading())
        {
            // A swapping reader has already reversed the word. Stream bytes 10 20 30 40 arrive in
            // memory as 40 30 20 10, and this second swap puts them back, so r is 10 again.
            if (transfer.NeedsByteSwap())
                SwapEndianBytes(word);
            std::memcpy(static_cast<void*>(&data), &word, sizeof(word));
        }
    }
};

template<>
struct SerializeTraits<Rectf> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "Rectf"; }
    template<typename TransferFunction>
    static void Transfer(Rectf& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // Position and size are stored, not two opposite corners.
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

// The 27 coefficients "sh[ 0]" to "sh[26]", red's nine first.
template<>
struct SerializeTraits<SphericalHarmonicsL2> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template<typename TransferFunction>
    static void Transfer(SphericalHarmonicsL2& data, TransferFunction& transfer)
    {
        // Single-digit indices are padded with a space, and the converting read compares names, so
        // the spelling has to stay exact.
        static const char* const kNames[SphericalHarmonicsL2::kCoefficientCount] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        // Each coefficient is a field of its own and no count is stored. Index 9 goes out as "sh[
        // 9]", the first one after red's nine.
        for (int i = 0; i < SphericalHarmonicsL2::kCoefficientCount; ++i)
            transfer.Transfer(data.m_Coefficients[i], kNames[i]);
    }
};

// Sixteen floats "e00" to "e33" (row, column) written row by row; memory holds them by columns.
template<>
struct SerializeTraits<Matrix4x4f> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<typename TransferFunction>
    static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
        {
            // Row 1, column 2 takes name 1 * 4 + 2 = 6, which is "e12". Going through Get keeps
            // the names right whatever the memory order; walking the floats in memory order would
            // store the transpose.
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.Get(row, column), kNames[row * 4 + column]);
        }
    }
};

template<>
struct SerializeTraits<AABB> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "AABB"; }
    template<typename TransferFunction>
    static void Transfer(AABB& data, TransferFunction& transfer)
    {
        // The box is stored as centre and extent, each a nested value with its own traits, not as
        // minimum and maximum corners.
        transfer.Transfer(data.m_Center, "m_Center");
        transfer.Transfer(data.m_Extent, "m_Extent");
    }
};

template<>
struct SerializeTraits<GUID> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "GUID"; }
    template<typename TransferFunction>
    static void Transfer(GUID& data, TransferFunction& transfer)
    {
        // Four separately named fields, not an array, so no element count precedes them.
        transfer.Transfer(data.data[0], "data[0]");
        transfer.Transfer(data.data[1], "data[1]");
        transfer.Transfer(data.data[2], "data[2]");
        transfer.Transfer(data.data[3], "data[3]");
    }
};

// Sixteen single bytes "bytes[0]" to "bytes[15]", never swapped.
template<>
struct SerializeTraits<Hash128> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "Hash128"; }
    template<typename TransferFunction>
    static void Transfer(Hash128& data, TransferFunction& transfer)
    {
        static const char* const kByteNames[] = {
            "bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
            "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        // Passing single bytes keeps the hash independent of byte order, which wider words would
        // not.
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(data.bytes[i], kByteNames[i]);
    }
};

// Eight colour keys, eight colour and eight alpha key times, the two key counts, then padding;
// after a read the key counts are brought into range.
template<>
struct SerializeTraits<Gradient> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "GradientNEW"; }
    template<typename TransferFunction>
    static void Transfer(Gradient& data, TransferFunction& transfer)
    {
        static const char* const kKeyNames[] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                      "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[] = {"atime0", "atime1", "atime2", "atime3",
                                                      "atime4", "atime5", "atime6", "atime7"};
        // All eight slots of each list are transferred, whatever the key counts say, so a gradient
        // with two keys still stores eight. The lists follow one another whole: every key, then
        // every colour time, then every alpha time.
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.TransferWithTypeCheckWaived(data.m_Keys[i], kKeyNames[i]);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(data.m_ColorTime[i], kColorTimeNames[i]);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(data.m_AlphaTime[i], kAlphaTimeNames[i]);
        transfer.Transfer(data.m_NumColorKeys, "m_NumColorKeys");
        transfer.Transfer(data.m_NumAlphaKeys, "m_NumAlphaKeys");
        // Pads after the counts so that the next value starts on a multiple of 4.
        transfer.Align();
        // Has to come after both counts have been read; when writing, the gradient is left
        // unchanged.
        if constexpr (TransferFunction::IsReading())
            data.FixUpAfterRead();
    }
};

template<typename T>
struct SerializeTraits<KeyframeTpl<T>> : SerializeTraitsPlainStruct
{
    // One name serves every T; the difference shows only in the nodes of the fields below it.
    static const char* GetTypeString() { return "Keyframe"; }
    template<typename TransferFunction>
    static void Transfer(KeyframeTpl<T>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.time, "time");
        transfer.Transfer(data.value, "value");
        transfer.Transfer(data.inSlope, "inSlope");
        transfer.Transfer(data.outSlope, "outSlope");
    }
};

// "m_Curve" (the keys), "m_PreInfinity", "m_PostInfinity", "m_RotationOrder"; version 2.
template<typename T>
struct SerializeTraits<AnimationCurveTpl<T>> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "AnimationCurve"; }
    template<typename TransferFunction>
    static void Transfer(AnimationCurveTpl<T>& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // The keys are transferred in place, so a read fills the curve's own container.
        transfer.TransferWithTypeCheckWaived(data.GetKeys(), "m_Curve");
        // The three codes go through locals because the curve exposes them by getters and setters.
        // They start with the current values, which is what a writer stores.
        SInt32 preInfinity = data.GetPreInfinity();
        SInt32 postInfinity = data.GetPostInfinity();
        SInt32 rotationOrder = data.GetRotationOrder();
        transfer.Transfer(preInfinity, "m_PreInfinity");
        transfer.Transfer(postInfinity, "m_PostInfinity");
        transfer.Transfer(rotationOrder, "m_RotationOrder");
        if constexpr (TransferFunction::IsReading())
        {
            // Only a read hands the locals back to the curve; for the other backends they are
            // discarded.
            data.SetWrapCodes(preInfinity, postInfinity);
            // A stored order outside 0 to kRotationOrderCount - 1, such as -1, is replaced by the
            // default, so data from a file cannot set an unknown order.
            data.SetRotationOrder(rotationOrder >= 0 && rotationOrder < kRotationOrderCount ? rotationOrder
                                                                                            : kRotationOrderDefault);
        }
    }
};
