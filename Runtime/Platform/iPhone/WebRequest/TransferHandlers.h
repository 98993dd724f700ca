#pragma once
// How a web request moves its body out (upload handlers) and its response in (download handlers),
// and what it knows of the HTTP status. Handlers are reference-counted (atomically) and live under
// the label WebRequest. A download handler is written by the transfer thread and read by others:
// its size, expected size and completion are published atomically; its bytes are read only under
// the owner's partial-data lock or once the download is complete.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <atomic>
#include <string>

class UploadHandler
{
public:
    UploadHandler() = default;
    virtual ~UploadHandler() = default;
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;

    void Retain() { m_References.fetch_add(1); }
    // The last release destroys the handler.
    void Release();

    virtual void Reset() = 0;
    // Copies up to elementSize * count bytes from the read position: the number copied, 0 at the
    // end, -1 when the handler holds no data.
    virtual SInt32 Read(void* destination, UInt32 elementSize, UInt32 count) = 0;
    virtual UInt32 GetRemaining() const = 0;
    virtual const UInt8* GetData() const = 0;
    virtual UInt32 GetPosition() const = 0;
    virtual float GetProgress() const = 0;
    // The transport has written this many body bytes so far.
    virtual void OnBytesSent(UInt64) {}

private:
    std::atomic<int> m_References{1};
};

// A body held as a private copy (alignment 16).
class UploadHandlerRaw : public UploadHandler
{
public:
    // No data for a null pointer or a length of 0.
    UploadHandlerRaw(const void* data, UInt32 length);
    ~UploadHandlerRaw() override;

    void Reset() override { m_Position = 0; }
    SInt32 Read(void* destination, UInt32 elementSize, UInt32 count) override;
    UInt32 GetRemaining() const override { return m_Position > m_Length ? 0 : m_Length - m_Position; }
    const UInt8* GetData() const override { return m_Data; }
    UInt32 GetPosition() const override { return m_Position; }
    // position / length; 1 for a length of 0.
    float GetProgress() const override;
    UInt32 GetLength() const { return m_Length; }

private:
    UInt8* m_Data = nullptr;
    UInt32 m_Length = 0;
    UInt32 m_Position = 0;
};

class DownloadHandler
{
public:
    DownloadHandler() = default;
    virtual ~DownloadHandler() = default;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    void Retain() { m_References.fetch_add(1); }
    void Release();

    // The number of bytes taken: less than length when the body would grow beyond the maximum.
    virtual UInt32 ReceiveData(const void* bytes, UInt32 length) = 0;
    // The length the server announced (0: none).
    virtual void ReceiveContentLength(UInt32 length) = 0;
    virtual void CompleteContent() { m_Complete = true; }
    virtual const UInt8* GetData() const = 0;
    virtual UInt32 GetExpectedSize() const = 0;
    virtual UInt32 GetSize() const = 0;
    virtual float GetProgress() const = 0;
    // Why the last ReceiveData took less than it was given, as a message.
    virtual std::string GetRefusalText() const { return std::string(); }
    // The most the body may hold (none of its own: all).
    virtual UInt32 GetMaxBodySize() const { return 0xFFFFFFFFu; }

    bool IsComplete() const { return m_Complete.load(); }
    UInt32 GetTotalReceived() const { return m_TotalReceived.load(); }

protected:
    std::atomic<bool> m_Complete{false};
    std::atomic<UInt32> m_TotalReceived{0};

private:
    std::atomic<int> m_References{1};
};

// Keeps the body in memory, in one run of bytes. The buffer takes address space for its maximum
// body size at the first byte but memory only for the pages the bytes fill, so it grows in place:
// no growth copies the body, and a body never holds much more than its bytes (a step of
// kGrowthStep at most). An announced length counts room up to a cap (a server cannot make the
// request count more than that before it sends the bytes); beyond that the room grows as bytes
// arrive, up to the maximum body size, and as long as the room of every live buffer stays within
// the maximum total (GetWebRequestMaxTotalBodySize). A completed body gives its unused room back.
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    // At most this much is counted ahead of the bytes.
    static const UInt32 kMaxReservation = 1u << 20;
    // The room grows by this much at a time (a whole number of pages).
    static const UInt32 kGrowthStep = 64u << 10;

    explicit DownloadHandlerBuffer(UInt32 maxBodySize);
    ~DownloadHandlerBuffer() override;

    UInt32 ReceiveData(const void* bytes, UInt32 length) override;
    void ReceiveContentLength(UInt32 length) override;
    void CompleteContent() override;
    const UInt8* GetData() const override { return m_Data; }
    UInt32 GetExpectedSize() const override { return m_Expected.load(); }
    UInt32 GetSize() const override { return m_Size.load(); }
    // 1 once complete; else size / announced length; 0.5 while no length was announced.
    float GetProgress() const override;
    UInt32 GetMaxBodySize() const override { return m_MaxBodySize; }
    // The room counted in the total for this body.
    size_t GetReserved() const { return m_Counted; }
    std::string GetRefusalText() const override;

private:
    enum Refusal
    {
        kNotRefused,
        kRefusedBodySize,
        kRefusedTotal,
    };
    // Makes room for capacity bytes, counted against the total of every live buffer.
    bool Grow(size_t capacity);

    // The address space of the maximum body size (null until the first room is made).
    UInt8* m_Data = nullptr;
    size_t m_Mapped = 0;
    // Room counted in the total; the bytes received are within it.
    size_t m_Counted = 0;
    Refusal m_Refusal = kNotRefused;
    std::atomic<UInt32> m_Size{0};
    std::atomic<UInt32> m_Expected{0};
    UInt32 m_MaxBodySize;
};

// The HTTP status of a transfer.
class StatusHelper
{
public:
    virtual ~StatusHelper() = default;
    virtual SInt32 GetStatusCode() const { return m_StatusCode.load(); }
    virtual int SetStatusCode(SInt32 code)
    {
        m_StatusCode = code;
        return 0;
    }
    // 400 and above.
    virtual bool IsError() const { return GetStatusCode() >= 400; }
    // False for 100, 101 and the redirects.
    virtual bool IsFinal() const;
    // 300 to 307 except 304 and 306 (308 is not one).
    virtual bool IsRedirect() const;

private:
    std::atomic<SInt32> m_StatusCode{0};
};

// The largest response body a web request keeps; a larger one ends the request with an error.
// 256 MiB unless set.
UInt32 GetWebRequestMaxBodySize();
void SetWebRequestMaxBodySize(UInt32 bytes);
// The most room the response bodies of all live web requests may take together; a request whose
// body would take the total beyond it ends with an error. 512 MiB (two bodies of the largest size)
// unless set.
UInt32 GetWebRequestMaxTotalBodySize();
void SetWebRequestMaxTotalBodySize(UInt32 bytes);
// The room the response bodies of the live web requests take now.
size_t GetWebRequestBodyBytesInUse();
