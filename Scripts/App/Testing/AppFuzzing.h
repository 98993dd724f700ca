#pragma once
// One input of each of the application's fuzz targets, shared by the targets and the tests that
// replay their seeds and findings:
// - the place list reply: JSON read into the tree and walked as the place list is (the list
//   member, each entry's coordinates), then written as text and in binary and read back, which
//   must give the same tree;
// - the IP locator's replies: both reply forms read; a reply taken gives finite coordinates;
// - the settings file: its text read over the settings, every key it names read back as text,
//   as a number and as a service address.
// A script exception other than the refusals a reader documents, and any C++ exception, is a
// fault: the input aborts the run.

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/String.h"
#include "Scripts/App/AppNumbers.h"
#include "Scripts/App/AppSettings.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/Map/Support/JsonNode.h"
#include "Scripts/Map/Testing/MapFuzzing.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace AppFuzzing
{
// A fault aborts the run; a reader may raise only the refusals it names (the map's fuzz inputs'
// rules, shared).
using MapFuzzing::ExpectOnlyRefusals;
using MapFuzzing::Fault;

inline void SameTree(OrvexSlippyMap::JsonNode* read, OrvexSlippyMap::JsonNode* again, const char* form)
{
    const std::string first = read->ToString()->ToUTF8();
    const std::string second = again != nullptr ? again->ToString()->ToUTF8() : std::string("(nothing)");
    if (first != second)
        Fault(std::string("the tree read back from its ") + form + " form differs: " + first + " / " + second);
}

// Text that UTF-8 can hold: no surrogate without its partner.
inline bool HasOnlyPairedSurrogates(std::u16string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        else if (c >= 0xD800 && c <= 0xDFFF)
            return false;
    }
    return true;
}

inline void RunPlaceListFuzzInput(const std::uint8_t* data, std::size_t size)
{
    using OrvexApp::MainUIBehaviour;
    using OrvexSlippyMap::JsonNode;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ExpectOnlyRefusals<Kestro::FormatException>("the place list reader", [text] {
        JsonNode* root = JsonNode::ParseUTF8(text);
        if (root == nullptr)
            return;
        JsonNode* list = root->Get(Kestro::String::New(MainUIBehaviour::kPlaceListMember));
        if (!JsonNode::IsNull(list))
        {
            for (std::int32_t i = 0; i < list->get_Count(); ++i)
            {
                JsonNode* entry = list->GetAt(i);
                if (JsonNode::IsNull(entry))
                    continue;
                for (const char* member : {MainUIBehaviour::kLongitudeMember, MainUIBehaviour::kLatitudeMember})
                {
                    double value = 0.0;
                    Kestro::String* number = JsonNode::ToText(entry->Get(Kestro::String::New(member)));
                    if (number != nullptr && OrvexApp::ParseDecimal(number->ToUTF8(), value) && !std::isfinite(value))
                        Fault("a coordinate read as a number is not finite");
                }
            }
        }
        // What the application writes of a tree it read reads back as the same tree.
        SameTree(root, JsonNode::Parse(root->ToString()), "compact text");
        SameTree(root, JsonNode::Parse(root->ToJson(0)), "JSON");
        // The binary form holds its texts as UTF-8, where a lone surrogate becomes U+FFFD.
        if (HasOnlyPairedSurrogates(root->ToString()->GetView()))
            SameTree(root, JsonNode::LoadFromBytes(root->SaveToBytes()), "binary");
    });
}

inline void RunIpLocatorFuzzInput(const std::uint8_t* data, std::size_t size)
{
    using OrvexApp::MainUIBehaviour;
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    // The default position comes from the settings' defaults: no settings file is read here.
    OrvexApp::AppSettings::MarkLoaded();
    MainUIBehaviour::ResetPosition();
    if (MainUIBehaviour::ReadIpLocationReply(reply) &&
        !(std::isfinite(MainUIBehaviour::s_CurrentLatitude) && std::isfinite(MainUIBehaviour::s_CurrentLongitude)))
        Fault("the IP locator's reply gave a position that is not finite");
    MainUIBehaviour::ResetPosition();
    if (MainUIBehaviour::ReadIpPairReply(reply) &&
        !(std::isfinite(MainUIBehaviour::s_CurrentLatitude) && std::isfinite(MainUIBehaviour::s_CurrentLongitude)))
        Fault("the IP locator's pair reply gave a position that is not finite");
    MainUIBehaviour::ResetPosition();
}

inline void RunAppSettingsFuzzInput(const std::uint8_t* data, std::size_t size)
{
    namespace AppSettings = OrvexApp::AppSettings;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    AppSettings::Reset();
    AppSettings::MarkLoaded();
    AppSettings::LoadText(text);
    // Every key the text could name: the text before each "=".
    std::size_t at = 0;
    while (at < text.size())
    {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos)
        {
            std::string_view key = line.substr(0, equals);
            while (!key.empty() && (key.front() == ' ' || key.front() == '\t' || key.front() == '\r'))
                key.remove_prefix(1);
            while (!key.empty() && (key.back() == ' ' || key.back() == '\t' || key.back() == '\r'))
                key.remove_suffix(1);
            const std::string value = AppSettings::Get(key);
            const double number = AppSettings::GetNumber(key, 0.5);
            if (!std::isfinite(number))
                Fault("a setting read as a number is not finite");
            std::string scheme = value.substr(0, value.find("://"));
            for (char& c : scheme)
                c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            if (AppSettings::IsAllowedServiceUrl(value) && scheme != "https" && scheme != "http")
                Fault("a service address of another scheme was allowed: " + value);
        }
        at = end + 1;
    }
    AppSettings::Reset();
}
} // namespace AppFuzzing
