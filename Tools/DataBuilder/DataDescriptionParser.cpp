/*
 * Turns description text into a tree of files, objects and fields in one pass, line by line. Each
 * line's indentation picks its parent from a stack of open nodes, and a cursor reads its content
 * from left to right into a new node appended to that parent. The stack holds pointers into the
 * growing tree, so nodes are closed before a sibling is added. The first bad line stops the parse
 * with one message. Type names, class IDs and list lengths are recorded as written, not checked
 * against the object model or each other.
 */
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Tools/DataBuilder/DataDescription.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace DataDescriptionParserDetail
{
// Arrays longer than a description can sensibly describe (its elements are lines or listed
// values, the rest zero) are taken for a typing error rather than made.
constexpr SInt64 kMaxElementCount = 1 << 16;

// A cursor over one line's content (after its indentation).
class LineCursor
{
public:
    // Keeps only a reference, so the string must outlive the cursor; here it is the content string
    // held by ParseLine.
    explicit LineCursor(const std::string& text) : m_Text(text), m_Position(0) {}

    bool AtEnd() const { return m_Position >= m_Text.size(); }
    // The '\0' at the end lets callers compare the next character without asking AtEnd first.
    char Peek() const { return AtEnd() ? '\0' : m_Text[m_Position]; }
    std::string Rest() const { return m_Text.substr(m_Position); }
    size_t Position() const { return m_Position; }
    void MoveTo(size_t position) { m_Position = position; }

    void SkipSpaces()
    {
        while (!AtEnd() && m_Text[m_Position] == ' ')
            ++m_Position;
    }

    // Moves only on a full match, so callers can try one form after another from the same place.
    // compare cuts the length to what is left of the line, so a word longer than the rest simply
    // does not match.
    bool Consume(const char* word)
    {
        const size_t length = std::strlen(word);
        if (m_Text.compare(m_Position, length, word) != 0)
            return false;
        m_Position += length;
        return true;
    }

    // A decimal integer with an optional '-'.
    bool ReadInteger(SInt64& value)
    {
        const size_t start = m_Position;
        if (Peek() == '-')
            ++m_Position;
        while (!AtEnd() && m_Text[m_Position] >= '0' && m_Text[m_Position] <= '9')
            ++m_Position;
        const std::string digits = m_Text.substr(start, m_Position - start);
        // Without digits the cursor goes back to where it stood. A number that overflows also
        // returns false, but leaves the cursor behind its digits.
        if (digits.empty() || digits == "-")
        {
            m_Position = start;
            return false;
        }
        // strtoll reports overflow through errno and does not clear it on success, so an older
        // error would otherwise reject a good number.
        errno = 0;
        value = std::strtoll(digits.c_str(), nullptr, 10);
        return errno == 0;
    }

    // A double-quoted string with the escapes \" \\ \n \t \xNN.
    bool ReadQuoted(std::string& value, std::string& problem)
    {
        if (!Consume("\""))
        {
            problem = "expected a string in double quotes";
            return false;
        }
        value.clear();
        while (!AtEnd())
        {
            const char c = m_Text[m_Position++];
            if (c == '"')
                return true;
            if (c != '\\')
            {
                value += c;
                continue;
            }
            const char escaped = Peek();
            ++m_Position;
            if (escaped == '"' || escaped == '\\')
                value += escaped;
            else if (escaped == 'n')
                value += '\n';
            else if (escaped == 't')
                value += '\t';
            else if (escaped == 'x' && m_Position + 2 <= m_Text.size() && std::isxdigit(UInt8(m_Text[m_Position])) &&
                     std::isxdigit(UInt8(m_Text[m_Position + 1])))
            {
                // Exactly two digits are taken: \x41B gives 'A' and then a plain 'B'. The UInt8
                // casts in the test keep isxdigit defined for bytes of 0x80 and above.
                value += char(std::strtoul(m_Text.substr(m_Position, 2).c_str(), nullptr, 16));
                m_Position += 2;
            }
            else
            {
                problem = "unknown escape in a string (use \\\" \\\\ \\n \\t or \\xNN)";
                return false;
            }
        }
        problem = "the string has no closing quote";
        return false;
    }

    // Up to (not including) the first occurrence of the text, or the end.
    std::string ReadUntil(const char* stop)
    {
        const size_t found = m_Text.find(stop, m_Position);
        const size_t end = found == std::string::npos ? m_Text.size() : found;
        std::string part = m_Text.substr(m_Position, end - m_Position);
        m_Position = end;
        return part;
    }

private:
    const std::string& m_Text;
    size_t m_Position;
};

// Holds the state that carries over from line to line. The source, description and error are
// references and must outlive the parser.
class Parser
{
public:
    Parser(const std::string& source, DataDescription& description, std::string& error)
        : m_Source(source), m_Description(description), m_Error(error), m_Line(0), m_FileIndex(-1)
    {
    }

    bool Parse(const std::string& text)
    {
        size_t start = 0;
        // With <=, a text ending in '\n' yields one more, empty line, which ParseLine skips.
        // Without a final newline, end is the text's size and start moves one past it, which ends
        // the loop.
        while (start <= text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Counted before the line is parsed and for blank and comment lines too, so messages
            // number lines from 1 as an editor does.
            ++m_Line;
            if (!ParseLine(line))
                return false;
            start = end + 1;
        }
        return true;
    }

private:
    // An open node: the file (indent 0), an object or a field, with the indentation its children use.
    struct Open
    {
        // Spaces before the node's own line; a later line indented by this much or less closes the
        // node.
        int indent;
        // At most one of the two pointers is set, and both are null for the file node. They point
        // into the description's vectors and stay valid only while those vectors do not grow.
        DescriptionObject* object;
        DescriptionField* field;
        // -1 until the first child line sets it; later children must match it.
        int childIndent;
    };

    // Returns false so that callers can report and leave in one statement.
    bool Fail(const std::string& what)
    {
        m_Error = FormatString("%s:%d: %s", m_Source.c_str(), m_Line, what.c_str());
        return false;
    }

    bool ParseLine(const std::string& line)
    {
        size_t indent = 0;
        while (indent < line.size() && line[indent] == ' ')
            ++indent;
        if (indent < line.size() && line[indent] == '\t')
            return Fail("indent with spaces, not tabs");
        // Blank lines and comments leave before the open nodes are touched, so they may be
        // indented by any number of spaces without closing anything.
        if (indent == line.size() || line[indent] == '#')
            return true;
        const std::string content = line.substr(indent);
        if (indent == 0)
            return ParseFileLine(content);
        // Also protects CloseTo, which needs the file node at the bottom of the stack.
        if (m_FileIndex < 0)
            return Fail("an indented line before the first 'Serialized file' line");
        if (content.compare(0, 5, "path ") == 0)
            return ParseObjectLine(int(indent), content);
        return ParseFieldLine(int(indent), content);
    }

    bool ParseFileLine(const std::string& content)
    {
        LineCursor cursor(content);
        if (!cursor.Consume("Serialized file "))
            return Fail("expected 'Serialized file \"<name>\"' at the start of a line without indentation");
        DescriptionFile file;
        file.source = m_Source;
        file.line = m_Line;
        std::string problem;
        // A quoted name may hold escapes and must end the line; an unquoted one is the whole rest
        // of the line, spaces included.
        if (cursor.Peek() == '"')
        {
            if (!cursor.ReadQuoted(file.pathName, problem))
                return Fail(problem);
            if (!cursor.AtEnd())
                return Fail("unexpected text after the file name: '" + cursor.Rest() + "'");
        }
        else
            file.pathName = cursor.Rest();
        if (file.pathName.empty())
            return Fail("the serialized file has no name");
        m_Description.files.push_back(file);
        // The current file is kept as an index because adding the next file may move the vector's
        // elements.
        m_FileIndex = int(m_Description.files.size()) - 1;
        m_Open.clear();
        // Object and field lines are indented by at least 1, so CloseTo never pops this node and
        // the stack is not empty from here on.
        m_Open.push_back(Open{0, nullptr, nullptr, -1});
        return true;
    }

    // Closes the nodes at or deeper than the indentation and checks that the line lines up with
    // its siblings; the parent is then the top of the stack.
    bool CloseTo(int indent)
    {
        // With open nodes at 0, 2 and 4, a line at 4 closes the last one and gets the node at 2 as
        // its parent. A line at 6 closes nothing and becomes a child of the node at 4.
        while (m_Open.back().indent >= indent)
            m_Open.pop_back();
        Open& parent = m_Open.back();
        if (parent.childIndent == -1)
            parent.childIndent = indent;
        else if (parent.childIndent != indent)
            return Fail(
                FormatString("inconsistent indentation: this line is indented by %d spaces, the lines beside it by %d",
                             indent, parent.childIndent));
        return true;
    }

    bool ParseObjectLine(int indent, const std::string& content)
    {
        // Objects belong to the file: close everything above it.
        m_Open.resize(1);
        // Just the file node is left, so this compares the line with the file's other objects.
        if (!CloseTo(indent))
            return false;
        LineCursor cursor(content);
        cursor.Consume("path ");
        DescriptionObject object;
        object.line = m_Line;
        if (!cursor.ReadInteger(object.pathID) || !cursor.Consume(": "))
            return Fail("expected 'path <number>: <class>'");
        const size_t nameStart = cursor.Position();
        while (!cursor.AtEnd() && (std::isalnum(UInt8(cursor.Peek())) || cursor.Peek() == '_'))
            cursor.MoveTo(cursor.Position() + 1);
        object.className = content.substr(nameStart, cursor.Position() - nameStart);
        if (object.className.empty())
            return Fail("expected a class name after 'path " + std::to_string(object.pathID) + ": '");
        if (cursor.Consume(" (class "))
        {
            SInt64 classID = 0;
            // The range is tested on the 64-bit value before the cast, and negatives are refused
            // because -1 in statedClassID means that no ID was given.
            if (!cursor.ReadInteger(classID) || !cursor.Consume(")") || classID < 0 || classID > 0x7FFFFFFF)
                return Fail("expected '(class <number>)' after the class name");
            object.statedClassID = SInt32(classID);
        }
        // The size and position orvex-inspect prints ("..., 68 bytes at 4112") are ignored.
        if (cursor.Consume(", "))
        {
            SInt64 size = 0, offset = 0;
            if (!cursor.ReadInteger(size) || !cursor.Consume(" bytes at ") || !cursor.ReadInteger(offset))
                return Fail("unexpected text after the class: '" + content.substr(nameStart) + "'");
        }
        if (!cursor.AtEnd())
            return Fail("unexpected text after the class: '" + cursor.Rest() + "'");
        std::vector<DescriptionObject>& objects = m_Description.files[size_t(m_FileIndex)].objects;
        // The stack was cut to the file node above, so no open node points into this vector when
        // it grows.
        objects.push_back(object);
        m_Open.push_back(Open{indent, &objects.back(), nullptr, -1});
        return true;
    }

    bool ParseFieldLine(int indent, const std::string& content)
    {
        if (!CloseTo(indent))
            return false;
        Open& parent = m_Open.back();
        if (parent.object == nullptr && parent.field == nullptr)
            return Fail("a field line outside an object: start the object with 'path <number>: <class>'");
        // Lines may follow a bare name or an element count. A scalar, string, reference or file
        // contents is complete in itself.
        if (parent.field != nullptr && parent.field->kind != DescriptionField::kNoValue &&
            parent.field->kind != DescriptionField::kElementCount)
            return Fail("'" + parent.field->Label() + "' has a value: no lines belong below it");

        DescriptionField field;
        field.line = m_Line;
        LineCursor cursor(content);
        if (cursor.Peek() == '[')
        {
            cursor.Consume("[");
            SInt64 index = 0;
            if (!cursor.ReadInteger(index) || !cursor.Consume("]") || index < 0 || index >= kMaxElementCount)
                return Fail("expected an element index '[<number>]'");
            field.index = SInt32(index);
        }
        else
        {
            // A name runs up to " (" or " =", as orvex-inspect prints it.
            const size_t start = cursor.Position();
            size_t end = content.size();
            // The earlier stop wins: 'bytes[3] (UInt8) = 255' ends the name at ' (' and gives
            // bytes[3], while 'first = -4' ends it at ' ='. With neither, the name is the whole
            // line and the field is left without a value.
            for (const char* stop : {" (", " ="})
            {
                const size_t found = content.find(stop, start);
                if (found != std::string::npos && found < end)
                    end = found;
            }
            field.name = content.substr(start, end - start);
            cursor.MoveTo(end);
            if (field.name.empty())
                return Fail("expected a field name or an element index '[<number>]'");
        }
        if (cursor.Consume(" ("))
        {
            // Without a ')' ReadUntil runs to the end of the line, and the Consume after it then
            // fails.
            field.typeName = cursor.ReadUntil(")");
            if (!cursor.Consume(")") || field.typeName.empty())
                return Fail("expected '(<type>)' after '" + field.Label() + "'");
        }
        if (cursor.Consume(" = "))
        {
            if (!ParseValue(cursor, field))
                return false;
        }
        else if (!cursor.AtEnd())
            return Fail("expected ' = <value>' or the end of the line after '" + field.Label() + "'");

        std::vector<DescriptionField>& siblings =
            parent.field != nullptr ? parent.field->children : parent.object->fields;
        // CloseTo has already popped the previous sibling, and the ancestors still open live in
        // other vectors, so growing this one leaves the pointers on the stack valid. The new
        // node's pointer is taken after the push, when the element has its place.
        siblings.push_back(field);
        m_Open.push_back(Open{indent, nullptr, &siblings.back(), -1});
        return true;
    }

    bool ParseValue(LineCursor& cursor, DescriptionField& field)
    {
        std::string problem;
        // The opening character or words select the kind. Counts, numbers, bools, chars and hex
        // bytes have no common mark, so they are left to ParseCountOrScalar as the last choice.
        if (cursor.Peek() == '"')
        {
            field.kind = DescriptionField::kString;
            if (!cursor.ReadQuoted(field.text, problem))
                return Fail(problem);
        }
        else if (cursor.Consume("contents of "))
        {
            field.kind = DescriptionField::kFileContents;
            if (!cursor.ReadQuoted(field.text, problem))
                return Fail(problem);
            if (field.text.empty())
                return Fail("'" + field.Label() + "' names no file");
            // A relative path is the description's neighbour.
            const size_t slash = m_Source.rfind('/');
            // For the source /project/Data/fonts.desc, Fonts/Sans.ttf becomes
            // /project/Data/Fonts/Sans.ttf. A source without a slash leaves the path as written.
            if (field.text[0] != '/' && slash != std::string::npos)
                field.text = m_Source.substr(0, slash + 1) + field.text;
        }
        else if (cursor.Peek() == '{')
        {
            field.kind = DescriptionField::kReference;
            if (!ParseReference(cursor, field.reference))
                return false;
        }
        else if (!ParseCountOrScalar(cursor, field))
            return false;
        if (!cursor.AtEnd())
            return Fail("unexpected text after the value of '" + field.Label() + "': '" + cursor.Rest() + "'");
        return true;
    }

    bool ParseReference(LineCursor& cursor, DescriptionReference& reference)
    {
        const char* const kForm = "expected a reference {path N}, {file 0, path N} or {file \"<file>\", path N}";
        cursor.Consume("{");
        if (cursor.Consume("file "))
        {
            std::string problem;
            SInt64 number = 0;
            if (cursor.Peek() == '"')
            {
                reference.kind = DescriptionReference::kNamedFile;
                if (!cursor.ReadQuoted(reference.fileName, problem))
                    return Fail(problem);
            }
            else if (cursor.ReadInteger(number) && number >= 0 && number <= 0x7FFFFFFF)
            {
                // {file 0, path 5} thus ends up as the same kind as {path 5}, while {file 3, path
                // 7} becomes kFileNumber with fileNumber 3.
                reference.kind = number == 0 ? DescriptionReference::kSameFile : DescriptionReference::kFileNumber;
                reference.fileNumber = SInt32(number);
            }
            else
                return Fail(kForm);
            if (!cursor.Consume(", "))
                return Fail(kForm);
        }
        if (!cursor.Consume("path ") || !cursor.ReadInteger(reference.pathID) || !cursor.Consume("}"))
            return Fail(kForm);
        return true;
    }

    bool ParseCountOrScalar(LineCursor& cursor, DescriptionField& field)
    {
        const size_t start = cursor.Position();
        SInt64 count = 0;
        // The plural is tried first: ' element' also matches the start of ' elements' and would
        // leave the 's' behind as unexpected text. Either form is accepted for any count.
        if (cursor.ReadInteger(count) && (cursor.Consume(" elements") || cursor.Consume(" element")))
        {
            // -1 elements is refused here with a message about the range, since ReadInteger
            // accepts the sign.
            if (count < 0 || count >= kMaxElementCount)
                return Fail(
                    FormatString("an element count must lie between 0 and %lld", (long long)kMaxElementCount - 1));
            field.kind = DescriptionField::kElementCount;
            field.count = SInt32(count);
            if (cursor.Consume(": ["))
            {
                field.hasValueList = true;
                return ParseValueList(cursor, field);
            }
            return true;
        }
        // ReadInteger may have taken the front of a scalar, such as the 1 of 1.5, so the cursor
        // goes back to keep the value whole. A number too large for 64 bits also lands here and is
        // kept as text.
        cursor.MoveTo(start);
        field.kind = DescriptionField::kScalar;
        field.scalar = cursor.Rest();
        cursor.MoveTo(start + field.scalar.size());
        if (field.scalar.empty() || field.scalar.find(' ') != std::string::npos)
            return Fail("malformed value '" + field.scalar + "' for '" + field.Label() + "'");
        return true;
    }

    // The values of ": [a, b, c]" up to the closing bracket; commas inside quoted chars stay.
    bool ParseValueList(LineCursor& cursor, DescriptionField& field)
    {
        std::string value;
        bool quoted = false;
        while (!cursor.AtEnd())
        {
            const char c = cursor.Peek();
            cursor.MoveTo(cursor.Position() + 1);
            // In [',', 'a'] the first quote sets quoted, so the comma behind it is added to the
            // value; the next quote clears it, and the second comma ends the value. The quotes
            // themselves are kept in the stored text.
            if (c == '\'')
                quoted = !quoted;
            if (!quoted && (c == ',' || c == ']'))
            {
                // This refuses '[]' too: an empty array is written as '0 elements' without a list.
                if (value.empty())
                    return Fail("an empty value in the list of '" + field.Label() + "'");
                field.valueList.push_back(value);
                value.clear();
                if (c == ']')
                    return true;
                // Taking the space here keeps it out of the next value; just one is taken.
                if (!cursor.Consume(" "))
                    return Fail("separate the values of a list with ', '");
                continue;
            }
            value += c;
        }
        return Fail("the list of '" + field.Label() + "' has no closing ']'");
    }

    const std::string& m_Source;
    DataDescription& m_Description;
    std::string& m_Error;
    int m_Line;
    int m_FileIndex;
    // The path from the current file down to the last node read, with indentation growing from
    // bottom to top.
    std::vector<Open> m_Open;
};
} // namespace DataDescriptionParserDetail

std::string DescriptionField::Label() const
{
    return index >= 0 ? "[" + std::to_string(index) + "]" : name;
}

// Files are appended to what the description already holds, so several texts can be gathered in
// one. On failure, whatever was parsed before the bad line stays in it. error is written only on
// failure.
bool ParseDataDescription(const std::string& text, const std::string& source, DataDescription& description,
                          std::string& error)
{
    DataDescriptionParserDetail::Parser parser(source, description, error);
    return parser.Parse(text);
}
