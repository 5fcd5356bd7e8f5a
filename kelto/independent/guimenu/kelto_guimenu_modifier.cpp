/*
 * Stores one typed value that alters how a menu item looks or behaves, with a modify type, a mask
 * of draw states and the conditions under which it applies. The value sits on the heap behind the
 * untyped pointer m_pReserved, and m_eDataType alone records what it points to, so the two must
 * change together. Setters free the old value and write both; getters return the value only if the
 * type matches, otherwise a default. CopyFrom uses the setters to make a deep copy, while
 * ReadFromChunkStream fills a separate modifier from a versioned block and takes over its value at
 * the end.
 */
#include "kelto/independent/guimenu/kelto_guimenu_modifier.h"

#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"

namespace
{
// A texture name is read into a buffer of this size.
const u32 TEXTURE_NAME_BUFFER = 256;
// The last valid modify type, which also sizes the table below. A type added after it needs this
// constant moved and a row at its own index; a row put in the middle would shift the meaning of
// every later one.
const u32 HIGHEST_MODIFY_TYPE = KELTO_GUIMENU_MODIFY_TYPE_DF_OUTLINE_COLOUR;

// Type 2, for example, is "Colour" and expects RGBA data; types 0 and 22 have no name and are
// refused by both lookups.
struct ModifyTypeRow
{
    const char* szName; // null: not a modify type
    u32 eDataType;
};
// Indexed by modify type.
const ModifyTypeRow g_axModifyTypes[HIGHEST_MODIFY_TYPE + 1] = {
    {nullptr, 0},
    {"Position", Kelto_GUIMenu_Modifier::DATA_TYPE_VECTOR_2},
    {"Colour", Kelto_GUIMenu_Modifier::DATA_TYPE_RGBA},
    {"Translucency Mode", Kelto_GUIMenu_Modifier::DATA_TYPE_INT},
    {"Width", Kelto_GUIMenu_Modifier::DATA_TYPE_FLOAT},
    {"Height", Kelto_GUIMenu_Modifier::DATA_TYPE_FLOAT},
    {"Text String", Kelto_GUIMenu_Modifier::DATA_TYPE_UNICODE_STRING},
    {"Text X offset", Kelto_GUIMenu_Modifier::DATA_TYPE_FLOAT},
    {"Text Y offset", Kelto_GUIMenu_Modifier::DATA_TYPE_FLOAT},
    {"Text render flags", Kelto_GUIMenu_Modifier::DATA_TYPE_UINT},
    {"Text ID", Kelto_GUIMenu_Modifier::DATA_TYPE_TEXTPAGEANDID},
    {"Font Scale", Kelto_GUIMenu_Modifier::DATA_TYPE_FLOAT},
    {"Font", Kelto_GUIMenu_Modifier::DATA_TYPE_CHAR_STRING},
    {"Texture", Kelto_GUIMenu_Modifier::DATA_TYPE_TEXTUREINDEX},
    {"UVs", Kelto_GUIMenu_Modifier::DATA_TYPE_UV_SET},
    {"Alpha Scale", Kelto_GUIMenu_Modifier::DATA_TYPE_FLOAT},
    {"Width Scale", Kelto_GUIMenu_Modifier::DATA_TYPE_FLOAT},
    {"Height Scale", Kelto_GUIMenu_Modifier::DATA_TYPE_FLOAT},
    {"Text Scroll Rate", Kelto_GUIMenu_Modifier::DATA_TYPE_FLOAT},
    {"Image Rotate", Kelto_GUIMenu_Modifier::DATA_TYPE_FLOAT},
    {"Relative Position", Kelto_GUIMenu_Modifier::DATA_TYPE_VECTOR_2},
    {"Size Scale", Kelto_GUIMenu_Modifier::DATA_TYPE_VECTOR_2},
    {nullptr, 0},
    {"Disable Sound Effects", Kelto_GUIMenu_Modifier::DATA_TYPE_INT},
    {"DF Render Tolerance", Kelto_GUIMenu_Modifier::DATA_TYPE_FLOAT},
    {"DF Dropshadow Offset", Kelto_GUIMenu_Modifier::DATA_TYPE_VECTOR_2},
    {"DF Dropshadow Min/Max", Kelto_GUIMenu_Modifier::DATA_TYPE_VECTOR_2},
    {"DF Dropshadow Colour", Kelto_GUIMenu_Modifier::DATA_TYPE_RGBA},
    {"DF Outerglow Min/Max", Kelto_GUIMenu_Modifier::DATA_TYPE_VECTOR_2},
    {"DF Outerglow Colour", Kelto_GUIMenu_Modifier::DATA_TYPE_RGBA},
    {"DF Outerglow Inner Alpha", Kelto_GUIMenu_Modifier::DATA_TYPE_FLOAT},
    {"DF Outline Thickness", Kelto_GUIMenu_Modifier::DATA_TYPE_FLOAT},
    {"DF Outline Colour", Kelto_GUIMenu_Modifier::DATA_TYPE_RGBA},
};

const Kelto_RGBA OPAQUE_WHITE(1.0f, 1.0f, 1.0f, 1.0f);
} // namespace

Kelto_GUIMenu_Modifier& Kelto_GUIMenu_Modifier::operator=(const Kelto_GUIMenu_Modifier& xOther)
{
    if (&xOther != this)
        CopyFrom(&xOther);
    return *this;
}

// ---------------------------------------------------------------------------
// The stored value.

template <class T> void Kelto_GUIMenu_Modifier::Store(DataType eType, const T& xValue)
{
    // Must run while m_eDataType still names the old kind, because that picks the right delete;
    // only then is the new tag written. T has to be the type that ReleaseExistingData frees for
    // eType, such as s32 for DATA_TYPE_TEXTUREINDEX.
    ReleaseExistingData();
    m_pReserved = KELTO_NEW T(xValue);
    m_eDataType = eType;
}

template <class T> T Kelto_GUIMenu_Modifier::Fetch(DataType eType, const T& xDefault) const
{
    // A mismatched type must not reach the cast: a stored float read as u32 would give its bit
    // pattern. The null test covers a tag that has no value behind it.
    if (m_eDataType != eType || !m_pReserved)
        return xDefault;
    return *static_cast<const T*>(m_pReserved);
}

// Frees the value as the type it was allocated as, since deleting through a void pointer is
// undefined. m_eDataType is left as it was, so a caller must set it straight afterwards, to the
// new kind or to DATA_TYPE_NONE.
void Kelto_GUIMenu_Modifier::ReleaseExistingData()
{
    if (!m_pReserved)
        return;
    switch (m_eDataType)
    {
    case DATA_TYPE_UINT:
        delete static_cast<u32*>(m_pReserved);
        break;
    case DATA_TYPE_INT:
    case DATA_TYPE_TEXTUREINDEX:
        delete static_cast<s32*>(m_pReserved);
        break;
    case DATA_TYPE_FLOAT:
        delete static_cast<f32*>(m_pReserved);
        break;
    case DATA_TYPE_RGBA:
        delete static_cast<Kelto_RGBA*>(m_pReserved);
        break;
    case DATA_TYPE_VECTOR_2:
        delete static_cast<Kelto_Vector_2*>(m_pReserved);
        break;
    case DATA_TYPE_UNICODE_STRING:
        // The two string kinds are arrays and need delete[]; every other kind is a single object.
        delete[] static_cast<Kelto_UnicodeChar*>(m_pReserved);
        break;
    case DATA_TYPE_CHAR_STRING:
        delete[] static_cast<char*>(m_pReserved);
        break;
    case DATA_TYPE_UV_SET:
        delete static_cast<Kelto_GUIMenu_UV_Set*>(m_pReserved);
        break;
    case DATA_TYPE_TEXTPAGEANDID:
        delete static_cast<Kelto_GUIMenu_TextPageAndID*>(m_pReserved);
        break;
    default:
        // Nothing of an unknown kind is ever stored: freeing it as anything would be wrong.
        KELTO_ASSERT(false, "Kelto_GUIMenu_Modifier::ReleaseExistingData - no data type set but data appears to be present.");
        break;
    }
    m_pReserved = nullptr;
}

// A setter replaces the kind as well as the value: SetFloatData on a modifier that holds a string
// frees the string and turns it into a float modifier. m_eModifyType is not consulted, so matching
// the kind to it is up to the caller.
void Kelto_GUIMenu_Modifier::SetUIntData(u32 uValue) { Store(DATA_TYPE_UINT, uValue); }
void Kelto_GUIMenu_Modifier::SetIntData(s32 iValue) { Store(DATA_TYPE_INT, iValue); }
void Kelto_GUIMenu_Modifier::SetFloatData(f32 fValue) { Store(DATA_TYPE_FLOAT, fValue); }
void Kelto_GUIMenu_Modifier::SetColourData(const Kelto_RGBA& xValue) { Store(DATA_TYPE_RGBA, xValue); }
void Kelto_GUIMenu_Modifier::SetVector2Data(const Kelto_Vector_2& xValue) { Store(DATA_TYPE_VECTOR_2, xValue); }
void Kelto_GUIMenu_Modifier::SetUVSetData(const Kelto_GUIMenu_UV_Set& xValue) { Store(DATA_TYPE_UV_SET, xValue); }
void Kelto_GUIMenu_Modifier::SetTextureIndexData(s32 iTexture) { Store(DATA_TYPE_TEXTUREINDEX, iTexture); }
void Kelto_GUIMenu_Modifier::SetTextPageAndIDData(const Kelto_GUIMenu_TextPageAndID& xValue)
{
    Store(DATA_TYPE_TEXTPAGEANDID, xValue);
}

// A null argument keeps the old value and type. The modifier stores its own copy, so the caller's
// buffer can go afterwards.
void Kelto_GUIMenu_Modifier::SetUnicodeCharStringData(const Kelto_UnicodeChar* wszValue)
{
    if (!wszValue)
        return;
    // The terminator is copied with the text: "OK" has length 2, so 3 characters are allocated and
    // copied.
    const u32 uLength = Kelto_StringUtil::Length_Wide(wszValue);
    Kelto_UnicodeChar* pwcText = KELTO_NEW Kelto_UnicodeChar[uLength + 1];
    if (pwcText)
        std::memcpy(pwcText, wszValue, (uLength + 1) * sizeof(Kelto_UnicodeChar));
    // Released only after the copy is made, so the argument may be this modifier's own stored
    // string.
    ReleaseExistingData();
    m_pReserved = pwcText;
    m_eDataType = DATA_TYPE_UNICODE_STRING;
}

void Kelto_GUIMenu_Modifier::SetCharStringData(const char* szValue)
{
    if (!szValue)
        return;
    const u32 uLength = Kelto_StringUtil::Length(szValue);
    char* pcText = KELTO_NEW char[uLength + 1];
    if (pcText)
        std::memcpy(pcText, szValue, uLength + 1);
    ReleaseExistingData();
    m_pReserved = pcText;
    m_eDataType = DATA_TYPE_CHAR_STRING;
}

// The assert reports a request for the wrong kind and Fetch then supplies the fallback, here 0.
// The other getters that return by value work alike with their own fallbacks.
u32 Kelto_GUIMenu_Modifier::GetUIntData() const
{
    KELTO_ASSERT(m_eDataType == DATA_TYPE_UINT, "Kelto_GUIMenu_Modifier::GetUIntData - the stored data is not UINT type.");
    return Fetch<u32>(DATA_TYPE_UINT, 0u);
}

s32 Kelto_GUIMenu_Modifier::GetIntData() const
{
    KELTO_ASSERT(m_eDataType == DATA_TYPE_INT, "Kelto_GUIMenu_Modifier::GetIntData - the stored data is not INT type.");
    return Fetch<s32>(DATA_TYPE_INT, 0);
}

f32 Kelto_GUIMenu_Modifier::GetFloatData() const
{
    KELTO_ASSERT(m_eDataType == DATA_TYPE_FLOAT, "Kelto_GUIMenu_Modifier::GetFloatData - the stored data is not FLOAT type.");
    return Fetch<f32>(DATA_TYPE_FLOAT, 0.0f);
}

Kelto_RGBA Kelto_GUIMenu_Modifier::GetColourData() const
{
    KELTO_ASSERT(m_eDataType == DATA_TYPE_RGBA, "Kelto_GUIMenu_Modifier::GetColourData - the stored data is not RGBA type.");
    return Fetch<Kelto_RGBA>(DATA_TYPE_RGBA, OPAQUE_WHITE);
}

Kelto_Vector_2 Kelto_GUIMenu_Modifier::GetVector2Data() const
{
    KELTO_ASSERT(m_eDataType == DATA_TYPE_VECTOR_2,
                 "Kelto_GUIMenu_Modifier::GetVector2Data - the stored data is not Kelto_Vector_2 type.");
    return Fetch<Kelto_Vector_2>(DATA_TYPE_VECTOR_2, Kelto_Vector_2(0.0f, 0.0f));
}

// The pointer still belongs to the modifier and goes bad at the next setter, copy into it or
// successful read, so a caller must not keep or free it. Null means that another kind is stored,
// or a string kind with no buffer.
const Kelto_UnicodeChar* Kelto_GUIMenu_Modifier::GetUnicodeCharStringData() const
{
    KELTO_ASSERT(m_eDataType == DATA_TYPE_UNICODE_STRING,
                 "Kelto_GUIMenu_Modifier::GetUnicodeCharStringData - the stored data is not Kelto_UnicodeChar* type.");
    return m_eDataType == DATA_TYPE_UNICODE_STRING ? static_cast<const Kelto_UnicodeChar*>(m_pReserved) : nullptr;
}

const char* Kelto_GUIMenu_Modifier::GetCharStringData() const
{
    KELTO_ASSERT(m_eDataType == DATA_TYPE_CHAR_STRING,
                 "Kelto_GUIMenu_Modifier::GetCharStringData - the stored data is not char* type.");
    return m_eDataType == DATA_TYPE_CHAR_STRING ? static_cast<const char*>(m_pReserved) : nullptr;
}

Kelto_GUIMenu_UV_Set Kelto_GUIMenu_Modifier::GetUVSetData() const
{
    KELTO_ASSERT(m_eDataType == DATA_TYPE_UV_SET,
                 "Kelto_GUIMenu_Modifier::GetUVSetData - the stored data is not Kelto_GUIMenu_UV_Set type.");
    return Fetch<Kelto_GUIMenu_UV_Set>(DATA_TYPE_UV_SET, Kelto_GUIMenu_UV_Set());
}

s32 Kelto_GUIMenu_Modifier::GetTextureIndexData() const
{
    KELTO_ASSERT(m_eDataType == DATA_TYPE_TEXTUREINDEX,
                 "Kelto_GUIMenu_Modifier::GetTextureIndexData - the stored data is not TEXTUREINDEX type.");
    return Fetch<s32>(DATA_TYPE_TEXTUREINDEX, KELTO_TEXTURE_NONE);
}

Kelto_GUIMenu_TextPageAndID Kelto_GUIMenu_Modifier::GetTextPageAndIDData() const
{
    KELTO_ASSERT(m_eDataType == DATA_TYPE_TEXTPAGEANDID,
                 "Kelto_GUIMenu_Modifier::GetTextPageAndIDData - the stored data is not Kelto_GUIMenu_TextPageAndID type.");
    return Fetch<Kelto_GUIMenu_TextPageAndID>(DATA_TYPE_TEXTPAGEANDID, Kelto_GUIMenu_TextPageAndID());
}

bool Kelto_GUIMenu_Modifier::IsAppliedInState(u32 uDrawStateMask)
{
    // One shared bit is enough: a mask of 0x6 applies in state 0x4 but not in 0x1, and a mask of 0
    // never applies. The conditions are only evaluated once the state matches.
    return (m_uStateMask & uDrawStateMask) != 0 && AreConditionsMet();
}

// ---------------------------------------------------------------------------
// Copies and the block.

void Kelto_GUIMenu_Modifier::CopyFrom(const Kelto_GUIMenu_Modifier* pxSource)
{
    if (!pxSource)
        return;
    if (pxSource == this)
    {
        KELTO_ASSERT(false, "unexpected copy-to-self");
        return;
    }
    m_xConditions.Copy(pxSource->m_xConditions);
    m_uStateMask = pxSource->m_uStateMask;
    m_eModifyType = pxSource->m_eModifyType;
    const void* p = pxSource->m_pReserved;
    // The setters allocate anew, so the two modifiers never share a buffer. Each handled kind
    // returns from its case; the cases that break drop to the release at the end.
    switch (pxSource->m_eDataType)
    {
    case DATA_TYPE_UINT:
        SetUIntData(pxSource->Fetch<u32>(DATA_TYPE_UINT, 0u));
        return;
    case DATA_TYPE_INT:
        SetIntData(pxSource->Fetch<s32>(DATA_TYPE_INT, 0));
        return;
    case DATA_TYPE_FLOAT:
        SetFloatData(pxSource->Fetch<f32>(DATA_TYPE_FLOAT, 0.0f));
        return;
    case DATA_TYPE_RGBA:
        SetColourData(pxSource->Fetch<Kelto_RGBA>(DATA_TYPE_RGBA, OPAQUE_WHITE));
        return;
    case DATA_TYPE_VECTOR_2:
        SetVector2Data(pxSource->Fetch<Kelto_Vector_2>(DATA_TYPE_VECTOR_2, Kelto_Vector_2(0.0f, 0.0f)));
        return;
    case DATA_TYPE_UNICODE_STRING:
        // A string kind with no buffer is copied as an empty string, because the setter ignores
        // null and would leave the old value in place.
        SetUnicodeCharStringData(p ? static_cast<const Kelto_UnicodeChar*>(p) : u"");
        return;
    case DATA_TYPE_CHAR_STRING:
        SetCharStringData(p ? static_cast<const char*>(p) : "");
        return;
    case DATA_TYPE_UV_SET:
        SetUVSetData(pxSource->Fetch<Kelto_GUIMenu_UV_Set>(DATA_TYPE_UV_SET, Kelto_GUIMenu_UV_Set()));
        return;
    case DATA_TYPE_TEXTUREINDEX:
        SetTextureIndexData(pxSource->Fetch<s32>(DATA_TYPE_TEXTUREINDEX, KELTO_TEXTURE_NONE));
        return;
    case DATA_TYPE_TEXTPAGEANDID:
        SetTextPageAndIDData(
            pxSource->Fetch<Kelto_GUIMenu_TextPageAndID>(DATA_TYPE_TEXTPAGEANDID, Kelto_GUIMenu_TextPageAndID()));
        return;
    case DATA_TYPE_NONE:
        KELTO_ASSERT(false, "Attempting to copy a modifier that hasn't been assigned a type yet");
        break;
    default:
        KELTO_ASSERT(false, "Attempting to copy a modifier that has an unknown type.");
        break;
    }
    // The copy has no value, as its source.
    ReleaseExistingData();
    m_eDataType = DATA_TYPE_NONE;
}

// Reads one value of kind eDataType into this modifier. False means that a read, a length check or
// an allocation failed; true with DATA_TYPE_NONE or an unknown kind means that no value was
// stored. m_eModifyType must already be set, as the old text layout depends on it.
bool Kelto_GUIMenu_Modifier::ReadValue(Kelto_GUIMenu_BlockReader& rxReader, u32 uVersion, u32 eDataType)
{
    if (uVersion < 3 && m_eModifyType == KELTO_GUIMENU_MODIFY_TYPE_TEXT_ID)
    {
        // Before version 3 a text ID was a bare ID in the first text page.
        if (eDataType == DATA_TYPE_INT)
        {
            Kelto_GUIMenu_TextPageAndID xText;
            if (!rxReader.ReadU32(xText.uTextID))
                return false;
            SetTextPageAndIDData(xText);
            return true;
        }
        KELTO_ASSERT(false, "Unexpected data type for old text ID modified");
    }
    switch (eDataType)
    {
    case DATA_TYPE_NONE:
        return true;
    case DATA_TYPE_UINT: {
        u32 u = 0;
        if (!rxReader.ReadU32(u))
            return false;
        SetUIntData(u);
        return true;
    }
    case DATA_TYPE_INT: {
        s32 i = 0;
        if (!rxReader.ReadS32(i))
            return false;
        SetIntData(i);
        return true;
    }
    case DATA_TYPE_FLOAT: {
        f32 f = 0.0f;
        if (!rxReader.ReadFloat(f))
            return false;
        SetFloatData(f);
        return true;
    }
    case DATA_TYPE_RGBA: {
        f32 af[4] = {};
        if (!rxReader.ReadFloats(af, 4))
            return false;
        SetColourData(Kelto_RGBA(af[0], af[1], af[2], af[3]));
        return true;
    }
    case DATA_TYPE_VECTOR_2: {
        // Up to version 2 a third component was stored, which nothing uses.
        f32 af[3] = {};
        // The count has to match the version, or everything after it would be read from the wrong
        // place: version 2 takes three floats, 12 bytes, and version 3 takes two, 8 bytes.
        if (!rxReader.ReadFloats(af, uVersion <= 2 ? 3 : 2))
            return false;
        SetVector2Data(Kelto_Vector_2(af[0], af[1]));
        return true;
    }
    case DATA_TYPE_UNICODE_STRING: {
        u32 uLength = 0;
        u32 uCharacters = 0;
        // The length comes from the data, so it is checked before it sizes an allocation. Room for
        // the terminator is a checked add because 0xFFFFFFFF + 1 wraps to 0 in 32 bits, which
        // would make the buffer too small for the text.
        if (!rxReader.ReadU32(uLength) || !rxReader.CheckCount(uLength, 2, "characters") ||
            !Kelto_GUIMenu_CheckedAdd(uLength, 1, uCharacters))
            return false;
        Kelto_UnicodeChar* pwcText = KELTO_NEW Kelto_UnicodeChar[uCharacters];
        if (!pwcText)
            return false;
        for (u32 u = 0; u < uLength; ++u)
        {
            u16 uCharacter = 0;
            if (!rxReader.ReadU16(uCharacter))
            {
                // The buffer is not yet attached to the modifier, so it has to be freed here; the
                // stored value is still the old one.
                delete[] pwcText;
                return false;
            }
            pwcText[u] = (Kelto_UnicodeChar)uCharacter;
        }
        pwcText[uLength] = 0;
        ReleaseExistingData();
        m_pReserved = pwcText;
        m_eDataType = DATA_TYPE_UNICODE_STRING;
        return true;
    }
    case DATA_TYPE_CHAR_STRING: {
        u32 uLength = 0;
        u32 uBytes = 0;
        if (!rxReader.ReadU32(uLength) || !rxReader.CheckCount(uLength, 1, "characters") ||
            !Kelto_GUIMenu_CheckedAdd(uLength, 1, uBytes))
            return false;
        char* pcText = KELTO_NEW char[uBytes];
        if (!pcText)
            return false;
        for (u32 u = 0; u < uLength; ++u)
        {
            u8 uc = 0;
            if (!rxReader.ReadByte(uc))
            {
                delete[] pcText;
                return false;
            }
            pcText[u] = (char)uc;
        }
        pcText[uLength] = 0;
        ReleaseExistingData();
        m_pReserved = pcText;
        m_eDataType = DATA_TYPE_CHAR_STRING;
        return true;
    }
    case DATA_TYPE_UV_SET: {
        f32 af[4] = {};
        if (!rxReader.ReadFloats(af, 4))
            return false;
        Kelto_GUIMenu_UV_Set xUVs;
        xUVs.uL = af[0];
        xUVs.vT = af[1];
        xUVs.uR = af[2];
        xUVs.vB = af[3];
        SetUVSetData(xUVs);
        return true;
    }
    case DATA_TYPE_TEXTUREINDEX: {
        char acName[TEXTURE_NAME_BUFFER];
        if (!rxReader.ReadString(acName, sizeof(acName)))
            return false;
        // The block holds a name, not an index. It is resolved here on every load, and an empty
        // name gives KELTO_TEXTURE_NONE without a lookup.
        SetTextureIndexData(acName[0] ? Kelto_TextureManager::FindTextureByName(acName) : KELTO_TEXTURE_NONE);
        return true;
    }
    case DATA_TYPE_TEXTPAGEANDID: {
        Kelto_GUIMenu_TextPageAndID xText;
        if (!rxReader.ReadU32(xText.uTextPage) || !rxReader.ReadU32(xText.uTextID))
            return false;
        SetTextPageAndIDData(xText);
        return true;
    }
    default:
        KELTO_ASSERT(false, "Unhandled case");
        return true;
    }
}

// The order in the block is fixed: version, conditions from version 1 on, state mask, modify type,
// data type, value.
bool Kelto_GUIMenu_Modifier::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUIMenu Modifier");
    u32 uVersion = 0;
    if (!xReader.ReadVersion(HIGHEST_VERSION, uVersion))
        return false;
    // Read whole into a new modifier, then taken: a refused block leaves this one as it was.
    Kelto_GUIMenu_Modifier xRead;
    if (uVersion >= 1 && !xRead.m_xConditions.ReadFromChunkStream(rxStream))
        return false;
    u32 eDataType = 0;
    // The chain runs left to right and stops at the first failure, so the modify type is in place
    // before ReadValue looks at it.
    if (!xReader.ReadU32(xRead.m_uStateMask) || !xReader.ReadU32(xRead.m_eModifyType) || !xReader.ReadU32(eDataType) ||
        !xRead.ReadValue(xReader, uVersion, eDataType))
        return false;
    // Runs before m_eDataType is overwritten, as the old tag is needed to free the old value. No
    // step after this returns false.
    ReleaseExistingData();
    m_xConditions.Copy(xRead.m_xConditions);
    m_uStateMask = xRead.m_uStateMask;
    m_eModifyType = xRead.m_eModifyType;
    m_eDataType = xRead.m_eDataType;
    // The buffer changes hands without a copy. Clearing the source's pointer leaves one owner, so
    // the end of xRead cannot free what this modifier now holds.
    m_pReserved = xRead.m_pReserved;
    xRead.m_pReserved = nullptr;
    return true;
}

u32 Kelto_GUIMenu_Modifier::GetDataTypeForModifyType(u32 eModifyType)
{
    // The range is tested first, so the table is never indexed past its end. A gap in the table is
    // refused like a number that is too high, with DATA_TYPE_NONE.
    if (eModifyType > HIGHEST_MODIFY_TYPE || !g_axModifyTypes[eModifyType].szName)
    {
        KELTO_ASSERT(false, "invalid modify type");
        return DATA_TYPE_NONE;
    }
    return g_axModifyTypes[eModifyType].eDataType;
}

// Never answers null, so a caller can print the name without a test.
const char* Kelto_GUIMenu_Modifier::GetModifyTypeName(u32 eModifyType)
{
    if (eModifyType > HIGHEST_MODIFY_TYPE || !g_axModifyTypes[eModifyType].szName)
    {
        KELTO_ASSERT(false, "invalid type");
        return "unknown";
    }
    return g_axModifyTypes[eModifyType].szName;
}
