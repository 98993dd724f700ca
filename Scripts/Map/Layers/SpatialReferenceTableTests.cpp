/*
 * Checks lookups, walks and their failures against text handed in through
 * SpatialReferenceTable::s_LoadText instead of the engine's loader. Use installs a loader holding
 * one text, and each lookup then reads that text from its start. The loader and the resource name
 * are static, so they are put back for the tests that follow.
 */
#include "Scripts/Map/Layers/SpatialReferenceTable.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace SpatialReferenceTableTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::CoordinateSystem;
using OrvexSlippyMap::SpatialReferenceTable;

constexpr const char kWgs84[] =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4326\"]]";
// The inner GEOGCS carries no AUTHORITY, so "EPSG:3857" can only come from the projected system
// itself.
constexpr const char kMercator[] =
    "PROJCS[\"WGS 84 / Pseudo-Mercator\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Mercator_1SP\"],"
    "PARAMETER[\"central_meridian\",0],PARAMETER[\"scale_factor\",1],PARAMETER[\"false_easting\",0],"
    "PARAMETER[\"false_northing\",0],UNIT[\"metre\",1],AUTHORITY[\"EPSG\",\"3857\"]]";

// The resource as text handed to the table; restored to the engine's loader afterwards.
class SpatialReferenceTableTest : public ::testing::Test
{
protected:
    void Use(const std::string& text)
    {
        Kestro::String* resource = Kestro::String::New(text);
        SpatialReferenceTable::s_LoadText = Kestro::DelegateRef<Kestro::String*(Kestro::String*)>::New(
            [resource](Kestro::String* name) -> Kestro::String* {
                // Answers to the default name alone; with another name the null makes the first
                // MoveNext raise.
                return name != nullptr && name->Equals(SpatialReferenceTable::kDefaultResourceName) ? resource
                                                                                                    : nullptr;
            });
    }
    // gtest calls this after a failed ASSERT too, so a loader does not leak into the next test.
    void TearDown() override { SpatialReferenceTable::s_LoadText = nullptr; }
};

TEST_F(SpatialReferenceTableTest, TheFirstLineOfAnIdentifierGivesItsSystem)
{
    // Mixes the three line endings, and starts with a remark and a blank line, which have no
    // semicolon. The second 3857 line is not complete Well-Known Text, so it could not give the
    // expected name if it were the one used.
    Use(std::string("# systems the map knows\n\n4326;") + kWgs84 + "\r\n3857;" + kMercator + "\r" +
        "3857;GEOGCS[\"second, never read\"]\n" + "27700;not;well known\n");
    CoordinateSystem* mercator = SpatialReferenceTable::GetCoordinateSystem(3857);
    ASSERT_NE(nullptr, mercator);
    EXPECT_TRUE(mercator->m_Name->Equals("WGS 84 / Pseudo-Mercator"));
    EXPECT_EQ("EPSG:3857", SpatialReferenceTable::AuthorityCodeOf(mercator)->ToUTF8());
    EXPECT_FALSE(mercator->m_IsGeographic);
    CoordinateSystem* wgs84 = SpatialReferenceTable::GetCoordinateSystem(4326);
    ASSERT_NE(nullptr, wgs84);
    EXPECT_TRUE(wgs84->m_IsGeographic);
    EXPECT_EQ("EPSG:4326", SpatialReferenceTable::AuthorityCodeOf(wgs84)->ToUTF8());
    // Not listed: none.
    EXPECT_EQ(nullptr, SpatialReferenceTable::GetCoordinateSystem(2154));

    // The definition is everything after the first semicolon, semicolons included.
    OrvexSlippyMap::SpatialReferenceEntries* entries = SpatialReferenceTable::Entries();
    std::string last;
    // Walks to the end, so last holds the definition of the 27700 line.
    while (entries->MoveNext())
        last = entries->m_CurrentDefinition->ToUTF8();
    EXPECT_EQ("not;well known", last);
    // A definition the library cannot read fails with its reasons.
    Kestro::Exception* raised = Kestro::CatchExceptions([] { SpatialReferenceTable::GetCoordinateSystem(27700); });
    ASSERT_NE(nullptr, raised);
    // Compares the exact class, so a subclass of ArgumentException would not pass.
    EXPECT_EQ(Kestro::ClassOf<Kestro::ArgumentException*>(), raised->GetClass());
}

TEST_F(SpatialReferenceTableTest, ABadIdentifierOrAMissingResourceFailsTheWalk)
{
    // The third line would match 3857, but the walk fails first on "EPSG:3857", which is not a
    // decimal number. The definition "x" does no harm, since only the definition of a match is
    // parsed.
    Use("4326;x\nEPSG:3857;y\n3857;z\n");
    Kestro::Exception* raised = Kestro::CatchExceptions([] { SpatialReferenceTable::GetCoordinateSystem(3857); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ(Kestro::ClassOf<Kestro::FormatException*>(), raised->GetClass());

    // Walking again is refused.
    OrvexSlippyMap::SpatialReferenceEntries* entries = SpatialReferenceTable::Entries();
    raised = Kestro::CatchExceptions([entries] { entries->Reset(); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ(Kestro::ClassOf<Kestro::NotSupportedException*>(), raised->GetClass());

    SpatialReferenceTable::set_ResourceName(Kestro::String::New("NoSuchResource"));
    raised = Kestro::CatchExceptions([] { SpatialReferenceTable::GetCoordinateSystem(4326); });
    // Restored before the check, because TearDown resets only the loader and the name would stay
    // for later tests.
    SpatialReferenceTable::set_ResourceName(nullptr);
    EXPECT_NE(nullptr, raised);
}
} // namespace SpatialReferenceTableTests
