/*
 * Classifies web addresses by scheme, masks known kinds of secrets in them and formats numbers for
 * requests. RedactUrl works in two passes: RedactPlain handles user information and query
 * parameters, then RedactNested searches its result for parameters of an address that is itself
 * escaped inside another. Both passes ask IsSecretName about a parameter and keep its name while
 * replacing its value. The functions share no mutable state.
 */
#include "Scripts/Map/ServiceUrls.h"

#include <array>
#include <charconv>
#include <cmath>

namespace OrvexSlippyMap
{
namespace ServiceUrlsImpl
{
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The prefix must be in lower case already, since only the text is folded.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
    {
        if (LowerAscii(text[i]) != prefix[i])
            return false;
    }
    return true;
}

// Compares the whole name, ignoring ASCII case: "API_Key" is a secret, "keyword" is not.
bool IsSecretName(std::string_view name)
{
    std::string lower;
    for (char c : name)
        lower += LowerAscii(c);
    static constexpr std::array<std::string_view, 12> kSecrets = {"key",   "apikey",       "api_key",   "api-key",
                                                                  "token", "access_token", "auth",      "password",
                                                                  "pass",  "secret",       "signature", "sig"};
    for (std::string_view secret : kSecrets)
    {
        if (lower == secret)
            return true;
    }
    return false;
}
} // namespace ServiceUrlsImpl

static std::string RedactPlain(std::string_view url);

bool IsHttpsUrl(std::string_view url)
{
    return ServiceUrlsImpl::StartsWithNoCase(url, "https://");
}

bool IsWebUrl(std::string_view url)
{
    return IsHttpsUrl(url) || ServiceUrlsImpl::StartsWithNoCase(url, "http://");
}

// Secrets inside an escaped address nested in a parameter ("url=https%3a%2f%2fx%3fkey%3ds"): after
// an escaped '?' or '&', a secret name and an escaped '=', the value up to the next escaped '&'.
static std::string RedactNested(std::string text)
{
    // Searching a folded copy finds "%3D" as well as "%3d". Folding keeps the length, so a
    // position found in one string holds for the other.
    std::string lower;
    for (char c : text)
        lower += ServiceUrlsImpl::LowerAscii(c);
    for (std::size_t at = lower.find("%3d"); at != std::string::npos; at = lower.find("%3d", at + 3))
    {
        // Walks back from the escaped '=' to the start of the name. In the example above "%3d" is
        // at 25 and the walk stops at 22, leaving "key".
        std::size_t nameStart = at;
        while (nameStart > 0)
        {
            // This test must come before the character test, because the 'f' of "%3f" and the '6'
            // of "%26" would pass as parts of a name: "key" would be read as "3fkey".
            if (nameStart >= 3 &&
                (lower.compare(nameStart - 3, 3, "%26") == 0 || lower.compare(nameStart - 3, 3, "%3f") == 0))
                break;
            const char c = lower[nameStart - 1];
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
                break;
            --nameStart;
        }
        // The walk also stops at the start of the text or at some other character, so the
        // separator has to be confirmed.
        const bool afterSeparator = nameStart >= 3 && (lower.compare(nameStart - 3, 3, "%26") == 0 ||
                                                       lower.compare(nameStart - 3, 3, "%3f") == 0);
        if (!afterSeparator ||
            !ServiceUrlsImpl::IsSecretName(std::string_view(lower).substr(nameStart, at - nameStart)))
            continue;
        const std::size_t valueStart = at + 3;
        // The value ends at whichever comes first: an escaped '&', a plain '&' or '#', or the end
        // of the text.
        std::size_t valueEnd = lower.find("%26", valueStart);
        const std::size_t plainEnd = lower.find_first_of("&#", valueStart);
        if (valueEnd == std::string::npos || (plainEnd != std::string::npos && plainEnd < valueEnd))
            valueEnd = plainEnd == std::string::npos ? lower.size() : plainEnd;
        // Both replacements are eight characters long, which keeps the positions of the two
        // strings in step.
        text.replace(valueStart, valueEnd - valueStart, "REDACTED");
        lower.replace(valueStart, valueEnd - valueStart, "redacted");
    }
    return text;
}

std::string RedactUrl(std::string_view url)
{
    return RedactNested(RedactPlain(url));
}

static std::string RedactPlain(std::string_view url)
{
    std::string result;
    std::size_t at = 0;
    const std::size_t scheme = url.find("://");
    if (scheme != std::string_view::npos)
    {
        // User information: everything before an '@' in the authority.
        const std::size_t authorityStart = scheme + 3;
        // Stopping at '/', '?' or '#' keeps an '@' in a path or query from being taken for the end
        // of user information.
        const std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
        const std::string_view authority =
            url.substr(authorityStart,
                       authorityEnd == std::string_view::npos ? std::string_view::npos : authorityEnd - authorityStart);
        result.append(url.substr(0, authorityStart));
        // The last '@' counts, so "user:p@ss@host" becomes "REDACTED@host".
        const std::size_t atSign = authority.rfind('@');
        if (atSign != std::string_view::npos)
        {
            result += "REDACTED@";
            result.append(authority.substr(atSign + 1));
        }
        else
            result.append(authority);
        at = authorityStart + authority.size();
    }
    const std::size_t query = url.find('?', at);
    if (query == std::string_view::npos)
    {
        result.append(url.substr(at));
        return result;
    }
    result.append(url.substr(at, query + 1 - at));
    std::size_t start = query + 1;
    while (start <= url.size())
    {
        std::size_t end = url.find_first_of("&#", start);
        if (end == std::string_view::npos)
            end = url.size();
        const std::string_view pair = url.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && ServiceUrlsImpl::IsSecretName(pair.substr(0, equals)))
        {
            // The name and '=' stay readable: "a=1&key=abc" gives "a=1&key=REDACTED".
            result.append(pair.substr(0, equals + 1));
            result += "REDACTED";
        }
        else
            result.append(pair);
        if (end >= url.size())
            break;
        if (url[end] == '#')
        {
            result.append(url.substr(end));
            break;
        }
        result += '&';
        start = end + 1;
    }
    return result;
}

std::string FormatRequestNumber(double value)
{
    // Without this, to_chars would write text such as "inf" or "nan" into the request.
    if (!std::isfinite(value))
        return "0";
    char buffer[64];
    // Shortest round trip in fixed notation: map coordinates and sizes never need an exponent.
    std::to_chars_result shortest = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, shortest.ptr);
    // Without a format, to_chars picks the shorter notation: 100000 comes out as "1e+05" and is
    // written again as "100000".
    if (text.find_first_of("eE") != std::string::npos)
    {
        std::to_chars_result fixed = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
        text.assign(buffer, fixed.ptr);
    }
    // Negative zero prints as "-0", so its sign is dropped here.
    return text == "-0" ? "0" : text;
}
} // namespace OrvexSlippyMap
