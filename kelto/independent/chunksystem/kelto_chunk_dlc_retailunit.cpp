/*
 * Reads one retail unit into a heap object and offers it to the DLC system, through a reader
 * registered during static initialisation.
 */
#include "kelto/independent/chunksystem/kelto_chunk_dlc_retailunit.h"

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/network/dlc/kelto_dlc_namedobject.h"
#include "kelto/independent/network/dlc/kelto_dlc_system.h"

bool Kelto_Chunk_DLC_RetailUnit::Process(u32*, Kelto_Chunk_Stream& rxStream)
{
    Kelto_DLC_RetailUnit* pxUnit = KELTO_NEW Kelto_DLC_RetailUnit();
    if (!pxUnit)
        return false;
    pxUnit->ReadFromChunkStream(rxStream);
    // A refused unit still belongs to this function, so it is freed here; the chunk counts as read
    // either way.
    if (!Kelto_DLC_System::AddRetailUnit(pxUnit))
        delete pxUnit;
    return true;
}

namespace
{
Kelto_Chunk_ReaderRegistrar s_xRetailUnitReader(KELTO_CHUNK_ID('D', 'L', 'R', 'U'), &Kelto_Chunk_DLC_RetailUnit::Process);
}
