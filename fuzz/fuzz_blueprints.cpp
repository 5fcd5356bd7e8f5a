// Hands arbitrary bytes to the blueprint chunk reader as the loader does: a chunk
// header of 16 bytes, then the body. The blueprint system starts empty for each input
// and is shut down after it, so anything the reader fails to hand over shows as a leak.
// The lookups that follow parent links run over whatever was read.
#include <cstddef>
#include <cstdint>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_blueprints.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{

void UseBlueprints()
{
    const u32 uNumTypes = Kelto_Blueprint_System::GetNumTypes();
    for (u32 uType = 0; uType < uNumTypes && uType < 8; ++uType)
    {
        const u32 uTypeHashID = Kelto_Blueprint_System::GetTypeHashByIndex(uType);
        const u32 uNumBlueprints = Kelto_Blueprint_System::GetNumBlueprintsInType(uTypeHashID);
        for (u32 u = 0; u < uNumBlueprints && u < 16; ++u)
        {
            const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprintByIndex(uTypeHashID, u);
            if (!pxBlueprint)
                continue;
            Kelto_String xName;
            pxBlueprint->AppendFullName(xName, true);
            const u32 uNumParameters = pxBlueprint->GetNumParameters(true);
            for (u32 uParameter = 0; uParameter < uNumParameters && uParameter < 16; ++uParameter)
            {
                const Kelto_Blueprint_Parameter* pxParameter = pxBlueprint->GetParameter(uParameter, true);
                Kelto_Value xValue;
                if (pxParameter)
                    pxBlueprint->GetParameterValue(pxParameter->m_uHashID, xValue);
            }
            Kelto_Blueprint_System::GetNumChildBlueprints(uTypeHashID, pxBlueprint->GetHashID(), false);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > (1u << 20))
        return 0;
    Kelto_Assert_IgnoreAll(true);
    Kelto_Blueprint_System::Initialise();
    {
        Kelto_Chunk_Memory_Stream xStream((u32)uSize, (const void*)pucData);
        alignas(4) u32 auHeader[4] = {};
        if (xStream.GetNewChunkID(auHeader) &&
            xStream.GetNewChunkHeader(auHeader, Kelto_Chunk_Blueprints::HEADER_SIZE))
        {
            Kelto_Chunk_Blueprints::Process(auHeader, xStream);
            xStream.EndChunkRead(false);
        }
        UseBlueprints();
    }
    Kelto_Blueprint_System::Shutdown();
    return 0;
}
