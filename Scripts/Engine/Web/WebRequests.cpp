#include "Scripts/Engine/Web/WebRequests.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Core/Mathf.h"
#include "Scripts/Engine/Textures/Textures.h"

#include <cstring>
#include <string>
#include <string_view>

namespace OrvexEngine
{
namespace web_requests_detail
{
Kestro::ArrayRef<std::uint8_t> BytesOf(std::string_view bytes)
{
    Kestro::ArrayRef<std::uint8_t> array = Kestro::ArrayRef<std::uint8_t>::New(static_cast<std::int32_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(array.Data(), bytes.data(), bytes.size());
    return array;
}

std::string_view ViewOf(Kestro::ArrayRef<std::uint8_t> bytes)
{
    if (!bytes || bytes.Length() == 0)
        return {};
    return {reinterpret_cast<const char*>(bytes.Data()), static_cast<size_t>(bytes.Length())};
}

Kestro::ArrayRef<std::uint8_t> UTF8Of(Kestro::String* text)
{
    return BytesOf(text != nullptr ? text->ToUTF8() : std::string());
}

bool SameText(Kestro::String* a, Kestro::String* b)
{
    return a->GetView() == b->GetView();
}

// A file part's name or file name as a quoted header parameter: as it is when it is printable
// ASCII without quote or backslash, else an encoded word, so that no name can end the parameter
// or start a header line of its own.
std::string HeaderParameter(Kestro::String* text)
{
    Kestro::ArrayRef<std::uint8_t> bytes = UTF8Of(text);
    const std::string_view view = ViewOf(bytes);
    if (WebEscaper::IsSevenBitClean(bytes) && view.find_first_of("\"\\") == std::string_view::npos)
        return std::string(view);
    return "=?utf-8?Q?" + std::string(ViewOf(WebEscaper::EncodeQuotedPrintable(bytes))) + "?=";
}

constexpr const char kUrlEncodedFormType[] = "application/x-www-form-urlencoded";
constexpr const char kTextFieldTypePrefix[] = "text/plain; charset=\"";
constexpr const char kDefaultFileName[] = "file.dat";
constexpr const char kDefaultFileType[] = "application/octet-stream";
constexpr const char kNotDoneMessage[] = "WWW is not ready downloading yet";

// The text's bytes in the encoding; calling on a null encoding is a null reference.
Kestro::ArrayRef<std::uint8_t> BytesIn(Kestro::Encoding* encoding, Kestro::String* text)
{
    if (encoding == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("encoding");
    return encoding->GetBytes(text);
}

} // namespace web_requests_detail

void HeaderDictionary::Ctor()
{
    m_Names = Kestro::ListRef<Kestro::String*>::New();
    m_Values = Kestro::ListRef<Kestro::String*>::New();
}

HeaderDictionary* HeaderDictionary::New()
{
    HeaderDictionary* dictionary =
        static_cast<HeaderDictionary*>(Kestro::Object::New(Kestro::ClassOf<HeaderDictionary*>()));
    dictionary->Ctor();
    return dictionary;
}

std::int32_t HeaderDictionary::get_Count()
{
    return m_Names.Count();
}

std::int32_t HeaderDictionary::IndexOf(Kestro::String* name)
{
    if (name == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("key");
    for (std::int32_t i = 0; i < m_Names.Count(); ++i)
        if (web_requests_detail::SameText(m_Names.GetAt(i), name))
            return i;
    return -1;
}

Kestro::String* HeaderDictionary::get_Item(Kestro::String* name)
{
    const std::int32_t index = IndexOf(name);
    if (index < 0)
        Kestro::Raise<Kestro::KeyNotFoundException>("The given key was not present in the dictionary.");
    return m_Values.GetAt(index);
}

void HeaderDictionary::set_Item(Kestro::String* name, Kestro::String* value)
{
    const std::int32_t index = IndexOf(name);
    if (index >= 0)
        m_Values.SetAt(index, value);
    else
    {
        m_Names.Add(name);
        m_Values.Add(value);
    }
}

bool HeaderDictionary::ContainsKey(Kestro::String* name)
{
    return IndexOf(name) >= 0;
}

Kestro::String* HeaderDictionary::GetName(std::int32_t index)
{
    if (index < 0 || index >= m_Names.Count())
        Kestro::Raise<Kestro::ArgumentOutOfRangeException>("index");
    return m_Names.GetAt(index);
}

Kestro::String* HeaderDictionary::GetValue(std::int32_t index)
{
    if (index < 0 || index >= m_Values.Count())
        Kestro::Raise<Kestro::ArgumentOutOfRangeException>("index");
    return m_Values.GetAt(index);
}

void WWW::Ctor(Kestro::String* url)
{
    InitWWW(url, nullptr, nullptr);
}

void WWW::CtorForm(Kestro::String* url, WebForm* form)
{
    if (form == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("form");
    InitWWW(url, form->get_body(), FlattenHeaders(form->get_headers()));
}

void WWW::CtorPost(Kestro::String* url, Kestro::ArrayRef<std::uint8_t> postData)
{
    InitWWW(url, postData, nullptr);
}

void WWW::CtorPostHeaders(Kestro::String* url, Kestro::ArrayRef<std::uint8_t> postData, HeaderDictionary* headers)
{
    InitWWW(url, postData, FlattenHeaders(headers));
}

void WWW::CtorMaxBodySize(Kestro::String* url, std::int32_t maxBodySize)
{
    if (maxBodySize <= 0)
        Kestro::Raise<Kestro::ArgumentOutOfRangeException>("maxBodySize");
    InitWWWMaxBodySize(url, maxBodySize);
}

void WWW::InitWWWMaxBodySize(Kestro::String* url, std::int32_t maxBodySize)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*, std::int32_t)> s_Call(
        "OrvexEngine.WWW::InitWWWMaxBodySize(System.String,System.Int32)");
    s_Call(this, url, maxBodySize);
}

void WWW::Dispose()
{
    DestroyWWW(true);
}

void WWW::Finalize()
{
    DestroyWWW(false);
}

void WWW::InitWWW(Kestro::String* url, Kestro::ArrayRef<std::uint8_t> postData,
                  Kestro::ArrayRef<Kestro::String*> headers)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*, Kestro::Array*, Kestro::Array*)> s_Call(
        "OrvexEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])");
    s_Call(this, url, postData.Get(), headers.Get());
}

void WWW::DestroyWWW(bool cancel)
{
    static Kestro::InternalCall<void(Kestro::Object*, bool)> s_Call("OrvexEngine.WWW::DestroyWWW(System.Boolean)");
    s_Call(this, cancel);
}

bool WWW::get_isDone()
{
    static Kestro::InternalCall<bool(Kestro::Object*)> s_Call("OrvexEngine.WWW::get_isDone()");
    return s_Call(this);
}

Kestro::String* WWW::get_error()
{
    static Kestro::InternalCall<Kestro::String*(Kestro::Object*)> s_Call("OrvexEngine.WWW::get_error()");
    return s_Call(this);
}

Kestro::ArrayRef<std::uint8_t> WWW::get_bytes()
{
    static Kestro::InternalCall<Kestro::Array*(Kestro::Object*)> s_Call("OrvexEngine.WWW::get_bytes()");
    return Kestro::ArrayRef<std::uint8_t>(s_Call(this));
}

Kestro::String* WWW::get_url()
{
    static Kestro::InternalCall<Kestro::String*(Kestro::Object*)> s_Call("OrvexEngine.WWW::get_url()");
    return s_Call(this);
}

float WWW::get_progress()
{
    static Kestro::InternalCall<float(Kestro::Object*)> s_Call("OrvexEngine.WWW::get_progress()");
    return s_Call(this);
}

float WWW::get_uploadProgress()
{
    static Kestro::InternalCall<float(Kestro::Object*)> s_Call("OrvexEngine.WWW::get_uploadProgress()");
    return s_Call(this);
}

Kestro::String* WWW::get_responseHeadersString()
{
    static Kestro::InternalCall<Kestro::String*(Kestro::Object*)> s_Call(
        "OrvexEngine.WWW::get_responseHeadersString()");
    return s_Call(this);
}

Kestro::String* WWW::get_text()
{
    if (!get_isDone())
        RaiseOrvexException("%s", web_requests_detail::kNotDoneMessage);
    return GetTextEncoding()->GetString(get_bytes());
}

Kestro::Encoding* WWW::GetTextEncoding()
{
    HeaderDictionary* headers = get_responseHeaders();
    Kestro::String* contentType = Kestro::String::New("CONTENT-TYPE");
    if (headers->ContainsKey(contentType))
    {
        const std::string charset = CharsetFromContentType(headers->get_Item(contentType))->ToUTF8();
        if (!charset.empty())
        {
            if (Kestro::Encoding* encoding = Kestro::Encoding::Find(charset))
                return encoding;
            Debug::Log(Kestro::String::New("Unsupported encoding: '" + charset + "'"));
        }
    }
    return Kestro::Encoding::get_UTF8();
}

Kestro::String* WWW::CharsetFromContentType(Kestro::String* contentType)
{
    static Kestro::InternalCall<Kestro::String*(Kestro::String*)> s_Call(
        "OrvexEngine.WWW::CharsetFromContentType(System.String)");
    return s_Call(contentType);
}

Kestro::Encoding* WWW::get_DefaultEncoding()
{
    return Kestro::Encoding::get_ASCII();
}

HeaderDictionary* WWW::get_responseHeaders()
{
    if (!get_isDone())
        RaiseOrvexException("%s", web_requests_detail::kNotDoneMessage);
    return ParseHeaderText(get_responseHeadersString());
}

Texture2D* WWW::GetTexture(bool markNonReadable)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, bool)> s_Call(
        "OrvexEngine.WWW::GetTexture(System.Boolean)");
    return static_cast<Texture2D*>(s_Call(this, markNonReadable));
}

void WWW::LoadImageIntoTexture(Texture2D* texture)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.WWW::LoadImageIntoTexture(OrvexEngine.Texture2D)");
    s_Call(this, texture);
}

Kestro::String* WWW::EscapeForURL(Kestro::String* text)
{
    return EscapeForURL(text, Kestro::Encoding::get_UTF8());
}

Kestro::String* WWW::EscapeForURL(Kestro::String* text, Kestro::Encoding* encoding)
{
    if (text == nullptr || text->GetLength() == 0)
        return text;
    if (encoding == nullptr)
        return nullptr;
    return WebEscaper::EncodeForURL(text, encoding);
}

Kestro::String* WWW::UnescapeForURL(Kestro::String* text)
{
    return UnescapeForURL(text, Kestro::Encoding::get_UTF8());
}

Kestro::String* WWW::UnescapeForURL(Kestro::String* text, Kestro::Encoding* encoding)
{
    if (text == nullptr || text->GetLength() == 0)
        return text;
    if (encoding == nullptr)
        return nullptr;
    return encoding->GetString(WebEscaper::DecodeForURL(web_requests_detail::UTF8Of(text)));
}

Kestro::ArrayRef<Kestro::String*> WWW::FlattenHeaders(HeaderDictionary* headers)
{
    if (headers == nullptr)
        return nullptr;
    const std::int32_t count = headers->get_Count();
    Kestro::ArrayRef<Kestro::String*> flat = Kestro::ArrayRef<Kestro::String*>::New(count * 2);
    for (std::int32_t i = 0; i < count; ++i)
    {
        flat.SetAt(2 * i, headers->GetName(i));
        flat.SetAt(2 * i + 1, headers->GetValue(i));
    }
    return flat;
}

HeaderDictionary* WWW::ParseHeaderText(Kestro::String* text)
{
    static Kestro::InternalCall<Kestro::Array*(Kestro::String*)> s_Call(
        "OrvexEngine.WWW::ParseHeaderPairs(System.String)");
    if (text == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("text");
    Kestro::ArrayRef<Kestro::String*> pairs(s_Call(text));
    HeaderDictionary* headers = HeaderDictionary::New();
    for (std::int32_t i = 0; i + 1 < pairs.Length(); i += 2)
        headers->set_Item(pairs.GetAt(i), pairs.GetAt(i + 1));
    return headers;
}

void WebForm::Ctor()
{
    m_PartData = Kestro::ListRef<Kestro::ArrayRef<std::uint8_t>>::New();
    m_PartNames = Kestro::ListRef<Kestro::String*>::New();
    m_PartFileNames = Kestro::ListRef<Kestro::String*>::New();
    m_PartTypes = Kestro::ListRef<Kestro::String*>::New();
    m_Boundary = Kestro::ArrayRef<std::uint8_t>::New(40);
    for (std::int32_t i = 0; i < 40; ++i)
    {
        // 48 to 109 mapped onto the digits, the upper-case and the lower-case letters.
        std::int32_t r = Random::Range(48, 110);
        if (r >= 58)
            r += 7;
        if (r >= 91)
            r += 6;
        m_Boundary.SetAt(i, static_cast<std::uint8_t>(r));
    }
}

void WebForm::AddTextField(Kestro::String* name, Kestro::String* value)
{
    AddTextField(name, value, Kestro::Encoding::get_UTF8());
}

void WebForm::AddTextField(Kestro::String* name, Kestro::String* value, Kestro::Encoding* encoding)
{
    using namespace web_requests_detail;
    Kestro::ArrayRef<std::uint8_t> data = BytesIn(encoding, value != nullptr ? value : Kestro::String::New(""));
    m_PartNames.Add(name);
    m_PartFileNames.Add(nullptr);
    m_PartData.Add(data);
    m_PartTypes.Add(Kestro::String::New(kTextFieldTypePrefix + encoding->get_WebName()->ToUTF8() + "\""));
}

void WebForm::AddBinaryData(Kestro::String* name, Kestro::ArrayRef<std::uint8_t> data, Kestro::String* fileName,
                            Kestro::String* mimeType)
{
    // The media type is written into the part's header as it is: a line break would let it add
    // header lines, or parts, of its own.
    if (mimeType != nullptr && mimeType->GetView().find_first_of(u"\r\n") != std::u16string_view::npos)
        Kestro::Raise<Kestro::ArgumentException>("The media type of a form part cannot hold a line break.");
    m_HasFileParts = true;
    m_PartNames.Add(name);
    m_PartFileNames.Add(fileName != nullptr ? fileName : Kestro::String::New(web_requests_detail::kDefaultFileName));
    m_PartData.Add(data ? data : Kestro::ArrayRef<std::uint8_t>::New(0));
    m_PartTypes.Add(mimeType != nullptr ? mimeType : Kestro::String::New(web_requests_detail::kDefaultFileType));
}

HeaderDictionary* WebForm::get_headers()
{
    HeaderDictionary* headers = HeaderDictionary::New();
    const std::string type = m_HasFileParts ? "multipart/form-data; boundary=\"" +
                                                  std::string(web_requests_detail::ViewOf(m_Boundary)) + "\""
                                            : std::string(web_requests_detail::kUrlEncodedFormType);
    headers->set_Item(Kestro::String::New("Content-Type"), Kestro::String::New(type));
    return headers;
}

Kestro::ArrayRef<std::uint8_t> WebForm::get_body()
{
    using namespace web_requests_detail;
    std::string body;
    body.reserve(1024);
    if (!m_HasFileParts)
    {
        for (std::int32_t i = 0; i < m_PartNames.Count(); ++i)
        {
            if (i > 0)
                body += '&';
            body += ViewOf(WebEscaper::EncodeForURL(UTF8Of(m_PartNames.GetAt(i))));
            body += '=';
            body += ViewOf(WebEscaper::EncodeForURL(m_PartData.GetAt(i)));
        }
        return BytesOf(body);
    }
    const std::string boundary(ViewOf(m_Boundary));
    for (std::int32_t i = 0; i < m_PartNames.Count(); ++i)
    {
        body += "--" + boundary + "\r\n";
        body += "Content-Type: " + m_PartTypes.GetAt(i)->ToUTF8() + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + HeaderParameter(m_PartNames.GetAt(i)) + "\"";
        if (Kestro::String* fileName = m_PartFileNames.GetAt(i))
            body += "; filename=\"" + HeaderParameter(fileName) + "\"";
        body += "\r\n\r\n";
        body += ViewOf(m_PartData.GetAt(i));
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return BytesOf(body);
}

Kestro::ArrayRef<std::uint8_t> WebEscaper::EncodeForURL(Kestro::ArrayRef<std::uint8_t> bytes)
{
    static Kestro::InternalCall<Kestro::Array*(Kestro::Array*)> s_Call(
        "OrvexEngine.WebEscaper::EncodeForURL(System.Byte[])");
    return Kestro::ArrayRef<std::uint8_t>(s_Call(bytes.Get()));
}

Kestro::ArrayRef<std::uint8_t> WebEscaper::DecodeForURL(Kestro::ArrayRef<std::uint8_t> bytes)
{
    static Kestro::InternalCall<Kestro::Array*(Kestro::Array*)> s_Call(
        "OrvexEngine.WebEscaper::DecodeForURL(System.Byte[])");
    return Kestro::ArrayRef<std::uint8_t>(s_Call(bytes.Get()));
}

Kestro::ArrayRef<std::uint8_t> WebEscaper::EncodeQuotedPrintable(Kestro::ArrayRef<std::uint8_t> bytes)
{
    static Kestro::InternalCall<Kestro::Array*(Kestro::Array*)> s_Call(
        "OrvexEngine.WebEscaper::EncodeQuotedPrintable(System.Byte[])");
    return Kestro::ArrayRef<std::uint8_t>(s_Call(bytes.Get()));
}

bool WebEscaper::IsSevenBitClean(Kestro::ArrayRef<std::uint8_t> bytes)
{
    for (char c : web_requests_detail::ViewOf(bytes))
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            return false;
    return true;
}

Kestro::String* WebEscaper::EncodeForURL(Kestro::String* text, Kestro::Encoding* encoding)
{
    Kestro::ArrayRef<std::uint8_t> escaped = EncodeForURL(web_requests_detail::BytesIn(encoding, text));
    return Kestro::Encoding::get_ASCII()->GetString(escaped);
}

Kestro::String* WebEscaper::EncodeQuotedPrintable(Kestro::String* text, Kestro::Encoding* encoding)
{
    Kestro::ArrayRef<std::uint8_t> escaped = EncodeQuotedPrintable(web_requests_detail::BytesIn(encoding, text));
    return Kestro::Encoding::get_ASCII()->GetString(escaped);
}

bool WebEscaper::IsSevenBitClean(Kestro::String* text, Kestro::Encoding* encoding)
{
    return IsSevenBitClean(web_requests_detail::BytesIn(encoding, text));
}
} // namespace OrvexEngine

#define ORVEX_ENGINE_SCRIPT_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::HeaderDictionary, Kestro::Object, "HeaderDictionary")
{
    using OrvexEngine::HeaderDictionary;
    c.Field("m_Names", &HeaderDictionary::m_Names, Kestro::kFieldPrivate);
    c.Field("m_Values", &HeaderDictionary::m_Values, Kestro::kFieldPrivate);
    c.Constructor<&HeaderDictionary::Ctor>();
    c.Method<&HeaderDictionary::get_Count>("get_Count");
    c.Method<&HeaderDictionary::get_Item>("get_Item");
    c.Method<&HeaderDictionary::set_Item>("set_Item");
    c.Method<&HeaderDictionary::ContainsKey>("ContainsKey");
    c.Method<&HeaderDictionary::GetName>("GetName");
    c.Method<&HeaderDictionary::GetValue>("GetValue");
}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::WWW, Kestro::Object, "WWW")
{
    using OrvexEngine::WWW;
    const auto kInternal = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Implements<Kestro::IDisposable>();
    c.Field("m_NativeRecord", &WWW::m_NativeRecord, Kestro::kFieldAssembly);
    c.Constructor<&WWW::Ctor>();
    c.Constructor<&WWW::CtorForm>();
    c.Constructor<&WWW::CtorPost>();
    c.Constructor<&WWW::CtorPostHeaders>();
    c.Constructor<&WWW::CtorMaxBodySize>();
    c.Finalizer<&WWW::Finalize>();
    c.Method<&WWW::Dispose>("Dispose", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&WWW::get_isDone>("get_isDone");
    c.Method<&WWW::get_error>("get_error");
    c.Method<&WWW::get_bytes>("get_bytes");
    c.Method<&WWW::get_url>("get_url");
    c.Method<&WWW::get_progress>("get_progress");
    c.Method<&WWW::get_uploadProgress>("get_uploadProgress");
    c.Method<&WWW::get_responseHeadersString>("get_responseHeadersString");
    c.Method<&WWW::get_text>("get_text");
    c.Method<&WWW::get_data>("get_data");
    c.Method<&WWW::get_responseHeaders>("get_responseHeaders");
    c.Method<&WWW::get_texture>("get_texture");
    c.Method<&WWW::GetTexture>("GetTexture");
    c.Method<&WWW::LoadImageIntoTexture>("LoadImageIntoTexture");
    using TextFunction = Kestro::String* (*)(Kestro::String*);
    using EncodedTextFunction = Kestro::String* (*)(Kestro::String*, Kestro::Encoding*);
    c.Method<static_cast<TextFunction>(&WWW::EscapeForURL)>("EscapeForURL");
    c.Method<static_cast<EncodedTextFunction>(&WWW::EscapeForURL)>("EscapeForURL");
    c.Method<static_cast<TextFunction>(&WWW::UnescapeForURL)>("UnescapeForURL");
    c.Method<static_cast<EncodedTextFunction>(&WWW::UnescapeForURL)>("UnescapeForURL");
    c.Method<&WWW::GetTextEncoding>("GetTextEncoding", kInternal);
    c.Method<&WWW::get_DefaultEncoding>("get_DefaultEncoding");
    c.Method<&WWW::FlattenHeaders>("FlattenHeaders", kInternal);
    c.Method<&WWW::ParseHeaderText>("ParseHeaderText", kInternal);
    c.Method<&WWW::CharsetFromContentType>("CharsetFromContentType", kInternal);
    c.Method<&WWW::InitWWW>("InitWWW", kInternal);
    c.Method<&WWW::InitWWWMaxBodySize>("InitWWWMaxBodySize", kInternal);
    c.Method<&WWW::DestroyWWW>("DestroyWWW", kInternal);
}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::WebForm, Kestro::Object, "WebForm")
{
    using OrvexEngine::WebForm;
    c.Field("m_PartData", &WebForm::m_PartData, Kestro::kFieldPrivate);
    c.Field("m_PartNames", &WebForm::m_PartNames, Kestro::kFieldPrivate);
    c.Field("m_PartFileNames", &WebForm::m_PartFileNames, Kestro::kFieldPrivate);
    c.Field("m_PartTypes", &WebForm::m_PartTypes, Kestro::kFieldPrivate);
    c.Field("m_Boundary", &WebForm::m_Boundary, Kestro::kFieldPrivate);
    c.Field("m_HasFileParts", &WebForm::m_HasFileParts, Kestro::kFieldPrivate);
    c.Constructor<&WebForm::Ctor>();
    c.Method<static_cast<void (WebForm::*)(Kestro::String*, Kestro::String*)>(&WebForm::AddTextField)>("AddTextField");
    c.Method<static_cast<void (WebForm::*)(Kestro::String*, Kestro::String*, Kestro::Encoding*)>(
        &WebForm::AddTextField)>("AddTextField");
    c.Method<&WebForm::AddBinaryData>("AddBinaryData");
    c.Method<&WebForm::get_headers>("get_headers");
    c.Method<&WebForm::get_body>("get_body");
}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::WebEscaper, Kestro::Object, "WebEscaper")
{
    using OrvexEngine::WebEscaper;
    using Bytes = Kestro::ArrayRef<std::uint8_t>;
    using Text = Kestro::String*;
    c.Method<static_cast<Bytes (*)(Bytes)>(&WebEscaper::EncodeForURL)>("EncodeForURL");
    c.Method<static_cast<Text (*)(Text, Kestro::Encoding*)>(&WebEscaper::EncodeForURL)>("EncodeForURL");
    c.Method<&WebEscaper::DecodeForURL>("DecodeForURL");
    c.Method<static_cast<Bytes (*)(Bytes)>(&WebEscaper::EncodeQuotedPrintable)>("EncodeQuotedPrintable");
    c.Method<static_cast<Text (*)(Text, Kestro::Encoding*)>(&WebEscaper::EncodeQuotedPrintable)>(
        "EncodeQuotedPrintable");
    c.Method<static_cast<bool (*)(Bytes)>(&WebEscaper::IsSevenBitClean)>("IsSevenBitClean");
    c.Method<static_cast<bool (*)(Text, Kestro::Encoding*)>(&WebEscaper::IsSevenBitClean)>("IsSevenBitClean");
}

#undef ORVEX_ENGINE_SCRIPT_CLASS
