/*
 * Reads a JSON reply in one pass from front to back, without building a tree of it. A scanner
 * holds the position and the first error, and hands each object member or list element to a
 * callback that must consume its value. ReadPlaceList nests such callbacks: the outer object, the
 * list, then the members of an entry. Two kinds of trouble are kept apart throughout: a malformed
 * reply makes the methods return false up to the top, while a well-formed but unusable entry
 * returns true and is only counted. An error discards what was gathered before it.
 */
#include "Scripts/App/PlaceListReader.h"

#include "Scripts/App/AppNumbers.h"

#include <cstdint>

namespace OrvexApp
{
namespace PlaceListReaderDetail
{
// Deeper than any list of places; a reply nested further is refused, not followed.
constexpr int kMaximumDepth = 32;

// Views the text without owning it, so the text must outlive the scanner. The methods that read a
// value return false only after recording an error, and their callers return at once; Take and
// Digits return false without one and leave the message to the caller.
class Scanner
{
public:
    explicit Scanner(std::string_view text) : m_Text(text) {}

    bool Failed() const { return !m_Error.empty(); }
    const std::string& Error() const { return m_Error; }
    bool Fail(const char* what)
    {
        // Only the first failure is kept, as it is the one nearest the cause. The position counts
        // bytes from 0: in {"a" 1} the missing colon is noticed at the 1, so the message ends with
        // "(at byte 5)". The constant false lets callers write "return Fail(...)".
        if (m_Error.empty())
            m_Error = std::string(what) + " (at byte " + std::to_string(m_At) + ").";
        return false;
    }

    void SkipSpace()
    {
        while (m_At < m_Text.size() &&
               (m_Text[m_At] == ' ' || m_Text[m_At] == '\t' || m_Text[m_At] == '\n' || m_Text[m_At] == '\r'))
            ++m_At;
    }
    bool AtEnd()
    {
        SkipSpace();
        return m_At >= m_Text.size();
    }
    char Peek()
    {
        SkipSpace();
        // The end of the text gives '\0', which matches no token, so callers need no end check of
        // their own: they simply fail to find what they expect.
        return m_At < m_Text.size() ? m_Text[m_At] : '\0';
    }
    bool Take(char c)
    {
        // A mismatch moves past white space only, so the caller can try another character next, as
        // Members does with '}' and then ','.
        if (Peek() != c)
            return false;
        ++m_At;
        return true;
    }

    // A string's text with its escapes resolved into `out` (when not null).
    bool String(std::string* out)
    {
        if (!Take('"'))
            return Fail("A text was expected");
        for (;;)
        {
            // From here the text is indexed directly, not through Peek, which would swallow the
            // spaces inside the string.
            if (m_At >= m_Text.size())
                return Fail("A text is not closed");
            const char c = m_Text[m_At++];
            if (c == '"')
                return true;
            // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 letters,
            // would be negative and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail("A text holds a control character");
            if (c != '\\')
            {
                if (out != nullptr)
                    out->push_back(c);
                continue;
            }
            if (m_At >= m_Text.size())
                return Fail("A text ends inside an escape");
            const char e = m_Text[m_At++];
            char plain = '\0';
            switch (e)
            {
                case '"': plain = '"'; break;
                case '\\': plain = '\\'; break;
                case '/': plain = '/'; break;
                case 'b': plain = '\b'; break;
                case 'f': plain = '\f'; break;
                case 'n': plain = '\n'; break;
                case 'r': plain = '\r'; break;
                case 't': plain = '\t'; break;
                case 'u':
                {
                    std::uint32_t code = 0;
                    // The position moves with each digit, so an error names the bad one. A text
                    // that ends early gives '\0', which is no digit and fails the same way.
                    for (int i = 0; i < 4; ++i, ++m_At)
                    {
                        const char h = m_At < m_Text.size() ? m_Text[m_At] : '\0';
                        const int digit = h >= '0' && h <= '9'   ? h - '0'
                                          : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                          : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                                 : -1;
                        if (digit < 0)
                            return Fail("A text has a bad \\u escape");
                        code = code * 16 + static_cast<std::uint32_t>(digit);
                    }
                    if (out != nullptr)
                        AppendUTF8(*out, code);
                    // Continues the outer loop, not the switch, and so passes over the push below,
                    // where `plain` is still '\0'.
                    continue;
                }
                default: return Fail("A text has an unknown escape");
            }
            if (out != nullptr)
                out->push_back(plain);
        }
    }

    // A number's text as it stands, checked against the JSON grammar (its value is not read here).
    bool Number(std::string_view& token)
    {
        SkipSpace();
        const std::size_t start = m_At;
        if (m_At < m_Text.size() && m_Text[m_At] == '-')
            ++m_At;
        // At least one digit is required, so a lone '-' fails here, as does any character that
        // starts no value, since SkipValue sends all it does not recognise to this method.
        if (!Digits())
            return Fail("A value is not understood");
        if (m_At < m_Text.size() && m_Text[m_At] == '.')
        {
            ++m_At;
            if (!Digits())
                return Fail("A number has no digits after its point");
        }
        if (m_At < m_Text.size() && (m_Text[m_At] == 'e' || m_Text[m_At] == 'E'))
        {
            ++m_At;
            if (m_At < m_Text.size() && (m_Text[m_At] == '+' || m_Text[m_At] == '-'))
                ++m_At;
            if (!Digits())
                return Fail("A number has no digits in its exponent");
        }
        // The token is a view into the scanned text, not a copy; it is set only on success.
        token = m_Text.substr(start, m_At - start);
        return true;
    }

    bool Word(std::string_view word)
    {
        SkipSpace();
        // substr shortens itself at the end of the text, so a cut-off "tru" compares unequal
        // instead of reading past it. Only the word's length is compared: "nullx" passes here and
        // fails at the x, where the caller wants a separator or a closing bracket.
        if (m_Text.substr(m_At, word.size()) != word)
            return Fail("A value is not understood");
        m_At += word.size();
        return true;
    }

    // Any value, read and dropped.
    bool SkipValue(int depth)
    {
        // Nested values are read by recursion, so the bound limits the call stack. Each container
        // adds one to the depth; a hundred lists inside each other fail at 33.
        if (depth > kMaximumDepth)
            return Fail("The reply is nested too deeply");
        switch (Peek())
        {
            // Null means the text is still checked in full but not stored.
            case '"': return String(nullptr);
            case '{': return Members(depth + 1, [this, depth](const std::string&) { return SkipValue(depth + 1); });
            case '[': return Elements(depth + 1, [this, depth] { return SkipValue(depth + 1); });
            case 't': return Word("true");
            case 'f': return Word("false");
            case 'n': return Word("null");
            default:
            {
                std::string_view token;
                return Number(token);
            }
        }
    }

    // An object, calling `member` with each key while the scanner stands before its value.
    template<typename Member>
    bool Members(int depth, Member member)
    {
        // Checked here as well as in SkipValue because ReadPlaceList calls this directly. The
        // callback must consume exactly one value, or the search for '}' or ',' starts in the
        // wrong place.
        if (depth > kMaximumDepth)
            return Fail("The reply is nested too deeply");
        if (!Take('{'))
            return Fail("An object was expected");
        if (Take('}'))
            return true;
        std::string key;
        for (;;)
        {
            // String appends to its target, so without this the second key would be read as the
            // first and second joined.
            key.clear();
            if (!String(&key))
                return false;
            if (!Take(':'))
                return Fail("A member has no ':'");
            if (!member(key))
                return false;
            if (Take('}'))
                return true;
            // After a comma the loop demands another key, so a trailing comma as in {"a":1,} is an
            // error.
            if (!Take(','))
                return Fail("An object's members are not separated by ','");
        }
    }

    template<typename Element>
    bool Elements(int depth, Element element)
    {
        if (depth > kMaximumDepth)
            return Fail("The reply is nested too deeply");
        if (!Take('['))
            return Fail("A list was expected");
        // Tested before the first call, so an empty list never reaches `element` and counts no
        // entry.
        if (Take(']'))
            return true;
        for (;;)
        {
            if (!element())
                return false;
            if (Take(']'))
                return true;
            if (!Take(','))
                return Fail("A list's elements are not separated by ','");
        }
    }

private:
    bool Digits()
    {
        const std::size_t start = m_At;
        while (m_At < m_Text.size() && m_Text[m_At] >= '0' && m_Text[m_At] <= '9')
            ++m_At;
        return m_At > start;
    }
    static void AppendUTF8(std::string& out, std::uint32_t code)
    {
        if (code < 0x80)
            out.push_back(static_cast<char>(code));
        else if (code < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    std::string_view m_Text;
    // Never goes beyond m_Text.size(); substr would throw if it did.
    std::size_t m_At = 0;
    std::string m_Error;
};

// A coordinate member's value: a number or a text holding one; anything else leaves `valid` false.
bool ReadCoordinate(Scanner& scanner, int depth, double& value, bool& valid)
{
    // Returning false means the reply itself is malformed; a well-formed value that is no
    // coordinate returns true with `valid` false. `value` is to be used only when `valid` is true.
    valid = false;
    const char next = scanner.Peek();
    if (next == '"')
    {
        std::string text;
        if (!scanner.String(&text))
            return false;
        valid = ParseDecimal(text, value);
        return true;
    }
    if (next == '-' || (next >= '0' && next <= '9'))
    {
        std::string_view token;
        if (!scanner.Number(token))
            return false;
        // A number beyond a double (1e999) is no coordinate; ParseDecimal refuses it.
        valid = ParseDecimal(token, value);
        return true;
    }
    // The value is still consumed, so that the scanner stands behind it and the entry's other
    // members can be read.
    return scanner.SkipValue(depth);
}
} // namespace PlaceListReaderDetail

PlaceListReading ReadPlaceList(std::string_view json, std::string_view listMember, std::string_view longitudeMember,
                               std::string_view latitudeMember, std::size_t maximumPlaces)
{
    using namespace PlaceListReaderDetail;
    PlaceListReading reading;
    Scanner scanner(json);
    bool listFound = false;
    const auto entry = [&](int depth) {
        // Counted before anything is known about the entry, so `entries` covers skipped ones and
        // those past the maximum too.
        ++reading.entries;
        if (scanner.Peek() != '{')
        {
            ++reading.skipped;
            return scanner.SkipValue(depth);
        }
        double longitude = 0.0, latitude = 0.0;
        bool hasLongitude = false, hasLatitude = false;
        const bool read = scanner.Members(depth, [&](const std::string& key) {
            bool valid = false;
            double value = 0.0;
            // The first usable value wins: with 3 and then 4 under the same name, 3 stays and 4 is
            // skipped. A null first leaves the flag false, so a later number is still taken.
            if (key == longitudeMember && !hasLongitude)
            {
                if (!ReadCoordinate(scanner, depth + 1, value, valid))
                    return false;
                hasLongitude = valid;
                longitude = value;
                return true;
            }
            if (key == latitudeMember && !hasLatitude)
            {
                if (!ReadCoordinate(scanner, depth + 1, value, valid))
                    return false;
                hasLatitude = valid;
                latitude = value;
                return true;
            }
            return scanner.SkipValue(depth + 1);
        });
        if (!read)
            return false;
        // A longitude is read within one turn either way and brought into [-180, 180]; one further
        // off (1e9, 1e308) is no place on the globe, and would put a marker where the map's
        // transforms overflow.
        if (!hasLongitude || !hasLatitude || latitude < -90.0 || latitude > 90.0 || longitude < -360.0 ||
            longitude > 360.0)
            ++reading.skipped;
        else if (reading.places.size() < maximumPlaces)
            reading.places.push_back({longitude > 180.0    ? longitude - 360.0
                                      : longitude < -180.0 ? longitude + 360.0
                                                           : longitude,
                                      latitude});
        // A skipped entry returns true as well, so the list goes on. One past the maximum raises
        // `entries` alone, which is how a caller can tell that the list was cut.
        return true;
    };
    const bool whole = scanner.Members(1, [&](const std::string& key) {
        // Only a list directly in the outer object counts; one of the same name inside another
        // member is dropped by SkipValue, which ignores keys. A member of the right name that
        // holds no list is passed over too, and a second list is not read after the first.
        if (key != listMember || listFound || scanner.Peek() != '[')
            return scanner.SkipValue(1);
        listFound = true;
        return scanner.Elements(2, [&] { return entry(2); });
    });
    // White space after the object is accepted; anything else, such as a second object, fails the
    // reply although its list was read.
    if (whole && !scanner.AtEnd())
        scanner.Fail("The reply goes on after its object");
    // A syntax error comes first: a reply broken before its list would otherwise be reported as
    // having none.
    if (scanner.Failed())
        reading.error = scanner.Error();
    else if (!listFound)
        reading.error = "The reply has no place list.";
    if (!reading.error.empty())
    {
        // Entries read before the error are dropped, so a reply cut off after one good place gives
        // no places and zero counts, not a partial list.
        reading.places.clear();
        reading.entries = reading.skipped = 0;
    }
    return reading;
}
} // namespace OrvexApp
