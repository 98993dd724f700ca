#pragma once
// The XML service descriptions two web layers read before they request tiles, as plain records:
// the capabilities document of a map server (version 1.1.1, root "WMT_MS_Capabilities") and the
// imagery-metadata reply of a quadkey imagery service (root "Response", in a namespace the layer
// configures). One record class per element type; a field per child element or attribute, named as
// the document names it, lists for repeated children; missing elements leave their field null and
// missing attributes their default.
//
// The documents come from remote servers and are read defensively: a document above the size
// limit, one whose type declaration declares entities (or anything that could make the reader
// expand or fetch), one that is not well formed and one whose root is another element or in
// another namespace are refused with ServiceDocumentError naming the reason. Elements the records
// do not know are skipped.
//
//   WMT_MS_Capabilities* capabilities = ServiceDocuments::ReadCapabilities(bytes);
//   for (Layer* layer : capabilities->m_Capability->m_Layer->m_Layer) ...

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/List.h"
#include "Platform/Kestro/String.h"

#include <cstdint>

namespace OrvexSlippyMap
{
// Why a service document was refused.
struct ServiceDocumentError : Kestro::Exception
{};

// ---- Capabilities document -------------------------------------------------------------------

// A link: the XLink attributes type and href.
struct OnlineResource : Kestro::Object
{
    Kestro::String* m_Type; // "simple" by default
    Kestro::String* m_Href;
};

struct KeywordList : Kestro::Object
{
    Kestro::ListRef<Kestro::String*> m_Keyword;
};

struct ContactPersonPrimary : Kestro::Object
{
    Kestro::String* m_ContactPerson;
    Kestro::String* m_ContactOrganization;
};

struct ContactAddress : Kestro::Object
{
    Kestro::String* m_AddressType;
    Kestro::String* m_Address;
    Kestro::String* m_City;
    Kestro::String* m_StateOrProvince;
    Kestro::String* m_PostCode;
    Kestro::String* m_Country;
};

struct ContactInformation : Kestro::Object
{
    ContactPersonPrimary* m_ContactPersonPrimary;
    Kestro::String* m_ContactPosition;
    ContactAddress* m_ContactAddress;
    Kestro::String* m_ContactVoiceTelephone;
    Kestro::String* m_ContactFacsimileTelephone;
    Kestro::String* m_ContactElectronicMailAddress;
};

struct Service : Kestro::Object
{
    Kestro::String* m_Name;
    Kestro::String* m_Title;
    Kestro::String* m_Abstract;
    KeywordList* m_KeywordList;
    OnlineResource* m_OnlineResource;
    ContactInformation* m_ContactInformation;
    Kestro::String* m_Fees;
    Kestro::String* m_AccessConstraints;
};

// The "Get" and "Post" items of HTTP.
struct Get : Kestro::Object
{
    OnlineResource* m_OnlineResource;
};
struct Post : Kestro::Object
{
    OnlineResource* m_OnlineResource;
};

struct HTTP : Kestro::Object
{
    // Get and Post records in document order.
    Kestro::ListRef<Kestro::Object*> m_Items;
};

struct DCPType : Kestro::Object
{
    HTTP* m_HTTP;
};

// One request the server answers (GetCapabilities, GetMap, GetFeatureInfo, DescribeLayer,
// GetLegendGraphic, GetStyles, PutStyles): its formats and where to send it.
struct RequestOperation : Kestro::Object
{
    Kestro::ListRef<Kestro::String*> m_Format;
    Kestro::ListRef<DCPType*> m_DCPType;
};

struct Request : Kestro::Object
{
    RequestOperation* m_GetCapabilities;
    RequestOperation* m_GetMap;
    RequestOperation* m_GetFeatureInfo;
    RequestOperation* m_DescribeLayer;
    RequestOperation* m_GetLegendGraphic;
    RequestOperation* m_GetStyles;
    RequestOperation* m_PutStyles;
};

// The "Exception" element: the exception formats.
struct ExceptionFormats : Kestro::Object
{
    Kestro::ListRef<Kestro::String*> m_Format;
};

// Attributes "0" or "1", "0" by default.
struct UserDefinedSymbolization : Kestro::Object
{
    Kestro::String* m_SupportSLD;
    Kestro::String* m_UserLayer;
    Kestro::String* m_UserStyle;
    Kestro::String* m_RemoteWFS;
};

struct LatLonBoundingBox : Kestro::Object
{
    Kestro::String* m_Minx;
    Kestro::String* m_Miny;
    Kestro::String* m_Maxx;
    Kestro::String* m_Maxy;
};

struct BoundingBox : Kestro::Object
{
    Kestro::String* m_SRS;
    Kestro::String* m_Minx;
    Kestro::String* m_Miny;
    Kestro::String* m_Maxx;
    Kestro::String* m_Maxy;
    Kestro::String* m_Resx;
    Kestro::String* m_Resy;
};

struct Dimension : Kestro::Object
{
    Kestro::String* m_Name;
    Kestro::String* m_Units;
    Kestro::String* m_UnitSymbol;
};

struct Extent : Kestro::Object
{
    Kestro::String* m_Name;
    Kestro::String* m_Default;
    Kestro::String* m_NearestValue;   // "0" by default
    Kestro::String* m_MultipleValues; // "0" by default
    Kestro::String* m_Current;        // "0" by default
    Kestro::String* m_Value;          // the element's text
};

// A format and a link: LogoURL and LegendURL add width and height (name tokens).
struct FormattedResource : Kestro::Object
{
    Kestro::String* m_Format;
    OnlineResource* m_OnlineResource;
};
struct LogoURL : FormattedResource
{
    Kestro::String* m_Width;
    Kestro::String* m_Height;
};
struct LegendURL : FormattedResource
{
    Kestro::String* m_Width;
    Kestro::String* m_Height;
};
struct DataURL : FormattedResource
{};
struct FeatureListURL : FormattedResource
{};
struct StyleSheetURL : FormattedResource
{};
struct StyleURL : FormattedResource
{};
struct MetadataURL : FormattedResource
{
    Kestro::String* m_MetadataType; // the "type" attribute
};

struct Attribution : Kestro::Object
{
    Kestro::String* m_Title;
    OnlineResource* m_OnlineResource;
    LogoURL* m_LogoURL;
};

struct AuthorityURL : Kestro::Object
{
    OnlineResource* m_OnlineResource;
    Kestro::String* m_Name;
};

struct Identifier : Kestro::Object
{
    Kestro::String* m_Authority;
    Kestro::String* m_Value;
};

struct Style : Kestro::Object
{
    Kestro::String* m_Name;
    Kestro::String* m_Title;
    Kestro::String* m_Abstract;
    Kestro::ListRef<LegendURL*> m_LegendURL;
    StyleSheetURL* m_StyleSheetURL;
    StyleURL* m_StyleURL;
};

struct ScaleHint : Kestro::Object
{
    Kestro::String* m_Min;
    Kestro::String* m_Max;
};

struct Layer : Kestro::Object
{
    Kestro::String* m_Name;
    Kestro::String* m_Title;
    Kestro::String* m_Abstract;
    KeywordList* m_KeywordList;
    Kestro::ListRef<Kestro::String*> m_SRS;
    LatLonBoundingBox* m_LatLonBoundingBox;
    Kestro::ListRef<BoundingBox*> m_BoundingBox;
    Kestro::ListRef<Dimension*> m_Dimension;
    Kestro::ListRef<Extent*> m_Extent;
    Attribution* m_Attribution;
    Kestro::ListRef<AuthorityURL*> m_AuthorityURL;
    Kestro::ListRef<Identifier*> m_Identifier;
    Kestro::ListRef<MetadataURL*> m_MetadataURL;
    Kestro::ListRef<DataURL*> m_DataURL;
    Kestro::ListRef<FeatureListURL*> m_FeatureListURL;
    Kestro::ListRef<Style*> m_Style;
    ScaleHint* m_ScaleHint;
    Kestro::ListRef<Layer*> m_Layer;
    Kestro::String* m_Queryable; // "0" by default
    Kestro::String* m_Cascaded;
    Kestro::String* m_Opaque;    // "0" by default
    Kestro::String* m_NoSubsets; // "0" by default
    Kestro::String* m_FixedWidth;
    Kestro::String* m_FixedHeight;
};

struct Capability : Kestro::Object
{
    Request* m_Request;
    ExceptionFormats* m_Exception;
    UserDefinedSymbolization* m_UserDefinedSymbolization;
    Layer* m_Layer;
};

struct WMT_MS_Capabilities : Kestro::Object
{
    Service* m_Service;
    Capability* m_Capability;
    Kestro::String* m_Version; // "1.1.1", the one version there is
    Kestro::String* m_UpdateSequence;
};

// ---- Imagery-metadata reply ------------------------------------------------------------------

struct ImageryMetadata : Kestro::Object
{
    Kestro::String* m_ImageUrl;
    Kestro::ListRef<Kestro::String*> m_ImageUrlSubdomains;
    Kestro::String* m_ImageWidth;
    Kestro::String* m_ImageHeight;
    Kestro::String* m_ZoomMin;
    Kestro::String* m_ZoomMax;
};

struct ResourceSet : Kestro::Object
{
    Kestro::String* m_EstimatedTotal;
    Kestro::ListRef<ImageryMetadata*> m_Resources;
};

struct Response : Kestro::Object
{
    Kestro::String* m_Copyright;
    Kestro::String* m_BrandLogoUri;
    Kestro::String* m_StatusCode;
    Kestro::String* m_StatusDescription;
    Kestro::String* m_AuthenticationResultCode;
    Kestro::String* m_TraceId;
    Kestro::ListRef<ResourceSet*> m_ResourceSets;
};

// ---- Reading ---------------------------------------------------------------------------------

struct ServiceDocuments : Kestro::Object
{
    // The largest document read (bytes); larger ones are refused before parsing.
    static constexpr std::int32_t kMaximumDocumentBytes = 16 * 1024 * 1024;
    // The deepest nesting of layers read; deeper documents are refused.
    static constexpr std::int32_t kMaximumLayerDepth = 64;

    // Raise ServiceDocumentError (or ArgumentNullException for null bytes).
    static WMT_MS_Capabilities* ReadCapabilities(Kestro::ArrayRef<std::uint8_t> bytes);
    static Response* ReadImageryMetadata(Kestro::ArrayRef<std::uint8_t> bytes, Kestro::String* defaultNamespace);
};
} // namespace OrvexSlippyMap
