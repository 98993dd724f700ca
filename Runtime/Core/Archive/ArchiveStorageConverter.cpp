#include "Runtime/Core/Archive/ArchiveStorageConverter.h"

#include "Runtime/Core/Archive/ArchiveInput.h"
#include "Runtime/Core/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/IFileAdapter.h"
#include "Runtime/Core/Files/MemoryFile.h"
#include "Runtime/Core/Files/RingBufferMemoryFileData.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <algorithm>

namespace ArchiveStorageConverterDetail
{
const UInt64 kInputBlockSize = 65536;
// A blocking Feed stays at most this far ahead of the processing (the input ring's limit of seven
// blocks), less one block that may be partly consumed.
const UInt64 kInputWindow = 6 * kInputBlockSize;
// The header is not looked at before this much input has come.
const UInt64 kMinimumHeaderInput = 12;
const UInt64 kCopyPieceSize = 0x8000;
const int kLevel = 1;
}

ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded)
    : m_Listener(listener), m_InputTotal(0), m_Consumed(0), m_Reader(nullptr), m_Required(0), m_Processed(0), m_End(0),
      m_HeaderRead(false), m_DirectoryReported(false), m_CopyOutput(nullptr), m_Writer(nullptr), m_ChunkSize(0),
      m_Threaded(threaded), m_Failed(false), m_Stopping(false), m_Abandoned(false)
{
    using namespace ArchiveStorageConverterDetail;
    m_InputData = ORVEX_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile, kInputBlockSize);
    m_InputFile = ORVEX_NEW(MemoryFile, kMemFile)(kMemFile, m_InputData, kFilePermissionRead);
    m_InputEntry = ORVEX_NEW(FileEntryData, kMemFile)();
    CreateFileEntryForFile(*m_InputEntry, kMemFile, m_InputFile, false);
}

ArchiveStorageConverter::~ArchiveStorageConverter()
{
    m_Abandoned = true;
    StopWorker();
    ORVEX_DELETE(m_CopyOutput, kMemFile);
    ORVEX_DELETE(m_Writer, kMemFile);
    if (m_Reader != nullptr)
    {
        m_Reader->SetStopFlag(nullptr);
        m_Reader->Close();
        m_Reader->Release();
    }
    ORVEX_DELETE(m_InputEntry, kMemFile);
    ORVEX_DELETE(m_InputFile, kMemFile);
    m_InputData->ReleaseReference();
}

void ArchiveStorageConverter::SetPriority(int priority)
{
    m_Worker.SetPriority(priority);
}

void ArchiveStorageConverter::StopWorker()
{
    if (!m_Worker.IsRunning())
        return;
    m_Stopping = true;
    m_Worker.SignalQuit();
    m_InputArrived.Signal();
    m_Worker.WaitForExit();
    m_Stopping = false;
}

void ArchiveStorageConverter::DropInput()
{
    // Nothing will consume the input any more: a Feed waiting for room must not wait for ever.
    m_InputData->SetBlocking(false);
    m_InputData->ReleaseBefore(~UInt64(0));
}

void ArchiveStorageConverter::Fail()
{
    m_Failed = true;
    DropInput();
}

int ArchiveStorageConverter::Feed(const void* bytes, size_t count)
{
    using namespace ArchiveStorageConverterDetail;
    if (m_Failed)
        return kStepFailed;
    if (!m_Threaded)
    {
        if (!AppendInput(bytes, count))
            return kStepFailed;
        return ProcessStep();
    }

    if (!m_Worker.IsRunning() && !m_Worker.Run(&WorkerLoop, this))
    {
        Fail();
        return kStepFailed;
    }
    // The input may make this Feed wait for the worker to consume some of it. So the worker hears
    // of every byte before any wait: the bytes go in one input block at a time, each announced at
    // once; a write then only waits before its first byte, when all it waits for is known.
    const UInt8* data = static_cast<const UInt8*>(bytes);
    while (count > 0)
    {
        const size_t piece = size_t(std::min<UInt64>(count, kInputBlockSize - m_InputTotal % kInputBlockSize));
        if (!AppendInput(data, piece))
            return kStepFailed;
        m_InputArrived.Signal();
        if (m_Failed)
            return kStepFailed;
        data += piece;
        count -= piece;
    }
    return kStepFinished;
}

bool ArchiveStorageConverter::AppendInput(const void* bytes, size_t count)
{
    const UInt64 at = m_InputTotal;
    const UInt64 written = m_InputData->Write(at, count, bytes);
    m_InputTotal = at + written;
    return written == count;
}

void* ArchiveStorageConverter::WorkerLoop(void* data)
{
    ArchiveStorageConverter& self = *static_cast<ArchiveStorageConverter*>(data);
    while (!self.m_Worker.IsQuitSignaled())
    {
        if (self.ProcessStep() == kStepFailed)
            break;
        // Finished or short of input: nothing to do until Feed brings more (or Finish stops us).
        self.m_InputArrived.WaitForSignal();
    }
    return nullptr;
}

int ArchiveStorageConverter::ReadHeader()
{
    using namespace ArchiveStorageConverterDetail;
    while (m_Required == 0)
    {
        if (m_InputTotal <= kMinimumHeaderInput)
            return kStepNeedsInput;
        FileAccessor input;
        if (!input.Open(*m_InputEntry, kFilePermissionRead))
            return kStepFailed;
        ArchiveInput archive(input, 0);
        ArchiveDescription description;
        const int result = ReadArchiveHeader(archive, description);
        if (result != kArchiveOK)
            return result;
        m_Required = ArchiveBytesNeededForDirectory(description.header);
        // Blocks info at the end of an archive of unknown size: it can never be found.
        if (m_Required == 0)
            return kStepNeedsInput;
    }
    if (m_InputTotal < m_Required)
        return kStepNeedsInput;

    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    const int result = reader->Open(*m_InputEntry, 0);
    if (result != kArchiveOK)
    {
        reader->Release();
        return result;
    }
    reader->SetStopFlag(&m_Abandoned);
    m_Reader = reader;
    m_Processed = 0;
    m_End = reader->GetStreamSize();
    m_HeaderRead = true;
    return kStepFinished;
}

int ArchiveStorageConverter::ProcessStep()
{
    const int result = Process();
    if (result == kStepFailed)
        Fail();
    else if (result == kStepFinished)
        DropInput(); // anything fed after the archive's end is not needed
    return result;
}

int ArchiveStorageConverter::Process()
{
    using namespace ArchiveStorageConverterDetail;
    if (!m_HeaderRead)
    {
        const int result = ReadHeader();
        if (result != kStepFinished)
            return result;
        if (!m_Listener->HeaderReady(*this, *m_Reader))
            return kStepFailed;
        if (m_CopyOutput == nullptr && m_Writer == nullptr)
            return kStepFailed;

        // From now on a Feed waits while the input is far ahead of the processing, unless a
        // recompression needs a block whose compressed bytes do not fit that window all at once:
        // then it keeps accepting input, or the two would wait for each other.
        UInt64 largestWholeBlock = 0;
        if (m_Writer != nullptr)
        {
            for (const ArchiveBlock& block : m_Reader->GetBlocksInfo().blocks)
            {
                if (!block.IsStreamed() && block.GetCompressionType() != kCompressionNone &&
                    block.compressedSize != block.uncompressedSize)
                    largestWholeBlock = std::max<UInt64>(largestWholeBlock, block.compressedSize);
            }
        }
        if (m_Threaded && largestWholeBlock <= kInputWindow)
            m_InputData->SetBlocking(true);
    }

    if (!ReportDirectory())
        return kStepFailed;
    if (m_CopyOutput != nullptr)
        return CopyBytes();
    if (m_Writer != nullptr)
        return Recompress();
    return kStepFailed;
}

bool ArchiveStorageConverter::ReportDirectory()
{
    if (!m_Reader->IsDirectoryReady() || m_DirectoryReported)
        return true;
    m_DirectoryReported = true;
    return m_Listener->DirectoryReady(*this, *m_Reader);
}

int ArchiveStorageConverter::CopyBytes()
{
    using namespace ArchiveStorageConverterDetail;
    m_Buffer.resize_uninitialized(size_t(kCopyPieceSize));
    while (m_Processed < m_End)
    {
        if (m_Stopping)
            return kStepNeedsInput;
        const UInt64 count =
            m_InputData->Read(m_Processed, std::min(kCopyPieceSize, m_End - m_Processed), m_Buffer.data());
        if (count == 0)
            return kStepNeedsInput;
        UInt64 written = 0;
        if (!m_CopyOutput->Write(count, m_Buffer.data(), &written) || written != count)
            return kStepFailed;
        m_Processed += count;
        m_Consumed = m_Processed;
        m_InputData->ReleaseBefore(m_Consumed);
    }
    return kStepFinished;
}

int ArchiveStorageConverter::Recompress()
{
    m_Buffer.resize_uninitialized(m_ChunkSize);
    while (m_Processed < m_End)
    {
        if (m_Stopping)
            return kStepNeedsInput;
        // Reads stop at block ends, so that the input of one block is dropped before the next one
        // is needed; they start only once the input holds what the block needs.
        UInt64 from, to;
        m_Reader->GetInputNeeded(m_Processed, from, to);
        if (m_InputTotal < to)
            return kStepNeedsInput;
        const UInt64 count = std::min<UInt64>(m_ChunkSize, m_Reader->GetBlockEnd(m_Processed) - m_Processed);
        UInt64 read = 0;
        if (!m_Reader->Read(m_Processed, count, m_Buffer.data(), &read))
            return kStepFailed;
        if (read == 0)
            return kStepNeedsInput;
        // An older stream's directory is complete once its file table has been read.
        if (!ReportDirectory() || !m_Writer->AddData(m_Buffer.data(), size_t(read)))
            return kStepFailed;
        m_Processed += read;
        // Only what has been decoded is consumed: the rest of a block read in part stays.
        m_Reader->GetInputNeeded(m_Processed, from, to);
        m_Consumed = from;
        m_InputData->ReleaseBefore(m_Consumed);
    }
    return kStepFinished;
}

bool ArchiveStorageConverter::OpenOutput(const char* path, int compressionType, UInt32 chunkSize)
{
    if (m_CopyOutput != nullptr || m_Writer != nullptr || m_Reader == nullptr)
        return false;

    // Blocks stay as they are when the target reads them in place; streams of unknown length are
    // rewritten, as a copy would not know where the archive ends.
    bool recompress = m_Reader->GetHeader().totalSize == 0;
    for (const ArchiveBlock& block : m_Reader->GetBlocksInfo().blocks)
    {
        const int type = block.GetCompressionType();
        if (block.IsStreamed() && type != kCompressionNone)
            recompress = true;
        else if (compressionType == kCompressionLz4 ? type == kCompressionLzma || type > kCompressionLz4HC
                                                    : type != compressionType)
            recompress = true;
    }

    if (recompress)
    {
        using ArchiveStorageConverterDetail::kLevel;
        m_Writer = ORVEX_NEW(ArchiveStorageWriter, kMemFile)();
        m_ChunkSize =
            compressionType != kCompressionNone ? chunkSize : UInt32(ArchiveStorageConverterDetail::kCopyPieceSize);
        const bool begun =
            m_Writer->Begin(path, false, false) &&
            (compressionType != kCompressionNone ? m_Writer->BeginChunkedBlock(compressionType, kLevel, int(chunkSize))
                                                 : m_Writer->BeginStreamedBlock(kCompressionNone, kLevel));
        if (!begun)
        {
            ORVEX_DELETE(m_Writer, kMemFile);
            m_Writer = nullptr;
        }
        return begun;
    }

    m_CopyOutput = ORVEX_NEW(FileAccessor, kMemFile)();
    if (!m_CopyOutput->Open(path, kFilePermissionWrite))
    {
        ErrorString(FormatString("Unable to open archive file for writing: '%s'", path));
        ORVEX_DELETE(m_CopyOutput, kMemFile);
        m_CopyOutput = nullptr;
        return false;
    }
    m_End = m_Reader->GetHeader().totalSize;
    return true;
}

bool ArchiveStorageConverter::Finish(UInt32* crc)
{
    StopWorker();
    if (m_Failed || ProcessStep() != kStepFinished)
        return false;
    if (m_CopyOutput != nullptr)
    {
        if (!m_CopyOutput->Close())
        {
            ErrorString("Failed to close archive file after conversion");
            return false;
        }
        if (crc != nullptr)
            *crc = 0;
        return true;
    }
    if (!m_Reader->IsDirectoryReady())
        return false;
    // A node the writer refuses (a path twice, overlapping ranges) fails the conversion: the
    // stored archive would lack it.
    for (const ArchiveNode& node : m_Reader->GetNodes())
    {
        if (!m_Writer->AddNode(node.path.c_str(), node.flags, node.offset, node.size))
            return false;
    }
    return m_Writer->Finish(crc);
}

float ArchiveStorageConverter::Progress() const
{
    const UInt64 end = m_End;
    return m_HeaderRead && end != 0 ? float(double(m_Processed) / double(end)) : 0.0f;
}

UInt64 ArchiveStorageConverter::DataSize() const
{
    return m_HeaderRead ? UInt64(m_End) : 0;
}

UInt64 ArchiveStorageConverter::EstimatedArchiveSize() const
{
    if (!m_HeaderRead)
        return 0;
    const UInt64 blocksInfo =
        kArchiveBlocksInfoFixedSize + UInt64(kArchiveBlockRecordSize) * m_Reader->GetBlocksInfo().blocks.size();
    const UInt64 directory = m_Reader->IsDirectoryReady() ? ArchiveDirectorySize(m_Reader->GetNodes()) : 4;
    return m_End + ArchiveHeaderSize(m_Reader->GetHeader()) + blocksInfo + directory;
}

const dynamic_array<ArchiveNode>* ArchiveStorageConverter::Nodes() const
{
    return m_HeaderRead && m_Reader->IsDirectoryReady() ? &m_Reader->GetNodes() : nullptr;
}
