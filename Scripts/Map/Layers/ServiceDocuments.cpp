/*
 * Reads two kinds of XML from map services, a WMS capabilities document and an imagery-metadata
 * reply, into records that are registered here with the class runtime. Each public read function
 * goes the same way: Parse checks and loads the bytes, Root checks the outermost element, and a
 * reader then walks the tree and fills the records. Elements are matched by local name and
 * namespace, so the prefix a document picks does not matter. Values stay text, with numbers and
 * flags left unconverted. A document that cannot be accepted ends in ServiceDocumentError, while
 * missing elements or attributes give null, an empty list or a default.
 */
#include "Scripts/Map/Layers/ServiceDocuments.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Map/MapImage.h"

#include <pugixml.hpp>

#include <cstring>
#include <string>
#include <string_view>

// Record classes, each field under the name the document gives it.
#define ORVEX_MAP_RECORD(Type, Base) \
    KESTRO_CLASS(OrvexSlippyMap::Type, Base, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace, #Type)
// Builds both the registered name and the member name from one word: Title is registered as
// "Title" and bound to m_Title. Fields whose name in the document differs from the member, such as
// minx for m_Minx, are registered with c.Field directly.
#define ORVEX_RECORD_FIELD(Type, name) c.Field(#name, &OrvexSlippyMap::Type::m_##name)

// The one exception type for a document that is refused: too long, not well formed, declaring
// entities, with the wrong root element, or with layers nested too deeply. A null byte array is
// the caller's mistake and raises ArgumentNullException instead.
KESTRO_CLASS(OrvexSlippyMap::ServiceDocumentError, Kestro::Exception, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "ServiceDocumentError")
{
    c.Flags(Kestro::kClassPublic | Kestro::kClassSerializable);
}

// The link record shared by the service, its operations, attributions, authorities and formatted
// resources. Both fields come from attributes in the xlink namespace, although they are registered
// here without a prefix.
ORVEX_MAP_RECORD(OnlineResource, Kestro::Object)
{
    c.Field("type", &OrvexSlippyMap::OnlineResource::m_Type);
    c.Field("href", &OrvexSlippyMap::OnlineResource::m_Href);
}
ORVEX_MAP_RECORD(KeywordList, Kestro::Object)
{
    ORVEX_RECORD_FIELD(KeywordList, Keyword);
}
ORVEX_MAP_RECORD(ContactPersonPrimary, Kestro::Object)
{
    ORVEX_RECORD_FIELD(ContactPersonPrimary, ContactPerson);
    ORVEX_RECORD_FIELD(ContactPersonPrimary, ContactOrganization);
}
ORVEX_MAP_RECORD(ContactAddress, Kestro::Object)
{
    ORVEX_RECORD_FIELD(ContactAddress, AddressType);
    ORVEX_RECORD_FIELD(ContactAddress, Address);
    ORVEX_RECORD_FIELD(ContactAddress, City);
    ORVEX_RECORD_FIELD(ContactAddress, StateOrProvince);
    ORVEX_RECORD_FIELD(ContactAddress, PostCode);
    ORVEX_RECORD_FIELD(ContactAddress, Country);
}
ORVEX_MAP_RECORD(ContactInformation, Kestro::Object)
{
    ORVEX_RECORD_FIELD(ContactInformation, ContactPersonPrimary);
    ORVEX_RECORD_FIELD(ContactInformation, ContactPosition);
    ORVEX_RECORD_FIELD(ContactInformation, ContactAddress);
    ORVEX_RECORD_FIELD(ContactInformation, ContactVoiceTelephone);
    ORVEX_RECORD_FIELD(ContactInformation, ContactFacsimileTelephone);
    ORVEX_RECORD_FIELD(ContactInformation, ContactElectronicMailAddress);
}
ORVEX_MAP_RECORD(Service, Kestro::Object)
{
    ORVEX_RECORD_FIELD(Service, Name);
    ORVEX_RECORD_FIELD(Service, Title);
    ORVEX_RECORD_FIELD(Service, Abstract);
    ORVEX_RECORD_FIELD(Service, KeywordList);
    ORVEX_RECORD_FIELD(Service, OnlineResource);
    ORVEX_RECORD_FIELD(Service, ContactInformation);
    ORVEX_RECORD_FIELD(Service, Fees);
    ORVEX_RECORD_FIELD(Service, AccessConstraints);
}
ORVEX_MAP_RECORD(Get, Kestro::Object)
{
    ORVEX_RECORD_FIELD(Get, OnlineResource);
}
ORVEX_MAP_RECORD(Post, Kestro::Object)
{
    ORVEX_RECORD_FIELD(Post, OnlineResource);
}
// Items holds Get and Post records in one list, in document order, so a consumer has to check the
// class of each item.
ORVEX_MAP_RECORD(HTTP, Kestro::Object)
{
    ORVEX_RECORD_FIELD(HTTP, Items);
}
ORVEX_MAP_RECORD(DCPType, Kestro::Object)
{
    ORVEX_RECORD_FIELD(DCPType, HTTP);
}
ORVEX_MAP_RECORD(RequestOperation, Kestro::Object)
{
    ORVEX_RECORD_FIELD(RequestOperation, Format);
    ORVEX_RECORD_FIELD(RequestOperation, DCPType);
}
// One field for each operation the reader knows. An operation the document does not list is null,
// which is how a consumer can tell that the service does not offer it.
ORVEX_MAP_RECORD(Request, Kestro::Object)
{
    ORVEX_RECORD_FIELD(Request, GetCapabilities);
    ORVEX_RECORD_FIELD(Request, GetMap);
    ORVEX_RECORD_FIELD(Request, GetFeatureInfo);
    ORVEX_RECORD_FIELD(Request, DescribeLayer);
    ORVEX_RECORD_FIELD(Request, GetLegendGraphic);
    ORVEX_RECORD_FIELD(Request, GetStyles);
    ORVEX_RECORD_FIELD(Request, PutStyles);
}
ORVEX_MAP_RECORD(ExceptionFormats, Kestro::Object)
{
    ORVEX_RECORD_FIELD(ExceptionFormats, Format);
}
ORVEX_MAP_RECORD(UserDefinedSymbolization, Kestro::Object)
{
    ORVEX_RECORD_FIELD(UserDefinedSymbolization, SupportSLD);
    ORVEX_RECORD_FIELD(UserDefinedSymbolization, UserLayer);
    ORVEX_RECORD_FIELD(UserDefinedSymbolization, UserStyle);
    ORVEX_RECORD_FIELD(UserDefinedSymbolization, RemoteWFS);
}
ORVEX_MAP_RECORD(LatLonBoundingBox, Kestro::Object)
{
    c.Field("minx", &OrvexSlippyMap::LatLonBoundingBox::m_Minx);
    c.Field("miny", &OrvexSlippyMap::LatLonBoundingBox::m_Miny);
    c.Field("maxx", &OrvexSlippyMap::LatLonBoundingBox::m_Maxx);
    c.Field("maxy", &OrvexSlippyMap::LatLonBoundingBox::m_Maxy);
}
// Unlike LatLonBoundingBox, a layer may have several of these, one after another in a list, told
// apart by their SRS. The resolution fields are null when the document leaves them out.
ORVEX_MAP_RECORD(BoundingBox, Kestro::Object)
{
    ORVEX_RECORD_FIELD(BoundingBox, SRS);
    c.Field("minx", &OrvexSlippyMap::BoundingBox::m_Minx);
    c.Field("miny", &OrvexSlippyMap::BoundingBox::m_Miny);
    c.Field("maxx", &OrvexSlippyMap::BoundingBox::m_Maxx);
    c.Field("maxy", &OrvexSlippyMap::BoundingBox::m_Maxy);
    c.Field("resx", &OrvexSlippyMap::BoundingBox::m_Resx);
    c.Field("resy", &OrvexSlippyMap::BoundingBox::m_Resy);
}
ORVEX_MAP_RECORD(Dimension, Kestro::Object)
{
    c.Field("name", &OrvexSlippyMap::Dimension::m_Name);
    c.Field("units", &OrvexSlippyMap::Dimension::m_Units);
    c.Field("unitSymbol", &OrvexSlippyMap::Dimension::m_UnitSymbol);
}
// Value is the text inside the element; the other fields are its attributes.
ORVEX_MAP_RECORD(Extent, Kestro::Object)
{
    c.Field("name", &OrvexSlippyMap::Extent::m_Name);
    c.Field("default", &OrvexSlippyMap::Extent::m_Default);
    c.Field("nearestValue", &OrvexSlippyMap::Extent::m_NearestValue);
    c.Field("multipleValues", &OrvexSlippyMap::Extent::m_MultipleValues);
    c.Field("current", &OrvexSlippyMap::Extent::m_Current);
    c.Field("Value", &OrvexSlippyMap::Extent::m_Value);
}
// Base of the seven URL records that follow. Format and OnlineResource are registered once here,
// and a derived record adds only its own attributes, so ReadFormatted can fill any of them through
// the same two members.
ORVEX_MAP_RECORD(FormattedResource, Kestro::Object)
{
    ORVEX_RECORD_FIELD(FormattedResource, Format);
    ORVEX_RECORD_FIELD(FormattedResource, OnlineResource);
}
ORVEX_MAP_RECORD(LogoURL, OrvexSlippyMap::FormattedResource)
{
    c.Field("width", &OrvexSlippyMap::LogoURL::m_Width);
    c.Field("height", &OrvexSlippyMap::LogoURL::m_Height);
}
ORVEX_MAP_RECORD(LegendURL, OrvexSlippyMap::FormattedResource)
{
    c.Field("width", &OrvexSlippyMap::LegendURL::m_Width);
    c.Field("height", &OrvexSlippyMap::LegendURL::m_Height);
}
ORVEX_MAP_RECORD(DataURL, OrvexSlippyMap::FormattedResource) {}
ORVEX_MAP_RECORD(FeatureListURL, OrvexSlippyMap::FormattedResource) {}
ORVEX_MAP_RECORD(StyleSheetURL, OrvexSlippyMap::FormattedResource) {}
ORVEX_MAP_RECORD(StyleURL, OrvexSlippyMap::FormattedResource) {}
ORVEX_MAP_RECORD(MetadataURL, OrvexSlippyMap::FormattedResource)
{
    // Registered as "type" like the attribute, though the member is called m_MetadataType. Code
    // that looks the field up by name depends on the registered name.
    c.Field("type", &OrvexSlippyMap::MetadataURL::m_MetadataType);
}
ORVEX_MAP_RECORD(Attribution, Kestro::Object)
{
    ORVEX_RECORD_FIELD(Attribution, Title);
    ORVEX_RECORD_FIELD(Attribution, OnlineResource);
    ORVEX_RECORD_FIELD(Attribution, LogoURL);
}
ORVEX_MAP_RECORD(AuthorityURL, Kestro::Object)
{
    ORVEX_RECORD_FIELD(AuthorityURL, OnlineResource);
    c.Field("name", &OrvexSlippyMap::AuthorityURL::m_Name);
}
ORVEX_MAP_RECORD(Identifier, Kestro::Object)
{
    c.Field("authority", &OrvexSlippyMap::Identifier::m_Authority);
    c.Field("Value", &OrvexSlippyMap::Identifier::m_Value);
}
ORVEX_MAP_RECORD(Style, Kestro::Object)
{
    ORVEX_RECORD_FIELD(Style, Name);
    ORVEX_RECORD_FIELD(Style, Title);
    ORVEX_RECORD_FIELD(Style, Abstract);
    ORVEX_RECORD_FIELD(Style, LegendURL);
    ORVEX_RECORD_FIELD(Style, StyleSheetURL);
    ORVEX_RECORD_FIELD(Style, StyleURL);
}
ORVEX_MAP_RECORD(ScaleHint, Kestro::Object)
{
    c.Field("min", &OrvexSlippyMap::ScaleHint::m_Min);
    c.Field("max", &OrvexSlippyMap::ScaleHint::m_Max);
}
// The recursive part of the capabilities: the field Layer holds the nested layers, each of them a
// complete record of this same class.
ORVEX_MAP_RECORD(Layer, Kestro::Object)
{
    ORVEX_RECORD_FIELD(Layer, Name);
    ORVEX_RECORD_FIELD(Layer, Title);
    ORVEX_RECORD_FIELD(Layer, Abstract);
    ORVEX_RECORD_FIELD(Layer, KeywordList);
    ORVEX_RECORD_FIELD(Layer, SRS);
    ORVEX_RECORD_FIELD(Layer, LatLonBoundingBox);
    ORVEX_RECORD_FIELD(Layer, BoundingBox);
    ORVEX_RECORD_FIELD(Layer, Dimension);
    ORVEX_RECORD_FIELD(Layer, Extent);
    ORVEX_RECORD_FIELD(Layer, Attribution);
    ORVEX_RECORD_FIELD(Layer, AuthorityURL);
    ORVEX_RECORD_FIELD(Layer, Identifier);
    ORVEX_RECORD_FIELD(Layer, MetadataURL);
    ORVEX_RECORD_FIELD(Layer, DataURL);
    ORVEX_RECORD_FIELD(Layer, FeatureListURL);
    ORVEX_RECORD_FIELD(Layer, Style);
    ORVEX_RECORD_FIELD(Layer, ScaleHint);
    ORVEX_RECORD_FIELD(Layer, Layer);
    c.Field("queryable", &OrvexSlippyMap::Layer::m_Queryable);
    c.Field("cascaded", &OrvexSlippyMap::Layer::m_Cascaded);
    c.Field("opaque", &OrvexSlippyMap::Layer::m_Opaque);
    c.Field("noSubsets", &OrvexSlippyMap::Layer::m_NoSubsets);
    c.Field("fixedWidth", &OrvexSlippyMap::Layer::m_FixedWidth);
    c.Field("fixedHeight", &OrvexSlippyMap::Layer::m_FixedHeight);
}
ORVEX_MAP_RECORD(Capability, Kestro::Object)
{
    ORVEX_RECORD_FIELD(Capability, Request);
    ORVEX_RECORD_FIELD(Capability, Exception);
    ORVEX_RECORD_FIELD(Capability, UserDefinedSymbolization);
    ORVEX_RECORD_FIELD(Capability, Layer);
}
ORVEX_MAP_RECORD(WMT_MS_Capabilities, Kestro::Object)
{
    ORVEX_RECORD_FIELD(WMT_MS_Capabilities, Service);
    ORVEX_RECORD_FIELD(WMT_MS_Capabilities, Capability);
    c.Field("version", &OrvexSlippyMap::WMT_MS_Capabilities::m_Version);
    c.Field("updateSequence", &OrvexSlippyMap::WMT_MS_Capabilities::m_UpdateSequence);
}
// Each field is text taken from a child element, apart from ImageUrlSubdomains, which is a list of
// texts.
ORVEX_MAP_RECORD(ImageryMetadata, Kestro::Object)
{
    ORVEX_RECORD_FIELD(ImageryMetadata, ImageUrl);
    ORVEX_RECORD_FIELD(ImageryMetadata, ImageUrlSubdomains);
    ORVEX_RECORD_FIELD(ImageryMetadata, ImageWidth);
    ORVEX_RECORD_FIELD(ImageryMetadata, ImageHeight);
    ORVEX_RECORD_FIELD(ImageryMetadata, ZoomMin);
    ORVEX_RECORD_FIELD(ImageryMetadata, ZoomMax);
}
ORVEX_MAP_RECORD(ResourceSet, Kestro::Object)
{
    ORVEX_RECORD_FIELD(ResourceSet, EstimatedTotal);
    ORVEX_RECORD_FIELD(ResourceSet, Resources);
}
ORVEX_MAP_RECORD(Response, Kestro::Object)
{
    ORVEX_RECORD_FIELD(Response, Copyright);
    ORVEX_RECORD_FIELD(Response, BrandLogoUri);
    ORVEX_RECORD_FIELD(Response, StatusCode);
    ORVEX_RECORD_FIELD(Response, StatusDescription);
    ORVEX_RECORD_FIELD(Response, AuthenticationResultCode);
    ORVEX_RECORD_FIELD(Response, TraceId);
    ORVEX_RECORD_FIELD(Response, ResourceSets);
}
// Abstract and sealed mark a static class; the two read functions are its whole registered
// surface.
ORVEX_MAP_RECORD(ServiceDocuments, Kestro::Object)
{
    c.Flags(Kestro::kClassPublic | Kestro::kClassAbstract | Kestro::kClassSealed);
    c.Method<&OrvexSlippyMap::ServiceDocuments::ReadCapabilities>("ReadCapabilities");
    c.Method<&OrvexSlippyMap::ServiceDocuments::ReadImageryMetadata>("ReadImageryMetadata");
}

#undef ORVEX_RECORD_FIELD
#undef ORVEX_MAP_RECORD

namespace OrvexSlippyMap
{
namespace ServiceDocumentsImpl
{
constexpr const char kXLinkNamespace[] = "http://www.w3.org/1999/xlink";
// A prefix no declaration is in scope for: matches no namespace.
constexpr const char kUndeclared[] = "\x01undeclared";

// Ends the read by raising, so callers need no return after it. Records already built for the
// document are abandoned; a caller gets a complete result or an exception.
[[noreturn]] void Refuse(const std::string& reason)
{
    Kestro::Raise<ServiceDocumentError>(reason);
}

// Creates the object through its runtime class rather than with plain new, so it is a proper
// runtime object of the registered class. The readers assign what they find and leave the
// remaining fields as New made them.
template<typename T>
T* NewRecord()
{
    return static_cast<T*>(Kestro::Object::New(Kestro::ClassOf<T*>()));
}

std::string_view LocalName(std::string_view name)
{
    // Splits at the first colon: "xlink:href" gives "href", and a name without a colon is returned
    // whole. The result is a view into the name passed in and lives no longer than that text.
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view PrefixOf(std::string_view name)
{
    // The counterpart of LocalName: "xlink:href" gives "xlink", and a name without a colon gives
    // an empty prefix, which ResolvePrefix treats as the default namespace.
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

// The namespace a prefix stands for at the node ("" for no prefix without a default namespace).
std::string_view ResolvePrefix(pugi::xml_node node, std::string_view prefix)
{
    // The attribute that would declare the prefix: "xmlns:wms" for the prefix wms, plain "xmlns"
    // for no prefix.
    const std::string attribute = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    // Starts at the node itself and goes outwards, so the nearest declaration wins over an outer
    // one for the same prefix. The walk ends at the document node, which is not an element. A
    // declaration with an empty value is returned too, so an inner element can cancel an outer
    // default namespace. The returned view points into the document.
    for (pugi::xml_node scope = node; scope && scope.type() == pugi::node_element; scope = scope.parent())
    {
        if (pugi::xml_attribute declaration = scope.attribute(attribute.c_str()))
            return declaration.value();
    }
    if (prefix.empty())
        return "";
    // XML itself binds this prefix, so documents may use it without a declaration.
    if (prefix == "xml")
        return "http://www.w3.org/XML/1998/namespace";
    // The capabilities' type definition fixes the xlink prefix; documents read without it often
    // use the prefix undeclared.
    if (prefix == "xlink")
        return kXLinkNamespace;
    // Returning an empty namespace here would make an element with an undeclared prefix look like
    // one in no namespace at all, and it could then match by mistake.
    return kUndeclared;
}

// Walks one document: elements are matched by local name and namespace.
class Reader
{
public:
    // Only a view of the namespace is kept, so the text behind it must outlive the reader.
    explicit Reader(std::string_view expectedNamespace) : m_Namespace(expectedNamespace) {}

    bool Is(pugi::xml_node node, std::string_view name) const
    {
        // The type test comes first and also covers an empty node handle, which is not an element;
        // text and comments drop out the same way. The prefix itself is not compared, only the
        // namespace it stands for.
        return node.type() == pugi::node_element && LocalName(node.name()) == name &&
               ResolvePrefix(node, PrefixOf(node.name())) == m_Namespace;
    }

    pugi::xml_node Child(pugi::xml_node node, std::string_view name) const
    {
        // Looks at direct children only and returns the first match, so later duplicates are
        // ignored. An empty node has no children, so asking a missing element for a child just
        // gives another empty node.
        for (pugi::xml_node child : node.children())
        {
            if (Is(child, name))
                return child;
        }
        return pugi::xml_node();
    }

    // The element's text (the empty text for an empty element), null when the element is missing.
    static Kestro::String* Text(pugi::xml_node node)
    {
        if (!node)
            return nullptr;
        // An element's text may be split into several nodes, for instance by a CDATA section, so
        // the pieces are joined: plain 12 followed by a CDATA 3 gives 123. Text inside nested
        // elements is left out, and spaces around the text are kept.
        std::string text;
        for (pugi::xml_node child : node.children())
        {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
                text += child.value();
        }
        return Kestro::String::New(text);
    }

    // Null means the element is missing and an empty text means it is there without content;
    // consumers that care about the difference can tell the two apart.
    Kestro::String* ChildText(pugi::xml_node node, std::string_view name) const { return Text(Child(node, name)); }

    Kestro::ListRef<Kestro::String*> ChildTexts(pugi::xml_node node, std::string_view name) const
    {
        // The list is created before the search, so no match gives an empty list, not null. Empty
        // elements still add an entry with empty text, which keeps the count equal to the number
        // of matching elements.
        Kestro::ListRef<Kestro::String*> texts = Kestro::ListRef<Kestro::String*>::New();
        for (pugi::xml_node child : node.children())
        {
            if (Is(child, name))
                texts.Add(Text(child));
        }
        return texts;
    }

    // Calls read once for each matching child, in document order, and collects what it returns.
    // The callback gets a node that exists and has the right name, so it need not check for a
    // missing element. Without a match the list is empty, not null.
    template<typename T, typename Read>
    Kestro::ListRef<T*> ChildRecords(pugi::xml_node node, std::string_view name, Read read) const
    {
        Kestro::ListRef<T*> records = Kestro::ListRef<T*>::New();
        for (pugi::xml_node child : node.children())
        {
            if (Is(child, name))
                records.Add(read(child));
        }
        return records;
    }

    // An attribute without a prefix (in no namespace); its default when missing.
    static Kestro::String* Attribute(pugi::xml_node node, const char* name, const char* fallback = nullptr)
    {
        // An attribute that is present but empty yields the empty text; the fallback is used only
        // when it is missing altogether. Without a fallback a missing attribute gives null.
        if (pugi::xml_attribute attribute = node.attribute(name))
            return Kestro::String::New(attribute.value());
        return fallback != nullptr ? Kestro::String::New(fallback) : nullptr;
    }

    // An attribute in the given namespace, whatever its prefix.
    static Kestro::String* NamespacedAttribute(pugi::xml_node node, std::string_view ns, std::string_view name)
    {
        for (pugi::xml_attribute attribute : node.attributes())
        {
            const std::string_view qualified = attribute.name();
            const std::string_view prefix = PrefixOf(qualified);
            // In XML a default namespace does not apply to attributes, so one without a prefix is
            // in no namespace and cannot match here. Attributes prefixed xmlns are declarations,
            // not data.
            if (prefix.empty() || prefix == "xmlns" || LocalName(qualified) != name)
                continue;
            // Compares what the prefix stands for, so a link attribute is found even when the
            // document binds the xlink namespace to another prefix.
            if (ResolvePrefix(node, prefix) == ns)
                return Kestro::String::New(attribute.value());
        }
        return nullptr;
    }

private:
    std::string_view m_Namespace;
};

// Parses the bytes, refusing what a service document may not be.
void Parse(pugi::xml_document& document, Kestro::ArrayRef<std::uint8_t> bytes, const char* what)
{
    // Tested before the length is read, and raised as an argument error because there is no
    // document to complain about.
    if (!bytes)
        Kestro::Raise<Kestro::ArgumentNullException>("bytes");
    // The limit is checked before parsing, so an oversized reply costs no tree. A document of
    // exactly the maximum length is still read.
    if (bytes.Length() > ServiceDocuments::kMaximumDocumentBytes)
        Refuse(std::string("The ") + what + " is " + std::to_string(bytes.Length()) + " bytes long; at most " +
               std::to_string(ServiceDocuments::kMaximumDocumentBytes) + " bytes are read.");
    // The type declaration is kept so that its internal subset can be looked at; nothing in it is
    // ever applied (no entity is expanded, no external definition fetched).
    const pugi::xml_parse_result result =
        document.load_buffer(bytes.Data(), static_cast<std::size_t>(bytes.Length()),
                             pugi::parse_default | pugi::parse_doctype, pugi::encoding_auto);
    // The description and the byte offset come from the parser and tell where a broken or cut-off
    // reply went wrong.
    if (!result)
        Refuse(std::string("The ") + what + " is not well-formed XML: " + result.description() + " at byte " +
               std::to_string(result.offset) + ".");
    // A document type declaration stands beside the root element, so looking at the top-level
    // nodes is enough.
    for (pugi::xml_node node : document.children())
    {
        if (node.type() != pugi::node_doctype)
            continue;
        const std::string_view declaration = node.value();
        // A plain text search over the declaration, so the keyword is found even inside a comment
        // there. Since entities are not expanded, a document that declares its own could otherwise
        // be read with unexpanded references in its values.
        if (declaration.find("<!ENTITY") != std::string_view::npos)
            Refuse(std::string("The ") + what + " declares entities in its document type; it is refused.");
    }
}

pugi::xml_node Root(const pugi::xml_document& document, const Reader& reader, std::string_view name,
                    std::string_view ns, const char* what)
{
    // Empty when the document has no element, in which case the name test below fails and the
    // message reports "nothing" as the root.
    pugi::xml_node root = document.document_element();
    if (!reader.Is(root, name))
    {
        const std::string rootName(root ? LocalName(root.name()) : std::string_view("nothing"));
        // Copied into strings for the message. The marker for an undeclared prefix contains a
        // control character, so the message shows a readable word in its place.
        const std::string rootNamespace(root ? ResolvePrefix(root, PrefixOf(root.name())) : std::string_view());
        Refuse(std::string("The ") + what + "'s root element is " + rootName + " in the namespace '" +
               (rootNamespace == kUndeclared ? std::string("(undeclared)") : rootNamespace) + "', not " +
               std::string(name) + " in the namespace '" + std::string(ns) + "'.");
    }
    return root;
}

// ---- Capabilities ----------------------------------------------------------------------------

class CapabilitiesReader
{
public:
    CapabilitiesReader() : m_Reader("") {}

    // Turns the checked root element into the top record. Service and Capability are each read
    // only when present, so the methods for them can rely on a real node, and the matching field
    // is left unset otherwise.
    WMT_MS_Capabilities* ReadRoot(pugi::xml_node node)
    {
        auto* root = NewRecord<WMT_MS_Capabilities>();
        if (pugi::xml_node service = m_Reader.Child(node, "Service"))
            root->m_Service = ReadService(service);
        if (pugi::xml_node capability = m_Reader.Child(node, "Capability"))
            root->m_Capability = ReadCapability(capability);
        // The fallbacks passed to Attribute here and below take the place of default values from a
        // type definition, which Parse does not fetch or apply. A document without a version
        // therefore reads as 1.1.1.
        root->m_Version = Reader::Attribute(node, "version", "1.1.1");
        root->m_UpdateSequence = Reader::Attribute(node, "updateSequence");
        return root;
    }

private:
    OnlineResource* ReadOnlineResource(pugi::xml_node node)
    {
        // Accepts a missing element and answers null, so callers can pass the result of Child
        // straight in. ReadKeywordList, ReadContactInformation, ReadOperation and ReadFormatted
        // keep the same rule.
        if (!node)
            return nullptr;
        auto* resource = NewRecord<OnlineResource>();
        // Looked up by namespace because link attributes carry a prefix, which Attribute does not
        // resolve. A missing type becomes "simple"; a missing href has no default and stays null.
        resource->m_Type = Reader::NamespacedAttribute(node, kXLinkNamespace, "type");
        if (resource->m_Type == nullptr)
            resource->m_Type = Kestro::String::New("simple");
        resource->m_Href = Reader::NamespacedAttribute(node, kXLinkNamespace, "href");
        return resource;
    }

    KeywordList* ReadKeywordList(pugi::xml_node node)
    {
        if (!node)
            return nullptr;
        auto* list = NewRecord<KeywordList>();
        // The record exists as soon as the element does, so a null KeywordList means no element,
        // and an empty Keyword list means an element without keywords.
        list->m_Keyword = m_Reader.ChildTexts(node, "Keyword");
        return list;
    }

    ContactInformation* ReadContactInformation(pugi::xml_node node)
    {
        if (!node)
            return nullptr;
        auto* contact = NewRecord<ContactInformation>();
        // The person and the address are elements of their own inside the contact, so each gets
        // its own record, made only if the element is there. The remaining contact fields are read
        // from the contact element directly.
        if (pugi::xml_node person = m_Reader.Child(node, "ContactPersonPrimary"))
        {
            contact->m_ContactPersonPrimary = NewRecord<ContactPersonPrimary>();
            contact->m_ContactPersonPrimary->m_ContactPerson = m_Reader.ChildText(person, "ContactPerson");
            contact->m_ContactPersonPrimary->m_ContactOrganization = m_Reader.ChildText(person, "ContactOrganization");
        }
        contact->m_ContactPosition = m_Reader.ChildText(node, "ContactPosition");
        if (pugi::xml_node address = m_Reader.Child(node, "ContactAddress"))
        {
            auto* record = NewRecord<ContactAddress>();
            record->m_AddressType = m_Reader.ChildText(address, "AddressType");
            record->m_Address = m_Reader.ChildText(address, "Address");
            record->m_City = m_Reader.ChildText(address, "City");
            record->m_StateOrProvince = m_Reader.ChildText(address, "StateOrProvince");
            record->m_PostCode = m_Reader.ChildText(address, "PostCode");
            record->m_Country = m_Reader.ChildText(address, "Country");
            // Attached after its fields are filled; until then only the local variable refers to
            // the record.
            contact->m_ContactAddress = record;
        }
        contact->m_ContactVoiceTelephone = m_Reader.ChildText(node, "ContactVoiceTelephone");
        contact->m_ContactFacsimileTelephone = m_Reader.ChildText(node, "ContactFacsimileTelephone");
        contact->m_ContactElectronicMailAddress = m_Reader.ChildText(node, "ContactElectronicMailAddress");
        return contact;
    }

    Service* ReadService(pugi::xml_node node)
    {
        // Has no test for a missing node, unlike its neighbours, because ReadRoot calls it only
        // for an element it has found.
        auto* service = NewRecord<Service>();
        service->m_Name = m_Reader.ChildText(node, "Name");
        service->m_Title = m_Reader.ChildText(node, "Title");
        service->m_Abstract = m_Reader.ChildText(node, "Abstract");
        service->m_KeywordList = ReadKeywordList(m_Reader.Child(node, "KeywordList"));
        service->m_OnlineResource = ReadOnlineResource(m_Reader.Child(node, "OnlineResource"));
        service->m_ContactInformation = ReadContactInformation(m_Reader.Child(node, "ContactInformation"));
        service->m_Fees = m_Reader.ChildText(node, "Fees");
        service->m_AccessConstraints = m_Reader.ChildText(node, "AccessConstraints");
        return service;
    }

    RequestOperation* ReadOperation(pugi::xml_node node)
    {
        if (!node)
            return nullptr;
        auto* operation = NewRecord<RequestOperation>();
        operation->m_Format = m_Reader.ChildTexts(node, "Format");
        // An operation can list several DCPType elements, and each becomes a record even if it
        // holds no HTTP element; m_HTTP is then left unset, so consumers must check it.
        operation->m_DCPType = m_Reader.ChildRecords<DCPType>(node, "DCPType", [this](pugi::xml_node type) {
            auto* record = NewRecord<DCPType>();
            if (pugi::xml_node http = m_Reader.Child(type, "HTTP"))
            {
                record->m_HTTP = NewRecord<HTTP>();
                record->m_HTTP->m_Items = Kestro::ListRef<Kestro::Object*>::New();
                // Walks the children itself because ChildRecords matches a single name. Two
                // separate searches would lose the order between the kinds: Get, Post, Get must
                // give three items in just that order. Other elements are skipped.
                for (pugi::xml_node item : http.children())
                {
                    if (m_Reader.Is(item, "Get"))
                    {
                        auto* get = NewRecord<Get>();
                        get->m_OnlineResource = ReadOnlineResource(m_Reader.Child(item, "OnlineResource"));
                        record->m_HTTP->m_Items.Add(get);
                    }
                    else if (m_Reader.Is(item, "Post"))
                    {
                        auto* post = NewRecord<Post>();
                        post->m_OnlineResource = ReadOnlineResource(m_Reader.Child(item, "OnlineResource"));
                        record->m_HTTP->m_Items.Add(post);
                    }
                }
            }
            return record;
        });
        return operation;
    }

    Capability* ReadCapability(pugi::xml_node node)
    {
        auto* capability = NewRecord<Capability>();
        if (pugi::xml_node request = m_Reader.Child(node, "Request"))
        {
            auto* record = NewRecord<Request>();
            // ReadOperation returns null for a missing element, so each operation can be read
            // without a test of its own.
            record->m_GetCapabilities = ReadOperation(m_Reader.Child(request, "GetCapabilities"));
            record->m_GetMap = ReadOperation(m_Reader.Child(request, "GetMap"));
            record->m_GetFeatureInfo = ReadOperation(m_Reader.Child(request, "GetFeatureInfo"));
            record->m_DescribeLayer = ReadOperation(m_Reader.Child(request, "DescribeLayer"));
            record->m_GetLegendGraphic = ReadOperation(m_Reader.Child(request, "GetLegendGraphic"));
            record->m_GetStyles = ReadOperation(m_Reader.Child(request, "GetStyles"));
            record->m_PutStyles = ReadOperation(m_Reader.Child(request, "PutStyles"));
            capability->m_Request = record;
        }
        if (pugi::xml_node exception = m_Reader.Child(node, "Exception"))
        {
            // The record is kept even when the element lists no format; m_Format is then an empty
            // list.
            capability->m_Exception = NewRecord<ExceptionFormats>();
            capability->m_Exception->m_Format = m_Reader.ChildTexts(exception, "Format");
        }
        if (pugi::xml_node symbolization = m_Reader.Child(node, "UserDefinedSymbolization"))
        {
            auto* record = NewRecord<UserDefinedSymbolization>();
            // The four flags stay the text "0" or whatever the document says; nothing checks that
            // the value is a known one.
            record->m_SupportSLD = Reader::Attribute(symbolization, "SupportSLD", "0");
            record->m_UserLayer = Reader::Attribute(symbolization, "UserLayer", "0");
            record->m_UserStyle = Reader::Attribute(symbolization, "UserStyle", "0");
            record->m_RemoteWFS = Reader::Attribute(symbolization, "RemoteWFS", "0");
            capability->m_UserDefinedSymbolization = record;
        }
        // Only the first top layer is taken, and further ones beside it are ignored. It counts as
        // depth 1; ReadLayer adds one for each level below it.
        if (pugi::xml_node layer = m_Reader.Child(node, "Layer"))
            capability->m_Layer = ReadLayer(layer, 1);
        return capability;
    }

    // Fills the two members that the URL records inherit from FormattedResource, so T must derive
    // from it. The caller names T, and NewRecord then creates that exact class rather than the
    // base.
    template<typename T>
    T* ReadFormatted(pugi::xml_node node)
    {
        if (!node)
            return nullptr;
        T* record = NewRecord<T>();
        record->m_Format = m_Reader.ChildText(node, "Format");
        record->m_OnlineResource = ReadOnlineResource(m_Reader.Child(node, "OnlineResource"));
        return record;
    }

    // Adds the width and height attributes for the two record types that have them, LogoURL and
    // LegendURL. They stay null when missing, since the document then gives no size.
    template<typename T>
    T* ReadSized(pugi::xml_node node)
    {
        T* record = ReadFormatted<T>(node);
        if (record != nullptr)
        {
            record->m_Width = Reader::Attribute(node, "width");
            record->m_Height = Reader::Attribute(node, "height");
        }
        return record;
    }

    Layer* ReadLayer(pugi::xml_node node, std::int32_t depth)
    {
        // Each nested layer is one more recursive call, so without a limit a deeply nested
        // document could exhaust the stack. The test runs before anything is created; a layer at
        // exactly the maximum depth is accepted and the next one down refuses the whole document.
        if (depth > ServiceDocuments::kMaximumLayerDepth)
            Refuse("The capabilities document nests layers deeper than " +
                   std::to_string(ServiceDocuments::kMaximumLayerDepth) + " levels.");
        auto* layer = NewRecord<Layer>();
        // A layer gets only what its own element says. Nothing is taken over from the enclosing
        // layer here, so a consumer that wants inherited styles or reference systems has to walk
        // down from the top itself.
        layer->m_Name = m_Reader.ChildText(node, "Name");
        layer->m_Title = m_Reader.ChildText(node, "Title");
        layer->m_Abstract = m_Reader.ChildText(node, "Abstract");
        layer->m_KeywordList = ReadKeywordList(m_Reader.Child(node, "KeywordList"));
        // Collected as a list because the element may be repeated. One element that names several
        // systems separated by spaces still gives one entry, as the text is not split.
        layer->m_SRS = m_Reader.ChildTexts(node, "SRS");
        // At most one is kept, so it is a single record that stays unset when the element is
        // missing, unlike the lists around it, which are then empty.
        if (pugi::xml_node box = m_Reader.Child(node, "LatLonBoundingBox"))
        {
            auto* record = NewRecord<LatLonBoundingBox>();
            record->m_Minx = Reader::Attribute(box, "minx");
            record->m_Miny = Reader::Attribute(box, "miny");
            record->m_Maxx = Reader::Attribute(box, "maxx");
            record->m_Maxy = Reader::Attribute(box, "maxy");
            layer->m_LatLonBoundingBox = record;
        }
        // The callbacks that read nothing but attributes and text use static functions of Reader
        // and capture nothing; those that look for child elements need this to reach m_Reader.
        layer->m_BoundingBox = m_Reader.ChildRecords<BoundingBox>(node, "BoundingBox", [](pugi::xml_node box) {
            auto* record = NewRecord<BoundingBox>();
            record->m_SRS = Reader::Attribute(box, "SRS");
            record->m_Minx = Reader::Attribute(box, "minx");
            record->m_Miny = Reader::Attribute(box, "miny");
            record->m_Maxx = Reader::Attribute(box, "maxx");
            record->m_Maxy = Reader::Attribute(box, "maxy");
            record->m_Resx = Reader::Attribute(box, "resx");
            record->m_Resy = Reader::Attribute(box, "resy");
            return record;
        });
        // Declares an axis such as time by name and unit. The values along it are in the Extent
        // elements, which are kept in a separate list; this code does not pair the two up.
        layer->m_Dimension = m_Reader.ChildRecords<Dimension>(node, "Dimension", [](pugi::xml_node dimension) {
            auto* record = NewRecord<Dimension>();
            record->m_Name = Reader::Attribute(dimension, "name");
            record->m_Units = Reader::Attribute(dimension, "units");
            record->m_UnitSymbol = Reader::Attribute(dimension, "unitSymbol");
            return record;
        });
        layer->m_Extent = m_Reader.ChildRecords<Extent>(node, "Extent", [](pugi::xml_node extent) {
            auto* record = NewRecord<Extent>();
            record->m_Name = Reader::Attribute(extent, "name");
            record->m_Default = Reader::Attribute(extent, "default");
            // These three flags fall back to "0", while the name and the default value stay null
            // when missing, so a consumer can see that no default was given.
            record->m_NearestValue = Reader::Attribute(extent, "nearestValue", "0");
            record->m_MultipleValues = Reader::Attribute(extent, "multipleValues", "0");
            record->m_Current = Reader::Attribute(extent, "current", "0");
            // The list of values is the element's own text and is stored unsplit.
            record->m_Value = Reader::Text(extent);
            return record;
        });
        if (pugi::xml_node attribution = m_Reader.Child(node, "Attribution"))
        {
            auto* record = NewRecord<Attribution>();
            record->m_Title = m_Reader.ChildText(attribution, "Title");
            // Both the link and the logo are optional; the functions called here answer null for a
            // missing element, so the record may hold a title alone.
            record->m_OnlineResource = ReadOnlineResource(m_Reader.Child(attribution, "OnlineResource"));
            record->m_LogoURL = ReadSized<LogoURL>(m_Reader.Child(attribution, "LogoURL"));
            layer->m_Attribution = record;
        }
        layer->m_AuthorityURL = m_Reader.ChildRecords<AuthorityURL>(node, "AuthorityURL", [this](pugi::xml_node url) {
            auto* record = NewRecord<AuthorityURL>();
            record->m_OnlineResource = ReadOnlineResource(m_Reader.Child(url, "OnlineResource"));
            record->m_Name = Reader::Attribute(url, "name");
            return record;
        });
        layer->m_Identifier = m_Reader.ChildRecords<Identifier>(node, "Identifier", [](pugi::xml_node identifier) {
            auto* record = NewRecord<Identifier>();
            record->m_Authority = Reader::Attribute(identifier, "authority");
            // The identifier is the element's text, and the authority attribute says who issued
            // it, by a name to be looked up among the AuthorityURL records.
            record->m_Value = Reader::Text(identifier);
            return record;
        });
        layer->m_MetadataURL = m_Reader.ChildRecords<MetadataURL>(node, "MetadataURL", [this](pugi::xml_node url) {
            MetadataURL* record = ReadFormatted<MetadataURL>(url);
            // Used without a null check: ChildRecords passes only elements that exist, and
            // ReadFormatted returns null only for a missing one.
            record->m_MetadataType = Reader::Attribute(url, "type");
            return record;
        });
        layer->m_DataURL = m_Reader.ChildRecords<DataURL>(
            node, "DataURL", [this](pugi::xml_node url) { return ReadFormatted<DataURL>(url); });
        layer->m_FeatureListURL = m_Reader.ChildRecords<FeatureListURL>(
            node, "FeatureListURL", [this](pugi::xml_node url) { return ReadFormatted<FeatureListURL>(url); });
        // Styles keep their document order. A layer without any gets an empty list.
        layer->m_Style = m_Reader.ChildRecords<Style>(node, "Style", [this](pugi::xml_node style) {
            auto* record = NewRecord<Style>();
            record->m_Name = m_Reader.ChildText(style, "Name");
            record->m_Title = m_Reader.ChildText(style, "Title");
            record->m_Abstract = m_Reader.ChildText(style, "Abstract");
            // A style can have several legends, so they form a list; the style sheet and style
            // links below are single and null when missing.
            record->m_LegendURL = m_Reader.ChildRecords<LegendURL>(
                style, "LegendURL", [this](pugi::xml_node url) { return ReadSized<LegendURL>(url); });
            record->m_StyleSheetURL = ReadFormatted<StyleSheetURL>(m_Reader.Child(style, "StyleSheetURL"));
            record->m_StyleURL = ReadFormatted<StyleURL>(m_Reader.Child(style, "StyleURL"));
            return record;
        });
        if (pugi::xml_node hint = m_Reader.Child(node, "ScaleHint"))
        {
            layer->m_ScaleHint = NewRecord<ScaleHint>();
            layer->m_ScaleHint->m_Min = Reader::Attribute(hint, "min");
            layer->m_ScaleHint->m_Max = Reader::Attribute(hint, "max");
        }
        // The recursion: each nested layer is read completely, with its own children, before the
        // next one beside it. A layer without children ends it with an empty list.
        layer->m_Layer = m_Reader.ChildRecords<Layer>(
            node, "Layer", [this, depth](pugi::xml_node nested) { return ReadLayer(nested, depth + 1); });
        // Flags with a default read as "0" when missing. The cascade count and the fixed sizes
        // have none, so null there means that the document did not say.
        layer->m_Queryable = Reader::Attribute(node, "queryable", "0");
        layer->m_Cascaded = Reader::Attribute(node, "cascaded");
        layer->m_Opaque = Reader::Attribute(node, "opaque", "0");
        layer->m_NoSubsets = Reader::Attribute(node, "noSubsets", "0");
        layer->m_FixedWidth = Reader::Attribute(node, "fixedWidth");
        layer->m_FixedHeight = Reader::Attribute(node, "fixedHeight");
        return layer;
    }

    // Holds the namespace that the layer, service and operation elements are matched against; it
    // keeps no position in the document, so the methods can share it freely.
    Reader m_Reader;
};
} // namespace ServiceDocumentsImpl

WMT_MS_Capabilities* ServiceDocuments::ReadCapabilities(Kestro::ArrayRef<std::uint8_t> bytes)
{
    namespace Impl = ServiceDocumentsImpl;
    // The nodes and names used while reading belong to this object, so it has to live until
    // ReadRoot has returned.
    pugi::xml_document document;
    Impl::Parse(document, bytes, "capabilities document");
    Impl::CapabilitiesReader reader;
    // A second reader just for the root test, made with the same namespace as the one inside
    // CapabilitiesReader; if the two differed, the root could pass while its children went
    // unmatched.
    const Impl::Reader root("");
    return reader.ReadRoot(Impl::Root(document, root, "WMT_MS_Capabilities", "", "capabilities document"));
}

Response* ServiceDocuments::ReadImageryMetadata(Kestro::ArrayRef<std::uint8_t> bytes, Kestro::String* defaultNamespace)
{
    namespace Impl = ServiceDocumentsImpl;
    // A null namespace is treated as an empty one. The text is kept in a local variable declared
    // before the reader, which holds only a view of it.
    const std::string ns = defaultNamespace != nullptr ? defaultNamespace->ToUTF8() : std::string();
    pugi::xml_document document;
    Impl::Parse(document, bytes, "imagery-metadata reply");
    const Impl::Reader reader(ns);
    // The namespace must match the caller's exactly; a reply with the right element names in
    // another namespace is refused, and the message names both.
    pugi::xml_node root = Impl::Root(document, reader, "Response", ns, "imagery-metadata reply");

    auto* response = Impl::NewRecord<Response>();
    response->m_Copyright = reader.ChildText(root, "Copyright");
    response->m_BrandLogoUri = reader.ChildText(root, "BrandLogoUri");
    // The status is stored and not judged here: a well-formed reply that reports an error is
    // returned like any other, so the caller must look at these fields.
    response->m_StatusCode = reader.ChildText(root, "StatusCode");
    response->m_StatusDescription = reader.ChildText(root, "StatusDescription");
    response->m_AuthenticationResultCode = reader.ChildText(root, "AuthenticationResultCode");
    response->m_TraceId = reader.ChildText(root, "TraceId");
    // The images sit four levels down: ResourceSets, ResourceSet, Resources, ImageryMetadata. If
    // the outer container is missing, m_ResourceSets is left unset, whereas a container without
    // entries gives an empty list; consumers have to expect both. The same goes for Resources
    // inside a set.
    if (pugi::xml_node sets = reader.Child(root, "ResourceSets"))
    {
        response->m_ResourceSets = reader.ChildRecords<ResourceSet>(sets, "ResourceSet", [&reader](pugi::xml_node set) {
            auto* record = Impl::NewRecord<ResourceSet>();
            // The total the service claims, kept as text. It is not compared with the number of
            // resources actually read.
            record->m_EstimatedTotal = reader.ChildText(set, "EstimatedTotal");
            if (pugi::xml_node resources = reader.Child(set, "Resources"))
            {
                // Only resources with this element name are collected; other kinds in the same
                // container are passed over without an error.
                record->m_Resources = reader.ChildRecords<ImageryMetadata>(
                    resources, "ImageryMetadata", [&reader](pugi::xml_node metadata) {
                        auto* item = Impl::NewRecord<ImageryMetadata>();
                        // The address template is taken as it stands, placeholders included; an
                        // image without the element gets null here.
                        item->m_ImageUrl = reader.ChildText(metadata, "ImageUrl");
                        // The host names are wrapped in elements called "string", so the container
                        // has to be found first. Without it the list is left unset.
                        if (pugi::xml_node subdomains = reader.Child(metadata, "ImageUrlSubdomains"))
                            item->m_ImageUrlSubdomains = reader.ChildTexts(subdomains, "string");
                        // Sizes and zoom limits are not converted or checked, so a value that is
                        // not a number comes to light only where it is used.
                        item->m_ImageWidth = reader.ChildText(metadata, "ImageWidth");
                        item->m_ImageHeight = reader.ChildText(metadata, "ImageHeight");
                        item->m_ZoomMin = reader.ChildText(metadata, "ZoomMin");
                        item->m_ZoomMax = reader.ChildText(metadata, "ZoomMax");
                        return item;
                    });
            }
            return record;
        });
    }
    return response;
}
} // namespace OrvexSlippyMap
