/*
 * Supplies the base behaviour that subclasses override: storing text unchanged and naming no
 * script class.
 */
#include "Runtime/Objects/BaseClasses/TextAsset.h"

#include "Runtime/Objects/Serialize/TransferBackends.h"

ORVEX_IMPLEMENT_CLASS(TextAsset, TextAsset, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(TextAsset)

bool TextAsset::SetScriptText(const CoreString& text, int)
{
    m_Script = text;
    return true;
}

const CoreString& TextAsset::GetScriptClassName() const
{
    // Static because the caller receives a reference, which must outlive the call.
    static const CoreString s_Empty;
    return s_Empty;
}
