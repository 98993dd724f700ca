/*
 * Finds a coordinate system by number in a line-based text resource, and reads the authority code
 * back out of a system's definition with PROJ. A lookup starts a new SpatialReferenceEntries,
 * whose first MoveNext loads the text, through s_LoadText if that is set and through the engine
 * otherwise. Each MoveNext then goes on to the next line that holds a semicolon and parses its
 * identifier. The resource name and the loader are static and are read at that first step, so a
 * change reaches walks that have been made but not yet stepped.
 */
#include "Scripts/Map/Layers/SpatialReferenceTable.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/Map/MapImage.h"

#include <proj.h>

#include <string>
#include <string_view>

namespace OrvexSlippyMap
{
// Null stands for the default name, which get_ResourceName fills in when it is next asked.
Kestro::String* SpatialReferenceTable::s_ResourceName = nullptr;
Kestro::DelegateRef<Kestro::String*(Kestro::String*)> SpatialReferenceTable::s_LoadText;
} // namespace OrvexSlippyMap

KESTRO_CLASS(OrvexSlippyMap::SpatialReferenceEntries, Kestro::Object, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "SpatialReferenceEntries")
{
    using Entries = OrvexSlippyMap::SpatialReferenceEntries;
    c.Implements<Kestro::IEnumerator>();
    c.Implements<Kestro::IDisposable>();
    c.Field("text", &Entries::m_Text, Kestro::kFieldPrivate);
    c.Field("position", &Entries::m_Position, Kestro::kFieldPrivate);
    c.Field("currentDefinition", &Entries::m_CurrentDefinition, Kestro::kFieldPrivate);
    c.Method<&Entries::MoveNext>("MoveNext", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Entries::get_Current>("get_Current", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Entries::Reset>("Reset", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Entries::Dispose>("Dispose", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

KESTRO_CLASS(OrvexSlippyMap::SpatialReferenceTable, Kestro::Object, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "SpatialReferenceTable")
{
    using Table = OrvexSlippyMap::SpatialReferenceTable;
    // Abstract and sealed together are how the runtime's metadata marks a static class: it can be
    // neither created nor derived from.
    c.Flags(Kestro::kClassPublic | Kestro::kClassAbstract | Kestro::kClassSealed);
    c.StaticField("resourceName", &Table::s_ResourceName, Kestro::kFieldPrivate);
    c.StaticField("loadText", &Table::s_LoadText, Kestro::kFieldPrivate);
    c.Method<&Table::get_ResourceName>("get_ResourceName");
    c.Method<&Table::set_ResourceName>("set_ResourceName");
    c.Method<&Table::Entries>("Entries");
    c.Method<&Table::GetCoordinateSystem>("GetCoordinateSystem");
    c.Method<&Table::AuthorityCodeOf>("AuthorityCodeOf");
}

namespace OrvexSlippyMap
{
namespace SpatialReferenceTableImpl
{
// The engine's resource loader, as scripts reach it.
Kestro::String* LoadResourceText(Kestro::String* name)
{
    // A loader that has been set replaces the engine's completely; a null it returns is passed on
    // and is raised by MoveNext.
    if (SpatialReferenceTable::s_LoadText)
        return SpatialReferenceTable::s_LoadText(name);
    static Kestro::InternalCall<Kestro::Object*(Kestro::String*)> s_Load("OrvexEngine.Resources::Load(System.String)");
    static Kestro::InternalCall<Kestro::String*(Kestro::Object*)> s_Text("OrvexEngine.TextAsset::get_text()");
    Kestro::Object* asset = s_Load(name);
    if (asset == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("The spatial reference resource " +
                                                      (name != nullptr ? name->ToUTF8() : std::string()) +
                                                      " does not exist.");
    return s_Text(asset);
}

// A decimal integer with optional white space around it and a sign, as the class library reads
// one.
std::int32_t ParseIdentifier(std::u16string_view text)
{
    std::size_t at = 0;
    // The blanks are the space and U+0009 to U+000D, which include tab, line feed and carriage
    // return.
    auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (at < text.size() && blank(text[at]))
        ++at;
    std::size_t end = text.size();
    while (end > at && blank(text[end - 1]))
        --end;
    bool negative = false;
    // Takes one sign at most. In "+-5" the minus is left for the digit loop, which raises
    // FormatException.
    if (at < end && (text[at] == u'-' || text[at] == u'+'))
        negative = text[at++] == u'-';
    // Reached by an empty text, by blanks alone and by a sign with no digits.
    if (at == end)
        Kestro::Raise<Kestro::FormatException>("Input string was not in a correct format.");
    std::int64_t value = 0;
    for (; at < end; ++at)
    {
        if (text[at] < u'0' || text[at] > u'9')
            Kestro::Raise<Kestro::FormatException>("Input string was not in a correct format.");
        value = value * 10 + (text[at] - u'0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // 2147483648 itself passes here because it is valid with a minus sign.
        if (value > 2147483648LL)
            Kestro::Raise<Kestro::OverflowException>("Value was either too large or too small for an Int32.");
    }
    value = negative ? -value : value;
    // Catches the one value that the loop let through without a minus sign: "2147483648" raises,
    // while "-2147483648" is returned.
    if (value > 2147483647LL)
        Kestro::Raise<Kestro::OverflowException>("Value was either too large or too small for an Int32.");
    return static_cast<std::int32_t>(value);
}

} // namespace SpatialReferenceTableImpl

bool SpatialReferenceEntries::MoveNext()
{
    // A closed or finished walk keeps answering false and does not load the text again.
    if (m_Position < 0)
        return false;
    if (!m_Started)
    {
        m_Started = true;
        m_Text = SpatialReferenceTableImpl::LoadResourceText(SpatialReferenceTable::get_ResourceName());
        if (m_Text == nullptr)
            Kestro::Raise<Kestro::NullReferenceException>("The spatial reference resource holds no text.");
    }
    const std::u16string_view text = m_Text->GetView();
    while (static_cast<std::size_t>(m_Position) < text.size())
    {
        const std::size_t start = static_cast<std::size_t>(m_Position);
        std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos)
            end = text.size();
        std::size_t next = end;
        // A carriage return with a line feed after it is one line break. In "a\r\nb", end is 1 and
        // next is 3; a lone break moves on by one.
        if (next < text.size())
            next += text[next] == u'\r' && next + 1 < text.size() && text[next + 1] == u'\n' ? 2 : 1;
        // Moved on before the line is parsed, so after a FormatException the walk stands at the
        // following line.
        m_Position = static_cast<std::int32_t>(next);
        const std::u16string_view line = text.substr(start, end - start);
        const std::size_t semicolon = line.find(u';');
        // Blank lines and remarks are skipped because they hold no semicolon. A remark that does
        // hold one is taken for an entry, and its start must then parse as a number.
        if (semicolon == std::u16string_view::npos)
            continue;
        m_CurrentId = SpatialReferenceTableImpl::ParseIdentifier(line.substr(0, semicolon));
        // Only the first semicolon separates, so later ones stay in the definition.
        m_CurrentDefinition = Kestro::String::NewUTF16(line.substr(semicolon + 1));
        return true;
    }
    Dispose();
    return false;
}

Kestro::Object* SpatialReferenceEntries::get_Current()
{
    // The pair as the runtime boxes value pairs: the identifier boxed; the definition by
    // m_CurrentDefinition.
    return Kestro::BoxInt32(m_CurrentId);
}

void SpatialReferenceEntries::Reset()
{
    Kestro::Raise<Kestro::NotSupportedException>("The spatial reference entries cannot be walked again.");
}

void SpatialReferenceEntries::Dispose()
{
    // The position of -1 is what MoveNext takes as closed, and clearing the text drops this
    // object's reference to it. A second call changes nothing.
    m_Position = -1;
    m_Text = nullptr;
}

Kestro::String* SpatialReferenceTable::get_ResourceName()
{
    if (s_ResourceName == nullptr)
        s_ResourceName = Kestro::String::New(kDefaultResourceName);
    return s_ResourceName;
}

SpatialReferenceEntries* SpatialReferenceTable::Entries()
{
    // No field is set here: the walk needs m_Position to be 0 and m_Started to be false in the new
    // object.
    return static_cast<SpatialReferenceEntries*>(Kestro::Object::New(Kestro::ClassOf<SpatialReferenceEntries*>()));
}

CoordinateSystem* SpatialReferenceTable::GetCoordinateSystem(std::int32_t id)
{
    SpatialReferenceEntries* entries = Entries();
    // The walk is closed whichever way the lookup ends.
    struct Close
    {
        SpatialReferenceEntries* entries;
        ~Close() { entries->Dispose(); }
    } close{entries};
    while (entries->MoveNext())
    {
        // The first match wins, so later duplicates are not read. A bad identifier raises only
        // when it stands before the match.
        if (entries->m_CurrentId == id)
            return CoordinateSystem::FromWkt(entries->m_CurrentDefinition);
    }
    return nullptr;
}
} // namespace OrvexSlippyMap

namespace OrvexSlippyMap
{
Kestro::String* SpatialReferenceTable::AuthorityCodeOf(CoordinateSystem* system)
{
    if (system == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("system");
    if (system->m_Definition == nullptr)
        return nullptr;
    const std::string definition = system->m_Definition->ToUTF8();
    // A context of its own for the call shares no PROJ state with other threads. It is destroyed
    // last, after the object made in it.
    PJ_CONTEXT* context = proj_context_create();
    // A definition that PROJ cannot read is an ordinary outcome here, giving null, so its log
    // output is turned off.
    proj_log_level(context, PJ_LOG_NONE);
    PJ* object = proj_create(context, definition.c_str());
    std::string code;
    if (object != nullptr)
    {
        // Index 0 asks for the object's first identifier. Both texts belong to the object, so they
        // are copied into code before proj_destroy.
        const char* authority = proj_get_id_auth_name(object, 0);
        const char* number = proj_get_id_code(object, 0);
        if (authority != nullptr && number != nullptr)
            code = std::string(authority) + ":" + number;
        proj_destroy(object);
    }
    proj_context_destroy(context);
    return code.empty() ? nullptr : Kestro::String::New(code);
}
} // namespace OrvexSlippyMap
