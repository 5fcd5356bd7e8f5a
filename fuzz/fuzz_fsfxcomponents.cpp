// The game's full-screen-effect components read through the engine's template reader: the
// input, after a byte that picks the template version (1 to 4), is a template body whose
// component blocks may name the game's displacement map (1000) and stencil flags (1001) as well
// as the engine's types. Each block read must end where its stored size says, whatever its
// payload holds; a reader that ran into the next block or past the input shows here under the
// sanitizers. A clone of every component made is read back too.

#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/fsfx/kelto_fsfx_component.h"
#include "kelto/independent/fsfx/kelto_fsfx_template.h"
#include "project/talmor/game/independent/fsfx/talmor_fsfx_component_displacementmap.h"
#include "project/talmor/game/independent/fsfx/talmor_fsfx_component_usestencil.h"

namespace
{
void FsfxBlock(std::vector<u8>& au, s32 iType, s32 iVersion, const std::vector<u8>& auPayload)
{
    const s32 aiHeader[4] = {iType, iVersion, (s32)auPayload.size(), 127};
    const u8* pc = reinterpret_cast<const u8*>(aiHeader);
    au.insert(au.end(), pc, pc + sizeof(aiHeader));
    au.insert(au.end(), auPayload.begin(), auPayload.end());
}

void WriteFsfxSeeds()
{
    // Version 4: hash, name "T", priority, exclusive, envelope, then three blocks.
    std::vector<u8> au = {4, 0x70, 0xB1, 0xA7, 0x51, 'T', 0, 0, 0, 5, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        au.push_back(i % 4 == 3 && i >= 8 ? 0x3F : 0);
    au.insert(au.end(), {3, 0, 0, 0});
    FsfxBlock(au, 1000, 1, {0, 0, 0, 0, 0, 0, 0x80, 0x3E, 'H', 'a', 'z', 'e', 0, 0, 0, 0});
    FsfxBlock(au, 1001, 1, {3, 0, 0, 0, 2, 0, 0, 0});
    FsfxBlock(au, 1000, 2, std::vector<u8>(40, 0x5A));
    kelto_fuzz::WriteSeed("fsfxcomponents_template", au);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteFsfxSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u32 uVersion = 1 + pucData[0] % KELTO_FSFX_TEMPLATE_VERSION;
    Kelto_Chunk_Memory_Stream xStream((u32)(uSize - 1), (const void*)(pucData + 1));
    Kelto_FSFX_Template xTemplate;
    xTemplate.Read(xStream, uVersion);
    for (const std::unique_ptr<Kelto_FSFX_Component>& rpxComponent : xTemplate.m_apxComponents)
    {
        std::unique_ptr<Kelto_FSFX_Component> pxClone(rpxComponent->Clone());
        if (pxClone)
            (void)pxClone->GetTextureID(0);
    }
    // The two readers alone, on the whole input as one block's header and payload.
    Kelto_Chunk_Memory_Stream xMapStream((u32)(uSize - 1), (const void*)(pucData + 1));
    Talmor_FSFX_Component_DisplacementMap xMap;
    xMap.Deserialize(xMapStream);
    Kelto_Chunk_Memory_Stream xStencilStream((u32)(uSize - 1), (const void*)(pucData + 1));
    Talmor_FSFX_Component_UseStencil xStencil;
    xStencil.Deserialize(xStencilStream);
    return 0;
}
