#include "Scripts/Engine/Web/OrvexEngineWWWBindings.h"

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/YieldInstructionWait.h"
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"
#include "Runtime/Platform/iPhone/WebRequest/WebForm.h"
#include "Runtime/TextureAssets/ImageLoading.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace orvex_engine_www_bindings
{
// The request of a script WWW; a disposed one raises.
WWW* GetRequest(Kestro::Object* self)
{
    void* record = self != nullptr ? static_cast<ScriptingRecordWrapper*>(self)->m_NativeRecord.m_Value : nullptr;
    if (record == nullptr)
        RaiseNullReferenceException("WWW class has already been disposed.");
    return static_cast<WWW*>(record);
}

std::string_view ByteView(Kestro::Array* bytes)
{
    if (bytes == nullptr || bytes->GetLength() == 0)
        return {};
    return {static_cast<const char*>(bytes->GetElementAddress(0, 1)), static_cast<size_t>(bytes->GetLength())};
}

Kestro::Array* NewByteArray(std::string_view bytes)
{
    Kestro::ArrayRef<std::uint8_t> array = Kestro::ArrayRef<std::uint8_t>::New(static_cast<std::int32_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(array.Data(), bytes.data(), bytes.size());
    return array.Get();
}

std::string ElementText(Kestro::Array* strings, std::int32_t index)
{
    Kestro::String* text = *static_cast<Kestro::String**>(strings->GetElementAddress(index, sizeof(Kestro::String*)));
    return text != nullptr ? text->ToUTF8() : std::string();
}

void WWW_InitWWWMaxBodySize(Kestro::Object* self, Kestro::String* url, std::int32_t maxBodySize)
{
    const std::string urlText = url != nullptr ? url->ToUTF8() : std::string();
    if (void* previous = TakeNativeRecord(self))
        static_cast<WWW*>(previous)->Release();
    static_cast<ScriptingRecordWrapper*>(self)->m_NativeRecord.m_Value = WWW::Create(
        urlText.c_str(), nullptr, -1, WWWHeaders(), WWWBundleRequest(), UInt32(std::max<std::int32_t>(maxBodySize, 1)));
}

void WWW_InitWWW(Kestro::Object* self, Kestro::String* url, Kestro::Array* postData, Kestro::Array* headers)
{
    // Name, value, name, value: a later pair replaces an earlier one of the same name, and an odd
    // last element is left out.
    WWWHeaders headerMap;
    if (headers != nullptr)
        for (std::int32_t i = 0; i + 1 < headers->GetLength(); i += 2)
            headerMap[ElementText(headers, i)] = ElementText(headers, i + 1);
    const std::string urlText = url != nullptr ? url->ToUTF8() : std::string();
    const void* body = postData != nullptr && postData->GetLength() > 0 ? postData->GetElementAddress(0, 1) : nullptr;
    const SInt32 bodyLength = postData != nullptr ? postData->GetLength() : -1;
    // A request replaced by a second construction must not leak.
    if (void* previous = TakeNativeRecord(self))
        static_cast<WWW*>(previous)->Release();
    static_cast<ScriptingRecordWrapper*>(self)->m_NativeRecord.m_Value =
        WWW::Create(urlText.c_str(), body, bodyLength, headerMap);
}

void ReleaseRequest(void* record)
{
    static_cast<WWW*>(record)->Release();
}

void WWW_DestroyWWW(Kestro::Object* self, bool cancel)
{
    WWW* request = static_cast<WWW*>(TakeNativeRecord(self));
    if (request == nullptr)
        return;
    if (cancel)
    {
        // Dispose, on the main thread.
        request->Cancel();
        request->Release();
    }
    else
    {
        // The finaliser, on the finaliser thread: the main thread may be reading the request (a
        // coroutine's wait holds its own reference), so the release runs there.
        ReleaseNativeRecordOnMainThread(&ReleaseRequest, request);
    }
}

bool WWW_get_isDone(Kestro::Object* self)
{
    return GetRequest(self)->IsDone();
}

Kestro::String* WWW_get_error(Kestro::Object* self)
{
    const char* error = GetRequest(self)->GetError();
    return error != nullptr ? Kestro::String::New(error) : nullptr;
}

Kestro::String* WWW_get_url(Kestro::Object* self)
{
    return Kestro::String::New(GetRequest(self)->GetUrl());
}

float WWW_get_progress(Kestro::Object* self)
{
    return GetRequest(self)->GetProgress();
}

float WWW_get_uploadProgress(Kestro::Object* self)
{
    return GetRequest(self)->GetUploadProgress();
}

Kestro::String* WWW_get_responseHeadersString(Kestro::Object* self)
{
    return Kestro::String::New(GetRequest(self)->GetResponseHeaders());
}

Kestro::Array* WWW_get_bytes(Kestro::Object* self)
{
    WWW* request = GetRequest(self);
    if (request->GetError() == nullptr && !request->IsDownloadComplete())
        return NewByteArray({});
    // A failed transfer keeps what arrived. The bytes are copied once, straight into the script
    // array, under the lock that keeps a late writer out (released also when the allocation
    // raises).
    struct PartialDataLock
    {
        explicit PartialDataLock(WWW* locked) : request(locked) { request->LockPartialData(); }
        ~PartialDataLock() { request->UnlockPartialData(); }
        WWW* request;
    } lock(request);
    const UInt8* data = request->GetData();
    return NewByteArray(data != nullptr ? std::string_view(reinterpret_cast<const char*>(data), request->GetSize())
                                        : std::string_view());
}

// A new texture of the downloaded image; before the download is complete, the placeholder image.
// The image is decoded straight from the request's buffer, which no longer changes once the
// download is complete.
ScriptingObjectPtr WWW_GetTexture(Kestro::Object* self, bool markNonReadable)
{
    WWW* request = GetRequest(self);
    Texture2D* texture = Texture2D::CreateFromCode(kPostLoadCreatedFromCode, kMemBaseObject);
    if (request->IsDownloadComplete())
        texture->LoadImage(request->GetData(), request->GetSize(), 0, markNonReadable);
    else
        texture->LoadImage(nullptr, 0, 0, markNonReadable);
    return GetScriptingWrapper(texture);
}

// Decodes the downloaded image into the script's texture; nothing before the download is
// complete (so a null texture raises only then).
void WWW_LoadImageIntoTexture(Kestro::Object* self, ScriptingObjectPtr target)
{
    WWW* request = GetRequest(self);
    if (!request->IsDownloadComplete())
        return;
    Texture2D& texture = *ScriptingReference<Texture2D>::GetNative(target);
    texture.LoadImage(request->GetData(), request->GetSize(), GetScriptImageCompressionRequest(texture), false);
}

// Name, value, name, value of the parsed header text (names upper-cased, status under "STATUS").
Kestro::Array* WWW_ParseHeaderPairs(Kestro::String* text)
{
    const std::map<std::string, std::string> headers =
        ParseHeaderText(text != nullptr ? text->ToUTF8() : std::string());
    Kestro::ArrayRef<Kestro::String*> pairs =
        Kestro::ArrayRef<Kestro::String*>::New(static_cast<std::int32_t>(headers.size() * 2));
    std::int32_t index = 0;
    for (const auto& [name, value] : headers)
    {
        pairs.SetAt(index++, Kestro::String::New(name));
        pairs.SetAt(index++, Kestro::String::New(value));
    }
    return pairs.Get();
}

Kestro::String* WWW_CharsetFromContentType(Kestro::String* contentType)
{
    return Kestro::String::New(CharsetFromContentType(contentType != nullptr ? contentType->ToUTF8() : std::string()));
}

Kestro::Array* WebEscaper_EncodeForURL(Kestro::Array* bytes)
{
    return NewByteArray(WebEscaper::EncodeForURL(ByteView(bytes)));
}

Kestro::Array* WebEscaper_DecodeForURL(Kestro::Array* bytes)
{
    return NewByteArray(WebEscaper::DecodeForURL(ByteView(bytes)));
}

Kestro::Array* WebEscaper_EncodeQuotedPrintable(Kestro::Array* bytes)
{
    return NewByteArray(WebEscaper::EncodeQuotedPrintable(ByteView(bytes)));
}

// A coroutine that yields a request goes on in the first delayed-call pass after the request is
// done; the wait holds the engine request, so the script object may go meanwhile. A disposed
// request is nothing to wait for.
class DownloadWait final : public IYieldInstructionWait
{
public:
    bool Wait(ScriptingObjectPtr instruction, Resume resume, Object* target, void* userData, Cleanup cleanup) override
    {
        WWW* request = static_cast<WWW*>(static_cast<ScriptingRecordWrapper*>(instruction)->m_NativeRecord.m_Value);
        if (request == nullptr)
            return false;
        WWW::CallWhenDone(request, resume, target, userData, cleanup);
        return true;
    }
};
DownloadWait s_DownloadWait;
ORVEX_REGISTER_YIELD_INSTRUCTION_WAIT(s_DownloadWait, "OrvexEngine", "WWW");
} // namespace orvex_engine_www_bindings

void RegisterOrvexEngineWWWBindings()
{
    using namespace orvex_engine_www_bindings;
    RegisterInternalCall("OrvexEngine.WWW::InitWWW", &WWW_InitWWW);
    RegisterInternalCall("OrvexEngine.WWW::InitWWWMaxBodySize", &WWW_InitWWWMaxBodySize);
    RegisterInternalCall("OrvexEngine.WWW::DestroyWWW", &WWW_DestroyWWW);
    RegisterInternalCall("OrvexEngine.WWW::get_isDone", &WWW_get_isDone);
    RegisterInternalCall("OrvexEngine.WWW::get_error", &WWW_get_error);
    RegisterInternalCall("OrvexEngine.WWW::get_url", &WWW_get_url);
    RegisterInternalCall("OrvexEngine.WWW::get_progress", &WWW_get_progress);
    RegisterInternalCall("OrvexEngine.WWW::get_uploadProgress", &WWW_get_uploadProgress);
    RegisterInternalCall("OrvexEngine.WWW::get_responseHeadersString", &WWW_get_responseHeadersString);
    RegisterInternalCall("OrvexEngine.WWW::get_bytes", &WWW_get_bytes);
    RegisterInternalCall("OrvexEngine.WWW::ParseHeaderPairs", &WWW_ParseHeaderPairs);
    RegisterInternalCall("OrvexEngine.WWW::GetTexture", &WWW_GetTexture);
    RegisterInternalCall("OrvexEngine.WWW::LoadImageIntoTexture", &WWW_LoadImageIntoTexture);
    RegisterInternalCall("OrvexEngine.WWW::CharsetFromContentType", &WWW_CharsetFromContentType);
    RegisterInternalCall("OrvexEngine.WebEscaper::EncodeForURL", &WebEscaper_EncodeForURL);
    RegisterInternalCall("OrvexEngine.WebEscaper::DecodeForURL", &WebEscaper_DecodeForURL);
    RegisterInternalCall("OrvexEngine.WebEscaper::EncodeQuotedPrintable", &WebEscaper_EncodeQuotedPrintable);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineWWWBindings);
