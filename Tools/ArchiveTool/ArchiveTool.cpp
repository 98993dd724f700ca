// orvex-archive: lists, extracts and creates bundle archives.
//   orvex-archive list <archive>
//   orvex-archive extract <archive> <folder> [node...]
//   orvex-archive create <archive> <input>... [options]
// Exit status: 0 success, 1 failure, 2 wrong usage.

#include "Runtime/Core/Archive/ArchiveFormat.h"
#include "Runtime/Core/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Runs one archive command per process and turns its outcome into the exit status. main starts the
// engine runtime and routes its log, then Run picks the command by name. List and Extract both go
// through OpenArchive, and ReaderHandle closes and releases the reader on each return path.
// Extract resolves every selected node to an output path before it copies the first one. Create
// gathers and sorts the inputs, then feeds the writer in the order Begin, BeginChunkedBlock,
// AddData and AddNode per file, Finish. Functions hand back an exit code, where zero means carry
// on.
const char* const kUsage =
    "Usage:\n"
    "  orvex-archive list <archive>\n"
    "      Prints the archive's header, blocks and nodes.\n"
    "  orvex-archive extract <archive> <folder> [node...]\n"
    "      Writes every node (or the named ones) as files under the folder.\n"
    "  orvex-archive create <archive> <input>... [options]\n"
    "      Packs files; a folder input adds every file below it, named by its path inside the\n"
    "      folder, a file input adds the file under its own name.\n"
    "      --compression none|lz4|lz4hc|lzma   block compression (default lz4)\n"
    "      --chunk-size <bytes>[K|M]          uncompressed bytes per block (default 128K, at most 64M)\n"
    "      --signature OrvexFS|OrvexWeb        signature to write (default OrvexFS)\n"
    "      --blocks-info start|end             where the blocks info goes (default start)\n";

// Upper limit for one read or write, 1,048,576 bytes, so the copy buffer stays the same size
// however large a node or input file is.
const UInt64 kCopyPiece = 1 << 20;

// Success has to stay zero: callers write "if (int result = ...)" and treat any other value as a
// reason to stop and pass it up.
enum ExitCode
{
    kExitSuccess = 0,
    kExitFailure = 1,
    kExitUsage = 2,
};

// Counts engine log entries that are neither plain logs nor warnings. main reads it after Run, so
// an error that the engine only logged still gives a failing exit status.
int g_ErrorsLogged = 0;

// The engine's log goes to the standard error as plain lines, without source locations.
void PrintLogEntry(const char* message, const char*, LogType type, bool)
{
    // Plain log entries are dropped, warnings are printed but not counted, and the other types are
    // both printed and counted.
    if (type == LogType_Log)
        return;
    if (type != LogType_Warning)
        ++g_ErrorsLogged;
    std::fprintf(stderr, "orvex-archive: %s\n", message);
}

// Installed by main as the engine's console override. It discards the text and reports zero
// characters; the tool's own output goes through std::printf and does not pass here.
int DropConsole(int, const char*, va_list)
{
    return 0;
}

// Returns the exit code so that a caller can report and leave in one statement. It does not touch
// g_ErrorsLogged, which counts engine messages only.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "orvex-archive: %s\n", message.c_str());
    return kExitFailure;
}

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "orvex-archive: %s\n\n%s", message.c_str(), kUsage);
    return kExitUsage;
}

// Works on the text of the path and the current folder, so the file need not exist yet, as for an
// archive about to be created. In /work, "a/../b" becomes "/work/b". If the current folder cannot
// be found, the path is returned as given.
std::string Absolute(const std::string& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// The type comes from the archive's block records, so a value outside the four known ones gets a
// name instead of stopping the listing.
const char* CompressionName(int type)
{
    switch (type)
    {
        case kCompressionNone: return "none";
        case kCompressionLzma: return "lzma";
        case kCompressionLz4: return "lz4";
        case kCompressionLz4HC: return "lz4hc";
        default: return "unknown";
    }
}

// Owns one reader for the length of a command. Pass it by reference, as OpenArchive does: a copy
// would release the same reader a second time.
struct ReaderHandle
{
    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    // Set once Open has succeeded; the destructor calls Close only then, while Release happens
    // either way.
    bool open = false;
    ~ReaderHandle()
    {
        if (open)
            reader->Close();
        reader->Release();
    }
};

// Opens the archive and makes sure its directory is known: an older web stream has its file table
// inside the compressed data, read from the start.
int OpenArchive(const std::string& path, ReaderHandle& handle)
{
    const int result = handle.reader->Open(Absolute(path).c_str(), 0);
    if (result == kArchiveIncomplete)
        return Fail("'" + path + "' is cut short: it ends before its header, blocks info or directory.");
    if (result != kArchiveOK)
        return Fail("'" + path + "' is not a readable archive.");
    // Set before the directory is looked for, so the failure return below still closes the reader.
    handle.open = true;
    std::vector<UInt8> buffer(kCopyPiece);
    UInt64 read = 0;
    // The bytes read here are thrown away; reading is only a means to make the directory appear.
    // The loop does not run when the directory is already known, and it ends on a failed read or
    // on a read of zero bytes, so a stream without a directory cannot keep it going.
    for (UInt64 position = 0; !handle.reader->IsDirectoryReady() &&
                              handle.reader->Read(position, kCopyPiece, buffer.data(), &read) && read > 0;
         position += read)
    {
    }
    if (!handle.reader->IsDirectoryReady())
        return Fail("The directory of '" + path + "' cannot be read.");
    return kExitSuccess;
}

int List(const std::string& path)
{
    ReaderHandle handle;
    if (int result = OpenArchive(path, handle))
        return result;
    const ArchiveStorageReader& reader = *handle.reader;
    const ArchiveHeader& header = reader.GetHeader();
    const dynamic_array<ArchiveBlock>& blocks = reader.GetBlocksInfo().blocks;
    // The web signature is recognised by its header flag and printed as a fixed name; otherwise
    // the signature string held in the header is shown.
    std::printf("%s: %s version %u, player %s, engine %s\n", path.c_str(),
                header.flags & kArchiveWebSignature ? "OrvexWeb" : header.signature.c_str(), header.version,
                header.playerVersion.c_str(), header.engineVersion.c_str());
    std::printf("data: %llu bytes in %zu blocks", (unsigned long long)reader.GetStreamSize(), blocks.size());
    // Summed in 64 bits because the block sizes are 32-bit and their total can exceed that range.
    UInt64 compressed = 0;
    for (const ArchiveBlock& block : blocks)
        compressed += block.compressedSize;
    std::printf(", %llu bytes stored\n", (unsigned long long)compressed);
    for (size_t i = 0; i < blocks.size(); ++i)
        std::printf("  block %zu: %u -> %u bytes, %s%s\n", i, blocks[i].uncompressedSize, blocks[i].compressedSize,
                    CompressionName(blocks[i].GetCompressionType()), blocks[i].IsStreamed() ? ", streamed" : "");
    std::printf("%zu nodes:\n", reader.GetNodes().size());
    std::printf("  %12s %12s %5s  %s\n", "offset", "size", "flags", "path");
    for (const ArchiveNode& node : reader.GetNodes())
        std::printf("  %12llu %12llu %#5x  %s\n", (unsigned long long)node.offset, (unsigned long long)node.size,
                    node.flags, node.path.c_str());
    return kExitSuccess;
}

// Why a node path must not be written under the output folder, or empty when it may be: it must
// stay inside the folder, whatever the archive says.
std::string UnsafeReason(const std::string& path)
{
    if (path.empty())
        return "it is empty";
    if (path[0] == '/')
        return "it is absolute";
    if (path.find('\\') != std::string::npos)
        return "it contains a backslash";
    // Compares whole components, so "a..b" passes while "a/../b" is caught: the first round looks
    // at "a" (0 to 1), the second at ".." (2 to 4). After the last component end equals the path's
    // size, so start moves past it and the loop ends.
    size_t start = 0;
    while (start <= path.size())
    {
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0)
            return "it contains a '..' component";
        start = end + 1;
    }
    return std::string();
}

// Both paths must already be resolved, as the comparison is purely textual. It works by component
// rather than by prefix: for the root /out, /out/a gives "a" and is inside, while /outer/a gives
// "../outer/a" and is not. The root itself gives "." and counts as inside.
bool IsInside(const fs::path& root, const fs::path& resolved)
{
    const fs::path relative = resolved.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

// Whether a symbolic link already on the node's way below the root dangles or leads outside it:
// writing through a dangling link would create its target, wherever that is.
bool LinkOnTheWayLeadsOutside(const fs::path& root, const std::string& nodePath)
{
    fs::path at = root;
    for (const fs::path& part : fs::path(nodePath))
    {
        at /= part;
        std::error_code error;
        // symlink_status looks at the link itself; a call that follows links would report a
        // dangling one as missing, and the walk would end here as if nothing were there.
        const fs::file_status status = fs::symlink_status(at, error);
        // Tested before the error code, because a missing path can set that code too and would
        // then be refused, although a new file is the normal case.
        if (status.type() == fs::file_type::not_found)
            return false; // the rest is made by the extraction
        if (error)
            return true;
        if (!fs::is_symlink(status))
            continue;
        // canonical needs the target to exist, so a dangling link ends in an error and is refused
        // together with links whose target lies elsewhere.
        const fs::path target = fs::canonical(at, error);
        if (error || !IsInside(root, target))
            return true;
    }
    return false;
}

// The file the node goes to; false (with the reason) when it would leave the folder, also through
// a symbolic link already present there.
bool OutputPathFor(const fs::path& root, const std::string& nodePath, fs::path& output, std::string& reason)
{
    reason = UnsafeReason(nodePath);
    if (!reason.empty())
        return false;
    output = root / nodePath;
    std::error_code error;
    // Resolves the part of the path that exists and appends the rest as text. A dangling link
    // counts as not existing and so keeps its name under the root, which would pass IsInside; the
    // walk over the links covers that case.
    const fs::path resolved = fs::weakly_canonical(output, error);
    if (error || !IsInside(root, resolved) || LinkOnTheWayLeadsOutside(root, nodePath))
    {
        reason = "it leads outside the output folder";
        return false;
    }
    return true;
}

int ExtractNode(ArchiveStorageReader& reader, const ArchiveNode& node, const fs::path& output)
{
    std::error_code error;
    if (node.flags & kArchiveNodeDirectory)
    {
        fs::create_directories(output, error);
        return error ? Fail("Cannot create the folder '" + output.string() + "': " + error.message()) : kExitSuccess;
    }
    // Nodes carry full paths and need not be preceded by a directory node, so the parent folders
    // are made here. An existing output file is truncated.
    fs::create_directories(output.parent_path(), error);
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    if (error || !file)
        return Fail("Cannot write '" + output.string() + "'.");
    std::vector<UInt8> buffer(kCopyPiece);
    // A node of 2.5 MiB is copied as 1, 1 and 0.5 MiB. An empty node skips the loop and leaves the
    // empty file that opening it has created.
    for (UInt64 done = 0; done < node.size;)
    {
        UInt64 read = 0;
        const UInt64 piece = std::min(kCopyPiece, node.size - done);
        // The piece never goes past the node's end, so a shorter read means missing data and
        // counts as a failure.
        if (!reader.Read(node.offset + done, piece, buffer.data(), &read) || read != piece)
            return Fail("Cannot read node '" + std::string(node.path.c_str()) + "' from the archive.");
        file.write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(read));
        done += read;
    }
    // Closing flushes the stream's buffer, so a write error such as a full disk may show only now;
    // the state is therefore tested after the close.
    file.close();
    return file ? kExitSuccess : Fail("Cannot write '" + output.string() + "'.");
}

int Extract(const std::string& path, const std::string& folder, const std::vector<std::string>& names)
{
    ReaderHandle handle;
    if (int result = OpenArchive(path, handle))
        return result;
    std::error_code error;
    fs::create_directories(folder, error);
    // The root is resolved through its own links once, since IsInside compares it with resolved
    // paths. An output folder that is itself a link to /data/out is thus handled as /data/out.
    const fs::path root = fs::weakly_canonical(fs::absolute(folder), error);
    if (error)
        return Fail("Cannot create the output folder '" + folder + "': " + error.message());

    // Points into the reader's node list, so the handle has to stay alive until the extraction is
    // done.
    std::vector<const ArchiveNode*> selected;
    for (const ArchiveNode& node : handle.reader->GetNodes())
    {
        if (names.empty() || std::find(names.begin(), names.end(), node.path.c_str()) != names.end())
            selected.push_back(&node);
    }
    // A misspelt name stops the command before any node is written, instead of being skipped
    // silently.
    for (const std::string& name : names)
    {
        if (std::none_of(selected.begin(), selected.end(),
                         [&](const ArchiveNode* node) { return name == node->path.c_str(); }))
            return Fail("The archive has no node '" + name + "'.");
    }

    // Every path is checked before anything is written.
    std::vector<fs::path> outputs(selected.size());
    for (size_t i = 0; i < selected.size(); ++i)
    {
        std::string reason;
        if (!OutputPathFor(root, selected[i]->path.c_str(), outputs[i], reason))
            return Fail("Refusing to extract node '" + std::string(selected[i]->path.c_str()) + "': " + reason + ".");
    }
    for (size_t i = 0; i < selected.size(); ++i)
    {
        if (int result = ExtractNode(*handle.reader, *selected[i], outputs[i]))
            return result;
    }
    std::printf("Extracted %zu nodes to %s\n", selected.size(), root.string().c_str());
    return kExitSuccess;
}

struct CreateOptions
{
    int compression = kCompressionLz4;
    UInt64 chunkSize = 128 * 1024;
    bool web = false;
    bool blocksInfoAtStart = true;
};

// Reads a decimal number with an optional K or M suffix: "4K" stops at the K with value 4 and
// gives 4096, while "4KB" fails because text is left over. The size is left unchanged on failure.
// Zero and the upper limit are the caller's concern.
bool ParseSize(const std::string& text, UInt64& size)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps the value round to a huge one, so a leading minus is
    // turned down explicitly.
    if (end == text.c_str() || text[0] == '-')
        return false;
    UInt64 scale = 1;
    if (*end == 'K' || *end == 'k')
        scale = 1024, ++end;
    else if (*end == 'M' || *end == 'm')
        scale = 1024 * 1024, ++end;
    // Dividing the largest 64-bit value by the scale tests for overflow before the multiplication,
    // which would wrap unnoticed.
    if (*end != '\0' || value > ~UInt64(0) / scale)
        return false;
    size = value * scale;
    return true;
}

// A file on disk paired with the path it gets in the archive. Node paths are built with forward
// slashes, the separator that UnsafeReason splits on when extracting.
struct InputFile
{
    fs::path file;
    std::string nodePath;
};

int CollectInputs(const std::vector<std::string>& inputs, std::vector<InputFile>& files)
{
    for (const std::string& input : inputs)
    {
        std::error_code error;
        const fs::path path(input);
        if (fs::is_directory(path, error))
        {
            // The error-code forms keep a listing problem from throwing: it ends the loop and is
            // reported after it. For the input "assets", the file assets/sub/a.txt becomes
            // "sub/a.txt". Only regular files are taken, so empty folders leave no trace in the
            // archive.
            for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            {
                if (it->is_regular_file(error))
                    files.push_back({it->path(), it->path().lexically_relative(path).generic_string()});
            }
            if (error)
                return Fail("Cannot list the folder '" + input + "': " + error.message());
        }
        else if (fs::is_regular_file(path, error))
            files.push_back({path, path.filename().generic_string()});
        else
            return Fail("No file or folder '" + input + "'.");
    }
    // Folder iteration has no defined order; sorting by node path makes the order in the archive
    // independent of the file system and of the order of the inputs.
    std::sort(files.begin(), files.end(),
              [](const InputFile& a, const InputFile& b) { return a.nodePath < b.nodePath; });
    return kExitSuccess;
}

int Create(const std::string& path, const std::vector<std::string>& inputs, const CreateOptions& options)
{
    std::vector<InputFile> files;
    if (int result = CollectInputs(inputs, files))
        return result;

    // Levels: the high-compression LZ4 and LZMA defaults; plain LZ4 has none.
    const int level = options.compression == kCompressionLzma ? 6 : 9;
    ArchiveStorageWriter writer;
    if (!writer.Begin(Absolute(path).c_str(), options.blocksInfoAtStart, options.web) ||
        !writer.BeginChunkedBlock(options.compression, level, int(options.chunkSize)))
        return Fail("Cannot create '" + path + "'.");

    std::vector<char> buffer(kCopyPiece);
    for (const InputFile& input : files)
    {
        std::ifstream file(input.file, std::ios::binary);
        if (!file)
            return Fail("Cannot read '" + input.file.string() + "'.");
        // The node's range is measured from the writer's running total, before and after its data,
        // not from the size on disk. Files of 5 and 3 bytes get offset 0 size 5 and offset 5 size
        // 3; an empty file gets size 0.
        const UInt64 offset = writer.GetUncompressedTotal();
        while (file)
        {
            // The last read usually comes up short and sets the stream's fail state while still
            // delivering bytes, so gcount decides what is written, not the state. bad() after the
            // loop then tells a real read error from the end of the file.
            file.read(buffer.data(), std::streamsize(buffer.size()));
            if (file.gcount() > 0 && !writer.AddData(buffer.data(), size_t(file.gcount())))
                return Fail("Cannot write '" + path + "'.");
        }
        if (file.bad())
            return Fail("Cannot read '" + input.file.string() + "'.");
        if (!writer.AddNode(input.nodePath.c_str(), ArchiveNodeFlagsForPath(input.nodePath.c_str()), offset,
                            writer.GetUncompressedTotal() - offset))
            return Fail("Cannot add '" + input.nodePath + "' to '" + path + "'.");
    }
    UInt32 crc = 0;
    if (!writer.Finish(&crc))
        return Fail("Cannot finish '" + path + "'.");
    std::printf("Created %s: %zu nodes, %llu bytes of data, CRC-32 %08x\n", path.c_str(), files.size(),
                (unsigned long long)writer.GetUncompressedTotal(), crc);
    return kExitSuccess;
}

// Options and positional arguments may come in any order, and a repeated option keeps its last
// value. Everything is parsed before Create runs, so wrong usage leaves no archive behind.
int ParseCreate(const std::vector<std::string>& arguments)
{
    CreateOptions options;
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (argument.rfind("--", 0) != 0)
        {
            positional.push_back(argument);
            continue;
        }
        if (i + 1 >= arguments.size())
            return UsageError("Option " + argument + " needs a value.");
        // Takes the next argument whatever it looks like and steps over it, so a value is not
        // parsed again as an option or an input.
        const std::string& value = arguments[++i];
        if (argument == "--compression")
        {
            // The index found is stored as the compression type, so the order here must follow the
            // numeric values of the kCompression constants, not the order in the usage text.
            const char* const names[] = {"none", "lzma", "lz4", "lz4hc"};
            auto found = std::find(std::begin(names), std::end(names), value);
            if (found == std::end(names))
                return UsageError("Unknown compression '" + value + "': use none, lz4, lz4hc or lzma.");
            options.compression = int(found - std::begin(names));
        }
        else if (argument == "--chunk-size")
        {
            // The limit also keeps the later conversion of the chunk size to int within range.
            if (!ParseSize(value, options.chunkSize) || options.chunkSize == 0 ||
                options.chunkSize > kArchiveMaxBlockSize)
                return UsageError("Chunk size '" + value + "' must be 1 byte to 64M.");
        }
        else if (argument == "--signature")
        {
            if (value != kArchiveSignatureFS && value != kArchiveSignatureWeb)
                return UsageError("Signature '" + value + "' cannot be written: use OrvexFS or OrvexWeb.");
            options.web = value == kArchiveSignatureWeb;
        }
        else if (argument == "--blocks-info")
        {
            if (value != "start" && value != "end")
                return UsageError("Blocks info position '" + value + "' must be start or end.");
            options.blocksInfoAtStart = value == "start";
        }
        else
            return UsageError("Unknown option " + argument + ".");
    }
    if (positional.size() < 2)
        return UsageError("create needs an archive and at least one input.");
    return Create(positional[0], std::vector<std::string>(positional.begin() + 1, positional.end()), options);
}

int Run(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h" || arguments[0] == "help")
    {
        // Asking for help prints to the standard output and succeeds; giving no command prints the
        // same text to the standard error as wrong usage.
        std::fputs(kUsage, arguments.empty() ? stderr : stdout);
        return arguments.empty() ? kExitUsage : kExitSuccess;
    }
    const std::string& command = arguments[0];
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "list")
        return rest.size() == 1 ? List(rest[0]) : UsageError("list needs exactly one archive.");
    if (command == "extract")
        return rest.size() >= 2 ? Extract(rest[0], rest[1], std::vector<std::string>(rest.begin() + 2, rest.end()))
                                : UsageError("extract needs an archive and an output folder.");
    if (command == "create")
        return ParseCreate(rest);
    return UsageError("Unknown command '" + command + "'.");
}
}

int main(int argc, char** argv)
{
    RuntimeInitialize();
    SetPrintConsoleOverride(&DropConsole);
    GetGlobalCallbacks().logHandlers.Register(&PrintLogEntry);
    int result = Run(std::vector<std::string>(argv + 1, argv + argc));
    // Only a success is changed, so a usage error keeps its status 2.
    if (result == kExitSuccess && g_ErrorsLogged > 0)
        result = kExitFailure;
    // The hooks are taken out in reverse order and before the runtime is cleaned up.
    GetGlobalCallbacks().logHandlers.Unregister(&PrintLogEntry);
    SetPrintConsoleOverride(nullptr);
    RuntimeCleanup();
    return result;
}
