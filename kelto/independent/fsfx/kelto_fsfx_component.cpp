/*
 * Builds full-screen-effect components from a static table of types and fills them from stream
 * blocks. Create finds the type's row and copies its defaults into m_axValues; ReadPayload then
 * lifts the whole payload out of the stream, checks the version, parses the copy with ReadFields
 * or ReadNoise, compares where the reading ended with the block's size, and resolves the texture.
 * A field's place in its row is both its order in the file and its index in m_axValues, so rows
 * cannot be reordered freely. The factory tries this table first and then the game's own hook.
 */
#include "kelto/independent/fsfx/kelto_fsfx_component.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"

typedef Kelto_FSFX_Component_Engine::Field Field;

// One row per engine type, shared by all components of that type through m_pxInfo. Unversioned
// types accept exactly iVersion, except noise, whose range of 1 to 3 is written out in ReadPayload
// and does not follow this row.
struct Kelto_FSFX_Component_Engine::TypeInfo
{
    s32 iType;
    const char* szName;
    const char* szClass;
    s32 iVersion;    // the block version read (the highest for the versioned types)
    // Tested only when bVersioned is set; in the other rows it has no effect on reading.
    s32 iOldest;     // the oldest version a versioned type still reads
    bool bVersioned; // fields by first version, no size check
    // Whether the texture getters answer at all. Colour correction leaves it false although it
    // reads a texture name, because it keeps just the hash.
    bool bTexture;
    // Used only by an unversioned type that has no case of its own in ReadPayload's switch, which
    // makes it required there; the other rows leave it null.
    const char* szVersionMessage;
    const char* szSizeMessage;
    std::vector<Field> axFields;
};

namespace
{
// These one-letter builders keep the table readable: the default value first, then the first block
// version that carries the field, 1 if left out.
Field B(bool b, s32 v = 1)
{
    Field x{Kelto_FSFX_Component_Engine::FIELD_BOOL, v, {}};
    x.xDefault.b = b;
    return x;
}
Field F(f32 f, s32 v = 1)
{
    Field x{Kelto_FSFX_Component_Engine::FIELD_F32, v, {}};
    x.xDefault.f = f;
    return x;
}
Field I(s32 i, s32 v = 1)
{
    Field x{Kelto_FSFX_Component_Engine::FIELD_S32, v, {}};
    x.xDefault.i = i;
    return x;
}
Field U(u32 u, s32 v = 1)
{
    Field x{Kelto_FSFX_Component_Engine::FIELD_U32, v, {}};
    x.xDefault.u = u;
    return x;
}
// A name has no default value, yet it still takes a slot in m_axValues, so that value indices and
// field indices stay equal.
Field S(s32 v = 1) { return Field{Kelto_FSFX_Component_Engine::FIELD_TEXTURE_NAME, v, {}}; }

// ReadPayload compares a row's message with these two by address, so a row must use the constant
// itself, not a retyped copy of its text.
const char* const MISS = "Size missmatch in %s::Deserialize";
const char* const MIS = "Size mismatch in %s::Deserialize";

const std::vector<Kelto_FSFX_Component_Engine::TypeInfo>& Types()
{
    // Built once and never changed afterwards, which keeps the addresses held in m_pxInfo valid
    // for as long as components exist. New fields of a versioned type go at the end with a higher
    // first version: a version 1 depth-of-field block fills the first 9 of its 15 fields and
    // leaves the rest as they were.
    static const std::vector<Kelto_FSFX_Component_Engine::TypeInfo> s_axTypes = {
        {0, "Test Effect", "Kelto_FSFX_Component_Test", 1, 1, false, false, nullptr, MISS, {B(false), F(0), F(0), F(0)}},
        {1, "Brightness And Contrast", "Kelto_FSFX_Component_BrightnessAndContrast", 1, 1, false, false, nullptr, MISS,
         {F(0), F(0)}},
        // The noise layouts differ by version; its fields are the newest's, the hash first.
        {2, "Noise", "Kelto_FSFX_Component_Noise", 3, 1, false, true, nullptr, MISS, {U(0), F(0), U(32), U(32)}},
        {4, "Radial Blur", "Kelto_FSFX_Component_RadialBlur", 1, 1, false, false, nullptr, MISS,
         {F(1), F(0), F(0), F(0), F(0)}},
        {7, "Gamma Adjust", "Kelto_FSFX_Component_Gamma", 1, 1, false, false, nullptr, MISS, {F(1)}},
        {8, "Gamma Adjust (RGB)", "Kelto_FSFX_Component_RGBGamma", 1, 1, false, false, nullptr, MISS, {F(1), F(1), F(1)}},
        {9, "Desaturate And Tint", "Kelto_FSFX_Component_DesaturateAndTint", 1, 1, false, false, nullptr, MISS,
         {F(50), F(100), F(100), F(100)}},
        {10, "Advanced Bloom (SM3.0)", "Kelto_FSFX_Component_SM30_Bloom", 1, 1, false, false, nullptr, MIS,
         {F(0.5f), F(0.5f), F(0.5f), F(1), F(0.6f), F(0.2f), F(2), F(0.5f), B(true), F(0.3f), I(2), B(false), F(0.5f)}},
        {11, "Colour Map", "Kelto_FSFX_Component_ColourMap", 0, 0, false, true, nullptr, MIS, {S(0)}},
        {12, "Depth of Field (SM3.0)", "Kelto_FSFX_Component_SM30_DepthOfField", 3, 1, true, true, nullptr, MIS,
         {F(2), I(2), B(false), F(0), F(0), F(10), F(50), F(60), F(1.25f), S(2), F(0, 2), F(0, 2), F(1, 2), F(1, 2),
          B(false, 3)}},
        {13, "FishEye", "Kelto_FSFX_Component_FishEye", 5, 1, true, true, nullptr, MIS,
         {F(1), F(1), F(1.5707964f), F(1), I(1), U(0, 2), F(0, 2), F(1, 2), F(1, 2), F(0, 3), S(4), F(0, 4), F(0, 4),
          F(1, 4), F(1, 4), B(false, 5)}},
        {14, "Double Vision", "Kelto_FSFX_Component_SM30_DoubleVision", 1, 1, false, false,
         "Kelto_FSFX_Component_SM30_DoubleVision version not supported. Skipping.",
         "Size mismatch in Kelto_FSFX_Component_SM30_DoubleVision::Deserialize.",
         {F(0), F(0), F(0), F(0), F(0), F(0), F(0), F(0), F(0), F(0), F(0), F(0)}},
        {15, "Motion Blur", "Kelto_FSFX_Component_SM30_MotionBlur", 3, 3, false, false, nullptr, MIS,
         {F(0.5f, 3), F(0, 3), F(1.2f, 3), F(0.8f, 3)}},
        {16, "Texture Blend", "Kelto_FSFX_Component_TextureBlend", 1, 0, true, true, nullptr, MIS,
         {S(0), F(1, 0), F(0, 0), F(0, 0), F(1, 0), F(1, 0), F(0, 0), I(2, 0), B(false, 1)}},
        {17, "Colour Correction", "Kelto_FSFX_Component_ColourCorrection", 1, 1, true, false, nullptr, MIS, {S(1)}},
    };
    return s_axTypes;
}

// The block's bytes, read as a stream of their own so that a component never reads into the
// next block: what it asks beyond the end reads as zero and is counted.
class BlockStream : public Kelto_Chunk_Memory_Stream
{
public:
    BlockStream(u32 uSize, const void* pData) : Kelto_Chunk_Memory_Stream(uSize, pData), m_uSize(uSize) {}
    u32 Read(u32 uBytes, void* pDestination) override
    {
        // Cannot wrap below zero, because the base stream is never given more than what is left
        // and so its position stays within the block.
        const u32 uLeft = m_uSize - GetPosition();
        if (uBytes <= uLeft)
            return Kelto_Chunk_Memory_Stream::Read(uBytes, pDestination);
        if (uLeft)
            Kelto_Chunk_Memory_Stream::Read(uLeft, pDestination);
        // With a 10-byte block at position 8, a 4-byte read copies 2 bytes, zeroes the other 2 and
        // adds 2 to m_uBeyond; GetEnd then gives 12 against a size of 10, which ReadPayload
        // reports.
        std::memset((u8*)pDestination + uLeft, 0, uBytes - uLeft);
        m_uBeyond += uBytes - uLeft;
        // The full count is returned even for a short read, so the caller carries on with zeros
        // and the overrun shows only in GetEnd.
        return uBytes;
    }
    // Where the component's reading ended, counting what it asked beyond the block.
    u32 GetEnd() const { return GetPosition() + m_uBeyond; }

private:
    u32 m_uSize;
    u32 m_uBeyond = 0;
};
} // namespace

Kelto_FSFX_Component_Engine::Kelto_FSFX_Component_Engine(const TypeInfo& rxInfo)
    : m_pxInfo(&rxInfo), m_uPlatformMask(DEFAULT_PLATFORM_MASK), m_iTextureID(-1), m_uTextureHash(0)
{
    // A new component is usable before any block is read, and fields that an older block lacks
    // keep these values.
    for (const Field& rxField : rxInfo.axFields)
        m_axValues.push_back(rxField.xDefault);
}

Kelto_FSFX_Component_Engine* Kelto_FSFX_Component_Engine::Create(s32 iType)
{
    // Numbers with no row, such as 3, 5 and 6, fall through to null; the factory relies on that to
    // try the game's hook. The caller owns the result.
    for (const TypeInfo& rxInfo : Types())
        if (rxInfo.iType == iType)
            return new Kelto_FSFX_Component_Engine(rxInfo);
    return nullptr;
}

s32 Kelto_FSFX_Component_Engine::GetType() const { return m_pxInfo->iType; }
const char* Kelto_FSFX_Component_Engine::GetName() const { return m_pxInfo->szName; }
const char* Kelto_FSFX_Component_Engine::GetClassName() const { return m_pxInfo->szClass; }
s32 Kelto_FSFX_Component_Engine::GetVersion() const { return m_pxInfo->iVersion; }
s32 Kelto_FSFX_Component_Engine::GetNumTextures() const { return m_pxInfo->bTexture ? 1 : 0; }
// -2 means the type has no texture, while -1 means it could have one but none is set.
s32 Kelto_FSFX_Component_Engine::GetTextureID(s32) const { return m_pxInfo->bTexture ? m_iTextureID : -2; }
const Kelto_String* Kelto_FSFX_Component_Engine::GetTextureName(s32) const
{
    return m_pxInfo->bTexture ? &m_xTextureName : nullptr;
}

void Kelto_FSFX_Component_Engine::DebugPrint(s32 iX, s32 iY, u32 uColour) const
{
    // The indices below are positions in the type's row. An unread depth-of-field component prints
    // distances 0.00, 10.00, 50.00, 60.00 and blur 2.00, 2; a field inserted earlier in the row
    // would shift them all.
    const std::vector<Value>& v = m_axValues;
    if (m_pxInfo->iType == 12)
        Kelto_DebugText_Printf(iX, iY, uColour, 0, "%s: distances=(%.02f,%.02f,%.02f,%.02f); blur=(%.02f, %i)", GetName(),
                               v[4].f, v[5].f, v[6].f, v[7].f, v[0].f, v[1].i);
    else if (m_pxInfo->iType == 15)
        Kelto_DebugText_Printf(iX, iY, uColour, 0, "%s: amount=%.02f; depth cut-offs=(%.02f, %.02f)", GetName(), v[0].f,
                               v[2].f, v[3].f);
    else
        Kelto_DebugText_Printf(iX, iY, uColour, 0, "%s", GetName());
}

void Kelto_FSFX_Component_Engine::Deserialize(Kelto_Chunk_Stream& rxStream)
{
    BlockHeader xHeader;
    // The type is not in the part of the header read here, so it is filled in from this component.
    xHeader.m_iType = GetType();
    rxStream >> xHeader.m_iDataVersion >> xHeader.m_iPayloadBytes >> xHeader.m_iParameter;
    if (xHeader.m_iPayloadBytes < 0)
        xHeader.m_iPayloadBytes = 0;
    ReadPayload(rxStream, xHeader);
}

void Kelto_FSFX_Component_Engine::ReadPayload(Kelto_Chunk_Stream& rxStream, const BlockHeader& rxHeader)
{
    // Stored before the version check, so even a refused block changes which platforms the
    // component is enabled for.
    m_uPlatformMask = (u32)rxHeader.m_iParameter;
    const u32 uPos = rxStream.GetPosition();
    // The size is clamped here as well as in Deserialize, because this method can be called
    // directly with a header read elsewhere.
    const u32 uSize = rxHeader.m_iPayloadBytes > 0 ? (u32)rxHeader.m_iPayloadBytes : 0;
    std::vector<u8> auc(uSize);
    // The whole payload is taken before anything is judged. The outer stream therefore stands at
    // the block's end even when the version is refused or the fields do not add up, and the next
    // block can still be read.
    if (uSize)
        rxStream.Read(uSize, auc.data());
    const s32 iVersion = rxHeader.m_iDataVersion;
    const TypeInfo& rx = *m_pxInfo;
    // Noise starts from -2 on each read, so a refused block leaves it reporting no texture instead
    // of the one from an earlier read.
    if (rx.iType == 2)
        m_iTextureID = -2;

    bool bRead = true;
    if (rx.bVersioned)
    {
        // Versioned types accept a range: FishEye takes 1 to 5, Texture Blend 0 and 1. Anything
        // outside it keeps the current values.
        if (iVersion > rx.iVersion)
        {
            KELTO_ASSERTF(false, "Unknown chunk version (%d), max version recognised is %d", iVersion, rx.iVersion);
            bRead = false;
        }
        else if (iVersion < rx.iOldest)
        {
            KELTO_ASSERTF(false, "This chunk version (%d) is no longer supported outside tools", iVersion);
            bRead = false;
        }
    }
    else if (rx.iType == 2 ? (iVersion < 1 || iVersion > 3) : iVersion != rx.iVersion)
    {
        // Each class reports at its own site, so that one class's refusal does not hide another's.
        switch (rx.iType)
        {
        case 0:
            KELTO_ASSERT(false, "Kelto_FSFX_Component_Test version not supported. Skipping");
            break;
        case 1:
            KELTO_ASSERT(false, "Kelto_FSFX_Component_BrightnessAndContrast version not supported. Skipping");
            break;
        case 2:
            KELTO_ASSERT(false, "Kelto_FSFX_Component_Noise version not supported. Skipping");
            break;
        case 4:
            KELTO_ASSERT(false, "Kelto_FSFX_Component_RadialBlur version not supported. Skipping");
            break;
        case 7:
            KELTO_ASSERT(false, "Kelto_FSFX_Component_Gamma version not supported. Skipping");
            break;
        case 8:
            KELTO_ASSERT(false, "Kelto_FSFX_Component_RGBGamma version not supported. Skipping");
            break;
        case 9:
            KELTO_ASSERT(false, "Kelto_FSFX_Component_DesaturateAndTint version not supported. Skipping");
            break;
        case 10:
            KELTO_ASSERT(false, "Kelto_FSFX_Component_SM30_Bloom version not supported. Skipping");
            break;
        case 11:
            KELTO_ASSERT(false, "Kelto_FSFX_Component_ColourMap version not supported. Skipping");
            break;
        case 15:
            KELTO_ASSERT(false, "Kelto_FSFX_Component_SM30_MotionBlur version not supported. Skipping");
            break;
        default:
            // Reached by Double Vision alone, the one unversioned type without a case above.
            // Another such type needs either a case or a version message in its row, since a null
            // string would be printed here.
            KELTO_ASSERTF(false, "%s", rx.szVersionMessage);
            break;
        }
        bRead = false;
    }
    if (!bRead)
        return;

    BlockStream xBlock(uSize, auc.data());
    if (rx.iType == 2)
        ReadNoise(xBlock, iVersion);
    else
        ReadFields(xBlock, iVersion);
    const u32 uEnd = xBlock.GetEnd();
    // Versioned layouts carry no size of their own to check, but none may read past its block.
    if (uEnd != uSize && (!rx.bVersioned || uEnd > uSize))
    {
        if (rx.iType == 2)
            KELTO_ASSERTF(false, "Size missmatch in Kelto_FSFX_Component_Noise::Deserialize. File = 0x%08X Calculated = 0x%08X",
                          uPos + uEnd, uPos + uSize);
        else if (rx.szSizeMessage == MISS || rx.szSizeMessage == MIS)
            KELTO_ASSERTF(false, rx.szSizeMessage == MISS ? "Size missmatch in %s::Deserialize" : "Size mismatch in %s::Deserialize",
                          rx.szClass);
        else
            KELTO_ASSERTF(false, "%s", rx.szSizeMessage);
    }
    // Type 17 is named separately because its bTexture is false, yet its name still has to be
    // turned into a hash.
    if (rx.bTexture || rx.iType == 17)
        ResolveTexture();
}

void Kelto_FSFX_Component_Engine::ReadFields(Kelto_Chunk_Stream& rxStream, s32 iVersion)
{
    const std::vector<Field>& axFields = m_pxInfo->axFields;
    for (u32 u = 0; u < axFields.size(); ++u)
    {
        // A field newer than the block takes no bytes from it, so skipping it keeps the later
        // reads aligned. Version 0 of Texture Blend thus leaves its last bool untouched.
        if (axFields[u].iFirstVersion > iVersion)
            continue;
        Value& rxValue = m_axValues[u];
        switch (axFields[u].eKind)
        {
        case FIELD_BOOL:
            rxStream >> rxValue.b;
            break;
        case FIELD_F32:
            rxStream >> rxValue.f;
            break;
        case FIELD_S32:
            rxStream >> rxValue.i;
            break;
        case FIELD_U32:
            rxStream >> rxValue.u;
            break;
        case FIELD_TEXTURE_NAME:
            rxStream.ReadStringObject(&m_xTextureName);
            // The text goes to m_xTextureName and the matching slot in m_axValues stays unused, so
            // one component can hold just one texture name.
            break;
        case FIELD_DISCARDED_STRING:
            rxStream.SkipStringObject();
            break;
        }
    }
}

void Kelto_FSFX_Component_Engine::ReadNoise(Kelto_Chunk_Stream& rxStream, s32 iVersion)
{
    // Slot 0 is the texture hash and slots 1 to 3 the numbers, whatever order the version stores
    // them in.
    std::vector<Value>& v = m_axValues;
    if (iVersion == 1)
        rxStream >> v[1].f;
    else if (iVersion == 2)
    {
        rxStream >> v[1].f >> v[2].u >> v[3].u;
        rxStream.ReadStringObject(&m_xTextureName);
        // Version 2 stores a name where version 3 stores the hash. Hashing it without its
        // extension gives both the same form, and the name is then cleared so that GetTextureName
        // looks alike for either version.
        v[0].u = m_xTextureName.IsEmpty() ? 0 : Kelto_GetHashID_NoExtension(m_xTextureName.GetString());
        m_xTextureName.Clear();
    }
    else
    {
        rxStream >> v[0].u >> v[1].f >> v[2].u >> v[3].u;
        // The string is not needed, but its bytes must be consumed or the block would end short
        // and be reported as a size mismatch.
        rxStream.SkipStringObject();
    }
    // Version 1 carries no hash, so a new component keeps the default of 0 and ends up with
    // texture -1.
    m_uTextureHash = v[0].u;
}

void Kelto_FSFX_Component_Engine::ResolveTexture()
{
    if (m_pxInfo->iType == 2)
    {
        // Noise has only a hash by now, so the texture is looked up and not added; the other types
        // add theirs by name.
        m_iTextureID = m_uTextureHash ? Kelto_Texture_Management::GetTextureIndex(m_uTextureHash) : -1;
        return;
    }
    if (m_pxInfo->iType == 17)
    {
        // Only the hash is kept for this type; no texture is looked up or added, and GetTextureID
        // goes on giving -2.
        m_uTextureHash = m_xTextureName.IsEmpty() ? 0 : Kelto_GetHashID_NoExtension(m_xTextureName.GetString());
        return;
    }
    if (m_xTextureName.IsEmpty())
    {
        m_iTextureID = -1;
        return;
    }
    bool bIsNew = false;
    m_iTextureID = Kelto_Texture_Management::AddTexture(m_xTextureName.GetString(), bIsNew);
    // The flush is needed only if the name was not known before; a texture shared with an earlier
    // component skips it.
    if (bIsNew)
        Kelto_Texture_Management::FlushNewTextures();
}

// ---------------------------------------------------------------------------

std::unique_ptr<Kelto_FSFX_Component> Kelto_FSFX_EngineComponentFactory::CreateOfType(s32 iType)
{
    Kelto_FSFX_Component* pxNewComponent = Kelto_FSFX_Component_Engine::Create(iType);
    // Engine types win: the game's hook is asked only for numbers the table does not have, so it
    // cannot replace an engine type.
    if (!pxNewComponent)
        pxNewComponent = Kelto_FSFX_Component::Project_CreateOfType(iType);
    // If neither side knows the type this reports it, and where execution continues the caller
    // receives an empty pointer and must test for it.
    KELTO_ASSERTF(pxNewComponent, "Create rule not set for type %d in Kelto_FSFX_Component::CreateOfType", iType);
    return std::unique_ptr<Kelto_FSFX_Component>(pxNewComponent);
}

Kelto_FSFX_EngineComponentFactory& Kelto_FSFX_EngineComponentFactory::GetEngineFactory()
{
    static Kelto_FSFX_EngineComponentFactory s_xFactory;
    return s_xFactory;
}

