#pragma once
// Addresses the map's layers send to their services: secrets never reach the log or the tile
// cache's index, and keys travel only over HTTPS.
//
//   Debug::Log("Requesting " + RedactUrl(url));   // "https://x/m?key=REDACTED&o=xml"

#include <string>
#include <string_view>

namespace OrvexSlippyMap
{
// The address with its user information and the values of secret-bearing query parameters (key,
// token, password, signature and the like, in any case) replaced by "REDACTED"; for logs and
// indexes. Text that is no address comes back unchanged.
std::string RedactUrl(std::string_view url);
// True when the address uses https (any case).
bool IsHttpsUrl(std::string_view url);
// True when it uses http or https.
bool IsWebUrl(std::string_view url);
// The shortest decimal text that reads back as the value, with a point, no exponent for the
// numbers of map requests (256 is "256").
std::string FormatRequestNumber(double value);
} // namespace OrvexSlippyMap
