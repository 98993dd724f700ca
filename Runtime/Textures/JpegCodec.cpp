// JPEG decoding and encoding over libjpeg (API version 62 with libjpeg-turbo's extended colour
// spaces). libjpeg's default error exit ends the process; both directions replace it with a long
// jump back to the call that started the library work, which then cleans up and fails. The
// functions that set the jump point keep no object with a destructor alive across library calls.

#include "Runtime/Textures/ImageCodecs.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Textures/RasterImage.h"

#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

namespace JpegCodecDetail
{
// The source reads 64 KiB at a time; the buffer keeps room for the end-of-image marker that
// finishes a stream which ends early.
const size_t kSourceChunk = 65536;
const size_t kDestinationChunk = 65535;

struct ErrorManager
{
    jpeg_error_mgr library;
    jmp_buf recovery;
    void (*standardEmit)(j_common_ptr info, int level);
};

void PrintLibraryMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    PrintConsole("libjpeg: %s\n", text);
}

void ExitToRecovery(j_common_ptr info)
{
    (*info->err->output_message)(info);
    ErrorManager* errors = reinterpret_cast<ErrorManager*>(info->err);
    longjmp(errors->recovery, 1);
}

// The library fills the coefficients it has no data for and carries on with a warning; an image
// whose data ended (the source's own end-of-image marker reached inside a scan) is not the image
// its file claims, so those warnings end the decoding as errors do.
void EmitMessage(j_common_ptr info, int level)
{
    ErrorManager* errors = reinterpret_cast<ErrorManager*>(info->err);
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF))
        ExitToRecovery(info);
    errors->standardEmit(info, level);
}

void InstallErrorManager(ErrorManager& errors)
{
    jpeg_std_error(&errors.library);
    errors.library.error_exit = &ExitToRecovery;
    errors.library.output_message = &PrintLibraryMessage;
    errors.standardEmit = errors.library.emit_message;
    errors.library.emit_message = &EmitMessage;
}

// Each scan of a progressive stream is a pass over the blocks of its components, so a small file
// of hundreds of scans over a large image would hold the caller for seconds. Encoders write a few
// dozen scans at most, together a handful of passes over the image: the blocks all scans pass
// over may come to 16 passes over the whole image (and a floor that keeps small images free).
const int kMaxScans = 500;
const int kMaxPassesOverTheImage = 16;
const SInt64 kMinBlockBudget = SInt64(1) << 20;

struct ScanBudget
{
    jpeg_progress_mgr library; // first: the library hands the monitor this address
    int lastScan;
    SInt64 blocksSpent;
    SInt64 blockBudget;
};

SInt64 BlocksOf(const jpeg_component_info& component)
{
    return SInt64(component.width_in_blocks) * SInt64(component.height_in_blocks);
}

void LimitScans(j_common_ptr common)
{
    if (!common->is_decompressor)
        return;
    j_decompress_ptr info = reinterpret_cast<j_decompress_ptr>(common);
    ScanBudget* budget = reinterpret_cast<ScanBudget*>(info->progress);
    ErrorManager* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (info->input_scan_number > kMaxScans)
    {
        PrintConsole("libjpeg: the stream has more than %d scans\n", kMaxScans);
        longjmp(errors->recovery, 1);
    }
    if (info->input_scan_number == budget->lastScan || info->comps_in_scan <= 0)
        return;
    // A new scan: charge the blocks it passes over before any of them is decoded.
    budget->lastScan = info->input_scan_number;
    if (budget->blockBudget == 0)
    {
        SInt64 imageBlocks = 0;
        for (int i = 0; i < info->num_components; ++i)
            imageBlocks += BlocksOf(info->comp_info[i]);
        budget->blockBudget = std::max(kMinBlockBudget, imageBlocks * kMaxPassesOverTheImage);
    }
    for (int i = 0; i < info->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
        budget->blocksSpent += BlocksOf(*info->cur_comp_info[i]);
    if (budget->blocksSpent > budget->blockBudget)
    {
        PrintConsole("libjpeg: the stream's scans pass over more than %lld blocks by scan %d\n",
                     (long long)budget->blockBudget, info->input_scan_number);
        longjmp(errors->recovery, 1);
    }
}

struct SourceManager
{
    jpeg_source_mgr library;
    ImageDecoder* decoder;
    JOCTET buffer[kSourceChunk + 2];
};

void InitSource(j_decompress_ptr) {}

void TerminateSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info)
{
    SourceManager* source = reinterpret_cast<SourceManager*>(info->src);
    size_t count = source->decoder->ReadSource(source->buffer, kSourceChunk);
    if (count < kSourceChunk)
    {
        source->buffer[count++] = 0xFF;
        source->buffer[count++] = JPEG_EOI;
    }
    source->library.next_input_byte = source->buffer;
    source->library.bytes_in_buffer = count;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    SourceManager* source = reinterpret_cast<SourceManager*>(info->src);
    size_t remaining = size_t(count);
    while (remaining > source->library.bytes_in_buffer)
    {
        remaining -= source->library.bytes_in_buffer;
        FillInputBuffer(info);
    }
    source->library.next_input_byte += remaining;
    source->library.bytes_in_buffer -= remaining;
}

// The source lives in the library's permanent pool and is freed with the decompression object.
void InstallMemorySource(j_decompress_ptr info, ImageDecoder* decoder)
{
    SourceManager* source = static_cast<SourceManager*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(SourceManager)));
    source->decoder = decoder;
    source->library.init_source = &InitSource;
    source->library.fill_input_buffer = &FillInputBuffer;
    source->library.skip_input_data = &SkipInputData;
    source->library.resync_to_restart = &jpeg_resync_to_restart;
    source->library.term_source = &TerminateSource;
    info->src = &source->library;
    FillInputBuffer(info);
}

J_COLOR_SPACE OutputColorSpace(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatRGB24: return JCS_RGB;
        case kTexFormatRGBA32: return JCS_EXT_RGBA;
        case kTexFormatARGB32: return JCS_EXT_ARGB;
        case kTexFormatBGR24: return JCS_EXT_BGR;
        case kTexFormatBGRA32: return JCS_EXT_BGRA;
        default: return JCS_UNKNOWN;
    }
}
} // namespace JpegCodecDetail

struct JpegDecoder::State
{
    jpeg_decompress_struct info;
    JpegCodecDetail::ErrorManager errors;
    JpegCodecDetail::ScanBudget budget;
    bool created;
    UInt8* firstRow; // the first row, decoded before the target is asked
};

JpegDecoder::~JpegDecoder()
{
    Destroy();
}

void JpegDecoder::Destroy()
{
    if (m_State == nullptr)
        return;
    if (m_State->created)
        jpeg_destroy_decompress(&m_State->info);
    if (m_State->firstRow != nullptr)
        ORVEX_FREE(kMemTexture, m_State->firstRow);
    ORVEX_FREE(kMemTexture, m_State);
    m_State = nullptr;
}

void JpegDecoder::ReadHeader()
{
    using namespace JpegCodecDetail;
    Destroy();
    m_State = static_cast<State*>(ORVEX_MALLOC_NULL(kMemTexture, sizeof(State)));
    if (m_State == nullptr)
    {
        MarkFailed();
        return;
    }
    std::memset(static_cast<void*>(m_State), 0, sizeof(State));
    InstallErrorManager(m_State->errors);
    m_State->info.err = &m_State->errors.library;
    if (setjmp(m_State->errors.recovery))
    {
        Destroy();
        MarkFailed();
        return;
    }
    jpeg_CreateDecompress(&m_State->info, 62, sizeof(jpeg_decompress_struct));
    m_State->created = true;
    m_State->budget.library.progress_monitor = &LimitScans;
    m_State->info.progress = &m_State->budget.library;
    InstallMemorySource(&m_State->info, this);
    const int result = jpeg_read_header(&m_State->info, TRUE);
    if (result != JPEG_HEADER_OK || m_State->info.image_height == 0)
    {
        Destroy();
        MarkFailed();
        return;
    }
    m_Width = int(m_State->info.image_width);
    m_Height = int(m_State->info.image_height);
}

void JpegDecoder::Decode(TargetFunction target, void* context, bool flipVertically, TextureFormat format)
{
    using namespace JpegCodecDetail;
    if (m_Failed || m_State == nullptr)
        return;
    jpeg_decompress_struct& info = m_State->info;
    if (setjmp(m_State->errors.recovery))
    {
        Destroy();
        MarkFailed();
        return;
    }
    const J_COLOR_SPACE space = OutputColorSpace(format);
    if (space == JCS_UNKNOWN)
        ERREXIT(&info, JERR_CONVERSION_NOTIMPL);
    info.out_color_space = space;
    if (!jpeg_start_decompress(&info))
        ERREXIT(&info, JERR_CANT_SUSPEND);
    if (int(info.output_width) != m_Width || int(info.output_height) != m_Height ||
        info.output_components != GetBytesPerPixel(format))
        ERREXIT(&info, JERR_WIDTH_OVERFLOW);
    const size_t outputRowBytes = size_t(info.output_width) * size_t(info.output_components);

    // The first row decodes on its own before the image's memory is asked for: a file whose data
    // ends before it costs no more than one row.
    m_State->firstRow = static_cast<UInt8*>(ORVEX_MALLOC_NULL(kMemTexture, outputRowBytes));
    if (m_State->firstRow == nullptr)
        ERREXIT(&info, JERR_OUT_OF_MEMORY);
    JSAMPROW first = m_State->firstRow;
    if (jpeg_read_scanlines(&info, &first, 1) != 1)
        ERREXIT(&info, JERR_CANT_SUSPEND);
    void* pixels = nullptr;
    int rowBytes = 0;
    // The memory holds m_Width pixels of the format per row; nothing else may be written.
    if (!target(context, pixels, rowBytes) || pixels == nullptr || rowBytes < 0 || size_t(rowBytes) < outputRowBytes)
        ERREXIT(&info, JERR_OUT_OF_MEMORY);
    UInt8* base = static_cast<UInt8*>(pixels);
    auto rowAt = [&](JDIMENSION line) {
        const size_t row = flipVertically ? size_t(info.output_height - 1 - line) : size_t(line);
        return base + row * size_t(rowBytes);
    };
    std::memcpy(rowAt(0), m_State->firstRow, outputRowBytes);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = rowAt(info.output_scanline);
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            ERREXIT(&info, JERR_CANT_SUSPEND);
    }
    jpeg_finish_decompress(&info);
    Destroy();
}

namespace JpegCodecDetail
{
struct DestinationManager
{
    jpeg_destination_mgr library;
    dynamic_array<UInt8>* out;
    AppendBytesFunction append;
    JOCTET* buffer;
    size_t remainder;
};

void InitDestination(j_compress_ptr info)
{
    DestinationManager* destination = reinterpret_cast<DestinationManager*>(info->dest);
    destination->library.next_output_byte = destination->buffer;
    destination->library.free_in_buffer = kDestinationChunk;
}

// Appending may run out of memory; that becomes a library error like any other.
void AppendChunk(j_compress_ptr info, DestinationManager* destination, size_t count)
{
    bool appended = true;
    try
    {
        destination->append(*destination->out, destination->buffer, count);
    }
    catch (const std::bad_alloc&)
    {
        appended = false;
    }
    if (!appended)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
}

boolean EmptyOutputBuffer(j_compress_ptr info)
{
    DestinationManager* destination = reinterpret_cast<DestinationManager*>(info->dest);
    AppendChunk(info, destination, kDestinationChunk);
    destination->library.next_output_byte = destination->buffer;
    destination->library.free_in_buffer = kDestinationChunk;
    return TRUE;
}

void TerminateDestination(j_compress_ptr info)
{
    DestinationManager* destination = reinterpret_cast<DestinationManager*>(info->dest);
    destination->remainder = kDestinationChunk - destination->library.free_in_buffer;
}

struct Compression
{
    jpeg_compress_struct info;
    ErrorManager errors;
    DestinationManager destination;
};

// Every library call of an encode behind one recovery point; the caller destroys the object.
bool CompressRows(Compression& c, const UInt8* pixels, int width, int height, int rowBytes, int quality)
{
    if (setjmp(c.errors.recovery))
        return false;
    jpeg_CreateCompress(&c.info, 62, sizeof(jpeg_compress_struct));
    c.info.dest = &c.destination.library;
    c.info.image_width = JDIMENSION(width);
    c.info.image_height = JDIMENSION(height);
    c.info.input_components = 3;
    c.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, quality, FALSE);
    jpeg_start_compress(&c.info, TRUE);
    for (int y = height - 1; y >= 0; --y)
    {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(y) * size_t(rowBytes));
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    jpeg_finish_compress(&c.info);
    AppendChunk(&c.info, &c.destination, c.destination.remainder);
    return true;
}
} // namespace JpegCodecDetail

bool WriteJPGToMemory(const UInt8* pixels, int width, int height, int rowBytes, int quality, dynamic_array<UInt8>& out,
                      AppendBytesFunction append)
{
    using namespace JpegCodecDetail;
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    Compression* c = static_cast<Compression*>(ORVEX_MALLOC_NULL(kMemTexture, sizeof(Compression)));
    JOCTET* buffer = static_cast<JOCTET*>(ORVEX_MALLOC_NULL(kMemMallocFree, kDestinationChunk));
    bool written = false;
    if (c != nullptr && buffer != nullptr)
    {
        std::memset(static_cast<void*>(c), 0, sizeof(Compression));
        InstallErrorManager(c->errors);
        c->info.err = &c->errors.library;
        c->destination.library.init_destination = &InitDestination;
        c->destination.library.empty_output_buffer = &EmptyOutputBuffer;
        c->destination.library.term_destination = &TerminateDestination;
        c->destination.out = &out;
        c->destination.append = append;
        c->destination.buffer = buffer;
        written = CompressRows(*c, pixels, width, height, rowBytes, quality);
        jpeg_destroy_compress(&c->info);
    }
    if (buffer != nullptr)
        ORVEX_FREE(kMemMallocFree, buffer);
    if (c != nullptr)
        ORVEX_FREE(kMemTexture, c);
    return written;
}

bool EncodeImageToJPG(const RasterView& image, dynamic_array<UInt8>& out, int quality)
{
    if (image.IsEmpty())
        return false;
    RasterImage converted;
    const RasterView* source = &image;
    if (image.GetFormat() != kTexFormatRGB24)
    {
        converted.Reformat(image.GetWidth(), image.GetHeight(), kTexFormatRGB24, true);
        if (converted.IsEmpty())
            return false;
        BlitImage(converted, image, false, kBlitCopy);
        source = &converted;
    }
    const size_t before = out.size();
    const bool written = WriteJPGToMemory(source->GetPixels(), source->GetWidth(), source->GetHeight(),
                                          source->GetRowBytes(), quality, out, &AppendBytes);
    return written && out.size() > before;
}
