#pragma once
// Stores an archive that arrives as a growing byte stream (a download) while it arrives: parses it
// as soon as its header, blocks info and directory are in, asks the listener where to write it,
// then copies it byte for byte when its blocks can stay as they are, or recompresses it through an
// ArchiveStorageWriter. Processing runs inside Feed, or on a worker thread that Feed starts and
// wakes; with a worker, Feed waits while the unprocessed input fills its window. The worker stops
// between pieces of its work when it is told to (Finish goes on with the rest itself); a converter
// that goes away stops it within one slice of a block's decoding, whatever input is still queued.
//   ArchiveStorageConverter converter(&listener, true);
//   while (download) converter.Feed(bytes, count);   // -1: give up
//   converter.Finish(&crc);

#include "Platform/Posix/Semaphore.h"
#include "Runtime/Core/Archive/ArchiveFormat.h"
#include "Runtime/Core/Kernel/Threads/Thread.h"

#include <atomic>

class ArchiveStorageConverter;
class ArchiveStorageReader;
class ArchiveStorageWriter;
class FileAccessor;
class FileEntryData;
class MemoryFile;
class RingBufferMemoryFileData;

class IArchiveStorageConverterListener
{
public:
    virtual ~IArchiveStorageConverterListener() = default;
    // The header and blocks info (and the directory where the layout has it there) are read: the
    // listener calls OpenOutput. False aborts the conversion.
    virtual bool HeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
    // The node list is complete. False aborts the conversion.
    virtual bool DirectoryReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
};

class ArchiveStorageConverter
{
public:
    ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded);
    // Stops the worker and closes everything.
    ~ArchiveStorageConverter();
    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;

    // The worker thread's priority (ThreadPriority).
    void SetPriority(int priority);

    // Takes the next bytes of the archive. 0 accepted (without a worker: processing finished),
    // 1 more input needed (without a worker), -1 the conversion failed; a failure is final.
    int Feed(const void* bytes, size_t count);

    // Called by the listener from HeaderReady: where and how to store the archive. Blocks that do
    // not suit the compression type (0 stored, 2 LZ4) are recompressed in chunks of chunkSize.
    bool OpenOutput(const char* path, int compressionType, UInt32 chunkSize);

    // Processes what is left; false unless the whole archive has been fed and stored. crc is 0 for a
    // byte copy, else the CRC-32 of the uncompressed data.
    bool Finish(UInt32* crc);

    // processed / end once the header is read, else 0.
    float Progress() const;
    // Bytes the processing goes through once the header is read (the archive for a copy, its
    // uncompressed data for a recompression), else 0.
    UInt64 DataSize() const;
    // Processed bytes plus header, blocks info and directory once the header is read, else 0.
    UInt64 EstimatedArchiveSize() const;
    // The archive's nodes once its directory is complete, else null.
    const dynamic_array<ArchiveNode>* Nodes() const;

private:
    enum StepResult
    {
        kStepFinished = 0,
        kStepNeedsInput = 1,
        kStepFailed = -1,
    };

    // One processing step; failing fails the conversion for good.
    int ProcessStep();
    int Process();
    int ReadHeader();
    // Tells the listener once the directory is complete; false when it aborts.
    bool ReportDirectory();
    int CopyBytes();
    int Recompress();
    // Appends to the input; false when not all of it could be taken.
    bool AppendInput(const void* bytes, size_t count);
    void DropInput();
    void Fail();
    void StopWorker();
    static void* WorkerLoop(void* converter);

    IArchiveStorageConverterListener* m_Listener;
    RingBufferMemoryFileData* m_InputData;
    MemoryFile* m_InputFile;
    FileEntryData* m_InputEntry; // over m_InputFile
    std::atomic<UInt64> m_InputTotal;
    UInt64 m_Consumed;
    ArchiveStorageReader* m_Reader;
    UInt64 m_Required;
    std::atomic<UInt64> m_Processed;
    std::atomic<UInt64> m_End;
    std::atomic<bool> m_HeaderRead;
    bool m_DirectoryReported;
    FileAccessor* m_CopyOutput;
    ArchiveStorageWriter* m_Writer;
    dynamic_array<UInt8> m_Buffer{kMemFile};
    UInt32 m_ChunkSize;

    Thread m_Worker;
    Semaphore m_InputArrived; // Feed wakes the worker waiting for input
    bool m_Threaded;
    std::atomic<bool> m_Failed;
    std::atomic<bool> m_Stopping;  // the worker leaves at the next piece
    std::atomic<bool> m_Abandoned; // the converter goes: a block's decoding stops too
};
