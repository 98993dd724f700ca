/*
 * Gives map scripts coordinate systems and point transforms built on PROJ. A CoordinateSystem
 * keeps its defining text, not a PROJ object, and the text is parsed again when needed.
 * MathTransform::Create turns two such texts into an operation taken from a cache shared by the
 * whole process, and each transform borrows its entry. Points then run through that operation
 * under the entry's own lock. The factory wraps a transform and its two systems into the object
 * scripts receive.
 */
#include "Scripts/Map/CoordinateTransforms.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/Map/MapImage.h"

#include <proj.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

// FromDefinition is not bound, so script code gets its systems from FromWkt or get_Wgs84, while
// C++ code can also use other definitions.
KESTRO_CLASS(OrvexSlippyMap::CoordinateSystem, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "CoordinateSystem")
{
    using OrvexSlippyMap::CoordinateSystem;
    c.Field("m_Definition", &CoordinateSystem::m_Definition, Kestro::kFieldPrivate);
    c.Field("m_Name", &CoordinateSystem::m_Name, Kestro::kFieldPrivate);
    c.Field("m_IsProjected", &CoordinateSystem::m_IsProjected, Kestro::kFieldPrivate);
    c.Field("m_IsGeographic", &CoordinateSystem::m_IsGeographic, Kestro::kFieldPrivate);
    c.StaticField("s_Wgs84", &CoordinateSystem::s_Wgs84, Kestro::kFieldPrivate);
    c.Method<&CoordinateSystem::FromWkt>("FromWkt");
    c.Method<&CoordinateSystem::get_Wgs84>("get_Wgs84");
    c.Method<&CoordinateSystem::get_WKT>("get_WKT");
    c.Method<&CoordinateSystem::get_Name>("get_Name");
    c.Method<&CoordinateSystem::get_IsProjected>("get_IsProjected");
    c.Method<&CoordinateSystem::get_IsGeographic>("get_IsGeographic");
}

// Create and TransformInPlace stay on the C++ side. Scripts work with arrays through Transform and
// get instances from a transformation or from Inverse.
KESTRO_CLASS(OrvexSlippyMap::MathTransform, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "MathTransform")
{
    using OrvexSlippyMap::MathTransform;
    c.Field("m_Source", &MathTransform::m_Source, Kestro::kFieldPrivate);
    c.Field("m_Target", &MathTransform::m_Target, Kestro::kFieldPrivate);
    // Points at a cache entry that the transform does not own, so nothing has to be freed along
    // with the script object.
    c.Field("m_Native", &MathTransform::m_Native, Kestro::kFieldPrivate);
    c.Method<&MathTransform::Transform>("Transform");
    c.Method<&MathTransform::Inverse>("Inverse");
}

KESTRO_CLASS(OrvexSlippyMap::CoordinateTransformation, Kestro::Object, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "CoordinateTransformation")
{
    using OrvexSlippyMap::CoordinateTransformation;
    c.Field("m_SourceCS", &CoordinateTransformation::m_SourceCS, Kestro::kFieldPrivate);
    c.Field("m_TargetCS", &CoordinateTransformation::m_TargetCS, Kestro::kFieldPrivate);
    c.Field("m_MathTransform", &CoordinateTransformation::m_MathTransform, Kestro::kFieldPrivate);
    c.Method<&CoordinateTransformation::get_SourceCS>("get_SourceCS");
    c.Method<&CoordinateTransformation::get_TargetCS>("get_TargetCS");
    c.Method<&CoordinateTransformation::get_MathTransform>("get_MathTransform");
}

KESTRO_CLASS(OrvexSlippyMap::CoordinateTransformationFactory, Kestro::Object, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "CoordinateTransformationFactory")
{
    using OrvexSlippyMap::CoordinateTransformationFactory;
    c.Constructor<&CoordinateTransformationFactory::Ctor>();
    c.Method<&CoordinateTransformationFactory::CreateFromCoordinateSystems>("CreateFromCoordinateSystems");
}

namespace OrvexSlippyMap
{
CoordinateSystem* CoordinateSystem::s_Wgs84 = nullptr;

namespace CoordinateTransformsDetail
{
// A PROJ context of its own, quiet: failures are reported as script exceptions instead.
PJ_CONTEXT* NewQuietContext()
{
    PJ_CONTEXT* context = proj_context_create();
    if (context != nullptr)
    {
        proj_log_level(context, PJ_LOG_NONE);
        // With the network off PROJ does not fetch missing grid files, so a transform never waits
        // for a download.
        proj_context_set_enable_network(context, 0);
    }
    return context;
}

// Declare it before the objects made in it: locals are destroyed in reverse order, and PROJ
// objects must go before their context. The context may be null, which callers check. Copying is
// barred as two owners would destroy it twice.
struct ScopedContext
{
    ScopedContext() : context(NewQuietContext()) {}
    ~ScopedContext()
    {
        if (context != nullptr)
            proj_context_destroy(context);
    }
    ScopedContext(const ScopedContext&) = delete;
    ScopedContext& operator=(const ScopedContext&) = delete;
    PJ_CONTEXT* context;
};

// Owns one PROJ object and accepts null, which is what PROJ returns on failure, so results can be
// wrapped first and tested afterwards.
struct ScopedObject
{
    explicit ScopedObject(PJ* object) : object(object) {}
    ~ScopedObject()
    {
        if (object != nullptr)
            proj_destroy(object);
    }
    ScopedObject(const ScopedObject&) = delete;
    ScopedObject& operator=(const ScopedObject&) = delete;
    PJ* object;
};

// One PROJ operation per pair of definitions, made once and kept for the process: making one
// reads PROJ's database, and transforms are asked for again with every map. Each has its own
// context and lock, as PROJ objects are not to be used by two threads at once. The cache is never
// destroyed, so nothing depends on the order in which PROJ and this file are torn down.
struct MathTransformNative
{
    // Held for a whole transform, from clearing the error state to reading it, so that one
    // thread's failure is not taken for another's.
    std::mutex lock;
    PJ_CONTEXT* context = nullptr;
    PJ* operation = nullptr;
};

// Keyed by the exact source and target texts, in that order. Two spellings of one system get
// separate entries, and so do the two directions. Entries are not removed, and each is allocated
// on its own, so a pointer to one stays valid while the map grows.
struct OperationCache
{
    std::mutex lock;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<MathTransformNative>> operations;
};

OperationCache& Operations()
{
    static OperationCache* s_Cache = new OperationCache();
    return *s_Cache;
}

// PROJ parses much that is not a coordinate system. For example, "+proj=utm +zone=32" without
// "+type=crs" yields an operation, which must be refused here and not later when a transform is
// made. A purely vertical system is refused as well, as it has no x and y.
bool IsCoordinateSystemType(PJ_TYPE type)
{
    switch (type)
    {
        case PJ_TYPE_GEOGRAPHIC_2D_CRS:
        case PJ_TYPE_GEOGRAPHIC_3D_CRS:
        case PJ_TYPE_GEOCENTRIC_CRS:
        case PJ_TYPE_PROJECTED_CRS:
        case PJ_TYPE_COMPOUND_CRS:
        case PJ_TYPE_BOUND_CRS:
        case PJ_TYPE_GEODETIC_CRS:
        case PJ_TYPE_CRS: return true;
        default: return false;
    }
}

CoordinateSystem* MakeSystem(Kestro::String* definition, bool fromWkt)
{
    if (definition == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>(fromWkt ? "wkt" : "definition");
    const std::string text = definition->ToUTF8();
    ScopedContext scope;
    if (scope.context == nullptr)
        Kestro::Raise<Kestro::InvalidOperationException>("The coordinate library could not start.");
    // The first call accepts Well-Known Text alone; the second also takes codes such as
    // "EPSG:4326" and PROJ strings.
    ScopedObject crs(fromWkt ? proj_create_from_wkt(scope.context, text.c_str(), nullptr, nullptr, nullptr)
                             : proj_create(scope.context, text.c_str()));
    if (crs.object == nullptr || !IsCoordinateSystemType(proj_get_type(crs.object)))
        Kestro::Raise<Kestro::ArgumentException>(fromWkt ? "The text is no coordinate system's Well-Known Text."
                                                         : "The definition names no coordinate system.");
    CoordinateSystem* system =
        static_cast<CoordinateSystem*>(Kestro::Object::New(Kestro::ClassOf<CoordinateSystem*>()));
    // The parsed object dies with this scope, so the text is what remains. Both get_WKT and Create
    // read it with proj_create, which understands either kind of input.
    system->m_Definition = definition;
    const char* name = proj_get_name(crs.object);
    // The name belongs to the PROJ object, so the script string is made while that object still
    // exists.
    system->m_Name = Kestro::String::New(name != nullptr ? name : "");
    const PJ_TYPE type = proj_get_type(crs.object);
    // The flags are not opposites: geocentric, compound and bound systems leave both false.
    // EPSG:3857 sets the first, EPSG:4326 the second.
    system->m_IsProjected = type == PJ_TYPE_PROJECTED_CRS;
    system->m_IsGeographic = type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
    return system;
}
} // namespace CoordinateTransformsDetail

CoordinateSystem* CoordinateSystem::FromWkt(Kestro::String* wkt)
{
    return CoordinateTransformsDetail::MakeSystem(wkt, true);
}

CoordinateSystem* CoordinateSystem::FromDefinition(Kestro::String* definition)
{
    return CoordinateTransformsDetail::MakeSystem(definition, false);
}

CoordinateSystem* CoordinateSystem::get_Wgs84()
{
    // Made on first use and then kept, so later calls return the same object without parsing
    // again.
    if (s_Wgs84 == nullptr)
        s_Wgs84 = FromDefinition(Kestro::String::New("EPSG:4326"));
    return s_Wgs84;
}

// Writes the system anew in GDAL's flavour of WKT 1, so the result can differ from the text it was
// made from. Failure gives null and does not raise, for example when that format cannot express
// the system.
Kestro::String* CoordinateSystem::get_WKT()
{
    using namespace CoordinateTransformsDetail;
    ScopedContext scope;
    const std::string text = m_Definition != nullptr ? m_Definition->ToUTF8() : std::string();
    ScopedObject crs(scope.context != nullptr ? proj_create(scope.context, text.c_str()) : nullptr);
    const char* wkt = crs.object != nullptr ? proj_as_wkt(scope.context, crs.object, PJ_WKT1_GDAL, nullptr) : nullptr;
    return wkt != nullptr ? Kestro::String::New(wkt) : nullptr;
}

// Looks the pair up first and builds an operation only on a miss. Every call returns a new script
// object, but equal pairs share one cached entry.
MathTransform* MathTransform::Create(CoordinateSystem* source, CoordinateSystem* target)
{
    using namespace CoordinateTransformsDetail;
    if (source == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("source");
    if (target == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("target");
    MathTransform* transform = static_cast<MathTransform*>(Kestro::Object::New(Kestro::ClassOf<MathTransform*>()));
    transform->m_Source = source;
    transform->m_Target = target;
    const std::string from = source->m_Definition->ToUTF8();
    const std::string to = target->m_Definition->ToUTF8();
    OperationCache& cache = Operations();
    MathTransformNative* native = nullptr;
    {
        // Held just for the lookup, so a thread building a slow operation does not block others.
        // The pointer remains usable after unlocking because entries stay in the cache.
        std::lock_guard<std::mutex> guard(cache.lock);
        auto found = cache.operations.find({from, to});
        if (found != cache.operations.end())
            native = found->second.get();
    }
    if (native == nullptr)
    {
        // A plain pointer, since on success the context must outlive this call inside the cache
        // entry. Each way out below therefore has to hand it over or destroy it.
        PJ_CONTEXT* context = NewQuietContext();
        if (context == nullptr)
            Kestro::Raise<Kestro::InvalidOperationException>("The coordinate library could not start.");
        // Declared outside the block so that it survives, while the two systems and the raw
        // operation are destroyed at the block's end, before the context can be.
        PJ* operation = nullptr;
        {
            ScopedObject sourceCrs(proj_create(context, from.c_str()));
            ScopedObject targetCrs(proj_create(context, to.c_str()));
            if (sourceCrs.object != nullptr && targetCrs.object != nullptr)
            {
                ScopedObject raw(
                    proj_create_crs_to_crs_from_pj(context, sourceCrs.object, targetCrs.object, nullptr, nullptr));
                // Longitude (easting) first, whatever the definitions' axis order.
                if (raw.object != nullptr)
                    operation = proj_normalize_for_visualization(context, raw.object);
            }
        }
        // Still null if either text failed to parse, no operation was found or the axis order
        // could not be normalised; the caller gets the same exception for each.
        if (operation == nullptr)
        {
            proj_context_destroy(context);
            Kestro::Raise<Kestro::ArgumentException>("No transformation leads from the source to the target system.");
        }
        auto made = std::make_unique<MathTransformNative>();
        made->context = context;
        made->operation = operation;
        std::lock_guard<std::mutex> guard(cache.lock);
        auto inserted = cache.operations.emplace(std::make_pair(from, to), std::move(made));
        // The lock was not held while building, so the pair may have been added since the lookup.
        if (!inserted.second)
        {
            // Another thread made the same one meanwhile: theirs is kept.
            proj_destroy(operation);
            // Released by hand, after the operation made in it, because MathTransformNative holds
            // plain pointers and its destruction frees neither.
            proj_context_destroy(context);
        }
        // The entry in the map either way, whether it was just inserted or was already there.
        native = inserted.first->second.get();
    }
    transform->m_Native.m_Value = native;
    return transform;
}

// Takes x as longitude or easting and y as latitude or northing. From EPSG:4326 to EPSG:3857,
// (180, 0) becomes about (20037508.34, 0). Returns false if the point cannot be transformed.
bool MathTransform::TransformInPlace(double& x, double& y)
{
    auto* native = static_cast<CoordinateTransformsDetail::MathTransformNative*>(m_Native.m_Value);
    if (native == nullptr)
        Kestro::Raise<Kestro::ObjectDisposedException>("The transform has been released.");
    std::lock_guard<std::mutex> guard(native->lock);
    PJ_COORD input = proj_coord(x, y, 0.0, 0.0);
    // PROJ's error state persists between calls; without the reset one bad point would make the
    // later ones look failed.
    proj_errno_reset(native->operation);
    PJ_COORD output = proj_trans(native->operation, PJ_FWD, input);
    const bool ok = proj_errno(native->operation) == 0 && std::isfinite(output.xy.x) && std::isfinite(output.xy.y);
    // Both values become infinity on failure, so a caller never sees one converted coordinate next
    // to an unconverted one.
    x = ok ? output.xy.x : std::numeric_limits<double>::infinity();
    y = ok ? output.xy.y : std::numeric_limits<double>::infinity();
    return ok;
}

Kestro::ArrayRef<double> MathTransform::Transform(Kestro::ArrayRef<double> point)
{
    if (!point)
        Kestro::Raise<Kestro::ArgumentNullException>("point");
    // Longer arrays are accepted, but elements after the second are ignored and do not appear in
    // the result.
    if (point.Length() < 2)
        Kestro::Raise<Kestro::ArgumentException>("A point has two coordinates.");
    double x = point.Data()[0];
    double y = point.Data()[1];
    // The result flag is not passed on: scripts recognise a failed point by its two infinite
    // coordinates. The caller's array is left unchanged, as the work is done on copies.
    TransformInPlace(x, y);
    Kestro::ArrayRef<double> result = Kestro::ArrayRef<double>::New(2);
    result.Data()[0] = x;
    result.Data()[1] = y;
    return result;
}

MathTransform* MathTransform::Inverse()
{
    // Builds or finds a forward operation for the swapped pair instead of running this one
    // backwards, so each direction has its own cache entry and lock.
    return Create(m_Target, m_Source);
}

CoordinateTransformationFactory* CoordinateTransformationFactory::New()
{
    auto* factory = static_cast<CoordinateTransformationFactory*>(
        Kestro::Object::New(Kestro::ClassOf<CoordinateTransformationFactory*>()));
    factory->Ctor();
    return factory;
}

CoordinateTransformation* CoordinateTransformationFactory::CreateFromCoordinateSystems(CoordinateSystem* source,
                                                                                       CoordinateSystem* target)
{
    // Done first because it checks the arguments: a null system or a pair without a transformation
    // raises before the wrapper is allocated.
    MathTransform* math = MathTransform::Create(source, target);
    auto* transformation =
        static_cast<CoordinateTransformation*>(Kestro::Object::New(Kestro::ClassOf<CoordinateTransformation*>()));
    transformation->m_SourceCS = source;
    transformation->m_TargetCS = target;
    transformation->m_MathTransform = math;
    return transformation;
}
} // namespace OrvexSlippyMap
