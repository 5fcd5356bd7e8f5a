#ifndef TALMOR_ASSET_METADATA_LEVEL_H
#define TALMOR_ASSET_METADATA_LEVEL_H

// The metadata of one playable level, read from a "dlcl" chunk, and the registry of
// every level read. A level is described by its metadata blueprint (mission,
// environment, game mode, player count, images) and identified by its mission hash.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/network/dlc/kelto_dlc_namedobject.h"

class Kelto_Blueprint;
class Kelto_Chunk_Stream;
class Kelto_String;

class Talmor_Asset_Metadata_Level : public Kelto_DLC_NamedObject
{
public:
    static constexpr u32 PARAM_MISSION = 0x3FBE818Cu;
    static constexpr u32 PARAM_ENVIRONMENT = 0xFAE13213u;
    static constexpr u32 PARAM_GAMEMODE = 0x96983C95u;
    static constexpr u32 PARAM_NUMPLAYERS = 0x65915F31u;
    static constexpr u32 PARAM_PREVIEWIMAGE = 0xAF50E293u;
    static constexpr u32 PARAM_LOADINGIMAGE = 0x54B12D9Fu;

    Talmor_Asset_Metadata_Level() = default;
    ~Talmor_Asset_Metadata_Level() override;

    // The enciphered form of a "dlcl" chunk body: u16 checksum, u32 size, the payload.
    // A payload that does not fit in the chunk, or whose checksum differs, is dropped
    // and the asset keeps its constructed values.
    void ReadEncipheredFromChunkStream(Kelto_Chunk_Stream& rxStream);
    // The deciphered payload: own s32 version, then the asset base (s32 version, name,
    // blueprint type hash, blueprint hash, is-default from version 2).
    void ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;

    u32 GetID() const { return GetStringHash(); }
    u32 GetBlueprintTypeHash() const { return m_uBlueprintTypeHash; }
    u32 GetBlueprintHash() const { return m_uBlueprintHash; }
    bool IsDefaultAsset() const { return m_bIsDefault; }
    const Kelto_Blueprint* GetBlueprint() const;

    // The display name, or an empty text when no loaded page holds it.
    const Kelto_UnicodeChar* GetPrintableName() const;
    void GetMission(Kelto_String& rxOut) const;
    void GetEnvironment(Kelto_String& rxOut) const;
    u32 GetMissionHash() const;
    u32 GetEnvironmentHash() const;
    int GetGameMode() const;
    // A co-op level outside every list of a game type (GameMode above the solo campaign's 4):
    // on the all-co-op list only, hosted as co-op. The test levels are such levels, so that the
    // co-op campaign list of fixed capacity holds the campaign alone.
    static constexpr int GAMEMODE_OUTSIDE_CAMPAIGN = 5;
    bool IsOutsideCampaign() const { return GetGameMode() > 4; }
    int GetNumPlayers() const;
    // The preview (or loading) image path, cut to the text after "Graphics".
    void GetImagePath(Kelto_String& rxOut, bool bLoading) const;
    int GetPreviewTextureIndex() const;

    // Test and tool access: the fields a read sets.
    void SetFields(u32 uID, u32 uTextPage, u32 uBlueprintTypeHash, u32 uBlueprintHash, bool bDefault);

    // Registry, in registration order. Register refuses (false) an asset whose ID is
    // listed already; the caller then destroys it.
    static bool Register(Talmor_Asset_Metadata_Level* pxLevel);
    // The first asset with the ID, else the default asset (null when there is none).
    static Talmor_Asset_Metadata_Level* Find(u32 uID);
    static Talmor_Asset_Metadata_Level* GetDefault();
    static Talmor_Asset_Metadata_Level* GetFirst();
    Talmor_Asset_Metadata_Level* GetNext() const { return m_pxNext; }
    static u32 GetNumRegistered();
    // Destroys every registered asset (the content system's unload of the level list).
    static void DestroyAll();

private:
    void Unlink();

    s32 m_iContentVersion = 0;
    u32 m_uBlueprintTypeHash = 0;
    u32 m_uBlueprintHash = 0;
    bool m_bIsDefault = false;
    bool m_bRegistered = false;
    Talmor_Asset_Metadata_Level* m_pxNext = nullptr;
    Talmor_Asset_Metadata_Level* m_pxPrevious = nullptr;
};

#endif
