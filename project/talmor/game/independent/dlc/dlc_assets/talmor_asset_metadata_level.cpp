/*
 * Reads level assets from chunks, keeps the registered ones in a doubly linked list, and answers
 * questions about a level by looking its blueprint up at each call. An enciphered body is checked
 * for size, deciphered, checked against its checksum and only then parsed. Register has to follow
 * the read, since it takes the ID and the default flag as they stand at that moment. The links
 * live in the assets themselves, so the destructor unlinks, and DestroyAll relies on that to move
 * on.
 */
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_asset_metadata_level.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_encrypt.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/dlc/kelto_dlc_system.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"

namespace
{
Talmor_Asset_Metadata_Level* s_pxFirst = nullptr;
Talmor_Asset_Metadata_Level* s_pxLast = nullptr;
Talmor_Asset_Metadata_Level* s_pxDefault = nullptr;
u32 s_uNumRegistered = 0;

// Cuts a path to the text after the word "Graphics" when it holds it.
void CutAfterGraphics(Kelto_String& rxPath)
{
    // The 8 is the length of "Graphics", so a separator after the word is kept: in
    // "Data\Graphics\a.dds" the word starts at 5, the cut falls at 13, and the 6 characters
    // "\a.dds" remain.
    int iOffset = -1;
    if (rxPath.Contains("Graphics", &iOffset) && iOffset >= 0)
        rxPath = rxPath.SubString((u32)iOffset + 8, rxPath.GetLength() - ((u32)iOffset + 8));
}
} // namespace

Talmor_Asset_Metadata_Level::~Talmor_Asset_Metadata_Level()
{
    Unlink();
}

// Each step runs only if the one before it held, so ReadFromChunkStream gets only a payload whose
// checksum matched. No result is returned: a caller can tell a dropped payload only by the
// unchanged fields.
void Talmor_Asset_Metadata_Level::ReadEncipheredFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u16 usChecksum = 0;
    u32 uSize = 0;
    rxStream >> usChecksum >> uSize;
    // The size comes from the file: it must lie inside what the chunk still holds.
    if (uSize > rxStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "DLC Asset payload of %u bytes runs past its chunk", uSize);
        return;
    }
    // An empty payload still gets a buffer of one byte and goes through the same steps. Each exit
    // below that holds the buffer has to free it.
    u8* pucBuffer = KELTO_NEW u8[uSize ? uSize : 1];
    if (!pucBuffer)
        return;
    if (rxStream.Read(uSize, pucBuffer) != uSize)
    {
        delete[] pucBuffer;
        return;
    }
    {
        // The engine's default key, and the key in use before it afterwards.
        Kelto_TEA_KeyScope xKey(nullptr);
        // Deciphers in place; the braces end the key's scope before the payload is parsed.
        Kelto_TEA_Decrypt(pucBuffer, uSize);
    }
    // The checksum covers the deciphered bytes, so data enciphered with a different key is caught
    // here as well.
    if (Kelto_NetTransport_System::CalculateChecksum(pucBuffer, uSize) != usChecksum)
    {
        KELTO_ASSERT(false, "DLC Asset header checksum mismatch");
        delete[] pucBuffer;
        return;
    }
    {
        // The stream works on pucBuffer, so its block ends before the buffer is freed.
        Kelto_Chunk_Memory_Stream xPayload(uSize, static_cast<void*>(pucBuffer));
        ReadFromChunkStream(xPayload);
    }
    delete[] pucBuffer;
}

void Talmor_Asset_Metadata_Level::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    rxStream >> m_iContentVersion;
    s32 iAssetVersion = 0;
    rxStream >> iAssetVersion;
    Kelto_DLC_NamedObject::ReadFromChunkStream(rxStream);
    rxStream >> m_uBlueprintTypeHash >> m_uBlueprintHash;
    // Reset first, so that a payload below version 2, which holds no flag, gives false even on an
    // object that held true.
    m_bIsDefault = false;
    if (iAssetVersion >= 2)
        rxStream >> m_bIsDefault;
}

// Leaves the content version and the registry alone: a default flag set here counts for the
// registry only if Register runs afterwards.
void Talmor_Asset_Metadata_Level::SetFields(u32 uID, u32 uTextPage, u32 uBlueprintTypeHash, u32 uBlueprintHash,
                                            bool bDefault)
{
    SetName(uID, uTextPage);
    m_uBlueprintTypeHash = uBlueprintTypeHash;
    m_uBlueprintHash = uBlueprintHash;
    m_bIsDefault = bDefault;
}

const Kelto_Blueprint* Talmor_Asset_Metadata_Level::GetBlueprint() const
{
    // A zero in either hash stands for no blueprint, and the getters below then give their
    // fallbacks.
    if (m_uBlueprintTypeHash == 0 || m_uBlueprintHash == 0)
        return nullptr;
    return Kelto_Blueprint_System::GetBlueprint(m_uBlueprintTypeHash, m_uBlueprintHash);
}

const Kelto_UnicodeChar* Talmor_Asset_Metadata_Level::GetPrintableName() const
{
    const Kelto_UnicodeChar* wszName = GetName();
    return wszName ? wszName : u"";
}

// Without a blueprint rxOut keeps what it held, so a caller that reuses a string has to reset it
// first.
void Talmor_Asset_Metadata_Level::GetMission(Kelto_String& rxOut) const
{
    if (const Kelto_Blueprint* pxBlueprint = GetBlueprint())
        rxOut = pxBlueprint->GetBlueprintValueString(PARAM_MISSION, "");
}

void Talmor_Asset_Metadata_Level::GetEnvironment(Kelto_String& rxOut) const
{
    if (const Kelto_Blueprint* pxBlueprint = GetBlueprint())
        rxOut = pxBlueprint->GetBlueprintValueString(PARAM_ENVIRONMENT, "");
}

u32 Talmor_Asset_Metadata_Level::GetMissionHash() const
{
    Kelto_String xMission;
    GetMission(xMission);
    return Kelto_GetHashID(xMission.GetString() ? xMission.GetString() : "");
}

u32 Talmor_Asset_Metadata_Level::GetEnvironmentHash() const
{
    Kelto_String xEnvironment;
    GetEnvironment(xEnvironment);
    return Kelto_GetHashID(xEnvironment.GetString() ? xEnvironment.GetString() : "");
}

// A level with no blueprint or no such parameter gives 0, the same number Talmor_LevelList files
// under the co-op campaign.
int Talmor_Asset_Metadata_Level::GetGameMode() const
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    return pxBlueprint ? pxBlueprint->GetBlueprintValueInt(PARAM_GAMEMODE, 0) : 0;
}

int Talmor_Asset_Metadata_Level::GetNumPlayers() const
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    return pxBlueprint ? pxBlueprint->GetBlueprintValueInt(PARAM_NUMPLAYERS, 0) : 0;
}

void Talmor_Asset_Metadata_Level::GetImagePath(Kelto_String& rxOut, bool bLoading) const
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    const u32 uParam = bLoading ? PARAM_LOADINGIMAGE : PARAM_PREVIEWIMAGE;
    if (!pxBlueprint || !pxBlueprint->FindParameter(uParam, true))
        return;
    rxOut = pxBlueprint->GetBlueprintValueString(uParam, "");
    CutAfterGraphics(rxOut);
}

int Talmor_Asset_Metadata_Level::GetPreviewTextureIndex() const
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint || !pxBlueprint->FindParameter(PARAM_PREVIEWIMAGE, true))
        return 0;
    // The hash is taken from the cut path without its extension, so the texture has to be known
    // under that same form.
    Kelto_String xPath;
    GetImagePath(xPath, false);
    const u32 uTextureHash = Kelto_GetHashID_NoExtension(xPath.GetString() ? xPath.GetString() : "");
    return Kelto_Texture_Management::GetTextureIndex(uTextureHash);
}

bool Talmor_Asset_Metadata_Level::Register(Talmor_Asset_Metadata_Level* pxLevel)
{
    if (!pxLevel || pxLevel->m_bRegistered)
        return false;
    // Exact IDs only: the lookup's default fallback would refuse every later asset.
    for (Talmor_Asset_Metadata_Level* px = s_pxFirst; px; px = px->m_pxNext)
        if (px->GetID() == pxLevel->GetID())
            return false;
    // Appends at the tail, which keeps the list in registration order.
    pxLevel->m_pxPrevious = s_pxLast;
    pxLevel->m_pxNext = nullptr;
    if (s_pxLast)
        s_pxLast->m_pxNext = pxLevel;
    else
        s_pxFirst = pxLevel;
    s_pxLast = pxLevel;
    pxLevel->m_bRegistered = true;
    ++s_uNumRegistered;
    // The first default asset registered wins; later ones are listed but do not replace it.
    if (!s_pxDefault && pxLevel->m_bIsDefault)
        s_pxDefault = pxLevel;
    return true;
}

void Talmor_Asset_Metadata_Level::Unlink()
{
    // No other asset is promoted: Find has no fallback until another default asset is registered.
    if (s_pxDefault == this)
        s_pxDefault = nullptr;
    // An asset that was never listed has null links, and going on with them would clear the head
    // and tail of the list.
    if (!m_bRegistered)
        return;
    if (m_pxPrevious)
        m_pxPrevious->m_pxNext = m_pxNext;
    else
        s_pxFirst = m_pxNext;
    if (m_pxNext)
        m_pxNext->m_pxPrevious = m_pxPrevious;
    else
        s_pxLast = m_pxPrevious;
    m_pxNext = m_pxPrevious = nullptr;
    m_bRegistered = false;
    --s_uNumRegistered;
}

Talmor_Asset_Metadata_Level* Talmor_Asset_Metadata_Level::Find(u32 uID)
{
    for (Talmor_Asset_Metadata_Level* px = s_pxFirst; px; px = px->m_pxNext)
        if (px->GetID() == uID)
            return px;
    return s_pxDefault;
}

Talmor_Asset_Metadata_Level* Talmor_Asset_Metadata_Level::GetDefault() { return s_pxDefault; }
Talmor_Asset_Metadata_Level* Talmor_Asset_Metadata_Level::GetFirst() { return s_pxFirst; }
u32 Talmor_Asset_Metadata_Level::GetNumRegistered() { return s_uNumRegistered; }

// Each delete runs Unlink, which moves s_pxFirst to the next asset and so ends the loop.
// Registered assets must therefore come from new, and pointers to them are dead afterwards.
void Talmor_Asset_Metadata_Level::DestroyAll()
{
    while (s_pxFirst)
        delete s_pxFirst;
}
