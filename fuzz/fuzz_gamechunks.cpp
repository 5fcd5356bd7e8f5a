// Walks arbitrary bytes through the chunk loader with the game's project handler
// installed, so the game's own chunk types ("pasd", "dlcl", "navn", "oinf") and the
// content system's "DLRU" are read as a data file gives them; the registries are
// emptied after every input.
#include <cstddef>
#include <cstdint>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/dlc/kelto_dlc_system.h"
#include "project/talmor/game/independent/chunksystem/talmor_chunk_projectchunks.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_asset_metadata_level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > (1u << 16))
        return 0;
    Kelto_Assert_IgnoreAll(true);
    Kelto_Chunk_SetProjectChunkHandler(&Talmor_Chunk_ProcessProjectChunk);
    Kelto_Chunk_Memory_Stream xStream((u32)uSize, (const void*)pucData);
    for (int iChunks = 0; iChunks < 256 && Kelto_Chunk_ProcessNextChunk(xStream); ++iChunks)
    {
    }
    Talmor_Asset_Metadata_Level::DestroyAll();
    Kelto_DLC_System::UnloadNamedObjects();
    Kelto_Blueprint_System::Reset();
    Kelto_MetaTag_Library::GetGlobal().Clear();
    Kelto_MetaTag_Library::ClearMetaTagsTable();
    return 0;
}
