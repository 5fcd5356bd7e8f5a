// Loads arbitrary bytes as a data file through the chunk loader and the file stream, so chunk
// sizes say whatever the input says (nothing wraps the bytes in a chunk of the right size).
// The first byte chooses the form: plain ("Kelto   " then the rest), zlib-wrapped or
// Huffman-packed (the rest compressed, so the decompressed content lies instead). Besides the
// engine's own readers (blueprints, meta tags, hashed text pages) the loader meets readers of this target that
// trust their chunk: one reads words until its stored count, one reads its whole declared size
// through the file handle, and a game handler takes lower-case codes. However the sizes lie,
// a load must stay within a bounded number of debug lines (each assertion site reports once).
// The particle templates a load stored are then looked up by every word of the input, with and
// without override sets, and their texture frames chosen at extreme ages. The particle-effect
// groups the blueprints define are built, and a test effect of every stored effect template runs
// for 30 frames of 1/30 s (its sources emit, move, age and feed their trails; its box is
// computed), which must end without hanging.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_huffman.h"
#include "kelto/independent/chunksystem/kelto_zlibdecompressor.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_group.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"

namespace
{

char s_acPath[64];
u32 s_uDebugLines = 0;

// Frames move only when the target moves them.
class StepClock : public Kelto_TimerClock
{
public:
    s64 GetTicks() override { return m_iNow; }
    f32 GetFrequency() override { return 1.0e9f; }
    void SleepUntil(s64 iDeadline) override
    {
        if (iDeadline > m_iNow)
            m_iNow = iDeadline;
    }
    void Yield() override { m_iNow += 1000; }
    s64 m_iNow = 1000000000;
};
StepClock s_xClock;

void CountDebugOutput(const char* szText)
{
    for (const char* p = szText; *p; ++p)
        if (*p == '\n')
            ++s_uDebugLines;
}

// A count, then that many words, each read on its own.
bool CountingReader(u32*, Kelto_Chunk_Stream& xStream)
{
    u32 uCount = 0;
    xStream >> uCount;
    u32 uSum = 0;
    for (u32 u = 0; u < uCount && u < (1u << 14); ++u)
    {
        u32 uWord = 0;
        xStream >> uWord;
        uSum += uWord;
    }
    return (uSum & 1) == 0;
}

// The whole declared size through the file handle, in pieces.
bool HandleReader(u32* puHeader, s32 iFileHandle)
{
    u32 uLeft = puHeader[1] > 20 ? puHeader[1] - 20 : 0;
    u8 aucPiece[256];
    for (u32 u = 0; uLeft > 0 && u < 4096; ++u)
    {
        const u32 uPiece = uLeft < sizeof(aucPiece) ? uLeft : (u32)sizeof(aucPiece);
        if (!Kelto_FileAccess::ReadData(iFileHandle, aucPiece, (s32)uPiece, false))
            return false;
        uLeft -= uPiece;
    }
    return true;
}

// Takes lower-case codes: reads the header, then strings until the chunk says it is done.
bool ProjectHandler(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    const u8 ucFirst = (u8)(puHeader[0] & 0xFF);
    if (ucFirst < 'a' || ucFirst > 'z')
        return false;
    if (!xStream.GetNewChunkHeader(puHeader, 16))
        return false;
    char acText[64];
    for (u32 u = 0; u < 4096 && xStream.GetBytesLeft() > 0; ++u)
        if (xStream.ReadString(acText, sizeof(acText)) == 0)
            break;
    return true;
}

std::vector<u8> Chunk(const char* szCode, const std::vector<u32>& auWords, u32 uHeaderWords = 4)
{
    std::vector<u8> auc(4 * uHeaderWords, 0);
    std::memcpy(auc.data(), szCode, 4);
    const u32 uSize = 4 * (uHeaderWords + (u32)auWords.size());
    std::memcpy(auc.data() + 4, &uSize, 4);
    for (u32 uWord : auWords)
        auc.insert(auc.end(), (const u8*)&uWord, (const u8*)&uWord + 4);
    return auc;
}

void WriteSeeds()
{
    std::vector<u8> auc = {0};
    for (const std::vector<u8>& aucChunk :
         {Chunk("FXET", {3, 1, 2, 3}, 5), Chunk("STPS", {1, 2, 3, 4}, 16), Chunk("navn", {0x41414141, 0}),
          Chunk("ENGU", {9, 9}), Chunk("ABCD", {1}), Chunk("META", {2, 0}), Chunk("BLUE", {0, 0})})
        auc.insert(auc.end(), aucChunk.begin(), aucChunk.end());
    // A text page of version 2: page ID, buffer size, two strings of "a" and "b" with their
    // zeros, an empty source name and an empty trailing block.
    std::vector<u8> aucText = Chunk("HTXT", {0x1234, 8, 1, 2, 0x61, 2, 2, 0x62, 0, 0}, 5);
    aucText[8] = 2;
    aucText[16] = 2;
    auc.insert(auc.end(), aucText.begin(), aucText.end());
    auc.insert(auc.end(), 16, 0);
    kelto_fuzz::WriteSeed("mixed", auc);
    auc[0] = 1;
    kelto_fuzz::WriteSeed("mixed_zlib", auc);
    auc[0] = 2;
    kelto_fuzz::WriteSeed("mixed_huffman", auc);
}

// The file as the loader will see it: magic and content, or a compressed image of them.
bool MakeFile(const uint8_t* pucData, size_t uSize, std::vector<u8>& aucFile)
{
    std::vector<u8> aucPlain(g_acKeltoFileMagicPlain, g_acKeltoFileMagicPlain + KELTO_FILE_MAGIC_SIZE);
    aucPlain.insert(aucPlain.end(), pucData + 1, pucData + uSize);
    switch (pucData[0] % 3)
    {
    case 0:
        aucFile = aucPlain;
        return true;
    case 1:
    {
        uLongf uBound = compressBound(aucPlain.size()) + 64;
        std::vector<u8> aucPacked(uBound);
        z_stream xStream = {};
        deflateInit2(&xStream, Z_BEST_SPEED, Z_DEFLATED, 13, 4, Z_DEFAULT_STRATEGY);
        xStream.next_in = aucPlain.data();
        xStream.avail_in = (uInt)aucPlain.size();
        xStream.next_out = aucPacked.data();
        xStream.avail_out = (uInt)uBound;
        const int iResult = deflate(&xStream, Z_FINISH);
        deflateEnd(&xStream);
        if (iResult != Z_STREAM_END)
            return false;
        aucFile.assign(g_acKeltoFileMagicZlib, g_acKeltoFileMagicZlib + KELTO_FILE_MAGIC_SIZE);
        const u32 auHeader[3] = {0, (u32)xStream.total_out, (u32)aucPlain.size()};
        aucFile.insert(aucFile.end(), (const u8*)auHeader, (const u8*)auHeader + KELTO_ZLIB_HEADER_SIZE);
        aucFile.insert(aucFile.end(), aucPacked.begin(), aucPacked.begin() + xStream.total_out);
        return true;
    }
    default:
    {
        u8* pucImage = nullptr;
        u32 uTotal = 0;
        if (!Kelto_Huffman_CompressToMemory(aucPlain.data(), (u32)aucPlain.size(), &pucImage, &uTotal, false))
            return false;
        aucFile.assign(pucImage, pucImage + uTotal);
        KELTO_DEALLOCATE(pucImage);
        return true;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kelto_FileAccess::Initialise();
    Kelto_Resource_System::Initialise();
    Kelto_Blueprint_System::Initialise();
    std::snprintf(s_acPath, sizeof(s_acPath), "/dev/shm/kelto_fuzz_loader_%d.klt", (int)getpid());
    Kelto_Chunk_SetStreamReader(KELTO_CHUNK_ID('F', 'X', 'E', 'T'), &CountingReader);
    Kelto_Chunk_SetHandleReader(KELTO_CHUNK_ID('S', 'T', 'P', 'S'), &HandleReader);
    Kelto_Chunk_SetProjectChunkHandler(&ProjectHandler);
    Kelto_DebugOutput_SetObserver(&CountDebugOutput);
    Kelto_Timers::SetClock(&s_xClock);
    Kelto_Timers::SetMaxFrameRate(0.0f);
    Kelto_Timers::Initialise();
    Kelto_PFX_System::Initialise();
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

namespace
{
// Frames of a stored particle or trail template at ages that data and clocks can give.
void ProbeFrames(const Kelto_PFX_TextureAnimation& rxAnimation)
{
    const float afAges[] = {-1.0f, 0.0f, 0.3f, 1.0f, 7.5f, 1.0e30f, __builtin_nanf("")};
    for (float fAge : afAges)
    {
        Kelto_PFX_TextureFrame xA, xB;
        float fWeight = 0.0f;
        rxAnimation.GetFrames(fAge, 2.0f, xA, xB, fWeight, 0xFFFFFFFFu);
        rxAnimation.GetFrames(fAge, fAge, xA, xB, fWeight, 3);
    }
}

// Every word of the input as a template hash and as an override set, found with and without
// the overrides; then the stores are emptied for the next input.
template <class TStore> void ProbeStore(TStore& rxStore, const uint8_t* pucData, size_t uSize)
{
    for (size_t u = 0; u + 4 <= uSize && u < 1024; u += 4)
    {
        u32 uWord = 0;
        std::memcpy(&uWord, pucData + u, 4);
        if (rxStore.FindOverrideSet(uWord))
            rxStore.SetActiveOverrideSet(uWord);
        const auto* pxPlain = rxStore.Find(uWord, false);
        const auto* pxOverridden = rxStore.Find(uWord, true);
        if (rxStore.GetActiveOverrideSet() == 0 && pxPlain != pxOverridden)
            __builtin_trap();
    }
    for (u32 u = 0; u < rxStore.GetResourceSet().GetNumResources() && u < 64; ++u)
        if (const auto* pxTemplate = rxStore.GetResourceSet().GetResourceByPosition(u))
        {
            if constexpr (requires { pxTemplate->m_xTextureAnimation; })
                ProbeFrames(pxTemplate->m_xTextureAnimation);
        }
    rxStore.Clear();
}

// A test effect of each stored effect template whose hash is a word of the input (where the
// template chunk carries it), and one of a single source or trail entry for each stored source
// and trail template named so (this target reads effect-template chunks itself); at most 16,
// run for 30 frames.
void RunEffects(const uint8_t* pucData, size_t uSize)
{
    Kelto_PFX_Group::LoadGroups();
    Kelto_PFX_EffectTemplateStorage& rxStore = Kelto_PFX_EffectTemplateStorage::Get();
    const Kelto_Matrix_3x3 xIdentity(1, 0, 0, 0, 1, 0, 0, 0, 1);
    std::vector<u32> auHashes;
    std::vector<u32> auEffects;
    u32 uMade = 0;
    for (size_t u = 0; u + 4 <= uSize && u < 4096 && auEffects.size() < 16; ++u)
    {
        u32 uWord = 0;
        std::memcpy(&uWord, pucData + u, 4);
        if (std::find(auHashes.begin(), auHashes.end(), uWord) != auHashes.end())
            continue;
        u32 uEffect = uWord;
        const bool bSource = Kelto_PFX_SourceTemplateStorage::Get().Find(uWord, false) != nullptr;
        const bool bTrail = Kelto_PFX_TrailTemplateStorage::Get().Find(uWord, false) != nullptr;
        if ((bSource || bTrail) && !rxStore.Find(uWord, false))
        {
            Kelto_PFX_Effect_Template* pxTemplate = new Kelto_PFX_Effect_Template();
            pxTemplate->m_uNumSources = 1;
            pxTemplate->m_pxSources.reset(new Kelto_PFX_SourceEntry[1]);
            pxTemplate->m_pxSources[0].m_uTemplateHash = uWord;
            pxTemplate->m_pxSources[0].m_bIsTrail = !bSource;
            pxTemplate->m_fDuration = 2.0f;
            uEffect = 0x51A7B1B0u + uMade++;
            if (!rxStore.Add(uEffect, pxTemplate, "fuzz_effect"))
            {
                delete pxTemplate;
                continue;
            }
        }
        else if (!rxStore.Find(uWord, false))
            continue;
        auHashes.push_back(uWord);
        auEffects.push_back(Kelto_PFX_Effect::Create(Kelto_Vector_3(1.0f, 2.0f, 3.0f), xIdentity, uEffect, nullptr,
                                                     Kelto_PFX_Effect::CREATE_CAMERA_MASK, 12404, nullptr));
    }
    for (u32 uFrame = 0; uFrame < 30; ++uFrame)
    {
        s_xClock.m_iNow += 33333333;
        Platform_Update();
        Kelto_PFX_System::UpdateDependencies();
        for (u32 uEffect : auEffects)
            if (Kelto_PFX_Effect* pxEffect = Kelto_PFX_System::GetEffect(uEffect))
                if (pxEffect->GetState() == KELTO_PFX_EFFECT_RUNNING || pxEffect->GetState() == KELTO_PFX_EFFECT_STOPPING)
                {
                    pxEffect->Update();
                    // No camera sees an effect here: the sources also run as if one did.
                    for (u32 u = 0; u < pxEffect->GetNumSources(); ++u)
                        if (Kelto_PFX_Source* pxSource = pxEffect->GetSource(u))
                            pxSource->Update(true, nullptr);
                    pxEffect->CalculateBoundingBox();
                }
    }
    Kelto_PFX_System::ClearAll();
    Kelto_PFX_Group::ReleaseGroups();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    std::vector<u8> aucFile;
    if (!MakeFile(pucData, uSize, aucFile))
        return 0;
    FILE* pxFile = std::fopen(s_acPath, "wb");
    if (!pxFile)
        return 0;
    std::fwrite(aucFile.data(), 1, aucFile.size(), pxFile);
    std::fclose(pxFile);

    s_uDebugLines = 0;
    Kelto_Chunk_LoadFile(s_acPath);
    // A few lines per chunk at most: a load that floods the output is a fault however the
    // file lies (each chunk costs 16 bytes of input, so the bound grows with the input).
    const u32 uBound = 64 + 8 * (u32)(aucFile.size() / 16);
    if (s_uDebugLines > uBound)
    {
        std::fprintf(stderr, "flood: %u debug lines for %u bytes\n", s_uDebugLines, (u32)aucFile.size());
        __builtin_trap();
    }
    RunEffects(pucData, uSize);
    ProbeStore(Kelto_PFX_EffectTemplateStorage::Get(), pucData, uSize);
    ProbeStore(Kelto_PFX_SourceTemplateStorage::Get(), pucData, uSize);
    ProbeStore(Kelto_PFX_ParticleTemplateStorage::Get(), pucData, uSize);
    ProbeStore(Kelto_PFX_TrailTemplateStorage::Get(), pucData, uSize);
    Kelto_Blueprint_System::Reset();
    Kelto_MetaTag_Library::GetGlobal().Clear();
    Kelto_MetaTag_Library::ClearMetaTagsTable();
    Kelto_HashedLocalisedText::ReleaseAll();
    // The trees a file registers belong to that file's level only.
    Vesk_BehaviourTree_System::Shutdown();
    return 0;
}
