// Game-scene animation templates through their readers, and sequence records through the player.
// The first byte picks what the rest is: bits 0-1 choose the "VKAT" chunk body (bits 2-3 its
// version), a plain template block, a fidget template block or an entry block (bit 2: a fidget
// entry); bit 4 gives the template readers an old type. Everything read is asked its lengths,
// entries, root motion, links and fidget choices; the templates a chunk registered are then played
// by a sequence player fed records built from the input's last bytes. After each input the template
// system shuts down and nothing may be left.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_querycache.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_system.h"
#include "project/vesk/animtemplates/vesk_gamescene_fidgetanimtemplate.h"
#include "project/vesk/animtemplates/vesk_gs2_animsequencedata_handler.h"
#include "project/vesk/chunksystem/vesk_chunk_behaviourtrees.h"

namespace
{
// Volatile so that results added to it must really be computed.
volatile u32 g_uSink = 0;
// The bank and tag IDs start at 0x51A797A0, clear of 0x51A79700 to 0x51A79707, the template IDs
// that the inputs look up and play.
const u32 FUZZ_TEMPLATE_BANK = 0x51A797A0;
const u32 FUZZ_TEMPLATE_TAG = 0x51A797A1;
const u32 FUZZ_TEMPLATE_CHILD_TAG = 0x51A797A2;
// The players read this instead of real time, so an input gives the same playback on each run.
// PlayRecords sets and advances it.
f32 g_fFuzzClock = 0.0f;

f32 FuzzTemplateClock()
{
    return g_fFuzzClock;
}
// A constant frame time, independent of the clock, which moves by 0.75 at each step.
f32 FuzzTemplateFrame()
{
    return 0.25f;
}

// The query used throughout. It asks for the child tag with fallback allowed, and the seeds tag
// their templates with FUZZ_TEMPLATE_TAG, which the child is registered under. The second element
// requires a tag that LLVMFuzzerInitialize never adds to the library.
Kelto_MetaTag_Query FuzzContext()
{
    Kelto_MetaTag_Query xQuery;
    // Must equal the number of elements filled below.
    xQuery.uNumElements = 2;
    xQuery.axElements[0] = Kelto_MetaTag_QueryElement(FUZZ_TEMPLATE_CHILD_TAG, Kelto_MetaTag_FallbackModes::MODE_FALLBACK);
    xQuery.axElements[1] = Kelto_MetaTag_QueryElement(0x51A797A3, Kelto_MetaTag_FallbackModes::MODE_REQUIRED);
    return xQuery;
}

// Asks a template everything a player would, using the results only to feed g_uSink. It runs on
// templates from seeds and from arbitrary bytes alike, so entries may be missing and lengths may
// be extreme.
void TouchTemplate(const Vesk_Gamescene_AnimTemplate& xTemplate)
{
    const Kelto_MetaTag_Query xQuery = FuzzContext();
    u32 u = xTemplate.GetID() ^ xTemplate.GetNumEntries() ^ xTemplate.GetBlueprintHashID();
    f32 f = xTemplate.GetTotalLength(xQuery);
    // The times run from the start to far past any sensible length. At 1e30 a float can no longer
    // represent the addition of a small play length, which strains code that walks or wraps time.
    for (f32 t : {0.0f, 0.5f, 3.0f, 1e5f, 1e30f})
    {
        // Starts at 0 so that it can be added to f even if no entry covers the time.
        f32 fLocal = 0.0f;
        if (const Vesk_Gamescene_AnimTemplate_Entry* px = xTemplate.GetEntryAtTime(t, xQuery, fLocal))
            u ^= px->GetFlags() ^ px->ResolveAnimHashID(xQuery, 999);
        Kelto_Vector_3 xMove(0.0f, 0.0f, 0.0f), xAxis(0.0f, 0.0f, 0.0f);
        Kelto_Matrix_3x3 xTurn;
        f32 fRate = 0.0f;
        // Each success sets its own bit, so the three answers don't cancel each other out in the
        // XOR.
        u ^= xTemplate.GetMovement(t, xQuery, xMove, xTurn) ? 1u : 0u;
        u ^= xTemplate.GetVelocityAtTime(t, xQuery, xMove) ? 2u : 0u;
        u ^= xTemplate.GetAngularVelocityAtTime(t, xQuery, xAxis, fRate) ? 4u : 0u;
        f += fLocal + xMove.x + fRate;
    }
    // The count comes from the input, so the walk stops at 8 to bound the work per input; the
    // entries below are capped in the same way.
    for (u32 i = 0; i < xTemplate.GetNumLinkedTemplates() && i < 8; ++i)
        u ^= xTemplate.GetLinkedTemplateID(i, xQuery);
    for (u32 i = 0; i < xTemplate.GetNumEntries() && i < 8; ++i)
    {
        const Vesk_Gamescene_AnimTemplate_Entry* px = xTemplate.GetEntry(i);
        // Passes the following entry as well. For the last of 2 entries this asks for index 2,
        // just past the end.
        f += px->GetPlayLength(xTemplate.GetEntry(i + 1), xQuery, nullptr);
        u ^= px->IsEndless() ? 8u : 0u;
    }
    // The type check is what makes the static_cast valid: only a template reporting TYPE_FIDGET is
    // treated as one.
    if (xTemplate.GetType() == Vesk_Gamescene_AnimTemplate::TYPE_FIDGET)
    {
        const Vesk_Gamescene_FidgetAnimTemplate& xFidget = static_cast<const Vesk_Gamescene_FidgetAnimTemplate&>(xTemplate);
        // The selection state is created by the template and must go back to it through
        // ReleaseSelectionState. Twelve choices in between carry the selection well past one round
        // of a small template.
        Vesk_Gamescene_FidgetSelection xState;
        xFidget.CreateSelectionState(xState);
        for (int i = 0; i < 12; ++i)
            if (const Vesk_Gamescene_AnimTemplate_Entry* px = xFidget.ChooseNextEntry(xState))
                u ^= px->GetFlags();
        xFidget.ReleaseSelectionState(xState);
        f += xFidget.GetFadeEndDistance() + xFidget.GetTotalWeight();
    }
    u32 uBits;
    // Copies the float's bits rather than converting its value, because f may be infinite, NaN or
    // out of range, where conversion to an integer is undefined.
    std::memcpy(&uBits, &f, sizeof(uBits));
    g_uSink = g_uSink + (u ^ uBits);
}

// Wraps the bytes in a 16-byte chunk header and passes the reader both the header words and the
// stream. Here the buffer ends exactly where the chunk does.
template <class F> void ReadBody(u32 uType, u32 uVersion, const u8* pucData, size_t uSize, F&& xRead)
{
    std::vector<u8> aucChunk(16 + uSize, 0);
    const u32 auHeader[4] = {uType, (u32)(16 + uSize), uVersion, 0};
    std::memcpy(aucChunk.data(), auHeader, sizeof(auHeader));
    if (uSize)
        std::memcpy(aucChunk.data() + 16, pucData, uSize);
    Kelto_Chunk_Memory_Stream xStream((u32)aucChunk.size(), (const void*)aucChunk.data());
    alignas(4) u32 auRead[4] = {};
    if (!xStream.GetNewChunkID(auRead) || !xStream.GetNewChunkHeader(auRead, 16))
        return;
    xRead(auRead, xStream);
    // Runs whether or not the reader used the whole body.
    xStream.EndChunkRead(false);
}

// Plays every registered template with records drawn from the bytes.
void PlayRecords(const u8* pucData, size_t uSize, Kelto_Animation& rxAnimation)
{
    // One handler plays all the records, so each SetSequence after the first meets a player
    // already at work.
    Vesk_GS2_AnimSequenceData_Handler xHandler;
    xHandler.SetAnimation(&rxAnimation);
    const Kelto_MetaTag_Query xQuery = FuzzContext();
    g_fFuzzClock = 100.0f;
    // A record is 8 bytes, an ID word then a start time, and a shorter tail is ignored. The limit
    // of 256 allows 32 records, though the caller passes at most 64 bytes, which is 8.
    for (size_t u = 0; u + 8 <= uSize && u < 256; u += 8)
    {
        Vesk_GS2_AnimSequenceData xRecord;
        u32 uID = 0;
        f32 fStart = 0.0f;
        std::memcpy(&uID, pucData + u, 4);
        std::memcpy(&fStart, pucData + u + 4, 4);
        // Mostly the IDs that exist, within the clock's reach.
        xRecord.m_uAnimTemplateSequenceID = (uID & 0x80) ? uID : 0x51A79700u + (uID & 7u);
        // Bit 8 of the ID word takes the start time straight from the input. Otherwise bits 9 to
        // 12 say how many seconds ago it began: 0x600 gives 3, so at clock 100 the start is 97.
        xRecord.m_fStartTimer = (uID & 0x100) ? fStart : g_fFuzzClock - (f32)((uID >> 9) & 15u);
        // Keeps bits 16 and 18 of the ID word, moved down to bits 0 and 2; all other flags stay
        // clear.
        xRecord.m_uFlags = (uID >> 16) & 5u;
        xHandler.SetSequence(xQuery, xRecord);
        // Four steps of 0.75 move the clock 3 seconds per record, so the second record starts at
        // 103.
        for (int i = 0; i < 4; ++i)
        {
            g_fFuzzClock += 0.75f;
            xHandler.Update(xQuery);
        }
        g_uSink = g_uSink + xHandler.GetNumFidgetSlots() + (xHandler.IsFinished() ? 1u : 0u);
    }
    // Ends the fidgets the last record left running, while the handler and its animation both
    // still exist.
    xHandler.StopFidgetAnimations();
}

void WriteTemplateSeeds()
{
    // Writes an entry in the layout of the given version, so the order of these conditions is the
    // file format and must match the reader. Some fields exist only in old versions: one word in
    // version 3 alone, two words up to version 1. Version 0 comes to 6 words, version 8 to 14.
    auto xEntry = [](Kelto_Chunk_Stream& s, u32 uVersion, u32 uAnim) {
        s << uVersion << 0x41u;
        if (uVersion >= 3)
            s << 3u << 1u;
        if (uVersion >= 1)
            s << 0.25f;
        if (uVersion >= 8)
            s << 1u;
        if (uVersion >= 5)
            s << 0.1f;
        if (uVersion >= 8)
            s << 2u;
        if (uVersion >= 5)
            s << 0.0f << 1.0f;
        s << uAnim << 0u;
        if (uVersion == 3)
            s << 0u;
        if (uVersion <= 1)
            s << 0u << 0u;
        if (uVersion >= 7)
            s << 1u << FUZZ_TEMPLATE_TAG;
    };
    // The template and entry versions are separate arguments, because each entry carries a version
    // of its own.
    auto xTemplate = [&](Kelto_Chunk_Stream& s, u32 uVersion, u32 uID, u32 uEntryVersion) {
        s << uVersion << uID;
        s.WriteChunkString("Seed", 4);
        if (uVersion >= 4)
            s << 1u << FUZZ_TEMPLATE_TAG;
        s << 2u;
        // The first entry names the animation made in LLVMFuzzerInitialize; the second has hash 0
        // and so names none directly.
        xEntry(s, uEntryVersion, Kelto_GetHashID("fuzz_template_anim"));
        xEntry(s, uEntryVersion, 0);
        // Version 2 lists two plain template IDs. Later versions put a byte before each link: 1 is
        // followed by an ID, 0 by a list of one tag, so the seeds hold both forms.
        if (uVersion == 2)
            s << 2u << 0x51A79701u << 0xFFFFFFFFu;
        else
            s << 2u << (u8)1 << 0x51A79701u << (u8)0 << 1u << FUZZ_TEMPLATE_CHILD_TAG;
        if (uVersion >= 5)
        {
            s << (u8)1;
            xEntry(s, uEntryVersion, Kelto_GetHashID("fuzz_template_anim"));
        }
        if (uVersion >= 6)
            s << 0xB1u;
    };
    // The fidget's version varies while its entries stay at version 6. Each entry is wrapped in a
    // leading word and a trailing float, the same wrapper the odd entry seeds use below.
    auto xFidget = [&](Kelto_Chunk_Stream& s, u32 uVersion, u32 uID) {
        s << uVersion << 4u << uID;
        s.WriteChunkString("Fidget", 6);
        s << 0u << 2u;
        for (int i = 0; i < 2; ++i)
        {
            s << 2u;
            xEntry(s, 6, Kelto_GetHashID("fuzz_template_anim"));
            s << 1.5f;
        }
        s << 0u << 2.0f << 0.5f << 3.0f;
        if (uVersion >= 2)
            s << 1u;
        if (uVersion >= 3)
            s << 5.0f << 6.0f << (u8)1;
    };
    for (u32 uVersion = 0; uVersion <= 3; ++uVersion)
    {
        std::vector<u8> au = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
            // The mode byte leaves bits 0-1 at 0, for a chunk, and puts the version in bits 2-3:
            // version 3 gives 12.
            s << (u8)(uVersion << 2) << 2u;
            // The word before each template depends on the chunk version: older chunks mark the
            // plain one with 0xFFFFFFFF and the fidget with 3, newer ones use 0 and 1.
            if (uVersion < 2)
            {
                s << 0xFFFFFFFFu;
                xTemplate(s, 6, 0x51A79700, 8);
                s << 3u;
                xFidget(s, 3, 0x51A79701);
            }
            else
            {
                s << 0u;
                xTemplate(s, 6, 0x51A79700, 8);
                s << 1u;
                xFidget(s, uVersion, 0x51A79701);
            }
            if (uVersion == 1 || uVersion == 2)
                s << (s32)0;
            // These 48 bytes end the body, so they fill the last six of the eight records
            // PlayRecords gets. They alternate between the chunk's two templates. Bit 8 is set in
            // both IDs, so 99.0 is used as it stands, one second before the first record's clock.
            for (u32 u = 0; u < 6; ++u)
                s << (0x51A79700u + (u & 1u)) << 99.0f;
        });
        kelto_fuzz::WriteSeed(("vkat_v" + std::to_string(uVersion)).c_str(), au);
    }
    // Mode 1 reads a plain template. Adding 2 pairs template versions 2 to 6 with entry versions 4
    // to 8.
    for (u32 uVersion = 2; uVersion <= 6; ++uVersion)
        kelto_fuzz::WriteSeed(("template_v" + std::to_string(uVersion)).c_str(), kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                  s << (u8)1;
                                  xTemplate(s, uVersion, 0x51A79702, uVersion + 2);
                              }));
    for (u32 uVersion = 0; uVersion <= 3; ++uVersion)
        kelto_fuzz::WriteSeed(("fidget_v" + std::to_string(uVersion)).c_str(), kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                  s << (u8)2;
                                  xFidget(s, uVersion, 0x51A79703);
                              }));
    for (u32 uVersion = 0; uVersion <= 8; ++uVersion)
        kelto_fuzz::WriteSeed(("entry_v" + std::to_string(uVersion)).c_str(), kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                  // Even versions give mode 3, a plain entry. Odd ones give 7,
                                  // whose bit 2 asks for a fidget entry, and so also get the
                                  // leading word and trailing float that entry needs.
                                  s << (u8)(3 | (uVersion & 1 ? 4 : 0));
                                  if (uVersion & 1)
                                      s << 1u;
                                  xEntry(s, uVersion, Kelto_GetHashID("fuzz_template_anim"));
                                  if (uVersion & 1)
                                      s << 2.0f;
                              }));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The seeds are only bytes and hashes, so they can be written before any system is started.
    kelto_fuzz::StartTarget(&WriteTemplateSeeds);
    Kelto_Resource_System::Initialise();
    Kelto_Resource_System::CreateResourceBank(FUZZ_TEMPLATE_BANK, "FuzzTemplates", 1);
    // The bank is made current before the animation is created, so that the new resource has a
    // bank to go to.
    Kelto_Resource_System::SetCurrentResourceBank(FUZZ_TEMPLATE_BANK);
    Kelto_Animation_System::Initialise();
    Kelto_MetaTag_Library& xTags = Kelto_MetaTag_Library::GetGlobal();
    xTags.AddTag(FUZZ_TEMPLATE_TAG, Kelto_MetaTag("FuzzTemplateTag", 0, 2));
    xTags.AddTag(FUZZ_TEMPLATE_CHILD_TAG, Kelto_MetaTag("FuzzTemplateChild", FUZZ_TEMPLATE_TAG, 2));
    // Must follow both AddTag calls, as the child's fallback to its parent rests on this table.
    xTags.RebuildAncestorsTable();
    // One animation the seeds name, with a root track.
    Kelto_HierarchyAnim* pxAnim = nullptr;
    if (Kelto_Animation_System::GetOrCreateHierarchyAnim("fuzz_template_anim", pxAnim))
    {
        pxAnim->Initialise(1, 1.5f, true);
        // Both tracks move 1 unit along z and turn about 45 degrees round y between times 0 and 1,
        // so movement and velocity queries have something other than zero to find.
        for (s32 t = 0; t < 2; ++t)
        {
            pxAnim->GetBoneAnim(t)->Initialise(2, false);
            pxAnim->SetKeyFrame(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
            pxAnim->SetKeyFrame(Kelto_Vector_3(0.0f, 0.0f, 1.0f), Kelto_Quat(0, 0.38f, 0, 0.92f), 1.0f, 1, t);
        }
        pxAnim->MakeCompressedKeyFrames();
    }
    // Set once for all handlers; PlayRecords relies on it to control their time.
    Vesk_GS2_AnimSequenceData_Handler::SetClock(&FuzzTemplateClock);
    Vesk_GS2_AnimSequenceData_Handler::SetFrameTime(&FuzzTemplateFrame);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u8 ucMode = pucData[0];
    const u8* pucBody = pucData + 1;
    const size_t uBody = uSize - 1;
    // Only the template readers in modes 1 and 2 get this value. The entry mode below passes
    // uNO_OLD_TYPE whatever bit 4 says.
    const u32 uOldType = (ucMode & 0x10) ? 5u : Vesk_Gamescene_AnimTemplate_Entry::uNO_OLD_TYPE;
    switch (ucMode & 3)
    {
    case 0:
    {
        ReadBody(KELTO_CHUNK_ID('V', 'K', 'A', 'T'), (ucMode >> 2) & 3u, pucBody, uBody,
                 [](const u32* puHeader, Kelto_Chunk_Stream& s) {
                     Vesk_Chunk_AnimTemplates xChunk;
                     std::memcpy(&xChunk.m_xHeader, puHeader, sizeof(xChunk.m_xHeader));
                     xChunk.Process(s);
                 });
        // Only these eight IDs are looked up, which covers the seeds' templates. Others the chunk
        // registered are not asked, but the shutdown below must still remove them.
        for (u32 u = 0; u < 8; ++u)
            if (const Vesk_Gamescene_AnimTemplate* px = Vesk_Gamescene_AnimTemplate_System::GetTemplate(0x51A79700u + u))
                TouchTemplate(*px);
        // Local to this case, so both the animation and the player are gone before the template
        // system shuts down.
        Kelto_Animation xAnimation(0);
        // The records come from the bytes the chunk was given, read from their end.
        const size_t uRecords = uBody > 64 ? 64 : uBody;
        // A 100-byte body starts the records at byte 36. A 20-byte body is used whole: two
        // records, with 4 bytes left over.
        PlayRecords(pucBody + uBody - uRecords, uRecords, xAnimation);
        break;
    }
    case 1:
    case 2:
    {
        // Held by a base pointer for either kind and freed at the end of the case, ahead of the
        // system's shutdown.
        std::unique_ptr<Vesk_Gamescene_AnimTemplate> pxTemplate((ucMode & 3) == 1 ? new Vesk_Gamescene_AnimTemplate
                                                                                  : new Vesk_Gamescene_FidgetAnimTemplate);
        kelto_fuzz::ReadInChunk(pucBody, uBody, [&](Kelto_Chunk_Stream& s) { pxTemplate->ReadFromChunkStream(s, uOldType); });
        TouchTemplate(*pxTemplate);
        break;
    }
    default:
    {
        std::unique_ptr<Vesk_Gamescene_AnimTemplate_Entry> pxEntry((ucMode & 4) ? new Vesk_Gamescene_FidgetAnimTemplate_Entry
                                                                                : new Vesk_Gamescene_AnimTemplate_Entry);
        // Read on its own, without a template to belong to, hence the null.
        kelto_fuzz::ReadInChunk(pucBody, uBody, [&](Kelto_Chunk_Stream& s) {
            pxEntry->ReadFromChunkStream(s, nullptr, Vesk_Gamescene_AnimTemplate_Entry::uNO_OLD_TYPE);
        });
        const Kelto_MetaTag_Query xQuery = FuzzContext();
        u32 uBits = 0;
        // There is no next entry here, so the length has to come from the entry itself.
        const f32 fLength = pxEntry->GetPlayLength(nullptr, xQuery, nullptr);
        std::memcpy(&uBits, &fLength, sizeof(uBits));
        g_uSink = g_uSink + uBits + pxEntry->ResolveAnimHashID(xQuery, 999) + pxEntry->GetTags().GetSize();
        break;
    }
    }
    // Comes after the switch, when every template, entry and player made in it has been destroyed.
    Vesk_Gamescene_AnimTemplate_System::Shutdown();
    // The animation query cache keeps every query it was asked; each input asks new ones.
    Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache().Clear();
    // Checks the tag lookup as well as the count, so a template that was freed but can still be
    // found by query also traps.
    if (Vesk_Gamescene_AnimTemplate_System::GetNumTemplates() != 0 ||
        Vesk_Gamescene_AnimTemplate_System::FindTemplateID(FuzzContext()) != Vesk_Gamescene_AnimTemplate::uNO_TEMPLATE)
        __builtin_trap();
    return 0;
}
