/*
 * Feeds XML text to ServiceDocuments and checks the record objects that come back, or the message
 * of the refusal. Input strings pass through Bytes, and record texts come back through UTF8, which
 * turns a null into visible text. Refusals are compared word for word: RefusalOf runs one read and
 * folds its outcome into a single string. The capabilities reader is tested for content, missing
 * parts and limits, and the imagery reader for its namespace rule.
 */
#include "Scripts/Map/Layers/ServiceDocuments.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace ServiceDocumentsTests
{
// Runs during static initialisation, before gtest starts a test; nothing below reads the pointer.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using namespace OrvexSlippyMap;

// Copies the text byte for byte with no terminator, so the array length is the document size that
// the reader sees.
Kestro::ArrayRef<std::uint8_t> Bytes(const std::string& text)
{
    Kestro::ArrayRef<std::uint8_t> bytes = Kestro::ArrayRef<std::uint8_t>::New(static_cast<std::int32_t>(text.size()));
    // memcpy must not be given an invalid pointer even for zero bytes, and the "empty" case below
    // does pass an empty document.
    if (!text.empty())
        std::memcpy(bytes.Data(), text.data(), text.size());
    return bytes;
}

// The "(null)" text lets a missing record text fail as an ordinary comparison instead of a null
// dereference, and keeps it apart from an empty one.
std::string UTF8(Kestro::String* text)
{
    return text != nullptr ? text->ToUTF8() : "(null)";
}

// The document type names an external DTD but declares no entities, so the document is expected to
// read. The xlink prefix is declared on the service's OnlineResource alone; the Post and Get links
// use it with no declaration in scope, and their addresses are still expected. Several attributes
// are left out on purpose of the checks for default values.
constexpr const char kCapabilities[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE WMT_MS_Capabilities SYSTEM "http://127.0.0.1:1/capabilities_1_1_1.dtd">
<WMT_MS_Capabilities version="1.1.1" updateSequence="7">
  <Service>
    <Name>OGC:WMS</Name>
    <Title>Test &amp; server</Title>
    <KeywordList><Keyword>a</Keyword><Keyword>b</Keyword></KeywordList>
    <OnlineResource xmlns:xlink="http://www.w3.org/1999/xlink" xlink:href="https://127.0.0.1/wms"/>
  </Service>
  <Capability>
    <Request>
      <GetMap>
        <Format>image/png</Format><Format>image/jpeg</Format>
        <DCPType><HTTP>
          <Post><OnlineResource xlink:type="simple" xlink:href="https://127.0.0.1/post"/></Post>
          <Get><OnlineResource xlink:href="https://127.0.0.1/get"/></Get>
        </HTTP></DCPType>
      </GetMap>
    </Request>
    <Exception><Format>application/vnd.ogc.se_xml</Format></Exception>
    <UserDefinedSymbolization SupportSLD="1"/>
    <VendorSpecificCapabilities><Anything/></VendorSpecificCapabilities>
    <Layer>
      <Title>Top</Title>
      <SRS>EPSG:4326</SRS>
      <SRS>EPSG:3857 EPSG:900913</SRS>
      <LatLonBoundingBox minx="-180" miny="-90" maxx="180" maxy="90"/>
      <Layer queryable="1"><Name>a</Name><Title>A</Title>
        <Style><Name>default</Name><LegendURL width="20" height="10"><Format>image/png</Format></LegendURL></Style>
      </Layer>
      <Layer><Name>b</Name><Unknown>skipped</Unknown><Extent name="time" current="1">2020</Extent></Layer>
    </Layer>
  </Capability>
</WMT_MS_Capabilities>
)";

TEST(ServiceDocuments, ACapabilitiesDocumentReadsIntoItsRecords)
{
    WMT_MS_Capabilities* capabilities = ServiceDocuments::ReadCapabilities(Bytes(kCapabilities));
    ASSERT_NE(nullptr, capabilities);
    EXPECT_EQ("1.1.1", UTF8(capabilities->m_Version));
    EXPECT_EQ("7", UTF8(capabilities->m_UpdateSequence));
    ASSERT_NE(nullptr, capabilities->m_Service);
    EXPECT_EQ("Test & server", UTF8(capabilities->m_Service->m_Title));
    // A missing element gives null, not an empty text.
    EXPECT_EQ(nullptr, capabilities->m_Service->m_Abstract);
    EXPECT_EQ(2, capabilities->m_Service->m_KeywordList->m_Keyword.Count());
    EXPECT_EQ("https://127.0.0.1/wms", UTF8(capabilities->m_Service->m_OnlineResource->m_Href));
    // The service's link has no xlink:type attribute, so "simple" can only come from a default.
    EXPECT_EQ("simple", UTF8(capabilities->m_Service->m_OnlineResource->m_Type));

    Capability* capability = capabilities->m_Capability;
    ASSERT_NE(nullptr, capability);
    RequestOperation* getMap = capability->m_Request->m_GetMap;
    ASSERT_NE(nullptr, getMap);
    // An operation that the document does not list leaves its field null.
    EXPECT_EQ(nullptr, capability->m_Request->m_GetFeatureInfo);
    EXPECT_EQ(2, getMap->m_Format.Count());
    // The HTTP items keep their kinds and document order.
    Kestro::ListRef<Kestro::Object*> items = getMap->m_DCPType.GetAt(0)->m_HTTP->m_Items;
    // A fatal check, because the lines below index both items.
    ASSERT_EQ(2, items.Count());
    ASSERT_TRUE(items.GetAt(0)->IsInstanceOf(Kestro::ClassOf<Post*>()));
    EXPECT_EQ("https://127.0.0.1/post", UTF8(static_cast<Post*>(items.GetAt(0))->m_OnlineResource->m_Href));
    // static_cast checks nothing at run time, so the class of an item is asserted before it is
    // used as that class. Post stands before Get, as in the document.
    ASSERT_TRUE(items.GetAt(1)->IsInstanceOf(Kestro::ClassOf<Get*>()));
    EXPECT_EQ("1", UTF8(capability->m_UserDefinedSymbolization->m_SupportSLD));
    // Only SupportSLD is written in the document; "0" is the default of RemoteWFS.
    EXPECT_EQ("0", UTF8(capability->m_UserDefinedSymbolization->m_RemoteWFS));

    Layer* top = capability->m_Layer;
    ASSERT_NE(nullptr, top);
    EXPECT_EQ(nullptr, top->m_Name);
    // A multi-code SRS element is one text.
    ASSERT_EQ(2, top->m_SRS.Count());
    EXPECT_EQ("EPSG:3857 EPSG:900913", UTF8(top->m_SRS.GetAt(1)));
    // Coordinates stay the text of the attribute; the reader does not turn them into numbers.
    EXPECT_EQ("-180", UTF8(top->m_LatLonBoundingBox->m_Minx));
    // Layer b holds an Unknown element; it must neither stop the read nor add a layer.
    ASSERT_EQ(2, top->m_Layer.Count());
    Layer* a = top->m_Layer.GetAt(0);
    Layer* b = top->m_Layer.GetAt(1);
    EXPECT_EQ("a", UTF8(a->m_Name));
    EXPECT_EQ("1", UTF8(a->m_Queryable));
    EXPECT_EQ("20", UTF8(a->m_Style.GetAt(0)->m_LegendURL.GetAt(0)->m_Width));
    // A layer without queryable reads "0".
    EXPECT_EQ("b", UTF8(b->m_Name));
    EXPECT_EQ("0", UTF8(b->m_Queryable));
    EXPECT_EQ("0", UTF8(b->m_Opaque));
    // Unlike queryable and opaque, cascaded has no default, so leaving it out gives null.
    EXPECT_EQ(nullptr, b->m_Cascaded);
    ASSERT_EQ(1, b->m_Extent.Count());
    // The value is the element's own text, while current and nearestValue are attributes beside
    // it.
    EXPECT_EQ("2020", UTF8(b->m_Extent.GetAt(0)->m_Value));
    EXPECT_EQ("1", UTF8(b->m_Extent.GetAt(0)->m_Current));
    EXPECT_EQ("0", UTF8(b->m_Extent.GetAt(0)->m_NearestValue));
}

// Gives "(read)" when nothing was raised, the bare message for a ServiceDocumentError, and a text
// in parentheses for another exception. The parentheses keep an unexpected exception from matching
// an expected reason by chance.
std::string RefusalOf(const std::function<void()>& read)
{
    Kestro::Exception* raised = Kestro::CatchExceptions(read);
    if (raised == nullptr)
        return "(read)";
    if (!raised->IsInstanceOf(Kestro::ClassOf<ServiceDocumentError*>()))
        return "(raised " + raised->DefaultToString()->ToUTF8() + ")";
    return raised->GetMessageUTF8();
}

// A depth of 2 gives two opening Layer tags followed by two closing ones. The tests call it with
// 64 and 65, the two sides of the nesting limit.
std::string NestedLayers(int depth)
{
    std::string text = "<WMT_MS_Capabilities><Capability>";
    for (int i = 0; i < depth; ++i)
        text += "<Layer>";
    for (int i = 0; i < depth; ++i)
        text += "</Layer>";
    return text + "</Capability></WMT_MS_Capabilities>";
}

TEST(ServiceDocuments, HostileAndForeignDocumentsAreRefusedWithTheirReason)
{
    // Expanded, lol3 would be only 10 × 10 × 3 = 300 characters, so the expected refusal rests on
    // the declarations and not on the size they lead to.
    const std::string bomb = R"(<?xml version="1.0"?>
<!DOCTYPE WMT_MS_Capabilities [
  <!ENTITY lol "lol">
  <!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
  <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
]>
<WMT_MS_Capabilities><Service><Title>&lol3;</Title></Service></WMT_MS_Capabilities>)";
    // The same reason is expected as for the nested entities: declaring the entity is enough,
    // whatever it points to.
    const std::string external = R"(<!DOCTYPE WMT_MS_Capabilities [<!ENTITY x SYSTEM "file:///etc/passwd">]>
<WMT_MS_Capabilities><Service><Title>&x;</Title></Service></WMT_MS_Capabilities>)";
    // One byte over the limit. The 21 characters of the root tag replace 21 spaces, so the length
    // stays 16777217. The root is never closed, yet the size message is expected, which means that
    // the size is checked before the text is parsed.
    std::string huge(ServiceDocuments::kMaximumDocumentBytes + 1, ' ');
    huge.replace(0, 21, "<WMT_MS_Capabilities>");

    struct Case
    {
        const char* name;
        std::string document;
        std::string reason;
    };
    // In the case that is not well formed, the root tag takes 21 bytes and the Service tag 9, so
    // the closing tag starts at byte 30 and its mismatched name at byte 32, the position in the
    // message.
    const Case cases[] = {
        {"entity expansion", bomb, "The capabilities document declares entities in its document type; it is refused."},
        {"external entity", external,
         "The capabilities document declares entities in its document type; it is refused."},
        {"over the size limit", huge,
         "The capabilities document is 16777217 bytes long; at most 16777216 bytes are read."},
        {"another namespace", R"(<WMT_MS_Capabilities xmlns="urn:other"><Capability/></WMT_MS_Capabilities>)",
         "The capabilities document's root element is WMT_MS_Capabilities in the namespace 'urn:other', not "
         "WMT_MS_Capabilities in the namespace ''."},
        {"another root", "<WMS_Capabilities version=\"1.3.0\"/>",
         "The capabilities document's root element is WMS_Capabilities in the namespace '', not "
         "WMT_MS_Capabilities in the namespace ''."},
        {"not well formed", "<WMT_MS_Capabilities><Service></WMT_MS_Capabilities>",
         "The capabilities document is not well-formed XML: Start-end tags mismatch at byte 32."},
        {"empty", "", "The capabilities document is not well-formed XML: No document element found at byte 0."},
        {"nested too deep", NestedLayers(65), "The capabilities document nests layers deeper than 64 levels."},
    };
    // EXPECT_EQ lets the loop go on after a failure, and the streamed name tells which case it
    // was.
    for (const Case& test : cases)
        EXPECT_EQ(test.reason, RefusalOf([&] { ServiceDocuments::ReadCapabilities(Bytes(test.document)); }))
            << test.name;
    // As deep as allowed still reads.
    EXPECT_EQ("(read)", RefusalOf([&] { ServiceDocuments::ReadCapabilities(Bytes(NestedLayers(64))); }));
}

TEST(ServiceDocuments, AnImageryReplyIsReadInItsConfiguredNamespace)
{
    Kestro::String* ns = Kestro::String::New("urn:test:imagery");
    // Two elements share the local name ImageryMetadata, but the one with the o prefix belongs to
    // another namespace. Matching by local name alone would give two resources, the first with the
    // wrong address.
    const std::string reply = R"(<Response xmlns="urn:test:imagery" xmlns:o="urn:other">
  <StatusCode>200</StatusCode>
  <ResourceSets><ResourceSet><EstimatedTotal>1</EstimatedTotal><Resources>
    <o:ImageryMetadata><ImageUrl>https://wrong</ImageUrl></o:ImageryMetadata>
    <ImageryMetadata><ImageUrl>https://{subdomain}.tiles/{quadkey}.png?c={culture}</ImageUrl>
      <ImageUrlSubdomains><string>t0</string><string>t1</string></ImageUrlSubdomains>
      <ZoomMax>21</ZoomMax></ImageryMetadata>
  </Resources></ResourceSet></ResourceSets>
</Response>)";
    Response* response = ServiceDocuments::ReadImageryMetadata(Bytes(reply), ns);
    EXPECT_EQ("200", UTF8(response->m_StatusCode));
    ASSERT_EQ(1, response->m_ResourceSets.Count());
    Kestro::ListRef<ImageryMetadata*> resources = response->m_ResourceSets.GetAt(0)->m_Resources;
    // The element of another namespace is not the record's.
    ASSERT_EQ(1, resources.Count());
    // The placeholders in braces come through unchanged; reading does not fill them in.
    EXPECT_EQ("https://{subdomain}.tiles/{quadkey}.png?c={culture}", UTF8(resources.GetAt(0)->m_ImageUrl));
    EXPECT_EQ(2, resources.GetAt(0)->m_ImageUrlSubdomains.Count());
    EXPECT_EQ("21", UTF8(resources.GetAt(0)->m_ZoomMax));

    // An empty wrapper is an empty list.
    Response* empty = ServiceDocuments::ReadImageryMetadata(
        Bytes(R"(<Response xmlns="urn:test:imagery"><ResourceSets/></Response>)"), ns);
    // Tests for a list that exists before counting it, since a null list and an empty one are
    // different results.
    ASSERT_TRUE(empty->m_ResourceSets);
    EXPECT_EQ(0, empty->m_ResourceSets.Count());

    // The root has the right name but no namespace, which is refused just like a wrong name.
    EXPECT_EQ("The imagery-metadata reply's root element is Response in the namespace '', not Response in the "
              "namespace 'urn:test:imagery'.",
              RefusalOf([&] { ServiceDocuments::ReadImageryMetadata(Bytes("<Response/>"), ns); }));
}
} // namespace ServiceDocumentsTests
