#pragma once
// Numbers as the application's services write them: decimal text with a point, read and written
// the same way whatever the process's locale is.
//   double longitude = 0;
//   if (ParseDecimal("  4.83527 ", longitude)) ...   // surrounding white space is ignored
//   FormatDecimal(4.83527) == "4.83527"

#include <string>
#include <string_view>

namespace OrvexApp
{
// The whole text (less surrounding ASCII white space) as a finite number; false otherwise.
bool ParseDecimal(std::string_view text, double& value);
// The shortest text that reads back as the value.
std::string FormatDecimal(double value);
} // namespace OrvexApp
