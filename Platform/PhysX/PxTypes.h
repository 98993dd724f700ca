#pragma once
// The physics kit's value types: vectors, rotations, poses and boxes, the 4-word filter data that
// every shape carries, the error codes its error callback receives and the two callbacks that a
// host hands to the kit's foundation (memory and error reports). The kit is a stand-in of our own,
// written from what the engine expects of its physics kit: static actors with box shapes, the
// scene query with filtering, the step with its tasks on the host's job dispatcher.

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace physx
{
typedef std::uint32_t PxU32;
typedef std::int32_t PxI32;
typedef std::uint16_t PxU16;
typedef std::uint8_t PxU8;
typedef float PxReal;

// The version word a host passes when it creates the kit's objects; any other is refused.
constexpr PxU32 kPxKitVersion = 0x03030100;

struct PxVec3
{
    float x = 0.0F, y = 0.0F, z = 0.0F;

    PxVec3() = default;
    constexpr PxVec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    PxVec3 operator+(const PxVec3& v) const { return PxVec3(x + v.x, y + v.y, z + v.z); }
    PxVec3 operator-(const PxVec3& v) const { return PxVec3(x - v.x, y - v.y, z - v.z); }
    PxVec3 operator-() const { return PxVec3(-x, -y, -z); }
    PxVec3 operator*(float s) const { return PxVec3(x * s, y * s, z * s); }
    float dot(const PxVec3& v) const { return x * v.x + y * v.y + z * v.z; }
    PxVec3 cross(const PxVec3& v) const { return PxVec3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x); }
    float magnitude() const { return std::sqrt(dot(*this)); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

struct PxQuat
{
    float x = 0.0F, y = 0.0F, z = 0.0F, w = 1.0F;

    PxQuat() = default;
    constexpr PxQuat(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

    bool isIdentity() const { return x == 0.0F && y == 0.0F && z == 0.0F && w == 1.0F; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
    PxQuat getConjugate() const { return PxQuat(-x, -y, -z, w); }
    PxQuat operator*(const PxQuat& q) const
    {
        return PxQuat(w * q.x + q.w * x + y * q.z - q.y * z, w * q.y + q.w * y + z * q.x - q.z * x,
                      w * q.z + q.w * z + x * q.y - q.x * y, w * q.w - x * q.x - y * q.y - z * q.z);
    }
    // v rotated by this (unit) rotation.
    PxVec3 rotate(const PxVec3& v) const
    {
        const PxVec3 u(x, y, z);
        const PxVec3 t = u.cross(v) * 2.0F;
        return v + t * w + u.cross(t);
    }
    PxVec3 rotateInv(const PxVec3& v) const { return getConjugate().rotate(v); }
};

// A rigid pose: rotation q, then translation p.
struct PxTransform
{
    PxQuat q;
    PxVec3 p;

    PxTransform() = default;
    explicit PxTransform(const PxVec3& position) : p(position) {}
    PxTransform(const PxVec3& position, const PxQuat& rotation) : q(rotation), p(position) {}

    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    PxVec3 transformInv(const PxVec3& v) const { return q.rotateInv(v - p); }
    PxTransform operator*(const PxTransform& local) const { return PxTransform(transform(local.p), q * local.q); }
    bool isValid() const { return p.isFinite() && q.isFinite(); }
};

struct PxBounds3
{
    PxVec3 minimum;
    PxVec3 maximum;

    PxVec3 getCenter() const { return (minimum + maximum) * 0.5F; }
    PxVec3 getExtents() const { return (maximum - minimum) * 0.5F; }
};

// Four words a host writes into each shape and reads back in its filter shader and query filter.
struct PxFilterData
{
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;

    PxFilterData() = default;
    constexpr PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
};

enum PxErrorCode : PxI32
{
    kPxNoError = 0,
    kPxDebugInfo = 1,
    kPxDebugWarning = 2,
    kPxInvalidParameter = 4,
    kPxInvalidOperation = 8,
    kPxOutOfMemory = 16,
    kPxInternalError = 32,
    kPxAbort = 64,
    kPxPerfWarning = 128,
    kPxMaskAll = -1,
};

// What the host gives the foundation: all of the kit's memory comes from here (16-byte aligned
// blocks), and every report the foundation's error level lets through goes here.
class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() = default;
    virtual void* allocate(std::size_t size, const char* typeName, const char* file, int line) = 0;
    virtual void deallocate(void* block) = 0;
};

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() = default;
    virtual void reportError(PxErrorCode code, const char* message, const char* file, int line) = 0;
};

// Lengths, masses and speeds the scene's defaults are scaled by.
struct PxTolerancesScale
{
    float length = 1.0F;
    float mass = 1000.0F;
    float speed = 10.0F;
};
} // namespace physx
