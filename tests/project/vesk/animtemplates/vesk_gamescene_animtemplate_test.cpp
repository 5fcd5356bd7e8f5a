/*
 * Checks how gamescene animation templates are read from versioned chunk data, chosen, timed and
 * moved through. Small builders make animations, entries, templates and raw byte blocks; the tests
 * feed the blocks to the readers or ask the built templates directly. Animations are made once per
 * name and outlive a single test, while tags, cached queries and registered templates are set up
 * or cleared by the fixture around each one. Failures the readers report are caught by an assert
 * capture and compared by text, and random choices run from fixed seeds.
 */
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_querycache.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_sequences.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_system.h"
#include "project/vesk/animtemplates/vesk_gamescene_fidgetanimtemplate.h"
#include "project/vesk/chunksystem/vesk_chunk_behaviourtrees.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_bytes.h"

namespace
{
using Entry = Vesk_Gamescene_AnimTemplate_Entry;
using Template = Vesk_Gamescene_AnimTemplate;
using Fidget = Vesk_Gamescene_FidgetAnimTemplate;
using FidgetEntry = Vesk_Gamescene_FidgetAnimTemplate_Entry;

const Kelto_MetaTag_Query s_xTmplNoContext;
const u32 uTMPL_BANK = 0x51A79701;

u32 TmplTag(const char* sz)
{
    return Kelto_GetHashID(sz);
}

// An animation of the given length made once for the program: with a root track going from
// the origin to xMove and turning by xTurn, or none.
Kelto_HierarchyAnim* TmplAnim(const char* szName, f32 fLength, bool bRoot = false,
                              Kelto_Vector_3 xMove = Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                              Kelto_Quat xTurn = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f))
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    // False means that an animation of this name exists already, and it is returned as it is with
    // the other arguments ignored. Tests that share a name, as with "tmpl_root_forward", must
    // therefore ask for the same length and root motion.
    if (!Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim))
        return pxAnim;
    pxAnim->Initialise(1, fLength, bRoot);
    for (s32 t = 0; t < pxAnim->GetBoneArraySize(); ++t)
    {
        pxAnim->GetBoneAnim(t)->Initialise(2, false);
        // Just the root bone takes xMove and xTurn in its second key. Every other bone has the
        // same identity key twice, so all movement comes from the root track.
        const bool bRootTrack = t == pxAnim->GetRootBoneIndex();
        pxAnim->SetKeyFrame(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
        pxAnim->SetKeyFrame(bRootTrack ? xMove : Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                            bRootTrack ? xTurn : Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
    }
    // Run after the loop because it works from the key frames set there.
    pxAnim->MakeCompressedKeyFrames();
    return pxAnim;
}

Entry* TmplEntry(u32 uAnim, u32 uFlags = 0, u32 uBlendType = 0, f32 fBlend = 0.0f)
{
    Entry* pxEntry = new Entry;
    // A non-zero hash also sets the flag that says the entry names its animation directly. A hash
    // of 0 leaves the flag off.
    pxEntry->SetFlags(uFlags | (uAnim ? Entry::FLAG_CONTAINS_ANIM : 0u));
    pxEntry->SetAnimHashID(uAnim);
    pxEntry->SetBlend(uBlendType, fBlend, 0.0f);
    return pxEntry;
}

// Tests hand over raw entries made by TmplEntry and do not delete them afterwards, whereas an
// entry used without a template sits in a unique_ptr. A test may keep the raw pointer and change
// the entry while the template lives.
std::unique_ptr<Template> TmplOf(std::vector<Entry*> apxEntries, u32 uID = 1)
{
    std::unique_ptr<Template> pxTemplate(new Template);
    pxTemplate->SetID(uID);
    for (Entry* px : apxEntries)
        pxTemplate->AddEntry(px);
    return pxTemplate;
}

// An entry block of the version with the fields that version holds.
struct TmplEntryData
{
    // The defaults differ from field to field, such as 0.3 for blend-in and 0.4 for blend-out, so
    // a reader that swaps two fields or skips one gives a wrong value and not a lucky match.
    u32 uVersion = 8;
    u32 uFlags = 0;
    u32 uRepeat = 0;
    u32 uBlendType = 1;
    f32 fBlend = 0.3f;
    u32 uInCurve = 2;
    f32 fBlendOut = 0.4f;
    u32 uOutCurve = 3;
    f32 fMin = 0.25f;
    f32 fMax = 0.75f;
    u32 uAnim = 0xABCD;
    u32 uExtra = 7;
    std::vector<u32> auTags;
    // Writes the words in the order the reader expects, with each field present only in the
    // versions that have it. Version 8 without tags takes 13 words or 52 bytes, version 4 takes 7
    // words or 28 bytes, and version 0 takes 6 words or 24 bytes.
    std::vector<u8> Bytes() const
    {
        Kelto_TestBytes x;
        const u32 v = uVersion;
        x.U32(v).U32(uFlags);
        if (v >= 3)
            x.U32(uRepeat).U32(uBlendType);
        if (v >= 1)
            x.F32(fBlend);
        if (v >= 8)
            x.U32(uInCurve);
        if (v >= 5)
            x.F32(fBlendOut);
        if (v >= 8)
            x.U32(uOutCurve);
        if (v >= 5)
            x.F32(fMin).F32(fMax);
        x.U32(uAnim).U32(uExtra);
        // Version 3 has one more word after the common ones, and versions 0 and 1 have two. The
        // recognisable filler would show up in a later field if the reader failed to step over it.
        if (v == 3)
            x.U32(0xDEAD);
        if (v <= 1)
            x.U32(0xDEAD).U32(0xDEAD);
        // The tag count is written even when it is 0, so a version 8 block without tags ends in
        // four zero bytes.
        if (v >= 7)
        {
            x.U32((u32)auTags.size());
            for (u32 u : auTags)
                x.U32(u);
        }
        return x.Get();
    }
};

// Keeps its own copy of the bytes beside the stream that reads them, so a test can pass a
// temporary and go on reading after that statement has ended.
struct TmplStream
{
    explicit TmplStream(const std::vector<u8>& auc) : m_auc(auc), m_xStream((u32)m_auc.size(), (const void*)m_auc.data())
    {
    }
    // Has to stay declared before m_xStream: members are initialised in order of declaration, and
    // the stream is built from this vector's data and size.
    std::vector<u8> m_auc;
    Kelto_Chunk_Memory_Stream m_xStream;
};

// A template block: version, ID, name, tags (from 4), entries, links, exit (from 5), blueprint (6).
Kelto_TestBytes TmplTemplateBytes(u32 uVersion, u32 uID, const std::vector<u32>& auTags,
                                  const std::vector<std::vector<u8>>& aauEntries, const std::vector<u8>& aucLinks,
                                  u32 uLinkCount)
{
    Kelto_TestBytes x;
    // The name is fixed, which gives the fields after it a fixed offset that one test relies on to
    // patch an entry count.
    x.U32(uVersion).U32(uID).String("name");
    if (uVersion >= 4)
    {
        x.U32((u32)auTags.size());
        for (u32 u : auTags)
            x.U32(u);
    }
    x.U32((u32)aauEntries.size());
    for (const std::vector<u8>& au : aauEntries)
        x.Bytes(au);
    // The count is passed apart from the bytes because the size of a link depends on the version:
    // a bare ID in version 2, a kind byte and then an ID or tags in version 3.
    x.U32(uLinkCount).Bytes(aucLinks);
    // The byte 0 says that no exit entry follows. A block with an exit entry has to be written by
    // hand.
    if (uVersion >= 5)
        x.U8(0);
    if (uVersion >= 6)
        x.U32(0xB1);
    return x;
}

class AnimTemplateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_MetaTag_Library& xLibrary = Kelto_MetaTag_Library::GetGlobal();
        // The tag library is global, so it is emptied before the fixture's tags go in as well as
        // afterwards.
        xLibrary.Clear();
        Kelto_MetaTag_Library::ClearMetaTagsTable();
        // TmplCrouch gives the hash of TmplStance as its second argument and is thereby its child.
        // The other tags pass 0 there and have no parent.
        const Kelto_MetaTag axTags[] = {
            Kelto_MetaTag("TmplStance", 0, 1), Kelto_MetaTag("TmplCrouch", TmplTag("TmplStance"), 1),
            Kelto_MetaTag("TmplRifle", 0, 2),  Kelto_MetaTag("TmplIdle", 0, 3),
            Kelto_MetaTag("TmplSit", 0, 4),    Kelto_MetaTag("TmplFidgets", 0, 5),
        };
        for (const Kelto_MetaTag& x : axTags)
            xLibrary.AddTag(x.GetHashID(), x);
        // Done after all tags are in, since the table of ancestors is derived from the complete
        // set.
        xLibrary.RebuildAncestorsTable();
        // The fixture's animations live in a bank of their own for the whole program.
        if (Kelto_Resource_System::FindResourceBankIndex(uTMPL_BANK) < 0)
            Kelto_Resource_System::CreateResourceBank(uTMPL_BANK, "TmplBank", 3);
        // Made current before the animation system starts and the tests create animations, so that
        // those animations go into this bank.
        Kelto_Resource_System::SetCurrentResourceBank(uTMPL_BANK);
        Kelto_Animation_System::Initialise();
        Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache().Clear();
    }
    void TearDown() override
    {
        // The animations outlive the test but its tags do not. Each is taken out of the library
        // here, so that a later test's tag query cannot match it.
        for (Kelto_HierarchyAnim* px : m_apxTagged)
            Kelto_Animation_System::GetHierarchyAnimLibrary().Unregister(px->GetHashID(), px);
        // Cached query results could still name the animations just unregistered.
        Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache().Clear();
        Vesk_Gamescene_AnimTemplate_System::Shutdown();
        Kelto_Animation_System::Shutdown();
        Kelto_MetaTag_Library::GetGlobal().Clear();
        Kelto_MetaTag_Library::ClearMetaTagsTable();
    }
    // Files the animation under the tags in the animation library.
    Kelto_HierarchyAnim* Tagged(const char* szName, const std::vector<const char*>& aszTags)
    {
        Kelto_HierarchyAnim* pxAnim = TmplAnim(szName, 1.0f);
        // TmplAnim may return an animation that an earlier test has already tagged, so the old
        // tags go before the new ones are added.
        pxAnim->m_xMetaTags.Clear();
        pxAnim->m_xMetaTags.Reserve((u32)aszTags.size());
        for (const char* sz : aszTags)
            pxAnim->m_xMetaTags.PushBack(TmplTag(sz));
        Kelto_Animation_System::GetHierarchyAnimLibrary().Register(pxAnim->GetHashID(), pxAnim);
        // Remembered so that TearDown can unregister it.
        m_apxTagged.push_back(pxAnim);
        // A query answered before this registration may be cached without the new animation, so
        // the cache is emptied after every change to the library.
        Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache().Clear();
        return pxAnim;
    }
    std::vector<Kelto_HierarchyAnim*> m_apxTagged;
};
} // namespace

// ---------------------------------------------------------------------------
// Entries and templates

TEST_F(AnimTemplateTest, EntryBlocksReadTheFieldsOfTheirVersionAndDefaultTheRest)
{
    // One row holds a version and flags to write and what the entry should hold after reading.
    // Fields that the version lacks are expected at their defaults: version 0 stores no blend
    // time, so 0.2 is expected although the data object says 0.3.
    struct Case
    {
        u32 uVersion;
        u32 uFlags;
        bool bContainsAnim;
        u32 uBlendType;
        f32 fBlend, fBlendOut, fMin, fMax;
        u32 uInCurve, uOutCurve, uRepeat;
        bool bExtraPlayFlags;
    } axCases[] = {
        // Versions 0 and 1 always name their animation by hash, whatever their flags.
        {0, 0x02, true, 1, 0.2f, 0.0f, 0.0f, 1.0f, 0, 0, 0, true},
        {1, 0x00, true, 2, 0.3f, 0.0f, 0.0f, 1.0f, 0, 0, 0, true},
        {3, 0x00, false, 1, 0.3f, 0.0f, 0.0f, 1.0f, 0, 0, 5, true},
        // Version 4: blend type and repeat, curves 0, blend-out 0.0, range 0.0 to 1.0; no obsolete word.
        {4, 0x00, false, 1, 0.3f, 0.0f, 0.0f, 1.0f, 0, 0, 5, true},
        {6, 0x40, true, 1, 0.3f, 0.4f, 0.25f, 0.75f, 0, 0, 5, false},
        {8, 0x00, false, 1, 0.3f, 0.4f, 0.25f, 0.75f, 2, 3, 5, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        TmplEntryData xData;
        xData.uVersion = c.uVersion;
        xData.uFlags = c.uFlags;
        xData.uRepeat = 5;
        // Set for every version but written from version 7 on, which is why only the version 8 row
        // ends with one tag.
        xData.auTags = {TmplTag("TmplIdle")};
        Kelto_TestBytes xBytes;
        // A marker word placed right behind the block. If the reader takes one word too many or
        // too few for the version, the next read does not give this value.
        xBytes.Bytes(xData.Bytes()).U32(0x5E77);
        TmplStream x(xBytes.Get());
        Entry xEntry;
        EXPECT_TRUE(xEntry.ReadFromChunkStream(x.m_xStream, nullptr, Entry::uNO_OLD_TYPE));
        u32 uNext = 0;
        x.m_xStream >> uNext;
        EXPECT_EQ(uNext, 0x5E77u) << "the block is read to its end and no further";
        EXPECT_EQ(xEntry.ContainsAnim(), c.bContainsAnim);
        EXPECT_EQ(xEntry.GetBlendType(), c.uBlendType);
        EXPECT_FLOAT_EQ(xEntry.GetBlendTime(), c.fBlend);
        EXPECT_FLOAT_EQ(xEntry.GetBlendOutTime(), c.fBlendOut);
        EXPECT_FLOAT_EQ(xEntry.GetRandomStartMin(), c.fMin);
        EXPECT_FLOAT_EQ(xEntry.GetRandomStartMax(), c.fMax);
        EXPECT_EQ(xEntry.GetBlendInCurve(), c.uInCurve);
        EXPECT_EQ(xEntry.GetBlendOutCurve(), c.uOutCurve);
        EXPECT_EQ(xEntry.GetRepeatCount(), c.uRepeat);
        EXPECT_EQ(xEntry.HasFlag(Entry::FLAG_EXTRA_PLAY_FLAGS), c.bExtraPlayFlags);
        EXPECT_EQ(xEntry.GetTags().GetSize(), c.uVersion >= 7 ? 1u : 0u);
        // The hash 0xABCD is in every block but counts only when the entry says that it contains
        // an animation. The version 8 entry then falls back to its tag, which no animation in this
        // test carries, and gives 0.
        EXPECT_EQ(xEntry.ResolveAnimHashID(s_xTmplNoContext, 999), c.bContainsAnim ? 0xABCDu : 0u);
    }

    // Created after the loop, so it catches the reports of the refused blocks below.
    Kelto_TestAssertCapture xReports;
    TmplEntryData xNine;
    xNine.uVersion = 9;
    TmplStream x9(xNine.Bytes());
    Entry xEntry;
    EXPECT_FALSE(xEntry.ReadFromChunkStream(x9.m_xStream, nullptr, Entry::uNO_OLD_TYPE));
    EXPECT_TRUE(xReports.Has("Vesk_Gamescene_AnimTemplate_Entry::ReadFromChunkStream - unhandled chunk version (9)"));
    EXPECT_EQ(x9.m_xStream.GetPosition(), 4u) << "nothing is read after the version";

    // A tag count the bytes left cannot hold stops the block with a report.
    TmplStream xHuge(Kelto_TestBytes().Bytes(TmplEntryData().Bytes()).Get());
    // The default block has no tags, so its last four bytes are the tag count, lowest byte first.
    // This turns 0 into 255 tags with no bytes left to hold them.
    xHuge.m_auc[xHuge.m_auc.size() - 4] = 0xFF;
    Kelto_Chunk_Memory_Stream xHugeStream((u32)xHuge.m_auc.size(), (const void*)xHuge.m_auc.data());
    Entry xHugeEntry;
    EXPECT_FALSE(xHugeEntry.ReadFromChunkStream(xHugeStream, nullptr, Entry::uNO_OLD_TYPE));
    EXPECT_TRUE(xReports.Has("cannot fit"));
    EXPECT_EQ(xHugeEntry.GetTags().GetSize(), 0u);
}

TEST_F(AnimTemplateTest, PlayLengthsAddTweenLeadInsTakeOffTheNextAnimatedTweenAndEndlessLoopsAreEndless)
{
    const u32 uTwo = TmplAnim("tmpl_two_seconds", 2.0f)->GetHashID();
    std::unique_ptr<Entry> pxLoop(TmplEntry(uTwo, Entry::FLAG_LOOPING, Entry::BLEND_TWEEN, 0.5f));
    pxLoop->SetRepeatCount(3);
    // Three plays of two seconds and the half-second tween lead-in: 3 * 2.0 + 0.5 = 6.5.
    EXPECT_FLOAT_EQ(pxLoop->GetPlayLength(nullptr, s_xTmplNoContext, nullptr), 6.5f);
    std::unique_ptr<Entry> pxNext(TmplEntry(uTwo, 0, Entry::BLEND_ANIMATED_TWEEN, 0.25f));
    // The next entry's animated tween overlaps the end of this one, so its 0.25 comes off: 6.5 -
    // 0.25 = 6.25.
    EXPECT_FLOAT_EQ(pxLoop->GetPlayLength(pxNext.get(), s_xTmplNoContext, nullptr), 6.25f);
    std::unique_ptr<Entry> pxMissing(TmplEntry(0x51A797FF));
    // No animation has this hash, and an entry that resolves to none has length 0.
    EXPECT_EQ(pxMissing->GetPlayLength(nullptr, s_xTmplNoContext, nullptr), 0.0f);

    // A looping entry of duration 0.0 is endless, and so is its template whatever follows.
    Entry* pxEndless = TmplEntry(uTwo, Entry::FLAG_LOOPING | Entry::FLAG_REPEAT_IS_DURATION);
    pxEndless->SetRepeatDuration(0.0f);
    EXPECT_TRUE(pxEndless->IsEndless());
    std::unique_ptr<Template> pxTemplate = TmplOf({TmplEntry(uTwo), pxEndless, TmplEntry(uTwo)});
    // 1e30 stands for endless. It is returned as it is, without the two seconds of the entries on
    // either side.
    EXPECT_EQ(pxTemplate->GetTotalLength(s_xTmplNoContext), 1e30f);
    Entry* pxTimed = TmplEntry(uTwo, Entry::FLAG_LOOPING | Entry::FLAG_REPEAT_IS_DURATION);
    pxTimed->SetRepeatDuration(7.5f);
    // A timed loop lasts its duration and is not rounded to whole cycles: 7.5 is three and three
    // quarter plays of two seconds, and the next entry adds 2.0.
    EXPECT_FLOAT_EQ(TmplOf({pxTimed, TmplEntry(uTwo)})->GetTotalLength(s_xTmplNoContext), 9.5f);
}

TEST_F(AnimTemplateTest, TheEntryAtATimeWalksResolvableEntriesAndHoldsTheLastPastTheEnd)
{
    const u32 uThree = TmplAnim("tmpl_three_seconds", 3.0f)->GetHashID();
    const u32 uTwo = TmplAnim("tmpl_two_seconds", 2.0f)->GetHashID();
    std::unique_ptr<Template> pxTemplate = TmplOf({TmplEntry(0x51A797FE), TmplEntry(uThree), TmplEntry(uTwo)});
    // Starts at a value no lookup should give, so an output left unwritten would show.
    f32 fLocal = -1.0f;
    EXPECT_EQ(pxTemplate->GetEntryAtTime(0.0f, s_xTmplNoContext, fLocal), pxTemplate->GetEntry(0))
        << "at 0 the first entry, even unresolved";
    EXPECT_EQ(fLocal, 0.0f);
    // The unresolved entry takes no time. Of the 4 seconds, 3 go to the second entry, which leaves
    // 1 second into the third.
    EXPECT_EQ(pxTemplate->GetEntryAtTime(4.0f, s_xTmplNoContext, fLocal), pxTemplate->GetEntry(2));
    EXPECT_FLOAT_EQ(fLocal, 1.0f);
    // At 2 seconds the three-second entry is still playing, so its local time is the time asked
    // for.
    EXPECT_EQ(pxTemplate->GetEntryAtTime(2.0f, s_xTmplNoContext, fLocal), pxTemplate->GetEntry(1));
    EXPECT_FLOAT_EQ(fLocal, 2.0f);
    EXPECT_EQ(pxTemplate->GetEntryAtTime(9.0f, s_xTmplNoContext, fLocal), pxTemplate->GetEntry(2));
    EXPECT_FLOAT_EQ(fLocal, 2.0f) << "past the end: the last entry at its full play length";
    EXPECT_FLOAT_EQ(pxTemplate->GetTotalLength(s_xTmplNoContext), 5.0f);

    std::unique_ptr<Template> pxBadLast = TmplOf({TmplEntry(uThree), TmplEntry(0x51A797FE)});
    // Past the end only the last entry is considered. When that one cannot be resolved the result
    // is null with local time 0, even though an earlier entry could be played.
    EXPECT_EQ(pxBadLast->GetEntryAtTime(9.0f, s_xTmplNoContext, fLocal), nullptr);
    EXPECT_EQ(fLocal, 0.0f);
    EXPECT_EQ(TmplOf({})->GetEntryAtTime(1.0f, s_xTmplNoContext, fLocal), nullptr);

    // A looping entry gives the time within its current cycle; a tween lead-in of a later entry
    // is taken off.
    Entry* pxLoop = TmplEntry(uTwo, Entry::FLAG_LOOPING);
    pxLoop->SetRepeatCount(3);
    std::unique_ptr<Template> pxLooping = TmplOf({TmplEntry(uThree), pxLoop});
    // The template holds this same entry, so a blend set after it was added still counts in the
    // lookup below.
    pxLoop->SetBlend(Entry::BLEND_TWEEN, 0.5f, 0.0f);
    EXPECT_EQ(pxLooping->GetEntryAtTime(3.0f + 5.0f, s_xTmplNoContext, fLocal), pxLoop);
    // The loop starts at 3, so 8 is 5 seconds into it. Less the 0.5 lead-in that is 4.5, and
    // within cycles of 2 seconds the local time is 0.5.
    EXPECT_NEAR(fLocal, std::fmod(5.0f - 0.5f, 2.0f), 1e-5f);
}

TEST_F(AnimTemplateTest, TaggedEntriesPickTheOneAnimationOfTheirTagsAndTheFittingContext)
{
    const u32 uCrouchRifle = Tagged("tmpl_idle_crouch_rifle", {"TmplIdle", "TmplRifle", "TmplCrouch"})->GetHashID();
    Tagged("tmpl_sit_a", {"TmplSit"});
    Tagged("tmpl_sit_b", {"TmplSit"});
    const u32 uIdle = Tagged("tmpl_idle", {"TmplIdle"})->GetHashID();

    Entry xIdle;
    xIdle.AddTag(TmplTag("TmplIdle"));
    Kelto_MetaTag_Query xContext;
    xContext.uNumElements = 2;
    // Both context elements may fall back to no tag. They steer the choice towards an animation
    // that has them but do not rule out one that lacks them.
    xContext.axElements[0] = Kelto_MetaTag_QueryElement(TmplTag("TmplRifle"), Kelto_MetaTag_FallbackModes::MODE_FALLBACK_TO_NO_TAG);
    xContext.axElements[1] = Kelto_MetaTag_QueryElement(TmplTag("TmplCrouch"), Kelto_MetaTag_FallbackModes::MODE_FALLBACK_TO_NO_TAG);
    EXPECT_EQ(xIdle.ResolveAnimHashID(xContext, 999), uCrouchRifle);
    // Without a context the animation tagged TmplIdle alone is chosen, not the one that carries
    // two more tags.
    EXPECT_EQ(xIdle.ResolveAnimHashID(s_xTmplNoContext, 999), uIdle);

    // A context element related to an entry tag (here the entry's parent), or unknown, is dropped.
    Entry xCrouchIdle;
    xCrouchIdle.AddTag(TmplTag("TmplIdle"));
    xCrouchIdle.AddTag(TmplTag("TmplCrouch"));
    Kelto_MetaTag_Query xParent;
    xParent.uNumElements = 3;
    // TmplStance is the parent of the entry's own TmplCrouch, so requiring it as well would add a
    // tag that the wanted animation does not carry itself.
    xParent.axElements[0] = Kelto_MetaTag_QueryElement(TmplTag("TmplStance"), Kelto_MetaTag_FallbackModes::MODE_REQUIRED);
    xParent.axElements[1] = Kelto_MetaTag_QueryElement(0x51A797FD, Kelto_MetaTag_FallbackModes::MODE_REQUIRED);
    xParent.axElements[2] = Kelto_MetaTag_QueryElement(TmplTag("TmplRifle"), Kelto_MetaTag_FallbackModes::MODE_REQUIRED);
    Kelto_MetaTag_Query xBuilt;
    EXPECT_TRUE(Vesk_Gamescene_BuildTaggedQuery(xCrouchIdle.GetTags(), xCrouchIdle.GetTags(), xParent, xBuilt));
    // The entry's two tags come first. Of the three context elements only TmplRifle is kept, which
    // makes 2 + 1 = 3 and puts it at index 2.
    ASSERT_EQ(xBuilt.uNumElements, 3u);
    EXPECT_EQ(xBuilt.axElements[2].uTagHash, TmplTag("TmplRifle"));
    EXPECT_EQ(xCrouchIdle.ResolveAnimHashID(xParent, 999), uCrouchRifle);

    Kelto_TestAssertCapture xReports;
    Entry xSit;
    xSit.AddTag(TmplTag("TmplSit"));
    EXPECT_EQ(xSit.ResolveAnimHashID(s_xTmplNoContext, 999), 0u);
    EXPECT_TRUE(xReports.Has("We have found 2 matches for this query, expecting at most 1."));
    EXPECT_TRUE(xReports.Has("tmpl_sit_b"));
    // Both wrong matches are named within one report, so the count is 1 and not 2.
    EXPECT_EQ(xReports.Count(), 1u);
    Entry xNone;
    xNone.AddTag(TmplTag("TmplFidgets"));
    EXPECT_EQ(xNone.ResolveAnimHashID(s_xTmplNoContext, 999), 0u);
    EXPECT_EQ(xReports.Count(), 1u) << "no match is no report";
    // The report repeats for every frame of every actor: only the first few are written.
    for (int i = 0; i < 100; ++i)
        xSit.ResolveAnimHashID(s_xTmplNoContext, 999);
    // The hundred calls above add to the one report already there. The bound leaves the exact
    // limit open but fails if every call were to write one.
    EXPECT_LT(xReports.Count(), 12u);
}

TEST_F(AnimTemplateTest, TemplateBlocksReadTagsLinksAndExitEntriesByVersion)
{
    TmplEntryData xEntry;
    xEntry.uFlags = Entry::FLAG_CONTAINS_ANIM;
    // Version 2: links are IDs; 0xFFFFFFFF is dropped and the later links move up.
    {
        TmplStream x(TmplTemplateBytes(2, 40, {}, {xEntry.Bytes()}, Kelto_TestBytes().U32(41).U32(0xFFFFFFFF).U32(42).Get(), 3).Get());
        Template xTemplate;
        EXPECT_TRUE(xTemplate.ReadFromChunkStream(x.m_xStream, Entry::uNO_OLD_TYPE));
        EXPECT_EQ(xTemplate.GetID(), 40u);
        EXPECT_EQ(xTemplate.GetNumEntries(), 1u);
        ASSERT_EQ(xTemplate.GetNumLinkedTemplates(), 2u);
        EXPECT_EQ(xTemplate.GetLinkedTemplateID(1, s_xTmplNoContext), 42u);
    }
    // Version 3 has no tags; its links name an ID or tags.
    {
        // A kind byte leads each link. 1 is followed by a template ID, here 43; 0 is followed by a
        // tag count and that many tag hashes.
        const std::vector<u8> aucLinks = Kelto_TestBytes().U8(1).U32(43).U8(0).U32(1).U32(TmplTag("TmplFidgets")).Get();
        TmplStream x(TmplTemplateBytes(3, 44, {}, {}, aucLinks, 2).Get());
        Template xTemplate;
        EXPECT_TRUE(xTemplate.ReadFromChunkStream(x.m_xStream, Entry::uNO_OLD_TYPE));
        // The version 3 block holds no tag list at all, so a reader that looked for one would take
        // the entry count for it and go wrong from there.
        EXPECT_EQ(xTemplate.GetMetaTagList().GetSize(), 0u);
        ASSERT_EQ(xTemplate.GetNumLinkedTemplates(), 2u);
        EXPECT_FALSE(xTemplate.GetLink(1)->m_bByID);
        EXPECT_EQ(xTemplate.GetLink(1)->m_xTags[0], TmplTag("TmplFidgets"));
    }
    // Version 6: tags, an exit entry and the blueprint hash.
    {
        Kelto_TestBytes xBytes;
        // Written out by hand because TmplTemplateBytes always writes 0 for the exit entry. After
        // the name come one tag, no entries, no links, the byte 1 with an entry block behind it,
        // and the blueprint hash.
        xBytes.U32(6).U32(45).String("six").U32(1).U32(TmplTag("TmplSit")).U32(0).U32(0).U8(1).Bytes(xEntry.Bytes()).U32(0xB1);
        TmplStream x(xBytes.Get());
        Template xTemplate;
        EXPECT_TRUE(xTemplate.ReadFromChunkStream(x.m_xStream, Entry::uNO_OLD_TYPE));
        ASSERT_NE(xTemplate.GetExitEntry(), nullptr);
        EXPECT_EQ(xTemplate.GetExitEntry()->GetAnimHashID(), 0xABCDu);
        EXPECT_EQ(xTemplate.GetBlueprintHashID(), 0xB1u);
        EXPECT_EQ(xTemplate.GetMetaTagList().GetSize(), 1u);
    }
    // One capture serves all the cases below, so the reports of earlier cases stay in it while
    // later ones are checked.
    Kelto_TestAssertCapture xReports;
    // Each row gives a block, the old type to read it as, and the result, report and entry count
    // expected. The old-type row puts an extra word before its version 2 block; it is reported,
    // yet the block is still read successfully.
    struct Case
    {
        const char* szWhat;
        std::vector<u8> auc;
        u32 uOldType;
        const char* szReport;
        bool bResult;
        u32 uEntries;
    } axCases[] = {
        {"version 7", Kelto_TestBytes().U32(7).U32(46).Get(), Entry::uNO_OLD_TYPE,
         "Vesk_Gamescene_AnimTemplate::ReadFromChunkStream - unhandled chunk version (7)", false, 0},
        {"version 1", Kelto_TestBytes().U32(1).U32(46).Get(), Entry::uNO_OLD_TYPE,
         "Very old chunk version (1). This may still be handled in tools.", false, 0},
        {"an old type", Kelto_TestBytes().U32(9).Bytes(TmplTemplateBytes(2, 46, {}, {}, {}, 0).Get()).Get(), 2,
         "latest chunk version shouldn't need any conversion", true, 0},
        {"an entry count beyond the data", TmplTemplateBytes(2, 46, {}, {xEntry.Bytes()}, {}, 0).Get(),
         Entry::uNO_OLD_TYPE, nullptr, true, 1},
        {"an entry of version 9 stops the block after the entries read",
         TmplTemplateBytes(2, 46, {}, {xEntry.Bytes(), Kelto_TestBytes().U32(9).Get()}, {}, 0).Get(), Entry::uNO_OLD_TYPE,
         "unhandled chunk version (9)", false, 2},
    };
    // The count of the fourth case claims a thousand entries.
    axCases[3].auc[4 + 4 + 8] = 0xE8;
    // The offset is the version, the ID and the eight bytes that the name takes; version 2 has no
    // tags, so the entry count comes next. The bytes E8 03, lowest first, make 0x03E8, which is
    // 1000.
    axCases[3].auc[4 + 4 + 8 + 1] = 0x03;
    axCases[3].szReport = "cannot fit";
    // With the count patched, the outcome in the table no longer applies: the block is refused
    // before any entry is added.
    axCases[3].bResult = false;
    axCases[3].uEntries = 0;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        TmplStream x(c.auc);
        Template xTemplate;
        EXPECT_EQ(xTemplate.ReadFromChunkStream(x.m_xStream, c.uOldType), c.bResult);
        if (c.szReport)
        {
            EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        }
        // In the last case the second entry counts although its own read failed, so two are
        // expected there and not one.
        EXPECT_EQ(xTemplate.GetNumEntries(), c.uEntries);
    }
}

// ---------------------------------------------------------------------------
// Fidget templates

namespace
{
// Makes a fidget template with one entry for each weight. The entries have no animation, because
// the choice between them depends on weights and mode alone.
std::unique_ptr<Fidget> TmplFidgetOf(const std::vector<f32>& afWeights, u32 uMode)
{
    std::unique_ptr<Fidget> pxFidget(new Fidget);
    pxFidget->SetSelectionMode(uMode);
    for (f32 f : afWeights)
    {
        FidgetEntry* pxEntry = new FidgetEntry;
        pxEntry->SetWeight(f);
        pxFidget->AddEntry(pxEntry);
    }
    // Has to follow the last AddEntry, since a weighted choice scales its draw by this total and
    // not by a fresh sum.
    pxFidget->ComputeTotalWeight();
    return pxFidget;
}

// The weighted choice of one draw from the generator's present state (which it advances).
u32 TmplWeightedDraw(const Fidget& xFidget)
{
    // The draw is scaled to the total and each weight is taken off until the rest is negative.
    // With weights 1 and 3, a draw of 0.2 gives 0.8, which the first weight takes below zero; a
    // draw of 0.5 gives 2.0, which leaves 1.0 and then falls to the second.
    f32 r = Kelto_Random::GetFloatInRange(0.0f, 1.0f) * xFidget.GetTotalWeight();
    for (u32 u = 0; u < xFidget.GetNumEntries(); ++u)
    {
        // The cast relies on the template holding fidget entries and no others, which is how
        // TmplFidgetOf builds it.
        r -= static_cast<const FidgetEntry*>(xFidget.GetEntry(u))->GetWeight();
        if (r < 0.0f)
            return u;
    }
    // Reached when the weights do not use up the scaled draw, for example when all of them are 0
    // under a positive total. The last entry then takes the rest.
    return xFidget.GetNumEntries() - 1;
}
} // namespace

TEST_F(AnimTemplateTest, WeightedFidgetsFollowTheirWeightsAndRepeatOnlyWhenElevenDrawsAgree)
{
    // A fixed seed gives the same draws on every run, so the statistical bounds below either hold
    // each time or fail each time.
    Kelto_Random::SetSeed(180);
    std::unique_ptr<Fidget> pxOne = TmplFidgetOf({2.0f}, Fidget::SELECT_WEIGHTED);
    Vesk_Gamescene_FidgetSelection xState;
    pxOne->CreateSelectionState(xState);
    // With a single entry there is nothing else to change to, so it has to be given again and
    // again and not replaced by null.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pxOne->ChooseNextEntry(xState), pxOne->GetEntry(0));
    pxOne->ReleaseSelectionState(xState);

    std::unique_ptr<Fidget> pxTwo = TmplFidgetOf({1.0f, 3.0f}, Fidget::SELECT_WEIGHTED);
    pxTwo->CreateSelectionState(xState);
    u32 uSecond = 0;
    const u32 uDraws = 4000;
    for (u32 i = 0; i < uDraws; ++i)
    {
        // Forgetting the current entry switches off the avoidance of repeats, so each choice is a
        // single weighted draw and the shares can be compared with the weights.
        xState.m_pxCurrentEntry = nullptr;
        uSecond += pxTwo->ChooseNextEntry(xState) == pxTwo->GetEntry(1) ? 1u : 0u;
    }
    // The expected share is 3 / (1 + 3). Over 4000 draws the standard deviation is about 0.007, so
    // 0.03 leaves ample room.
    EXPECT_NEAR((f32)uSecond / uDraws, 0.75f, 0.03f);

    u32 uRepeats = 0;
    for (u32 i = 0; i < 3000; ++i)
    {
        const Vesk_Gamescene_AnimTemplate_Entry* pxBefore = xState.m_pxCurrentEntry;
        int iLow = 0, iHigh = 0;
        // The generator's state is saved before the choice, so that the very draws the choice made
        // can be replayed by TmplWeightedDraw afterwards.
        Kelto_Random::GetState(iLow, iHigh);
        const Vesk_Gamescene_AnimTemplate_Entry* pxChosen = pxTwo->ChooseNextEntry(xState);
        int iLowAfter = 0, iHighAfter = 0;
        Kelto_Random::GetState(iLowAfter, iHighAfter);
        // Rewinds to the state before the choice. The replay below has to consume the generator in
        // the same way as ChooseNextEntry, one number for each draw.
        Kelto_Random::SetState(iLow, iHigh);
        bool bAllSame = pxBefore != nullptr;
        // Stops at the first draw that differs from the entry before. The flag survives only when
        // all eleven would have given the same one, the single case in which a repeat is allowed.
        for (u32 d = 0; d < 11 && bAllSame; ++d)
            bAllSame = pxTwo->GetEntry(TmplWeightedDraw(*pxTwo)) == pxBefore;
        // Puts the generator back where the real choice left it, so the replay does not alter the
        // choices that follow.
        Kelto_Random::SetState(iLowAfter, iHighAfter);
        EXPECT_EQ(pxChosen == pxBefore, bAllSame) << "choice " << i;
        uRepeats += pxChosen == pxBefore ? 1u : 0u;
    }
    // The entry of weight 3 comes up eleven times in a row with a chance of 0.75 to the power 11,
    // about 0.042. It is current in about half of the 3000 choices, which makes some 65 repeats,
    // well inside 0 and 200.
    EXPECT_GT(uRepeats, 0u);
    EXPECT_LT(uRepeats, 200u);
    pxTwo->ReleaseSelectionState(xState);

    // A stored total of 0 chooses nothing; weights of 0 under a positive total choose the last.
    std::unique_ptr<Fidget> pxZero = TmplFidgetOf({0.0f, 0.0f}, Fidget::SELECT_WEIGHTED);
    EXPECT_EQ(pxZero->ChooseNextEntry(xState), nullptr);
    // The total is forced to 1 while both weights stay 0, so subtracting them never makes the draw
    // negative and the choice falls through to the last entry.
    pxZero->SetTotalWeight(1.0f);
    EXPECT_EQ(pxZero->ChooseNextEntry(xState), pxZero->GetEntry(1));
}

TEST_F(AnimTemplateTest, InOrderFidgetsCycleAndShuffledOnesVisitEachOncePerPass)
{
    std::unique_ptr<Fidget> pxOrdered = TmplFidgetOf({1, 1, 1}, Fidget::SELECT_IN_ORDER);
    Vesk_Gamescene_FidgetSelection xState;
    pxOrdered->CreateSelectionState(xState);
    EXPECT_EQ(pxOrdered->ChooseNextEntry(xState), pxOrdered->GetEntry(0)) << "from none";
    EXPECT_EQ(pxOrdered->ChooseNextEntry(xState), pxOrdered->GetEntry(1));
    EXPECT_EQ(pxOrdered->ChooseNextEntry(xState), pxOrdered->GetEntry(2));
    EXPECT_EQ(pxOrdered->ChooseNextEntry(xState), pxOrdered->GetEntry(0)) << "from the last";
    pxOrdered->ReleaseSelectionState(xState);

    Kelto_Random::SetSeed(1801);
    // One prime and one composite count, because the shuffle walks its entries with a prime search
    // and the two behave differently at the end of a pass.
    for (u32 uCount : {5u, 4u})
    {
        SCOPED_TRACE(uCount);
        std::unique_ptr<Fidget> pxShuffled = TmplFidgetOf(std::vector<f32>(uCount, 1.0f), Fidget::SELECT_SHUFFLE);
        pxShuffled->CreateSelectionState(xState);
        // A shuffle depends on the prime search made by CreateSelectionState, which makes that
        // call a precondition of choosing.
        ASSERT_NE(xState.m_pxPrimeSearch, nullptr);
        std::vector<std::vector<u32>> aauPasses;
        bool bOrdersDiffer = false;
        for (int iPass = 0; iPass < 8; ++iPass)
        {
            std::vector<u32> auPass;
            u32 uNulls = 0;
            while (auPass.size() < uCount)
            {
                const Vesk_Gamescene_AnimTemplate_Entry* px = pxShuffled->ChooseNextEntry(xState);
                if (!px)
                {
                    ++uNulls;
                    // With 4 entries a pass may contain one null, which is skipped. A second one
                    // fails the test at once, which also keeps the loop from running for ever when
                    // only nulls come back.
                    ASSERT_LE(uNulls, 1u);
                    continue;
                }
                // Turns the chosen pointer into its index, so that passes can be sorted and
                // compared as numbers.
                for (u32 u = 0; u < uCount; ++u)
                    if (pxShuffled->GetEntry(u) == px)
                        auPass.push_back(u);
            }
            // Sorted as a copy, since the original order is still needed for the comparison with
            // the previous pass.
            std::vector<u32> auSorted = auPass;
            std::sort(auSorted.begin(), auSorted.end());
            for (u32 u = 0; u < uCount; ++u)
                EXPECT_EQ(auSorted[u], u) << "each entry once in a pass";
            // Neighbouring passes are compared, and one difference among the eight is enough: two
            // passes in the same order can happen by chance.
            if (!aauPasses.empty() && aauPasses.back() != auPass)
                bOrdersDiffer = true;
            // 5 is prime: a pass of 5 ends exactly, and the next choice starts a new pass.
            if (uCount == 5)
            {
                EXPECT_EQ(uNulls, 0u);
            }
            aauPasses.push_back(auPass);
        }
        EXPECT_TRUE(bOrdersDiffer) << "a new pass takes a new order";
        pxShuffled->ReleaseSelectionState(xState);
        EXPECT_EQ(xState.m_pxPrimeSearch, nullptr);
    }

    // Without entries a shuffle keeps no prime search, chooses nothing and reports once.
    Kelto_TestAssertCapture xReports;
    std::unique_ptr<Fidget> pxEmpty = TmplFidgetOf({}, Fidget::SELECT_SHUFFLE);
    pxEmpty->CreateSelectionState(xState);
    EXPECT_EQ(xState.m_pxPrimeSearch, nullptr);
    EXPECT_EQ(pxEmpty->ChooseNextEntry(xState), nullptr);
    // Set up a second time to show that repeating it on an empty template does not add up to more
    // than one report.
    pxEmpty->CreateSelectionState(xState);
    EXPECT_LE(xReports.Count(), 1u);
    EXPECT_FALSE(xReports.Has("No elements in list"));
}

TEST_F(AnimTemplateTest, FidgetBlocksKeepOrRecomputeTheirTotalWeightAndReadDistancesFromVersionThree)
{
    // A fidget entry is its own version, a complete base entry block and then the weight. The base
    // block is version 6 with the extra play flags already set, so a missing flag after reading
    // was taken away by the fidget part.
    auto xFidgetEntry = [](u32 uFidgetVersion, f32 fWeight) {
        TmplEntryData xEntry;
        xEntry.uVersion = 6;
        xEntry.uFlags = Entry::FLAG_EXTRA_PLAY_FLAGS;
        return Kelto_TestBytes().U32(uFidgetVersion).Bytes(xEntry.Bytes()).F32(fWeight).Get();
    };
    // Version 0 ignores the stored total of 9 and adds up the entry weights, 1 + 2 = 3. From
    // version 1 the stored 9 is kept although it does not match that sum.
    struct Case
    {
        u32 uVersion;
        f32 fTotal;
        f32 fFadeStart, fFadeEnd;
        u32 uMode;
    } axCases[] = {
        {0, 3.0f, 1e30f, 1e30f, 0},
        {1, 9.0f, 1e30f, 1e30f, 0},
        {2, 9.0f, 1e30f, 1e30f, 2},
        {3, 9.0f, 5.0f, 6.0f, 2},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        Kelto_TestBytes x;
        // The entries are versions 1 and 2 whatever the version of the template around them,
        // because the two are numbered independently.
        x.U32(c.uVersion).Bytes(TmplTemplateBytes(4, 50, {}, {xFidgetEntry(1, 1.0f), xFidgetEntry(2, 2.0f)}, {}, 0).Get());
        // The order in the data is longest rest, shortest rest and total weight. All three are
        // written for version 0 as well, so its reader has to step over the total that it does not
        // keep.
        x.F32(8.0f).F32(4.0f).F32(9.0f);
        if (c.uVersion >= 2)
            x.U32(2);
        if (c.uVersion >= 3)
            x.F32(5.0f).F32(6.0f).U8(1);
        TmplStream xStream(x.Get());
        Fidget xFidget;
        EXPECT_TRUE(xFidget.ReadFromChunkStream(xStream.m_xStream, Entry::uNO_OLD_TYPE));
        EXPECT_FLOAT_EQ(xFidget.GetTotalWeight(), c.fTotal);
        EXPECT_FLOAT_EQ(xFidget.GetMaxRestTime(), 8.0f);
        EXPECT_FLOAT_EQ(xFidget.GetMinRestTime(), 4.0f);
        // Versions before 3 store no distances and are expected to give 1e30, so that they never
        // fade.
        EXPECT_EQ(xFidget.GetFadeStartDistance(), c.fFadeStart);
        EXPECT_EQ(xFidget.GetFadeEndDistance(), c.fFadeEnd);
        EXPECT_EQ(xFidget.GetSelectionMode(), c.uMode);
        ASSERT_EQ(xFidget.GetNumEntries(), 2u);
        // A fidget entry of version 1 loses the extra play flags its base block forced on.
        EXPECT_FALSE(xFidget.GetEntry(0)->HasFlag(Entry::FLAG_EXTRA_PLAY_FLAGS));
        EXPECT_TRUE(xFidget.GetEntry(1)->HasFlag(Entry::FLAG_EXTRA_PLAY_FLAGS));
    }
    Fidget xDefaults;
    EXPECT_NEAR(Fidget::s_fDEFAULT_FADE_START, 58.905f, 1e-3f);
    EXPECT_NEAR(Fidget::s_fDEFAULT_FADE_END, 70.686f, 1e-3f);
    // A new template has no distance limit, even though default fade distances are defined.
    EXPECT_FALSE(xDefaults.IsDistanceLimited());

    Kelto_TestAssertCapture xReports;
    TmplStream xFour(Kelto_TestBytes().U32(4).U32(0).Get());
    EXPECT_FALSE(xDefaults.ReadFromChunkStream(xFour.m_xStream, Entry::uNO_OLD_TYPE));
    EXPECT_TRUE(xReports.Has("Vesk_Gamescene_FidgetAnimTemplate::ReadFromChunkStream - unhandled chunk version (4)"));
    TmplStream xEntryThree(Kelto_TestBytes().U32(3).Get());
    FidgetEntry xEntry;
    EXPECT_FALSE(xEntry.ReadFromChunkStream(xEntryThree.m_xStream, nullptr, Entry::uNO_OLD_TYPE));
    EXPECT_TRUE(xReports.Has("Vesk_Gamescene_FidgetAnimTemplate_Entry::ReadFromChunkStream - unhandled chunk version (3)"));
}

// ---------------------------------------------------------------------------
// The template system and the "VKAT" chunk

namespace
{
bool TmplProcess(u32 uVersion, const std::vector<u8>& auc)
{
    Vesk_Chunk_AnimTemplates xChunk;
    // Zeroes the whole header, leaving the version as the one field that a test sets. This version
    // picks the chunk layout and is separate from the versions inside the template blocks.
    std::memset(&xChunk.m_xHeader, 0, sizeof(xChunk.m_xHeader));
    xChunk.m_xHeader.m_uVersion = uVersion;
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    return xChunk.Process(xStream);
}

Kelto_MetaTag_Query TmplQuery(const std::vector<u32>& auTags)
{
    Kelto_MetaTag_Query xQuery;
    // The count doubles as the write index, so a query that starts empty is filled from element 0
    // and its count ends at the number of tags.
    for (u32 u : auTags)
        xQuery.axElements[xQuery.uNumElements++] = Kelto_MetaTag_QueryElement(u, Kelto_MetaTag_FallbackModes::MODE_REQUIRED);
    return xQuery;
}
} // namespace

TEST_F(AnimTemplateTest, TheSystemKeepsTheFirstTemplateOfAnIDAndFindsTaggedOnesByTheirTags)
{
    const u32 uSit = TmplTag("TmplSit");
    Kelto_TestBytes x;
    // Five blocks follow, each led by a word for its kind: 0 for a plain template and 1 for a
    // fidget one. Two of them share the ID 60, so four templates are expected.
    x.U32(5);
    x.U32(0).Bytes(TmplTemplateBytes(4, 60, {uSit}, {}, {}, 0).Get());
    x.U32(0).Bytes(TmplTemplateBytes(4, 60, {TmplTag("TmplIdle")}, {}, {}, 0).Get());
    x.U32(0).Bytes(TmplTemplateBytes(3, 61, {}, {}, {}, 0).Get());
    x.U32(0).Bytes(TmplTemplateBytes(4, 62, {uSit}, {}, {}, 0).Get());
    // A fidget template wraps a plain block: after the kind come its own version 1, the block with
    // ID 63, and the two rest times and the total weight.
    x.U32(1).U32(1).Bytes(TmplTemplateBytes(4, 63, {uSit}, {}, {}, 0).Get()).F32(3).F32(1).F32(0);
    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(TmplProcess(3, x.Get()));
    EXPECT_EQ(Vesk_Gamescene_AnimTemplate_System::GetNumTemplates(), 4u);
    ASSERT_NE(Vesk_Gamescene_AnimTemplate_System::GetTemplate(60), nullptr);
    EXPECT_EQ(Vesk_Gamescene_AnimTemplate_System::GetTemplate(60)->GetMetaTagList()[0], uSit) << "the first stays";
    EXPECT_EQ(Vesk_Gamescene_AnimTemplate_System::FindTemplateID(TmplQuery({TmplTag("TmplIdle")})), 0xFFFFFFFFu)
        << "the refused one is never found";
    EXPECT_NE(Vesk_Gamescene_AnimTemplate_System::GetTemplate(61), nullptr) << "no tags: by ID only";
    EXPECT_EQ(Vesk_Gamescene_AnimTemplate_System::GetTemplate(63)->GetType(), Template::TYPE_FIDGET);
    EXPECT_EQ(Vesk_Gamescene_AnimTemplate_System::GetTemplate(0xFFFFFFFF), nullptr);
    // Refusing the second template of an ID is silent, so the capture is still empty when the
    // ambiguous query below is made.
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();

    // The templates 60, 62 and 63 all have this tag. The first one registered is returned even
    // though the match is reported as ambiguous.
    EXPECT_EQ(Vesk_Gamescene_AnimTemplate_System::FindTemplateID(TmplQuery({uSit})), 60u);
    EXPECT_TRUE(xReports.Has("We have found 3 matches for this query, expecting at most 1.\nQuery: <TmplSit: Required>"));
    // The IDs are listed in hexadecimal in the order they were registered: 3C is 60, 3E is 62 and
    // 3F is 63.
    EXPECT_TRUE(xReports.Has("Templates found:\n\t0x0000003C\n\t0x0000003E\n\t0x0000003F"));

    // A tagged link finds its template with the link's tags as required ones.
    Template xLinking;
    Template::Link xLink;
    xLink.m_bByID = false;
    xLink.m_xTags.Reserve(1);
    xLink.m_xTags.PushBack(TmplTag("TmplFidgets"));
    xLinking.AddLink(xLink);
    // No template has the tag TmplFidgets, so the link gives 0xFFFFFFFF, the ID that stands for no
    // template.
    EXPECT_EQ(xLinking.GetLinkedTemplateID(0, s_xTmplNoContext), 0xFFFFFFFFu);

    // Called in the middle of the test to see the system empty. TearDown calls it again, so a
    // second shutdown in a row has to be harmless.
    Vesk_Gamescene_AnimTemplate_System::Shutdown();
    for (u32 u : {60u, 61u, 62u, 63u})
        EXPECT_EQ(Vesk_Gamescene_AnimTemplate_System::GetTemplate(u), nullptr);
    // The tag lookup has to forget the templates as well as the ID lookup, or it would return the
    // ID of one that is gone.
    EXPECT_EQ(Vesk_Gamescene_AnimTemplate_System::FindTemplateID(TmplQuery({uSit})), 0xFFFFFFFFu);
}

TEST_F(AnimTemplateTest, AnimTemplateChunksOfEveryVersionRegisterTheirTemplates)
{
    const std::vector<u8> aucFidget = Kelto_TestBytes().U32(1).Bytes(TmplTemplateBytes(4, 0, {}, {}, {}, 0).Get()).F32(3).F32(1).F32(0).Get();
    auto xFidgetWithID = [&](u32 uID) {
        std::vector<u8> auc = aucFidget;
        // The ID lies at byte 8, behind the fidget version and the version of the inner block,
        // four bytes each. Patching a copy leaves the shared block at ID 0.
        std::memcpy(&auc[8], &uID, 4);
        return auc;
    };
    // uPlain and uFidget are the IDs expected after the chunk is processed; 0 for uFidget means
    // that none is expected. Each row has IDs of its own, because templates from earlier rows stay
    // registered.
    struct Case
    {
        u32 uVersion;
        std::vector<u8> auc;
        u32 uPlain, uFidget;
    } axCases[] = {
        // Versions 0 and 1: kind 3 a fidget template, another kind a plain one whose block starts
        // with a word of the old type.
        {0, Kelto_TestBytes().S32(2).U32(3).Bytes(xFidgetWithID(71)).U32(0xFFFFFFFF).Bytes(TmplTemplateBytes(4, 70, {}, {}, {}, 0).Get()).Get(), 70, 71},
        {1, Kelto_TestBytes().S32(1).U32(0xFFFFFFFF).Bytes(TmplTemplateBytes(4, 72, {}, {}, {}, 0).Get()).U32(3).Bytes(xFidgetWithID(73)).S32(-1).Get(), 72, 0},
        {2, Kelto_TestBytes().U32(2).U32(0).Bytes(TmplTemplateBytes(4, 74, {}, {}, {}, 0).Get()).U32(5).Bytes(xFidgetWithID(75)).S32(-1).Get(), 74, 75},
        {3, Kelto_TestBytes().U32(2).U32(0).Bytes(TmplTemplateBytes(6, 76, {}, {}, {}, 0).Get()).U32(1).Bytes(xFidgetWithID(77)).Get(), 76, 77},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        EXPECT_TRUE(TmplProcess(c.uVersion, c.auc));
        ASSERT_NE(Vesk_Gamescene_AnimTemplate_System::GetTemplate(c.uPlain), nullptr);
        EXPECT_EQ(Vesk_Gamescene_AnimTemplate_System::GetTemplate(c.uPlain)->GetType(), Template::TYPE_PLAIN);
        if (c.uFidget)
        {
            ASSERT_NE(Vesk_Gamescene_AnimTemplate_System::GetTemplate(c.uFidget), nullptr);
            EXPECT_EQ(Vesk_Gamescene_AnimTemplate_System::GetTemplate(c.uFidget)->GetType(), Template::TYPE_FIDGET);
        }
    }
    // That chunk holds a second, complete block with the ID 73, but its count says 1.
    EXPECT_EQ(Vesk_Gamescene_AnimTemplate_System::GetTemplate(73), nullptr) << "a version-1 count is kept to";

    Kelto_TestAssertCapture xReports;
    EXPECT_FALSE(TmplProcess(4, Kelto_TestBytes().U32(0).Get()));
    EXPECT_TRUE(xReports.Has("Vesk_Chunk_AnimTemplates::Process - unhandled chunk version (4)"));
    // A template count beyond the data is refused; a template that stops early is kept and
    // ends the chunk.
    EXPECT_FALSE(TmplProcess(3, Kelto_TestBytes().U32(1000).U32(0).Get()));
    EXPECT_TRUE(xReports.Has("cannot fit"));
    EXPECT_FALSE(TmplProcess(3, Kelto_TestBytes().U32(2).U32(0).U32(7).U32(78).U32(0).Bytes(TmplTemplateBytes(4, 79, {}, {}, {}, 0).Get()).Get()));
    // The block of 79 is complete, but it comes after the one refused for its version 7, and the
    // chunk ends there.
    EXPECT_EQ(Vesk_Gamescene_AnimTemplate_System::GetTemplate(79), nullptr);
    EXPECT_EQ(Vesk_Gamescene_AnimTemplate_System::GetTemplate(0xFFFFFFFF), nullptr);
}

// ---------------------------------------------------------------------------
// Root motion

namespace
{
// The tolerance of two millimetres per axis leaves room for rounding in the key frames and in the
// sums over cycles.
void TmplExpectVector(const Kelto_Vector_3& x, f32 fx, f32 fy, f32 fz)
{
    EXPECT_NEAR(x.x, fx, 2e-3f);
    EXPECT_NEAR(x.y, fy, 2e-3f);
    EXPECT_NEAR(x.z, fz, 2e-3f);
}
} // namespace

TEST_F(AnimTemplateTest, RootMotionAddsWholeCyclesAndPartsAndTurnsLaterEntries)
{
    // Moves one metre along z in one second, so in the tests below the distance in metres equals
    // the seconds played.
    const u32 uForward = TmplAnim("tmpl_root_forward", 1.0f, true, Kelto_Vector_3(0.0f, 0.0f, 1.0f))->GetHashID();
    Kelto_Vector_3 xMove;
    Kelto_Quat xTurn;
    Entry* pxTwice = TmplEntry(uForward, Entry::FLAG_LOOPING);
    // Two plays of one second, so the whole template covers 2 seconds and 2 metres.
    pxTwice->SetRepeatCount(2);
    std::unique_ptr<Template> pxTemplate = TmplOf({pxTwice});
    EXPECT_TRUE(pxTemplate->AccumulateMovement(0.0f, s_xTmplNoContext, xMove, xTurn));
    TmplExpectVector(xMove, 0, 0, 0);
    EXPECT_EQ(xTurn.w, 1.0f);
    struct Case
    {
        f32 t;
        f32 fMetres;
    } axCases[] = {{1.5f, 1.5f}, {5.0f, 2.0f}, {0.25f, 0.25f}, {1e30f, 2.0f}};
    for (const Case& c : axCases)
    {
        EXPECT_TRUE(pxTemplate->AccumulateMovement(c.t, s_xTmplNoContext, xMove, xTurn));
        TmplExpectVector(xMove, 0, 0, c.fMetres);
    }

    pxTwice->SetRepeatCount(0);
    // A repeat count of 0 makes the loop endless. 1e30 asks for the movement at the end, which
    // such a template cannot give.
    EXPECT_FALSE(pxTemplate->AccumulateMovement(1e30f, s_xTmplNoContext, xMove, xTurn)) << "endless has no end";
    EXPECT_TRUE(pxTemplate->AccumulateMovement(10.0f, s_xTmplNoContext, xMove, xTurn));
    // Ten whole cycles of one metre each.
    TmplExpectVector(xMove, 0, 0, 10.0f);
    // A time far beyond the loop's length still ends.
    EXPECT_TRUE(pxTemplate->AccumulateMovement(1e29f, s_xTmplNoContext, xMove, xTurn));

    // A first entry that turns a quarter turn rotates what the second adds.
    Kelto_Quat xQuarter;
    xQuarter.FromAxisAngle(1.5707964f, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    const u32 uTurn = TmplAnim("tmpl_root_turn", 1.0f, true, Kelto_Vector_3(0.0f, 0.0f, 0.0f), xQuarter)->GetHashID();
    const u32 uStill = TmplAnim("tmpl_no_root", 2.0f)->GetHashID();
    // The turn lasts 1 second, the still entry 2 and the forward one 1, so the forward movement
    // runs from second 3 to second 4.
    std::unique_ptr<Template> pxTurning = TmplOf({TmplEntry(uTurn), TmplEntry(uStill), TmplEntry(uForward)});
    Kelto_Matrix_3x3 xMatrix;
    ASSERT_TRUE(pxTurning->GetMovement(1e30f, s_xTmplNoContext, xMove, xMatrix));
    const Kelto_Vector_3 xExpected = xQuarter.RotateVector(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    TmplExpectVector(xMove, xExpected.x, xExpected.y, xExpected.z);
    // Guards the test itself: the turned metre has to lie along x. If the rotation did nothing,
    // the expected vector would be plain z and the check above would prove little.
    EXPECT_GT(std::fabs(xExpected.x), 0.9f);
    // The entry without root motion adds nothing but takes its two seconds.
    ASSERT_TRUE(pxTurning->AccumulateMovement(3.0f, s_xTmplNoContext, xMove, xTurn));
    // At 3.0 the forward entry is just about to start. A turn without movement leaves the position
    // at the origin.
    TmplExpectVector(xMove, 0, 0, 0);
    ASSERT_TRUE(pxTurning->AccumulateMovement(3.5f, s_xTmplNoContext, xMove, xTurn));
    // Half a second into the forward entry gives half of its metre, already turned by the first
    // entry.
    TmplExpectVector(xMove, xExpected.x * 0.5f, 0, xExpected.z * 0.5f);
}

TEST_F(AnimTemplateTest, ManyTurningCyclesAddUpAsOneCycleAfterAnother)
{
    Kelto_Quat xTurn;
    // The angle is a twelfth of a full turn, so 12 cycles walk a closed circle and 37 make three
    // circles and one step more.
    xTurn.FromAxisAngle(0.5235988f, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    Kelto_HierarchyAnim* pxAnim = TmplAnim("tmpl_root_arc", 1.0f, true, Kelto_Vector_3(0.0f, 0.0f, 1.0f), xTurn);
    Kelto_Quat xStart;
    // The first entry turns about x while the loop turns about y. Rotations about different axes
    // do not commute, so a product taken in the wrong order shows up.
    xStart.FromAxisAngle(0.7f, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    const u32 uTilt = TmplAnim("tmpl_root_tilt", 1.0f, true, Kelto_Vector_3(0.3f, 0.0f, 0.0f), xStart)->GetHashID();
    Kelto_Vector_3 d, dTilt;
    Kelto_Quat q, qTilt;
    // The step of one cycle is read back from the animation itself, so the expected sum starts
    // from the same stored key frames as the template's result.
    ASSERT_TRUE(pxAnim->GetRootDelta(1.0f, &d, &q, false));
    ASSERT_TRUE(Kelto_Animation_System::FindHierarchyAnim(uTilt)->GetRootDelta(1.0f, &dTilt, &qTilt, false));
    for (u32 uCycles : {1u, 2u, 5u, 12u, 37u})
    {
        SCOPED_TRACE(uCycles);
        Entry* pxLoop = TmplEntry(pxAnim->GetHashID(), Entry::FLAG_LOOPING);
        pxLoop->SetRepeatCount(uCycles);
        std::unique_ptr<Template> pxTemplate = TmplOf({TmplEntry(uTilt), pxLoop});
        // One cycle after another, each turned by what came before it.
        Kelto_Vector_3 xExpected = dTilt;
        Kelto_Quat xExpectedTurn = qTilt;
        for (u32 c = 0; c < uCycles; ++c)
        {
            // The step is turned by the rotation gathered so far, before this cycle's own turn is
            // added. Swapping these two statements would turn each step by one cycle too many.
            xExpected = xExpected + xExpectedTurn.RotateVector(d);
            xExpectedTurn = q * xExpectedTurn;
        }
        Kelto_Vector_3 xMove;
        Kelto_Quat xGot;
        ASSERT_TRUE(pxTemplate->AccumulateMovement(1e30f, s_xTmplNoContext, xMove, xGot));
        EXPECT_NEAR(xMove.x, xExpected.x, 1e-3f);
        EXPECT_NEAR(xMove.y, xExpected.y, 1e-3f);
        EXPECT_NEAR(xMove.z, xExpected.z, 1e-3f);
        // The dot product of two unit quaternions is 1 or -1 when they are the same rotation,
        // because q and -q turn alike. The absolute value accepts both signs.
        EXPECT_NEAR(std::fabs(xGot.x * xExpectedTurn.x + xGot.y * xExpectedTurn.y + xGot.z * xExpectedTurn.z +
                              xGot.w * xExpectedTurn.w),
                    1.0f, 1e-4f);
    }
}

TEST_F(AnimTemplateTest, BrainsAskTheRegisteredTemplatesForLengthsAndEndPoses)
{
    const u32 uForward = TmplAnim("tmpl_root_forward", 1.0f, true, Kelto_Vector_3(0.0f, 0.0f, 1.0f))->GetHashID();
    std::unique_ptr<Template> pxTemplate = TmplOf({TmplEntry(uForward), TmplEntry(uForward)}, 0x51A79730);
    // Ownership passes on success. If registration fails, the assertion leaves the test while the
    // unique_ptr still holds the template and deletes it; once it has succeeded, release keeps it
    // from being deleted twice.
    ASSERT_TRUE(Vesk_Gamescene_AnimTemplate_System::RegisterTemplate(pxTemplate.get()));
    pxTemplate.release();
    Vesk_Brain_AnimSequences& rxSequences = Vesk_Gamescene_AnimTemplate_Sequences::Get();
    EXPECT_TRUE(rxSequences.Exists(0x51A79730));
    EXPECT_FALSE(rxSequences.Exists(0x51A79731));
    EXPECT_FLOAT_EQ(rxSequences.GetLength(0x51A79730, nullptr), 2.0f);
    // An unknown ID has length 0 and not an error, so a caller that must tell it from an empty
    // template has to ask Exists.
    EXPECT_EQ(rxSequences.GetLength(0x51A79731, nullptr), 0.0f);
    Kelto_Vector_3 xOffset;
    Kelto_Matrix_3x3 xRotation;
    ASSERT_TRUE(rxSequences.GetRootTransform(0x51A79730, 1e30f, nullptr, xOffset, xRotation));
    // Asking at 1e30 gives the pose at the end: two entries of one metre each.
    TmplExpectVector(xOffset, 0.0f, 0.0f, 2.0f);
    EXPECT_FALSE(rxSequences.GetRootTransform(0x51A79731, 1e30f, nullptr, xOffset, xRotation));
}

TEST_F(AnimTemplateTest, RootVelocitiesComeFromTheEntryAtTheTime)
{
    const u32 uForward = TmplAnim("tmpl_root_forward", 1.0f, true, Kelto_Vector_3(0.0f, 0.0f, 1.0f))->GetHashID();
    const u32 uEmpty = TmplAnim("tmpl_zero_length", 0.0f, true)->GetHashID();
    std::unique_ptr<Template> pxTemplate =
        TmplOf({TmplEntry(uForward), TmplEntry(uForward, Entry::FLAG_NEGATED), TmplEntry(0x51A797FC)});
    Kelto_Vector_3 xVelocity;
    ASSERT_TRUE(pxTemplate->GetVelocityAtTime(0.5f, s_xTmplNoContext, xVelocity));
    // The animation covers one metre in its one second, so its speed is 1 along z.
    TmplExpectVector(xVelocity, 0, 0, 1.0f);
    ASSERT_TRUE(pxTemplate->GetVelocityAtTime(1.5f, s_xTmplNoContext, xVelocity));
    // Second 1.5 falls into the second entry, the same animation with the negated flag, which
    // reverses the movement.
    TmplExpectVector(xVelocity, 0, 0, -1.0f);
    Kelto_Vector_3 xAxis;
    f32 fRate = -1.0f;
    EXPECT_TRUE(pxTemplate->GetAngularVelocityAtTime(0.5f, s_xTmplNoContext, xAxis, fRate));
    // The animation does not turn, so only the rate is checked; without a turn the axis has no
    // meaning.
    EXPECT_NEAR(fRate, 0.0f, 1e-4f);
    // The one entry cannot be resolved, so there is no animation to take a velocity from.
    EXPECT_FALSE(TmplOf({TmplEntry(0x51A797FC)})->GetVelocityAtTime(0.0f, s_xTmplNoContext, xVelocity));

    std::unique_ptr<Template> pxZero = TmplOf({TmplEntry(uEmpty)});
    // An animation of length 0 has no time to divide a movement by. The call still succeeds, with
    // a rate of 0 about the fixed axis (0, -1, 0), and the linear velocity below is 0 as well.
    ASSERT_TRUE(pxZero->GetAngularVelocityAtTime(0.0f, s_xTmplNoContext, xAxis, fRate));
    TmplExpectVector(xAxis, 0, -1.0f, 0);
    EXPECT_EQ(fRate, 0.0f);
    ASSERT_TRUE(pxZero->GetVelocityAtTime(0.0f, s_xTmplNoContext, xVelocity));
    TmplExpectVector(xVelocity, 0, 0, 0);
}
