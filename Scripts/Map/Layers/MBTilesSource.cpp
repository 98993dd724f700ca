/*
 * Opens a SQLite tile database, checks its version, keeps its metadata in the source's fields and
 * turns single tile rows into textures. Control enters through set_FilePath, which stores the path
 * and calls Open; OpenOrLog wraps the same route and turns a failure into a log entry. Open picks
 * the metadata entries out of one query with Lookup, TextValue and ParseNumbers. The shared state
 * is m_Database: Open sets it, Close clears it, and LoadTileTexture raises without it. A tile
 * passes a size limit, a type check and ReadImageSize before a texture is created for it.
 */
#include "Scripts/Map/Layers/MBTilesSource.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/Engine/Core/EngineObject.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Map/Layers/SqliteDatabase.h"
#include "Scripts/Map/MapImage.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// Describes the class to the Kestro runtime; New later asks for it through ClassOf. GetNeighbour,
// ReadImageSize and FlipRow are not registered, so they are reachable from C++ alone.
KESTRO_CLASS(OrvexSlippyMap::MBTilesSource, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "MBTilesSource")
{
    using Source = OrvexSlippyMap::MBTilesSource;
    c.Field("filePath", &Source::m_FilePath, Kestro::kFieldPrivate);
    c.Field("bounds", &Source::m_Bounds, Kestro::kFieldPrivate);
    c.Field("centre", &Source::m_Centre, Kestro::kFieldPrivate);
    c.Field("tilesetName", &Source::m_TilesetName, Kestro::kFieldPrivate);
    c.Field("tilesetText1", &Source::m_TilesetText1, Kestro::kFieldPrivate);
    c.Field("tilesetText2", &Source::m_TilesetText2, Kestro::kFieldPrivate);
    c.Field("tilesetText3", &Source::m_TilesetText3, Kestro::kFieldPrivate);
    c.Field("formatVersion", &Source::m_FormatVersion, Kestro::kFieldPrivate);
    c.Field("minZoom", &Source::m_MinZoom, Kestro::kFieldPrivate);
    c.Field("maxZoom", &Source::m_MaxZoom, Kestro::kFieldPrivate);
    c.Field("readyForTiles", &Source::m_ReadyForTiles, Kestro::kFieldPrivate);
    c.Field("database", &Source::m_Database, Kestro::kFieldPrivate);
    c.Method<&Source::get_FilePath>("get_FilePath");
    c.Method<&Source::set_FilePath>("set_FilePath");
    c.Method<&Source::OpenOrLog>("OpenOrLog");
    c.Method<&Source::Open>("Open");
    c.Method<&Source::Close>("Close");
    c.Method<&Source::LoadTileTexture>("LoadTileTexture");
}

namespace OrvexSlippyMap
{
namespace MBTilesSourceImpl
{
// The file's tables and keys.
constexpr const char kMetadataQuery[] = "SELECT name, value FROM metadata";
constexpr const char kNameColumn[] = "name";
constexpr const char kValueColumn[] = "value";
constexpr const char kVersionKey[] = "version";
constexpr const char kBoundsKey[] = "bounds";
// The keys are the spellings stored in the file, so this one stays "center" although the code
// writes centre; another spelling would make Lookup miss the entry.
constexpr const char kCentreKey[] = "center";
constexpr const char kMinZoomKey[] = "minzoom";
constexpr const char kMaxZoomKey[] = "maxzoom";
constexpr const char kNameKey[] = "name";
constexpr const char kText1Key[] = "description";
constexpr const char kText2Key[] = "attribution";
constexpr const char kText3Key[] = "format";
// The size comes first and the value only when it is within the bound: SQLite answers length()
// of a blob from its record header, so an oversized row is refused without being read.
constexpr const char kTileQueryStart[] = "SELECT length(tile_data) AS tile_size, CASE WHEN length(tile_data) <= ";
// The CASE has no ELSE, so a row over the limit yields NULL as its image while tile_size still
// arrives for the error message. The three marks are bound by position: zoom, column, row, the
// order in which LoadTileTexture fills its parameters.
constexpr const char kTileQueryEnd[] = " THEN tile_data END AS tile_data FROM tiles WHERE zoom_level = ? AND "
                                       "tile_column = ? AND tile_row = ?";
// These two must match the AS names in the query above, because the result row is read by column
// name.
constexpr const char kSizeColumn[] = "tile_size";
constexpr const char kImageColumn[] = "tile_data";

constexpr const char kEmptyPath[] = "The MBTiles file path must not be empty.";
constexpr const char kNotOpen[] = "The MBTiles layer has no open database.";

// A source without a path gives an empty string, so error messages can be built at any time.
std::string PathOf(MBTilesSource* source)
{
    return source->m_FilePath != nullptr ? source->m_FilePath->ToUTF8() : std::string();
}

// Text made up of blanks gives an empty view. Otherwise a non-blank character exists, so the
// second search cannot fail: for " 12 " first is 1, the last is 2 and the length is 2 - 1 + 1 = 2.
// The result points into the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view text)
{
    const char* kBlank = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// Accepts a number with blanks around it and nothing else; the error quotes the untrimmed part.
// from_chars ignores the locale, so a decimal point is read the same way on each machine.
float ParseFloat(std::string_view text, const std::string& path, const char* key)
{
    const std::string_view number = Trimmed(text);
    float value = 0.0f;
    const char* begin = number.data();
    const char* end = number.data() + number.size();
    // from_chars takes a minus sign but no plus sign, so "+10.5" would be refused without this
    // step.
    if (!number.empty() && *begin == '+')
        ++begin;
    const std::from_chars_result result = std::from_chars(begin, end, value);
    // The pointer test refuses trailing text such as "3abc", of which from_chars would accept the
    // 3. A number too large for a float arrives here as an error code.
    if (number.empty() || result.ec != std::errc() || result.ptr != end)
        Kestro::Raise<Kestro::FormatException>("The " + std::string(key) + " entry of the MBTiles file " + path +
                                               " holds '" + std::string(text) + "', which is not a number.");
    return value;
}

// The comma-separated parts of an entry; too few raise the index error.
std::vector<float> ParseNumbers(Kestro::String* text, std::size_t count, const std::string& path, const char* key)
{
    // A null text counts as an empty one, which still splits into one empty part. With four
    // numbers wanted that is the index error "has 1 parts"; with one wanted the empty part reaches
    // ParseFloat and is the format error.
    const std::string value = text != nullptr ? text->ToUTF8() : std::string();
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t comma = value.find(',', start);
        // The views point into value, which stays alive until the numbers are parsed. A trailing
        // comma adds an empty part: "1,2," has three.
        parts.push_back(std::string_view(value).substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() < count)
        Kestro::Raise<Kestro::IndexOutOfRangeException>("The " + std::string(key) + " entry of the MBTiles file " +
                                                        path + " has " + std::to_string(parts.size()) + " parts; " +
                                                        std::to_string(count) + " are needed.");
    std::vector<float> numbers;
    // Parts beyond the count are ignored and not parsed, so "3,abc" read with a count of 1 gives
    // 3.
    for (std::size_t i = 0; i < count; ++i)
        numbers.push_back(ParseFloat(parts[i], path, key));
    return numbers;
}

// The first metadata row whose name is the key, or null.
SqliteResultRow* Lookup(SqliteResultTable* table, const char* key)
{
    // A linear scan, run once per key. The order is the one the query returned, so with duplicate
    // names the earlier row wins.
    for (SqliteResultRow* row : table->m_Rows)
    {
        Kestro::Object* name = row->Get(kNameColumn);
        // SQLite columns can hold values of other types than declared, so the type is checked
        // before the cast; a row whose name is not text is passed over.
        if (name != nullptr && name->IsInstanceOf(Kestro::ClassOf<Kestro::String*>()) &&
            static_cast<Kestro::String*>(name)->Equals(key))
            return row;
    }
    return nullptr;
}

// Takes the result of Lookup as it is: a missing row gives null. So does a value that is NULL or
// not text, which callers cannot tell apart from a missing row.
Kestro::String* TextValue(SqliteResultRow* row)
{
    if (row == nullptr)
        return nullptr;
    Kestro::Object* value = row->Get(kValueColumn);
    return value != nullptr && value->IsInstanceOf(Kestro::ClassOf<Kestro::String*>())
               ? static_cast<Kestro::String*>(value)
               : nullptr;
}

// The caller guarantees four readable bytes. Each is widened before the shift, since a byte of
// 0x80 or more moved 24 places would overflow a signed int. The bytes 0, 0, 1, 0 give 256.
std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
           std::uint32_t(bytes[3]);
}

std::uint32_t BigEndian16(const std::uint8_t* bytes)
{
    return (std::uint32_t(bytes[0]) << 8) | std::uint32_t(bytes[1]);
}

// The range C0 to CF holds the JPEG frame headers, but C4 (Huffman tables), C8 (reserved) and CC
// (arithmetic coding conditions) lie inside it and carry no image size.
bool IsStartOfFrame(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Never returns, so LoadTileTexture uses it as a guard and carries on below. The message puts zoom
// first, then column and row, unlike the parameters; y is the row as stored in the file.
[[noreturn]] void RaiseTileError(MBTilesSource* source, std::int32_t x, std::int32_t y, std::int32_t zoom,
                                 const std::string& reason)
{
    Kestro::Raise<SqliteError>("The tile " + std::to_string(zoom) + "/" + std::to_string(x) + "/" + std::to_string(y) +
                               " of the MBTiles file " + PathOf(source) + " " + reason);
}
} // namespace MBTilesSourceImpl

MBTilesSource* MBTilesSource::New()
{
    // Open compares m_Database with null on a fresh source, so the object has to come back with
    // its fields cleared.
    return static_cast<MBTilesSource*>(Kestro::Object::New(Kestro::ClassOf<MBTilesSource*>()));
}

void MBTilesSource::set_FilePath(Kestro::String* path)
{
    // Stored before Open is called, because Open takes the path from the field.
    m_FilePath = path;
    if (path != nullptr && path->GetLength() > 0)
    {
        Open();
        return;
    }
    // The old database is closed before raising, so a refused path does not leave tiles of the
    // previous file being served.
    Close();
    Kestro::Raise<Kestro::ArgumentException>(MBTilesSourceImpl::kEmptyPath);
}

bool MBTilesSource::OpenOrLog(Kestro::String* path)
{
    // CatchExceptions answers null when the call ran to its end, otherwise the exception it
    // raised.
    Kestro::Exception* failure = Kestro::CatchExceptions([this, path] { set_FilePath(path); });
    if (failure == nullptr)
        return true;
    // A bounds, centre or zoom entry that fails to parse leaves Open with the database still set,
    // so it is closed here. The call has its own catch so that a failure while closing does not
    // escape and the first failure is the one logged.
    Kestro::CatchExceptions([this] { Close(); });
    // A null path fails in set_FilePath with the argument error and still needs a readable name in
    // the log.
    const std::string file = path != nullptr ? path->ToUTF8() : std::string("(none)");
    OrvexEngine::Debug::LogError(
        Kestro::String::New("The map goes on without the tile file " + file + ": " + failure->GetMessageUTF8()));
    return false;
}

void MBTilesSource::Open()
{
    namespace Impl = MBTilesSourceImpl;
    // Lowered first and raised again as the last step, so each way out through an exception leaves
    // it false.
    m_ReadyForTiles = false;
    if (m_Database != nullptr)
        m_Database->Close();
    m_Database = SqliteDatabase::New();
    // Taken once as a C++ string for all the messages below.
    const std::string path = Impl::PathOf(this);
    SqliteResultTable* table = nullptr;
    // Read-only: a missing file is refused, never created; a damaged one fails here or at its
    // first query, with the file named.
    if (Kestro::Exception* failure = Kestro::CatchExceptions([this, &table] {
            m_Database->OpenReadOnly(m_FilePath);
            table = m_Database->ExecuteQuery(Kestro::String::New(Impl::kMetadataQuery));
        }))
    {
        // Closed before raising, so m_Database is null afterwards whether opening or the query
        // failed.
        Close();
        Kestro::Raise<SqliteError>("The MBTiles file " + path + " could not be read: " + failure->GetMessageUTF8());
    }

    SqliteResultRow* version = Impl::Lookup(table, Impl::kVersionKey);
    if (version == nullptr)
    {
        Close();
        Kestro::Raise<Kestro::Exception>("The MBTiles file " + path + " has no version entry.");
    }
    // The text is stored before it is judged and stays after a refusal: a file of version 2.0
    // leaves "2.0" here.
    m_FormatVersion = Impl::TextValue(version);
    // An exact comparison of text, not of numbers: "1.10" or "1.1.0" is refused. A version that is
    // not text arrives as null and is refused as well.
    if (m_FormatVersion == nullptr || !m_FormatVersion->Equals(kSupportedVersion))
    {
        const std::string found = m_FormatVersion != nullptr ? m_FormatVersion->ToUTF8() : std::string();
        Close();
        Kestro::Raise<Kestro::Exception>("The MBTiles file " + path + " has the unsupported version " + found + ".");
    }
    // The entry is optional, and without it m_Bounds is not touched. When present, all four
    // numbers must parse before the field is assigned, so it is not left half written.
    if (SqliteResultRow* bounds = Impl::Lookup(table, Impl::kBoundsKey))
    {
        const std::vector<float> numbers = Impl::ParseNumbers(Impl::TextValue(bounds), 4, path, Impl::kBoundsKey);
        m_Bounds = OrvexEngine::Rect{numbers[0], numbers[1], numbers[2], numbers[3]};
    }
    if (SqliteResultRow* centre = Impl::Lookup(table, Impl::kCentreKey))
    {
        const std::vector<float> numbers = Impl::ParseNumbers(Impl::TextValue(centre), 3, path, Impl::kCentreKey);
        m_Centre = OrvexEngine::Vector3{numbers[0], numbers[1], numbers[2]};
    }
    // The result has exactly one element, so index 0 is valid; too few parts or a bad number would
    // have raised already.
    if (SqliteResultRow* minZoom = Impl::Lookup(table, Impl::kMinZoomKey))
        m_MinZoom = Impl::ParseNumbers(Impl::TextValue(minZoom), 1, path, Impl::kMinZoomKey)[0];
    if (SqliteResultRow* maxZoom = Impl::Lookup(table, Impl::kMaxZoomKey))
        m_MaxZoom = Impl::ParseNumbers(Impl::TextValue(maxZoom), 1, path, Impl::kMaxZoomKey)[0];
    // The four texts are optional too, but they are assigned in any case, so a missing one becomes
    // null.
    m_TilesetName = Impl::TextValue(Impl::Lookup(table, Impl::kNameKey));
    m_TilesetText1 = Impl::TextValue(Impl::Lookup(table, Impl::kText1Key));
    m_TilesetText2 = Impl::TextValue(Impl::Lookup(table, Impl::kText2Key));
    m_TilesetText3 = Impl::TextValue(Impl::Lookup(table, Impl::kText3Key));
    m_ReadyForTiles = true;
}

// May be called repeatedly and on a source that was not opened. The path and the metadata fields
// keep their values.
void MBTilesSource::Close()
{
    m_ReadyForTiles = false;
    // The database object can exist without being open, as when OpenReadOnly failed inside Open,
    // so its state is asked first.
    if (m_Database != nullptr && m_Database->get_IsOpen())
        m_Database->Close();
    m_Database = nullptr;
}

// Looks the row up, checks its length, type and header in that order, and creates the texture
// last. The cheap refusals come first, and the early ones have nothing to clean up.
OrvexEngine::Texture2D* MBTilesSource::LoadTileTexture(std::int32_t x, std::int32_t y, std::int32_t zoom,
                                                       std::int32_t resolution)
{
    namespace Impl = MBTilesSourceImpl;
    if (m_Database == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>(Impl::kNotOpen);

    Kestro::ArrayRef<Kestro::Object*> parameters = Kestro::ArrayRef<Kestro::Object*>::New(3);
    // Zoom goes first although it is the third parameter, to match the marks in the query.
    parameters.SetAt(0, Kestro::Box(Kestro::ClassOf<std::int32_t>(), &zoom));
    parameters.SetAt(1, Kestro::Box(Kestro::ClassOf<std::int32_t>(), &x));
    parameters.SetAt(2, Kestro::Box(Kestro::ClassOf<std::int32_t>(), &y));
    SqliteResultTable* table = nullptr;
    if (Kestro::Exception* failure = Kestro::CatchExceptions([this, &table, parameters] {
            table = m_Database->ExecuteQueryWith(Kestro::String::New(std::string(Impl::kTileQueryStart) +
                                                                     std::to_string(kMaximumTileBytes) +
                                                                     Impl::kTileQueryEnd),
                                                 parameters);
        }))
        Impl::RaiseTileError(this, x, y, zoom, "could not be read: " + failure->GetMessageUTF8());
    // No row is an ordinary answer for a sparse tile set, hence null and not an error.
    if (table->m_Rows.Count() == 0)
        return nullptr;

    // Everything about the value is checked before a texture exists.
    SqliteResultRow* row = table->get_Item(0);
    // length() of NULL is NULL, so a NULL image has no integer here, counts as 0 bytes and is
    // refused by the type check below.
    Kestro::Object* size = row->Get(Impl::kSizeColumn);
    // SQLite caps a value below 2^31 bytes, so the 32-bit integer of the wrapper holds any length.
    const std::int32_t bytes = size != nullptr && size->IsInstanceOf(Kestro::ClassOf<std::int32_t>())
                                   ? Kestro::UnboxAs<std::int32_t>(size)
                                   : 0;
    if (bytes > kMaximumTileBytes || bytes < 0)
        Impl::RaiseTileError(this, x, y, zoom,
                             "is " + std::to_string(bytes) + " bytes long; at most " +
                                 std::to_string(kMaximumTileBytes) + " are read.");
    // A text value passes the length test but is a string and not a byte array, so it is refused
    // here.
    Kestro::Object* value = row->Get(Impl::kImageColumn);
    if (value == nullptr || !value->IsInstanceOf(Kestro::ClassOf<Kestro::ArrayRef<std::uint8_t>>()))
        Impl::RaiseTileError(this, x, y, zoom, "holds no image data.");
    Kestro::ArrayRef<std::uint8_t> blob(static_cast<Kestro::Array*>(value));
    std::int32_t width = 0, height = 0;
    if (!ReadImageSize(blob.Data(), blob.Length(), width, height))
        Impl::RaiseTileError(this, x, y, zoom, "is no PNG or JPEG image.");
    // The header is believed only up to a tile's size: a small file may claim an image of
    // gigabytes, which the decoder would allocate before finding the data short.
    const std::int32_t largest = MaximumTileEdgeFor(resolution);
    if (width < 1 || height < 1 || width > largest || height > largest)
        Impl::RaiseTileError(this, x, y, zoom,
                             "claims a size of " + std::to_string(width) + " x " + std::to_string(height) +
                                 ", more than a tile of at most " + std::to_string(largest) + " x " +
                                 std::to_string(largest) + ".");

    // From here on a failure has to destroy the texture before raising.
    OrvexEngine::Texture2D* texture =
        OrvexEngine::Texture2D::New(resolution, resolution, OrvexEngine::TextureFormat::ARGB32, true);
    // The loader answers a damaged image with its placeholder: the image decoded when the texture
    // took the size its header claims. Otherwise the texture goes at once.
    bool decoded = false;
    Kestro::Exception* failure = Kestro::CatchExceptions([texture, blob, width, height, &decoded] {
        decoded = texture->LoadImage(blob) && texture->get_width() == width && texture->get_height() == height;
    });
    if (failure != nullptr || !decoded)
    {
        // Must come before the raise, which does not return.
        OrvexEngine::Object::DestroyImmediate(texture);
        Impl::RaiseTileError(this, x, y, zoom,
                             failure != nullptr ? "could not be decoded: " + failure->GetMessageUTF8()
                                                : std::string("could not be decoded."));
    }
    return texture;
}

// Offsets move with the tile: from row 0 of 2 at z 5 with a tile size of 10, side 0 gives row 1
// and z 15.
bool MBTilesSource::GetNeighbour(std::int32_t tileX, std::int32_t tileY, float offsetX, float offsetZ,
                                 std::int32_t tilesX, std::int32_t tilesY, std::int32_t side, float tileSize,
                                 std::int32_t& nX, std::int32_t& nY, float& nOffsetX, float& nOffsetZ)
{
    (void)tilesX;
    // Cleared first, so a false answer leaves zeros and not the caller's old values.
    nX = 0;
    nY = 0;
    nOffsetX = 0.0f;
    nOffsetZ = 0.0f;
    switch (side)
    {
        case 0: // +z: north, the next row up
            // Rows run from 0 to tilesY - 1, so the step from the last row is refused.
            if (tileY + 1 >= tilesY)
                return false;
            nX = tileX;
            nY = tileY + 1;
            nOffsetX = offsetX;
            nOffsetZ = offsetZ + tileSize;
            return true;
        case 1: // -z: south
            if (tileY <= 0)
                return false;
            nX = tileX;
            nY = tileY - 1;
            nOffsetX = offsetX;
            nOffsetZ = offsetZ - tileSize;
            return true;
        case 2:
            nX = tileX + 1;
            nY = tileY;
            nOffsetX = offsetX + tileSize;
            nOffsetZ = offsetZ;
            return true;
        case 3:
            nX = tileX - 1;
            nY = tileY;
            nOffsetX = offsetX - tileSize;
            nOffsetZ = offsetZ;
            return true;
        default: return false;
    }
}

// Walks the header without decoding and reads no byte beyond length. A zero edge still answers
// true; LoadTileTexture refuses it afterwards.
bool MBTilesSource::ReadImageSize(const std::uint8_t* data, std::int32_t length, std::int32_t& width,
                                  std::int32_t& height)
{
    namespace Impl = MBTilesSourceImpl;
    width = 0;
    height = 0;
    if (data == nullptr || length <= 0)
        return false;
    // Converted after the check for a positive length, since a negative one would become huge.
    const std::size_t size = static_cast<std::size_t>(length);
    static constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes cover the signature (8), the chunk length and type (4 + 4) and the two edges (4 +
    // 4), so all the reads below stay inside the data.
    if (size >= 24 && std::equal(std::begin(kPngSignature), std::end(kPngSignature), data))
    {
        // The first chunk is the header: length 13, "IHDR", width, height.
        if (Impl::BigEndian32(data + 8) != 13 ||
            std::string_view(reinterpret_cast<const char*>(data + 12), 4) != "IHDR")
            return false;
        const std::uint32_t w = Impl::BigEndian32(data + 16);
        const std::uint32_t h = Impl::BigEndian32(data + 20);
        // PNG limits an edge to 2^31 - 1; a larger value would turn negative in the cast.
        if (w > 0x7FFFFFFF || h > 0x7FFFFFFF)
            return false;
        width = static_cast<std::int32_t>(w);
        height = static_cast<std::int32_t>(h);
        return true;
    }
    // FF D8 starts a JPEG. After it come segments: a marker of two bytes, then usually a length of
    // two bytes, so the loop asks for four.
    if (size >= 4 && data[0] == 0xFF && data[1] == 0xD8)
    {
        std::size_t at = 2;
        while (at + 4 <= size)
        {
            if (data[at] != 0xFF)
                return false;
            const std::uint8_t marker = data[at + 1];
            if (marker == 0xFF)
            {
                // One step, not two: the second FF may itself be the start of the marker.
                ++at; // fill byte
                continue;
            }
            // These markers stand alone, with no length after them; reading one would take the
            // next marker's bytes as a size.
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            {
                at += 2;
                continue;
            }
            // The length counts its own two bytes but not the marker, so less than 2 is malformed.
            // The second test keeps the whole segment inside the data.
            const std::size_t segment = Impl::BigEndian16(data + at + 2);
            if (segment < 2 || at + 2 + segment > size)
                return false;
            if (Impl::IsStartOfFrame(marker))
            {
                // Seven bytes hold the length (2), precision (1), height (2) and width (2). Height
                // comes before width, at offsets 5 and 7 from the marker.
                if (segment < 7)
                    return false;
                height = static_cast<std::int32_t>(Impl::BigEndian16(data + at + 5));
                width = static_cast<std::int32_t>(Impl::BigEndian16(data + at + 7));
                return true;
            }
            if (marker == 0xD9 || marker == 0xDA)
                return false; // image data or the end before any frame header
            // Skips marker and segment: at 2 with a length of 4, the next marker is at 8.
            at += 2 + segment;
        }
    }
    return false;
}
} // namespace OrvexSlippyMap
