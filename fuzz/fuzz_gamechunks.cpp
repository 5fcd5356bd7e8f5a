// Walks arbitrary bytes through the chunk loader with the game's project handler
// installed, so the game's own chunk types ("pasd", "dlcl", "navn", "oinf") and the
// content system's "DLRU" are read as a data file gives them; the first byte chooses a
// single-player or a multiplayer game, which the loading screen's objective store and the
// game's placements of an "oinf" chunk depend on, and the store's rows are read back. The
// registries are emptied after every input.
#include <cstddef>
#include <cstdint>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/dlc/kelto_dlc_system.h"
#include "project/talmor/game/independent/chunksystem/talmor_chunk_projectchunks.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_asset_metadata_level.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_loadingscreen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > (1u << 16))
        return 0;
    Kelto_Assert_IgnoreAll(true);
    if (uSize > 0)
        Talmor_Settings::SetIsSinglePlayer((pucData[0] & 1) != 0);
    Kelto_Chunk_SetProjectChunkHandler(&Talmor_Chunk_ProcessProjectChunk);
    Kelto_Chunk_Memory_Stream xStream((u32)uSize, (const void*)pucData);
    for (int iChunks = 0; iChunks < 256 && Kelto_Chunk_ProcessNextChunk(xStream); ++iChunks)
    {
    }
    // Every stored objective within its positions, every marker within the players.
    volatile u32 uSeen = 0;
    for (u32 u = 0; u < Talmor_FrontEnd_LoadingScreen::GetNumObjectives(); ++u)
    {
        const Talmor_FrontEnd_LoadingScreen_Objective& rx = Talmor_FrontEnd_LoadingScreen::GetObjective(u);
        for (u32 p = 0; p < rx.uNumPositions; ++p)
            uSeen = uSeen + (rx.axPositions[p].x > 0.0f ? 1u : 0u);
    }
    for (const Talmor_FrontEnd_LoadingScreen_Marker& rxMarker : Talmor_FrontEnd_LoadingScreen::GetMarkers())
        uSeen = uSeen + rxMarker.uPlayer;
    for (u32 u = 0; u < Talmor_Game::GetNumCheckpointRecords(); ++u)
        uSeen = uSeen + static_cast<u32>(Talmor_Game::GetCheckpointRecord(u).iPlayerValue);
    Talmor_FrontEnd_LoadingScreen::ResetState();
    Talmor_Game::ResetState();
    Talmor_Settings::ResetState();
    Talmor_Asset_Metadata_Level::DestroyAll();
    Kelto_DLC_System::UnloadNamedObjects();
    Kelto_Blueprint_System::Reset();
    Kelto_MetaTag_Library::GetGlobal().Clear();
    Kelto_MetaTag_Library::ClearMetaTagsTable();
    return 0;
}
