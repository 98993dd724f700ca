/*
 * Turns script objects into text and fills in composite format strings such as "{0,8:F2}".
 * ToString prefers a class's own override and falls back to DefaultToStringUTF8, which covers
 * strings, boxed values and exceptions and otherwise gives the class name. Format parses its items
 * from left to right, sends numbers with a format to FormattedNumber and the rest through
 * ToStringUTF8, then pads the result. Malformed input raises FormatException. Work is done in
 * UTF-8 and converted to a script string at the end.
 */
#include "Platform/Kestro/Formatting.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Field.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/Method.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace Kestro
{
namespace
{
// T must match the boxed type's size exactly, as the bytes are copied without conversion. Callers
// choose it from the type code.
template<typename T>
T ReadBoxed(Object* box)
{
    T value;
    std::memcpy(&value, Unbox(box), sizeof(T));
    return value;
}

// Kept as a template so that a float is printed as a float: 0.1f gives "0.1", whereas widened to
// double first it would show the digits of its rounding error.
template<typename F>
std::string FloatText(F value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same value. It
    // adds no terminator, so the string is built from the end pointer.
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, written.ptr);
    // The exponent as the runtime writes it: "1E+20".
    if (std::size_t exponent = text.find('e'); exponent != std::string::npos)
        text[exponent] = 'E';
    return text;
}

// A boxed integer of any width as a 64-bit value (signed, or unsigned beyond the signed range).
struct IntegerValue
{
    // This flag tells which of the two values counts; the other is left at 0.
    bool isSigned;
    std::int64_t signedValue;
    std::uint64_t unsignedValue;
};

// Booleans, characters and floating-point types give nullopt, so callers also use this as the test
// for an integer.
std::optional<IntegerValue> ReadInteger(Object* box, TypeCode code)
{
    switch (code)
    {
        case kTypeI1: return IntegerValue{true, ReadBoxed<std::int8_t>(box), 0};
        case kTypeU1: return IntegerValue{false, 0, ReadBoxed<std::uint8_t>(box)};
        case kTypeI2: return IntegerValue{true, ReadBoxed<std::int16_t>(box), 0};
        case kTypeU2: return IntegerValue{false, 0, ReadBoxed<std::uint16_t>(box)};
        case kTypeI4: return IntegerValue{true, ReadBoxed<std::int32_t>(box), 0};
        case kTypeU4: return IntegerValue{false, 0, ReadBoxed<std::uint32_t>(box)};
        case kTypeI8: return IntegerValue{true, ReadBoxed<std::int64_t>(box), 0};
        case kTypeU8: return IntegerValue{false, 0, ReadBoxed<std::uint64_t>(box)};
        case kTypeIntPtr: return IntegerValue{true, static_cast<std::int64_t>(ReadBoxed<std::intptr_t>(box)), 0};
        default: return std::nullopt;
    }
}

std::string IntegerText(const IntegerValue& value)
{
    return value.isSigned ? std::to_string(value.signedValue) : std::to_string(value.unsignedValue);
}

std::string EnumText(Object* box)
{
    Class* klass = box->GetClass();
    // The value is read with the type code of the enum's base class, which decides its width and
    // sign.
    const std::optional<IntegerValue> value = ReadInteger(box, klass->GetEnumBaseClass()->GetTypeCode());
    if (!value)
        return klass->GetFullName();
    // Literals are stored as signed 64-bit values, so a large unsigned value is converted the same
    // way before comparing.
    const std::int64_t number = value->isSigned ? value->signedValue : static_cast<std::int64_t>(value->unsignedValue);
    // The first literal with the value wins when several names share it. A value without a name,
    // such as a combination of flags, is shown as its number.
    for (const Field* field : klass->GetFields())
    {
        if (field->IsLiteral() && field->GetLiteralValue() == number)
            return field->GetName();
    }
    return IntegerText(*value);
}

std::string ValueText(Object* box)
{
    Class* klass = box->GetClass();
    if (klass->IsEnum())
        return EnumText(box);
    const TypeCode code = klass->GetTypeCode();
    if (std::optional<IntegerValue> integer = ReadInteger(box, code))
        return IntegerText(*integer);
    switch (code)
    {
        case kTypeBoolean: return ReadBoxed<bool>(box) ? "True" : "False";
        // The character goes through UTF-16 conversion because it may need several UTF-8 bytes.
        case kTypeChar: return UTF16ToUTF8(std::u16string(1, ReadBoxed<char16_t>(box)));
        case kTypeR4: return FloatText(ReadBoxed<float>(box));
        case kTypeR8: return FloatText(ReadBoxed<double>(box));
        default: return klass->GetFullName();
    }
}

[[noreturn]] void RaiseFormat(const char* what)
{
    Raise<FormatException>(std::string("Input string was not in a correct format: ") + what + ".");
}

// Digits after the format letter: the precision, or the default when there are none.
int FormatPrecision(std::string_view format, int defaultPrecision)
{
    // The format must hold at least its letter. "F" alone takes the default.
    if (format.size() == 1)
        return defaultPrecision;
    int precision = 0;
    const std::from_chars_result parsed = std::from_chars(format.data() + 1, format.data() + format.size(), precision);
    // Parsing must reach the end of the format, so "F2x" is refused rather than read as "F2".
    // Values above 99 are refused too.
    if (parsed.ec != std::errc() || parsed.ptr != format.data() + format.size() || precision > 99)
        RaiseFormat("the format's precision");
    return precision;
}

// Expects the output of a fixed format: an optional minus, digits, and perhaps a point with
// decimals. A comma follows a digit when the number of whole digits still to come is a multiple of
// three and not zero: "-1234567.50" becomes "-1,234,567.50".
std::string GroupThousands(const std::string& fixed)
{
    const std::size_t start = fixed[0] == '-' ? 1 : 0;
    std::size_t end = fixed.find('.');
    if (end == std::string::npos)
        end = fixed.size();
    std::string grouped = fixed.substr(0, start);
    for (std::size_t i = start; i < end; ++i)
    {
        grouped += fixed[i];
        const std::size_t remaining = end - i - 1;
        if (remaining > 0 && remaining % 3 == 0)
            grouped += ',';
    }
    return grouped + fixed.substr(end);
}

// The format must not be empty, since its first character is read unchecked; Format calls this
// only for numbers with a non-empty item format.
std::string FormattedNumber(Object* box, std::string_view format)
{
    const TypeCode code = box->GetClass()->GetTypeCode();
    const std::optional<IntegerValue> integer = box->GetClass()->IsEnum() ? std::nullopt : ReadInteger(box, code);
    const bool isFloat = code == kTypeR4 || code == kTypeR8;
    const double real = code == kTypeR4   ? ReadBoxed<float>(box)
                        : code == kTypeR8 ? ReadBoxed<double>(box)
                        : integer ? (integer->isSigned ? double(integer->signedValue) : double(integer->unsignedValue))
                                  : 0.0;
    const char letter = format[0];
    switch (letter)
    {
        case 'F':
        case 'f':
        case 'N':
        case 'n':
        {
            // Infinity and NaN are handled before the precision is read, because printf would
            // spell them its own way.
            if (isFloat && !std::isfinite(real))
                return FloatText(real);
            // Two decimals are the default, so 3.14159 gives "3.14" for both "F" and "N".
            const int precision = FormatPrecision(format, 2);
            char buffer[400];
            std::snprintf(buffer, sizeof(buffer), "%.*f", precision, real);
            return letter == 'N' || letter == 'n' ? GroupThousands(buffer) : std::string(buffer);
        }
        case 'D':
        case 'd':
        case 'X':
        case 'x':
        {
            if (!integer)
                RaiseFormat("an integer format for a value that is not an integer");
            const int digits = FormatPrecision(format, 0);
            std::string text;
            bool negative = false;
            if (letter == 'D' || letter == 'd')
            {
                negative = integer->isSigned && integer->signedValue < 0;
                // Subtracting as unsigned gives the right magnitude even for the lowest 64-bit
                // value, whose negation does not fit in a signed one.
                const std::uint64_t magnitude = !integer->isSigned ? integer->unsignedValue
                                                : negative ? 0 - static_cast<std::uint64_t>(integer->signedValue)
                                                           : static_cast<std::uint64_t>(integer->signedValue);
                text = std::to_string(magnitude);
            }
            else
            {
                // Hexadecimal shows the value's own width in two's complement.
                const std::size_t width = box->GetClass()->GetValueSize();
                std::uint64_t bits =
                    integer->isSigned ? static_cast<std::uint64_t>(integer->signedValue) : integer->unsignedValue;
                // Sign extension to 64 bits is cut back to the value's width: a signed byte of -1
                // gives FF, not sixteen F digits. Eight-byte values skip this, because shifting by
                // 64 is undefined.
                if (width < 8)
                    bits &= (std::uint64_t(1) << (width * 8)) - 1;
                char buffer[32];
                std::snprintf(buffer, sizeof(buffer), letter == 'X' ? "%llX" : "%llx",
                              static_cast<unsigned long long>(bits));
                text = buffer;
            }
            // Zeros go in before the sign is put back, so the precision counts digits only: -42
            // with "D5" becomes "-00042".
            if (text.size() < static_cast<std::size_t>(digits))
                text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
            return negative ? "-" + text : text;
        }
        default: RaiseFormat("an unsupported format");
    }
}

// Enums are left out on purpose: an enum argument goes through ToStringUTF8 and shows its name,
// even when the item has a format.
bool IsNumber(Object* object)
{
    Class* klass = object->GetClass();
    if (!klass->IsValueType() || klass->IsEnum())
        return false;
    const TypeCode code = klass->GetTypeCode();
    return ReadInteger(object, code).has_value() || code == kTypeR4 || code == kTypeR8;
}

std::size_t SkipSpaces(const std::string& text, std::size_t position)
{
    while (position < text.size() && text[position] == ' ')
        ++position;
    return position;
}

// A decimal number at the position (optionally negative); raises for none.
int ParseItemNumber(const std::string& text, std::size_t& position, bool allowSign)
{
    int value = 0;
    const char* begin = text.data() + position;
    // from_chars accepts a minus itself, so a negative index has to be caught before parsing.
    if (!allowSign && position < text.size() && text[position] == '-')
        RaiseFormat("a negative index");
    // from_chars neither skips blanks nor takes a plus sign, so callers skip spaces first. A
    // number too large for int fails here as well and raises the same exception.
    const std::from_chars_result parsed = std::from_chars(begin, text.data() + text.size(), value);
    if (parsed.ec != std::errc())
        RaiseFormat("a format item without a number");
    // The caller's position moves just past the digits, where it looks for a comma, colon or
    // closing brace.
    position += static_cast<std::size_t>(parsed.ptr - begin);
    return value;
}
} // namespace

// Does not look for the object's own ToString override; ToString does that before it falls back to
// this.
std::string DefaultToStringUTF8(Object* object)
{
    if (object == nullptr)
        return std::string();
    Class* klass = object->GetClass();
    if (klass == ClassOf<String*>())
        return static_cast<String*>(object)->ToUTF8();
    if (klass->IsValueType())
        return ValueText(object);
    if (object->IsInstanceOf(ClassOf<Exception*>()))
    {
        auto* exception = static_cast<Exception*>(object);
        // The text has the form "class: message ---> inner". The inner exception goes through
        // ToStringUTF8, so its own override is honoured and a chain of inner exceptions is
        // followed to its end.
        std::string text = klass->GetFullName();
        const std::string message = exception->GetMessageUTF8();
        if (!message.empty())
            text += ": " + message;
        if (Exception* inner = exception->GetInnerException())
            text += " ---> " + ToStringUTF8(inner);
        return text;
    }
    return klass->GetFullName();
}

String* ToString(Object* object)
{
    if (object == nullptr)
        return String::New("");
    // A string is handed back as the same object, not a copy.
    if (object->GetClass() == ClassOf<String*>())
        return static_cast<String*>(object);
    // The base method is looked up once, on the first call. Getting the same method back from the
    // virtual lookup means that the class does not override ToString.
    static const Method* const s_Base = ClassOf<Object*>()->FindMethod("ToString", 0);
    const Method* implementation = object->GetClass()->GetVirtualMethod(s_Base);
    if (implementation == nullptr || implementation == s_Base)
        return String::New(DefaultToStringUTF8(object));
    Exception* exception = nullptr;
    // Invoke reports a script exception through its last argument instead of throwing, so it is
    // raised again here to reach the caller.
    Object* result = Invoke(implementation, object, nullptr, &exception);
    if (exception != nullptr)
        Raise(exception);
    // An override that yields null gives empty text, so callers can use the result without a null
    // check.
    if (result == nullptr || !result->IsInstanceOf(ClassOf<String*>()))
        return String::New("");
    return static_cast<String*>(result);
}

std::string ToStringUTF8(Object* object)
{
    return ToString(object)->ToUTF8();
}

String* Object::DefaultToString()
{
    return String::New(DefaultToStringUTF8(this));
}

String* Format(String* format, ArrayRef<Object*> arguments)
{
    if (format == nullptr)
        Raise<ArgumentNullException>("format");
    const std::string text = format->ToUTF8();
    // A null argument array counts as empty: text without items still formats, while any item
    // raises for its index.
    const std::int32_t argumentCount = arguments ? arguments.Length() : 0;
    std::string result;
    result.reserve(text.size());
    // Stepping by bytes is sound in UTF-8, because the bytes of a multibyte character never equal
    // a brace. The loop has no increment of its own; each branch moves the index past what it
    // used.
    for (std::size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        if (c == '}')
        {
            if (i + 1 < text.size() && text[i + 1] == '}')
            {
                result += '}';
                i += 2;
                continue;
            }
            RaiseFormat("a closing brace without an item");
        }
        if (c != '{')
        {
            result += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '{')
        {
            result += '{';
            i += 2;
            continue;
        }
        // For "{0,8:F2}" the index is 0, the alignment 8 and the item format "F2". Spaces are
        // allowed around the index and the alignment.
        std::size_t position = SkipSpaces(text, i + 1);
        const int index = ParseItemNumber(text, position, false);
        position = SkipSpaces(text, position);
        int alignment = 0;
        if (position < text.size() && text[position] == ',')
        {
            position = SkipSpaces(text, position + 1);
            alignment = ParseItemNumber(text, position, true);
            position = SkipSpaces(text, position);
        }
        std::string itemFormat;
        if (position < text.size() && text[position] == ':')
        {
            // The first closing brace ends the item, so an item format cannot contain one.
            const std::size_t end = text.find('}', position + 1);
            if (end == std::string::npos)
                RaiseFormat("a format item without its closing brace");
            itemFormat = text.substr(position + 1, end - position - 1);
            position = end;
        }
        if (position >= text.size() || text[position] != '}')
            RaiseFormat("a format item without its closing brace");
        // The check comes before GetAt, so a bad index is reported as a format error.
        if (index >= argumentCount)
            Raise<FormatException>("Index (zero based) must be greater than or equal to zero and less than the size of "
                                   "the argument list.");
        Object* argument = arguments.GetAt(index);
        // A null argument leaves the item empty, but it is still padded. An item format on
        // anything but a number is ignored.
        std::string item;
        if (argument != nullptr)
            item = !itemFormat.empty() && IsNumber(argument) ? FormattedNumber(argument, itemFormat)
                                                             : ToStringUTF8(argument);
        // Alignment counts characters, not bytes.
        const std::size_t width = UTF8ToUTF16(item).size();
        const std::size_t wanted = static_cast<std::size_t>(alignment < 0 ? -alignment : alignment);
        // A negative alignment pads on the right and a positive one on the left: "ab" with -6 gets
        // four spaces after it. Text already wide enough is never cut.
        if (width < wanted)
            item.insert(alignment < 0 ? item.size() : 0, wanted - width, ' ');
        result += item;
        i = position + 1;
    }
    return String::New(result);
}
} // namespace Kestro
