#pragma once
// The coordinate library of the map's scripts, over PROJ: coordinate systems read from OGC
// Well-Known Text or named by authority code ("EPSG:4326"), a factory of transformations between
// two systems, and the math transforms that convert two-element double arrays (x first: longitude
// or easting) forwards and back. Geographic systems take longitude first whatever their
// definition's axis order.
//
//   CoordinateSystem* mercator = CoordinateSystem::FromWkt(wkt);        // ArgumentException if unreadable
//   CoordinateTransformation* t = factory->CreateFromCoordinateSystems(CoordinateSystem::get_Wgs84(), mercator);
//   Kestro::ArrayRef<double> metres = t->get_MathTransform()->Transform(lonLat);
//
// A math transform uses the PROJ operation of its two systems, made once per pair for the process,
// with a context and a lock of its own (PROJ objects are not used by two threads at once).

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/String.h"

namespace OrvexSlippyMap
{
struct CoordinateSystem : Kestro::Object
{
    // The definition PROJ reads: the Well-Known Text or the authority code.
    Kestro::String* m_Definition;
    Kestro::String* m_Name;
    bool m_IsProjected;
    bool m_IsGeographic;

    // Raises ArgumentNullException for null, ArgumentException for a text that is no coordinate
    // system.
    static CoordinateSystem* FromWkt(Kestro::String* wkt);
    static CoordinateSystem* FromDefinition(Kestro::String* definition);
    // WGS 84 geographic (EPSG:4326), the same object every time.
    static CoordinateSystem* get_Wgs84();
    // The system's Well-Known Text (WKT1 as GDAL writes it), or null when PROJ cannot write it.
    Kestro::String* get_WKT();

    Kestro::String* get_Name() { return m_Name; }
    bool get_IsProjected() { return m_IsProjected; }
    bool get_IsGeographic() { return m_IsGeographic; }

    static CoordinateSystem* s_Wgs84;
};

struct MathTransform : Kestro::Object
{
    CoordinateSystem* m_Source;
    CoordinateSystem* m_Target;
    // The shared PROJ operation (MathTransformNative in the source file); it lives for the process.
    Kestro::IntPtr m_Native;

    // Raises ArgumentException when PROJ finds no operation between the two systems.
    static MathTransform* Create(CoordinateSystem* source, CoordinateSystem* target);
    // A new array: the point converted. Null raises ArgumentNullException, fewer than two values
    // ArgumentException; a point outside the operation's domain gives infinities.
    Kestro::ArrayRef<double> Transform(Kestro::ArrayRef<double> point);
    // Converts in place; false (values set to infinity) outside the domain.
    bool TransformInPlace(double& x, double& y);
    // The transform the other way (a new object).
    MathTransform* Inverse();
};

struct CoordinateTransformation : Kestro::Object
{
    CoordinateSystem* m_SourceCS;
    CoordinateSystem* m_TargetCS;
    MathTransform* m_MathTransform;

    CoordinateSystem* get_SourceCS() { return m_SourceCS; }
    CoordinateSystem* get_TargetCS() { return m_TargetCS; }
    MathTransform* get_MathTransform() { return m_MathTransform; }
};

struct CoordinateTransformationFactory : Kestro::Object
{
    void Ctor() {}
    static CoordinateTransformationFactory* New();
    // Null systems raise ArgumentNullException; systems without an operation ArgumentException.
    CoordinateTransformation* CreateFromCoordinateSystems(CoordinateSystem* source, CoordinateSystem* target);
};
} // namespace OrvexSlippyMap
