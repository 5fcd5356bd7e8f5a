// Texture animations fed arbitrary input. The first byte chooses the path: even, the rest is the
// payload of an engine texture-animation message (176) handed to the animations' message
// handler; odd, the rest is the body of a "TXAN" chunk (its version from the first byte's bits
// 1 and 2) read into the texture-animation set. Then every animation kept is sampled at times and
// sequence indices taken from the input, through its own play state and a caller's. Every message
// must be back in the pool and the set emptied again.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/animation/kelto_textureanimation.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_texture.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uBANK = 0x51A79EB7u;
u32 s_uLastReadHash = 0;

void Handler(Kelto_Message*) {}

float FloatAt(const u8* puc, u32 uSize, u32 uAt)
{
    u8 auc[4] = {0, 0, 0, 0};
    for (u32 u = 0; u < 4 && uSize; ++u)
        auc[u] = puc[(uAt + u) % uSize];
    float f = 0.0f;
    std::memcpy(&f, auc, 4);
    return f;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &Handler;
    xParams.pfnProjectClientMessageHandler = &Handler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    Kelto_Resource_System::CreateResourceBank(uBANK, "fuzz texture animations", 0);
    Kelto_Resource_System::SetCurrentResourceBank(uBANK);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Kelto_Assert_IgnoreAll(true);
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    const u8 ucChoice = pucData[0];
    const u8* puc = pucData + 1;
    const u32 uLength = static_cast<u32>(uSize - 1);

    // An animation for the message to find: the hash is the payload's first word when it has one.
    Kelto_TextureAnimation* pxTarget = nullptr;
    Kelto_TextureAnimation::GetOrCreate("fuzz", pxTarget);
    if (pxTarget && pxTarget->m_axSequences.empty())
    {
        pxTarget->m_axSequences.resize(2);
        for (Kelto_TextureAnimation_Sequence& rxSequence : pxTarget->m_axSequences)
        {
            rxSequence.m_fDuration = 1.0f;
            rxSequence.m_axFrames.resize(2);
            rxSequence.m_axFrames[1].m_fStart = 0.5f;
        }
    }
    if ((ucChoice & 1) == 0)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_ENVTEXTUREANIMATION, uLength, 0);
        if (pxMessage)
        {
            if (uLength)
                std::memcpy(pxMessage->GetData(), puc, uLength);
            if (uLength >= 4)
            {
                // Half the time the message names the animation that exists.
                u32 uHash = Kelto_GetHashID("fuzz");
                if (ucChoice & 2)
                    std::memcpy(pxMessage->GetData(), &uHash, 4);
            }
            Kelto_TextureAnimation::HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
        }
    }
    else
    {
        Kelto_Chunk_Memory_Stream xStream(uLength, static_cast<const void*>(puc));
        Kelto_Chunk_TextureAnimation xChunk;
        xChunk.m_xHeader.m_uType = KELTO_CHUNK_ID('T', 'X', 'A', 'N');
        xChunk.m_xHeader.m_iSize = static_cast<s32>(uLength + 16);
        xChunk.m_xHeader.m_uVersion = (ucChoice >> 1) & 3;
        xChunk.m_xHeader.m_uFlags = 0;
        xChunk.Process(xStream);
        // The name the chunk carried: the reader keeps the animation under its hash.
        Kelto_Chunk_Memory_Stream xNameStream(uLength, static_cast<const void*>(puc));
        char acName[256] = {0};
        xNameStream.ReadString(acName, sizeof(acName));
        acName[sizeof(acName) - 1] = 0;
        s_uLastReadHash = Kelto_GetHashID(acName);
    }

    // Every kept animation answers at arbitrary times and sequences.
    for (u32 uQuery = 0; uQuery < 8; ++uQuery)
    {
        Kelto_TextureAnimation_PlayState xState;
        xState.m_fTime = FloatAt(puc, uLength, uQuery * 5);
        xState.m_uSequence = uLength ? puc[(uQuery * 5 + 4) % uLength] % 4 : 0;
        for (u32 uHash : {Kelto_GetHashID("fuzz"), s_uLastReadHash})
        {
            Kelto_TextureAnimation* pxAnimation = Kelto_TextureAnimation::Find(uHash);
            if (!pxAnimation)
                continue;
            Kelto_TextureAnimation_SampleResult xResult;
            pxAnimation->Sample(&xState, xResult);
            pxAnimation->GetDefaultPlayState().m_fTime = xState.m_fTime;
            pxAnimation->Sample(nullptr, xResult);
        }
        g_xClock.m_iNow += 20000000;
        Kelto_TextureAnimation::Update();
    }
    Kelto_TextureAnimation::ResetAll();
    Kelto_TextureAnimation::Clear();
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
