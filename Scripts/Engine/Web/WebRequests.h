#pragma once
// Web requests for scripts: OrvexEngine.WWW downloads or posts over HTTP(S) (or reads a file://
// URL) through the engine's web request, which its one field holds until Dispose or the finaliser
// lets go of it. The transfer runs on its own; a coroutine polls isDone or yields the request
// itself and resumes once it is done. OrvexEngine.WebForm builds a form post (URL-encoded, or
// multipart once binary data is added), OrvexEngine.WebEscaper escapes bytes for URLs and
// quoted-printable words, and OrvexEngine.HeaderDictionary holds header names and values in the
// order they were first added.
//
//   WebForm* form = ScriptNew<WebForm>();
//   form->AddTextField(Kestro::String::New("lat"), Kestro::String::New("1.5"));
//   WWW* post = ...; post->CtorForm(url, form);          // the script constructor (url, form)
//   ... in a coroutine: yield return post; then post->get_error(), post->get_text()
//
// Transfer and HTTP errors are no exceptions: error holds the text and bytes what arrived. Reading
// text or responseHeaders before the request is done raises OrvexException; every member of a
// disposed request but Dispose raises NullReferenceException "WWW class has already been disposed.".

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Encoding.h"
#include "Platform/Kestro/List.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Mono/ScriptingWrapper.h"

#include <cstdint>

namespace OrvexEngine
{
// Header names to values; names compare by their characters (ordinal, case-sensitive), a name set
// again keeps its place and takes the new value.
struct HeaderDictionary : Kestro::Object
{
    Kestro::ListRef<Kestro::String*> m_Names;
    Kestro::ListRef<Kestro::String*> m_Values;

    void Ctor();
    static HeaderDictionary* New();
    std::int32_t get_Count();
    // Raises KeyNotFoundException for a name not present, ArgumentNullException for null.
    Kestro::String* get_Item(Kestro::String* name);
    void set_Item(Kestro::String* name, Kestro::String* value);
    bool ContainsKey(Kestro::String* name);
    // The entries in order; raise ArgumentOutOfRangeException outside 0 to Count - 1.
    Kestro::String* GetName(std::int32_t index);
    Kestro::String* GetValue(std::int32_t index);

private:
    std::int32_t IndexOf(Kestro::String* name);
};

struct WebForm;
struct Texture2D;

struct WWW : ScriptingRecordWrapper
{
    // A GET of the URL.
    void Ctor(Kestro::String* url);
    // A POST of the form's body with its headers; a null form raises NullReferenceException.
    void CtorForm(Kestro::String* url, WebForm* form);
    // A POST of the bytes (a GET when there are none), with the headers when given.
    void CtorPost(Kestro::String* url, Kestro::ArrayRef<std::uint8_t> postData);
    void CtorPostHeaders(Kestro::String* url, Kestro::ArrayRef<std::uint8_t> postData, HeaderDictionary* headers);
    // A GET whose response body may hold at most maxBodySize bytes (above 0; the web layer's own
    // maximum when that is smaller): the transfer stops with an error as soon as the announced
    // length or the bytes received pass it, before more is kept.
    void CtorMaxBodySize(Kestro::String* url, std::int32_t maxBodySize);

    // Cancels a running transfer and lets go of the request; a second call does nothing.
    void Dispose();
    // Lets go of the request without cancelling it (on the main thread, at its next frame).
    void Finalize();

    bool get_isDone();
    // Null when there is no error.
    Kestro::String* get_error();
    // Empty before the download is complete (unless it failed: then what arrived).
    Kestro::ArrayRef<std::uint8_t> get_bytes();
    Kestro::String* get_url();
    float get_progress();
    float get_uploadProgress();
    // "Name: value" lines; the status line is a line named Status.
    Kestro::String* get_responseHeadersString();
    // The body decoded by the charset of the response's Content-Type (UTF-8 when it names none;
    // an unknown one is logged once per read and decoded as UTF-8).
    Kestro::String* get_text();
    Kestro::String* get_data() { return get_text(); }
    HeaderDictionary* get_responseHeaders();
    // The downloaded image decoded into a new texture: the 8 x 8 placeholder image before the
    // download is complete or for bytes that are no PNG or JPEG. markNonReadable drops the
    // texture's CPU pixels once it is uploaded.
    Texture2D* get_texture() { return GetTexture(false); }
    Texture2D* GetTexture(bool markNonReadable);
    // Decodes the downloaded image straight into the texture, without a script-side copy of the
    // bytes (how map tiles are loaded); before the download is complete it does nothing, so a
    // null texture raises NullReferenceException only after.
    void LoadImageIntoTexture(Texture2D* texture);

    // The text's bytes in the encoding (UTF-8 when not given) escaped for a URL: "%" and two
    // lower-case digits per escaped byte, "+" for a space. Null text or a null encoding gives null,
    // the empty text itself.
    static Kestro::String* EscapeForURL(Kestro::String* text);
    static Kestro::String* EscapeForURL(Kestro::String* text, Kestro::Encoding* encoding);
    // The reverse, the bytes read in the encoding (UTF-8 when not given).
    static Kestro::String* UnescapeForURL(Kestro::String* text);
    static Kestro::String* UnescapeForURL(Kestro::String* text, Kestro::Encoding* encoding);
    // The encoding text is read with: the charset of the response's Content-Type, UTF-8 when it
    // names none or one there is no encoding of (logged). Raises as text before the request is done.
    Kestro::Encoding* GetTextEncoding();
    // US-ASCII.
    static Kestro::Encoding* get_DefaultEncoding();
    // Name, value, name, value in the dictionary's order; null for null.
    static Kestro::ArrayRef<Kestro::String*> FlattenHeaders(HeaderDictionary* headers);
    // Header text to a dictionary: names upper-cased, a first line beginning with "HTTP/" kept
    // under "STATUS", lines without ": " skipped. Null raises ArgumentNullException.
    static HeaderDictionary* ParseHeaderText(Kestro::String* text);
    // The charset parameter of a Content-Type value ("" when it names none), by the engine's
    // parser: after "charset" (any case) and "=", up to a ";", without white space and quotes.
    static Kestro::String* CharsetFromContentType(Kestro::String* contentType);

    // The internal calls behind them.
    void InitWWWMaxBodySize(Kestro::String* url, std::int32_t maxBodySize);
    void InitWWW(Kestro::String* url, Kestro::ArrayRef<std::uint8_t> postData,
                 Kestro::ArrayRef<Kestro::String*> headers);
    void DestroyWWW(bool cancel);
};

struct WebForm : Kestro::Object
{
    Kestro::ListRef<Kestro::ArrayRef<std::uint8_t>> m_PartData;
    Kestro::ListRef<Kestro::String*> m_PartNames;
    // Null for a text field.
    Kestro::ListRef<Kestro::String*> m_PartFileNames;
    Kestro::ListRef<Kestro::String*> m_PartTypes;
    // 40 ASCII letters and digits, drawn from OrvexEngine.Random.
    Kestro::ArrayRef<std::uint8_t> m_Boundary;
    bool m_HasFileParts;

    void Ctor();
    // The value in the encoding (UTF-8 when not given; a null value is empty), posted URL-encoded
    // ("name=value&..."); a multipart form gives the part the media type text/plain with the
    // encoding's web name as charset. A null encoding raises NullReferenceException.
    void AddTextField(Kestro::String* name, Kestro::String* value);
    void AddTextField(Kestro::String* name, Kestro::String* value, Kestro::Encoding* encoding);
    // A file part: the form is posted as multipart form data from then on. A null file name is
    // "file.dat", a null media type "application/octet-stream"; a media type with a line break
    // raises ArgumentException.
    void AddBinaryData(Kestro::String* name, Kestro::ArrayRef<std::uint8_t> data, Kestro::String* fileName,
                       Kestro::String* mimeType);
    // "Content-Type" and the form's media type.
    HeaderDictionary* get_headers();
    Kestro::ArrayRef<std::uint8_t> get_body();
};

struct WebEscaper : Kestro::Object
{
    static Kestro::ArrayRef<std::uint8_t> EncodeForURL(Kestro::ArrayRef<std::uint8_t> bytes);
    static Kestro::ArrayRef<std::uint8_t> DecodeForURL(Kestro::ArrayRef<std::uint8_t> bytes);
    // "=" and two upper-case digits per escaped byte, "_" for a space.
    static Kestro::ArrayRef<std::uint8_t> EncodeQuotedPrintable(Kestro::ArrayRef<std::uint8_t> bytes);
    // Every byte from 32 to 126.
    static bool IsSevenBitClean(Kestro::ArrayRef<std::uint8_t> bytes);
    // The same for the text's bytes in the encoding, escaped text read back as US-ASCII. Null text
    // raises ArgumentNullException, a null encoding NullReferenceException.
    static Kestro::String* EncodeForURL(Kestro::String* text, Kestro::Encoding* encoding);
    static Kestro::String* EncodeQuotedPrintable(Kestro::String* text, Kestro::Encoding* encoding);
    static bool IsSevenBitClean(Kestro::String* text, Kestro::Encoding* encoding);
};
} // namespace OrvexEngine
