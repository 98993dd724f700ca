/*
 * Reads and writes doubles with from_chars and to_chars, which ignore the locale, after trimming
 * and sign handling of its own.
 */
#include "Scripts/App/AppNumbers.h"

#include <charconv>
#include <cmath>

namespace OrvexApp
{
namespace AppNumbersDetail
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
} // namespace AppNumbersDetail

// Leaves value untouched on failure, so a caller's default survives. "+4.5" is read as 4.5, while
// "+-4" keeps its plus and is refused.
bool ParseDecimal(std::string_view text, double& value)
{
    while (!text.empty() && AppNumbersDetail::IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && AppNumbersDetail::IsBlank(text.back()))
        text.remove_suffix(1);
    // from_chars takes no leading '+'; the services may write one.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    double parsed = 0.0;
    // Stopping early counts as failure, so "12abc" is refused. from_chars also accepts "inf" and
    // "nan", hence the finite test.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

std::string FormatDecimal(double value)
{
    // The shortest form of a double needs at most 24 characters, so 64 is ample.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}
} // namespace OrvexApp
