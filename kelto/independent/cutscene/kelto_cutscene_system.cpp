/*
 * Stores the loaded cutscenes by name hash, keeps the set of those playing and updates the
 * server's ones each frame. Chunk readers fill the storage through ChunkTarget, which makes
 * cutscenes, actors and events in steps and completes them when a load ends. The loaded tree owns
 * its cutscenes, while the playing and pending trees only point to them. Additions and removals
 * asked for during a walk of the playing set wait in the pending trees until Update or
 * StopAllCutscenes merges them. Initialise installs the interfaces for chunks, controllers and
 * shakes, and Shutdown takes them out again. Letterbox, full-screen effect, skipping and
 * soundtrack state are kept here as well.
 */
#include "kelto/independent/cutscene/kelto_cutscene_system.h"

#include <map>
#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_texture_management.h"

#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"
#include "kelto/independent/chunksystem/kelto_chunk_cutsceneevent.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor.h"
#include "kelto/independent/cutscene/kelto_cutscene_attachment.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor_camera.h"
#include "kelto/independent/cutscene/kelto_cutscene_controllerview.h"
#include "kelto/independent/cutscene/kelto_cutscene_event.h"
#include "kelto/independent/cutscene/kelto_cutscene_hooks.h"
#include "kelto/independent/cutscene/kelto_cutscene_track.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/cutscene/kelto_serverentity_cutscenecontroller.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

namespace
{
// Kept in one array because GetCutsceneList hands out its first element: index 0 is loaded, 1
// playing, 2 pending additions and 3 pending removals. Reordering them changes what callers of
// that method see.
Kelto_Cutscene_Tree s_axTrees[4];
Kelto_Cutscene_Tree& LoadedCutscenes = s_axTrees[0];
Kelto_Cutscene_Tree& PlayingCutscenes = s_axTrees[1];
Kelto_Cutscene_Tree& PendingAdditions = s_axTrees[2];
Kelto_Cutscene_Tree& PendingRemovals = s_axTrees[3];

// Not owned. It is cleared only by SetSoundtrackCutscene, when the cutscene that holds the place
// switches itself off.
Kelto_Cutscene* s_pxCutscenePlayingSoundTrack = nullptr;
f32 s_fTargetFullscreenRatio = 1.7777778f;
f32 s_fWidescreenRatio = 2.35f;
Kelto_Cutscene_System::LetterboxDrawer s_pfnLetterboxDrawer = nullptr;
// Not owned: the template belongs to whoever set it. The full-screen effect event empties this
// slot before its template is destroyed.
Kelto_FSFX_Template* s_pxFullScreenEffect = nullptr;
f32 s_fFullScreenEffectStrength = 0.0f;
Kelto_Cutscene_System::CutsceneCallback s_pfnGenericCutsceneCallbackWithoutData = nullptr;
Kelto_Cutscene_System::CutsceneCallbackWithData s_pfnGenericCutsceneCallbackWithData = nullptr;
f32 s_fSkipThreshold = -1.0f;
std::unique_ptr<Kelto_Cutscene_TimeScaleHook> s_pxTimeScaleHook;

// A tree that cannot be modified at the moment is taken as one being walked. AddPlayingCutscene
// and RemovePlayingCutscene use this to decide between acting at once and queueing.
bool InPlayingWalk() { return !PlayingCutscenes.CanModify(); }

// Keeps the entry already stored under the key, so adding the same cutscene twice leaves one
// entry.
void Insert(Kelto_Cutscene_Tree& rxTree, u32 uKey, Kelto_Cutscene* pxCutscene)
{
    if (!rxTree.Find(uKey, false))
        rxTree.Add(uKey, pxCutscene);
}

// Walks a tree in its order (lower, higher, node); fn returns false to stop.
template <class F> void Walk(Kelto_Cutscene_Tree& rxTree, F fn)
{
    // The inner lambda captures nothing and gets fn back from the data pointer, which lets callers
    // pass lambdas that do capture. fn lives on this stack frame, which is enough because Traverse
    // has finished with it on return.
    rxTree.Traverse([](u32 uKey, Kelto_Cutscene** ppx, void* pData) { return (*static_cast<F*>(pData))(uKey, *ppx); },
                    &fn);
}

// Must run outside a walk of the playing set. The order of the two passes is not critical for
// entries queued by AddPlayingCutscene and RemovePlayingCutscene, as each of them cancels the
// other's entry and does not leave a key in both trees.
void MergePending()
{
    Walk(PendingAdditions, [](u32 uKey, Kelto_Cutscene* px) {
        Insert(PlayingCutscenes, uKey, px);
        return true;
    });
    PendingAdditions.RemoveAll();
    Walk(PendingRemovals, [](u32 uKey, Kelto_Cutscene*) {
        PlayingCutscenes.Remove(uKey);
        return true;
    });
    PendingRemovals.RemoveAll();
}

// The chunk readers' way into the storage: cutscenes are made by the factory, take the header
// fields their reader gathered and are stored under their name; their tracks are prepared as
// they are read.
class ChunkTarget : public Kelto_Chunk_CutsceneTarget
{
public:
    bool FindCutscene(u32 uNameHash) override { return Kelto_Cutscene_System::FindCutscene(uNameHash) != nullptr; }
    bool CreateCutscene(s32 iType, const Kelto_String& xName) override
    {
        m_pxMade.reset(Kelto_Cutscene::Create(iType, xName));
        // Reports a type the factory does not make, leaving m_pxMade empty for the steps that
        // follow.
        return m_pxMade != nullptr;
    }
    bool ReadCutsceneClassWords(Kelto_Chunk_Stream& rxBody, u32 uVersion) override
    {
        // With no cutscene made there is no class to read the words, and that counts as success.
        return !m_pxMade || m_pxMade->ReadFromChunkStream(rxBody, uVersion);
    }
    void AddCutscene(std::unique_ptr<Kelto_Cutscene_Record> pxRecord) override
    {
        std::unique_ptr<Kelto_Cutscene> pxCutscene = std::move(m_pxMade);
        // Falls back to a plain cutscene when the factory made none or when the one waiting was
        // made for another name.
        if (!pxCutscene || pxCutscene->Name != pxRecord->m_xName)
            pxCutscene.reset(KELTO_NEW Kelto_Cutscene(pxRecord->m_xName));
        pxCutscene->SetFromRecord(std::move(pxRecord));
        // On success the storage owns the cutscene, so the unique pointer has to let go of it.
        // Without the release it would be deleted at the end of this method and leave a dead
        // pointer in the tree.
        if (Kelto_Cutscene_System::AddCutscene(pxCutscene.get()))
            pxCutscene.release();
        else
            // The reader goes on filling the record until its load ends.
            m_apxRefused.push_back(std::move(pxCutscene));
    }
    // Completes a cutscene once its record is full. The actors made for the record are taken out
    // of the map first, so they leave it whatever happens next. A refused cutscene is dropped here
    // together with those actors, and a stored one is given its actors and then its events.
    void OnCutsceneLoaded(Kelto_Cutscene_Record& rxRecord) override
    {
        std::vector<std::unique_ptr<Kelto_Cutscene_Actor>> apxMade;
        auto itMade = m_xMadeActors.find(&rxRecord);
        if (itMade != m_xMadeActors.end())
        {
            apxMade = std::move(itMade->second);
            m_xMadeActors.erase(itMade);
        }
        for (size_t u = 0; u < m_apxRefused.size(); ++u)
            if (m_apxRefused[u]->GetRecord() == &rxRecord)
            {
                m_apxRefused.erase(m_apxRefused.begin() + (std::ptrdiff_t)u);
                return;
            }
        Kelto_Cutscene* pxCutscene = FindByRecord(rxRecord);
        if (!pxCutscene)
            return;
        TakeActors(*pxCutscene, rxRecord, apxMade);
        // The events find their actors among the cutscene's: they are made after them.
        Kelto_Cutscene_Event::CreateFromRecords(*pxCutscene);
    }
    // The factory makes each actor as its chunk is read, in slot order; the actors whose chunks
    // were read in full take their records when the load ends.
    bool CreateActor(s32 iType, Kelto_Cutscene_Record& rxRecord) override
    {
        Kelto_Cutscene* pxCutscene = FindByRecord(rxRecord);
        Kelto_Cutscene_Actor* pxActor =
            Kelto_Cutscene_Actor::Create(iType, pxCutscene && pxCutscene->ServerCutscene, pxCutscene);
        // A null actor is stored too, so that the position in the list still matches the slot in
        // the record. TakeActors pairs the two by index.
        m_xMadeActors[&rxRecord].emplace_back(pxActor);
        return pxActor != nullptr;
    }
    // The kinds the attachment factory makes: the game's first, then the engine's. The
    // attachments themselves are made from the records for their actor when the load ends.
    bool CreateAttachment(s32 iType, Kelto_CutsceneActor_Record&) override
    {
        // The attachment made here only answers whether the game knows the type and is destroyed
        // at once.
        if (std::unique_ptr<Kelto_Cutscene_Attachment> pxGame{Project_CreateCutsceneAttachment(nullptr, iType)})
            return true;
        return Kelto_Cutscene_Attachment::IsKnownType(iType);
    }
    // The kinds the event factory makes: the game's first, then the engine's. The events
    // themselves are made from the records when the load ends.
    bool CreateEvent(u32 uType, Kelto_Cutscene_Record&) override
    {
        // Left null for a type the game does not make, which is how ReadEvent knows to use the
        // engine's own reader.
        m_pxReadingEvent.reset(Project_CreateCutsceneEvent((s32)uType, nullptr));
        return m_pxReadingEvent || IsKnownEventType(uType);
    }
    // A game kind reads its own chunk; the engine's kinds are read as the engine stores them.
    bool ReadEvent(Kelto_Chunk_Stream& rxBody, u32 uVersion, Kelto_Cutscene_Record& rxCutscene,
                   Kelto_CutsceneEvent_Record& rxEvent) override
    {
        // Moved out so that it serves one chunk only. If its type does not match the record's, the
        // engine's reader takes the body instead.
        std::unique_ptr<Kelto_Cutscene_Event> pxReader = std::move(m_pxReadingEvent);
        if (pxReader && (u32)pxReader->GetType() == rxEvent.m_uType)
            return pxReader->ReadFromChunkStream(rxBody, uVersion, rxCutscene, rxEvent);
        return Kelto_Chunk_CutsceneEvent::ReadBody(rxBody, uVersion, rxCutscene, rxEvent);
    }
    void PrepareTrack(Kelto_CutsceneTrack_Record& rxTrack) override
    {
        rxTrack.m_pxTrack = std::make_unique<Kelto_Cutscene_Track>();
        rxTrack.m_pxTrack->SetFromRecord(rxTrack);
    }
    // A corona's texture is numbered in its file's texture list.
    s32 ConvertOriginalTextureIndex(s32 iTextureIndex) override
    {
        return Kelto_Texture_Management::ConvertIndex(iTextureIndex);
    }

    // Drops what an unfinished load left behind. The cutscenes already stored are not touched, as
    // they belong to the loaded tree.
    void Clear()
    {
        m_pxMade.reset();
        m_pxReadingEvent.reset();
        m_apxRefused.clear();
        m_xMadeActors.clear();
    }

private:
    // Looks among the refused cutscenes first, because a refused one shares its name with a stored
    // one and a search by name would find that other one. The record's address is compared as
    // well, so a match is the very cutscene being read.
    Kelto_Cutscene* FindByRecord(const Kelto_Cutscene_Record& rxRecord)
    {
        for (std::unique_ptr<Kelto_Cutscene>& px : m_apxRefused)
            if (px->GetRecord() == &rxRecord)
                return px.get();
        Kelto_Cutscene* pxFound = Kelto_Cutscene_System::FindCutscene(rxRecord.m_xName.GetHashID());
        return pxFound && pxFound->GetRecord() == &rxRecord ? pxFound : nullptr;
    }
    // The skins and animation files of the hierarchy actors are loaded now, before the first
    // play, with their failures reported by the loads they make.
    static void TakeActors(Kelto_Cutscene& rxCutscene, Kelto_Cutscene_Record& rxRecord,
                           std::vector<std::unique_ptr<Kelto_Cutscene_Actor>>& rapxMade)
    {
        // Sized by the record's actors, with null left wherever the record or the made actor is
        // missing. Actor indices therefore stay equal to slot numbers.
        std::vector<std::unique_ptr<Kelto_Cutscene_Actor>> apxActors(rxRecord.m_apxActors.size());
        for (size_t u = 0; u < apxActors.size() && u < rapxMade.size(); ++u)
            if (rxRecord.m_apxActors[u] && rapxMade[u])
            {
                rapxMade[u]->SetFromRecord(*rxRecord.m_apxActors[u]);
                apxActors[u] = std::move(rapxMade[u]);
            }
        rxCutscene.SetActors(std::move(apxActors));
        for (s32 i = 0; i < rxCutscene.GetNumberOfActors(); ++i)
            if (Kelto_Cutscene_Actor* pxActor = rxCutscene.GetActor(i))
                if (pxActor->IsHierarchyActor())
                    pxActor->LoadSkins();
    }

    // The actors made so far for each record still being read, keyed by the record's address and
    // listed in slot order.
    std::map<const Kelto_Cutscene_Record*, std::vector<std::unique_ptr<Kelto_Cutscene_Actor>>> m_xMadeActors;
    std::unique_ptr<Kelto_Cutscene> m_pxMade;
    // The game's kind made for the event chunk being read, which reads it; the event itself is
    // made from the record when the load ends.
    std::unique_ptr<Kelto_Cutscene_Event> m_pxReadingEvent;
    // Cutscenes whose name was already taken. They stay alive until OnCutsceneLoaded because the
    // reader still writes into the record they hold.
    std::vector<std::unique_ptr<Kelto_Cutscene>> m_apxRefused;
};

// What the camera shakes ask of the cutscenes: a camera cutscene holds the view still, and a
// shake whose source is a cutscene actor follows it.
class ShakeView : public Kelto_Shake_CutsceneView
{
public:
    bool IsCameraCutscenePlaying() override { return Kelto_Cutscene::IsCameraCutscenePlaying(); }
    bool GetActorPosition(u32 uGuid, Kelto_Vector_3& rxPosition) override
    {
        Kelto_Cutscene_Actor* pxActor = Kelto_Cutscene_System::FindActor(uGuid);
        if (!pxActor)
            return false;
        pxActor->GetPosition(rxPosition);
        return true;
    }
};

ChunkTarget s_xChunkTarget;
Kelto_Cutscene_ControllerCutscenes s_xControllerCutscenes;
ShakeView s_xShakeView;

void DeleteAllLoaded()
{
    // The pointers are collected and the tree is emptied before the first delete, so a destructor
    // that searches the loaded cutscenes does not find one that is already gone.
    std::vector<Kelto_Cutscene*> apxLoaded;
    LoadedCutscenes.VisitInOrderConst([&](u32, Kelto_Cutscene* px) {
        apxLoaded.push_back(px);
        return true;
    });
    LoadedCutscenes.RemoveAll();
    for (Kelto_Cutscene* px : apxLoaded)
        delete px;
}
} // namespace

void Kelto_Cutscene_System::Initialise()
{
    Kelto_Chunk_CutsceneTarget::Install(&s_xChunkTarget);
    Kelto_CutsceneController_Cutscenes::Install(&s_xControllerCutscenes);
    Kelto_Shake_CutsceneView::Install(&s_xShakeView);
}

void Kelto_Cutscene_System::Update()
{
    // Runs before the walk, while the playing set can still be changed. A cutscene added during
    // one update is thus first visited in the next.
    if (PendingAdditions.GetNumberOfNodes() > 0 || PendingRemovals.GetNumberOfNodes() > 0)
        MergePending();
    Walk(PlayingCutscenes, [](u32, Kelto_Cutscene* px) {
        // A cutscene that stopped during this walk is still in the tree, as its removal is queued,
        // and the IsPlaying test passes over it. Those without ServerCutscene stay in the set but
        // are not advanced here.
        if (px->ServerCutscene && px->IsPlaying())
            px->Update(Kelto_Timers::GetGameFrameTime());
        return true;
    });
}

// The order matters: the playing set points into the loaded storage, so everything is stopped and
// the set emptied before the cutscenes are deleted.
void Kelto_Cutscene_System::Reset()
{
    StopAllCutscenes();
    DeleteAllLoaded();
    s_xChunkTarget.Clear();
}

void Kelto_Cutscene_System::Shutdown()
{
    Reset();
    // Each interface is removed only if it is still the one Initialise installed, so an object put
    // there by someone else stays in place.
    if (Kelto_Chunk_CutsceneTarget::GetInstance() == &s_xChunkTarget)
        Kelto_Chunk_CutsceneTarget::Install(nullptr);
    if (Kelto_CutsceneController_Cutscenes::Get() == &s_xControllerCutscenes)
        Kelto_CutsceneController_Cutscenes::Install(nullptr);
    if (Kelto_Shake_CutsceneView::Get() == &s_xShakeView)
        Kelto_Shake_CutsceneView::Install(nullptr);
}

void Kelto_Cutscene_System::StopAllCutscenes()
{
    // Brings in cutscenes whose addition is still queued, so that they are stopped as well.
    MergePending();
    Walk(PlayingCutscenes, [](u32, Kelto_Cutscene* px) {
        if (px->IsPlaying())
        {
            px->Stop();
            px->OnFinished();
        }
        return true;
    });
    // Stopping may queue removals during the walk. Emptying all three trees makes them unnecessary
    // and keeps them from reaching the next merge.
    PlayingCutscenes.RemoveAll();
    PendingAdditions.RemoveAll();
    PendingRemovals.RemoveAll();
}

Kelto_Cutscene_Tree* Kelto_Cutscene_System::GetCutsceneList() { return s_axTrees; }

Kelto_Cutscene* Kelto_Cutscene_System::FindCutscene(u32 uNameHash)
{
    Kelto_Cutscene** ppx = LoadedCutscenes.Find(uNameHash, false);
    return ppx ? *ppx : nullptr;
}

Kelto_Cutscene* Kelto_Cutscene_System::FindCutscene(const char* szName)
{
    return FindCutscene(Kelto_GetHashID(szName ? szName : ""));
}

// Ownership passes to the storage only when this returns true. On false, for a null pointer or a
// name hash already stored, the caller keeps the cutscene and has to delete it.
bool Kelto_Cutscene_System::AddCutscene(Kelto_Cutscene* pxCutscene)
{
    if (!pxCutscene)
        return false;
    const u32 uKey = pxCutscene->Name.GetHashID();
    if (LoadedCutscenes.Find(uKey, false))
        return false;
    return LoadedCutscenes.Add(uKey, pxCutscene) != nullptr;
}

void Kelto_Cutscene_System::DeleteCutscene(u32 uNameHash)
{
    // The playing set holds the same pointer, so its entry is removed before the cutscene is
    // deleted.
    PlayingCutscenes.Remove(uNameHash);
    Kelto_Cutscene* pxCutscene = FindCutscene(uNameHash);
    if (pxCutscene)
        delete pxCutscene;
    const bool bRemoved = LoadedCutscenes.Remove(uNameHash);
    KELTO_ASSERT(bRemoved, "failed to delete cutscene from storage");
}

// Keeps the rule that a cutscene is stored under the hash of its Name, in the loaded and the
// playing tree alike. Fails without changing anything if the old name is not loaded or the new one
// is taken, which includes renaming a cutscene to its own name.
bool Kelto_Cutscene_System::RenameCutscene(const char* szOldName, const char* szNewName)
{
    if (!szOldName || !szNewName)
        return false;
    const u32 uOld = Kelto_GetHashID(szOldName);
    const u32 uNew = Kelto_GetHashID(szNewName);
    Kelto_Cutscene* pxCutscene = FindCutscene(uOld);
    if (!pxCutscene || FindCutscene(uNew))
        return false;
    if (!LoadedCutscenes.ReplaceKey(uOld, uNew))
        return false;
    if (PlayingCutscenes.Find(uOld, false))
        PlayingCutscenes.ReplaceKey(uOld, uNew);
    pxCutscene->Name = Kelto_String(szNewName);
    return true;
}

void Kelto_Cutscene_System::AddPlayingCutscene(Kelto_Cutscene* pxCutscene)
{
    const u32 uKey = pxCutscene->Name.GetHashID();
    if (!InPlayingWalk())
    {
        Insert(PlayingCutscenes, uKey, pxCutscene);
        return;
    }
    // A removal queued in the same walk is cancelled instead of adding an entry: the cutscene is
    // still in the playing set and simply stays there.
    if (PendingRemovals.Remove(uKey))
        return;
    Insert(PendingAdditions, uKey, pxCutscene);
}

void Kelto_Cutscene_System::RemovePlayingCutscene(Kelto_Cutscene* pxCutscene)
{
    const u32 uKey = pxCutscene->Name.GetHashID();
    if (!InPlayingWalk())
    {
        PlayingCutscenes.Remove(uKey);
        return;
    }
    // The reverse case: an addition that has not been merged is dropped, and the playing set needs
    // no change.
    if (PendingAdditions.Remove(uKey))
        return;
    Insert(PendingRemovals, uKey, pxCutscene);
}

bool Kelto_Cutscene_System::IsPlayingSetMember(const Kelto_Cutscene* pxCutscene)
{
    Kelto_Cutscene** ppx = PlayingCutscenes.Find(pxCutscene->Name.GetHashID(), false);
    // The pointer is compared too, so another cutscene under the same key does not count. Queued
    // additions are not seen, and queued removals still count as members.
    return ppx && *ppx == pxCutscene;
}

s32 Kelto_Cutscene_System::GetNumberOfPlayingCutscenes() { return PlayingCutscenes.GetNumberOfNodes(); }

void Kelto_Cutscene_System::SetSoundtrackCutscene(Kelto_Cutscene* pxCutscene, bool bOn)
{
    if (bOn)
    {
        KELTO_ASSERT(s_pxCutscenePlayingSoundTrack == nullptr || s_pxCutscenePlayingSoundTrack == pxCutscene,
                     "Another cutscene is already playing a soundtrack.");
        s_pxCutscenePlayingSoundTrack = pxCutscene;
    }
    else if (s_pxCutscenePlayingSoundTrack == pxCutscene)
        s_pxCutscenePlayingSoundTrack = nullptr;
}

Kelto_Cutscene* Kelto_Cutscene_System::GetSoundtrackCutscene() { return s_pxCutscenePlayingSoundTrack; }

bool Kelto_Cutscene_System::IsSoundtrackSilencingBackground()
{
    return s_pxCutscenePlayingSoundTrack &&
           !(s_pxCutscenePlayingSoundTrack->Flags & Kelto_Cutscene::FLAG_KEEP_BACKGROUND_SOUNDS);
}

void Kelto_Cutscene_System::SetTargetFullscreenRatio(f32 fWidth, f32 fHeight)
{
    // Only the quotient is kept, so 16 and 9 give the same 1.7777778 as 1920 and 1080. A zero or
    // negative side leaves the old ratio in force.
    if (fWidth > 0.0f && fHeight > 0.0f)
        s_fTargetFullscreenRatio = fWidth / fHeight;
    else
        KELTO_ASSERT(false, "Invalid ratio for SetTargetFullscreenRatio()");
}

void Kelto_Cutscene_System::SetWidescreenRatio(f32 fWidth, f32 fHeight)
{
    if (fWidth > 0.0f && fHeight > 0.0f)
        s_fWidescreenRatio = fWidth / fHeight;
    else
        KELTO_ASSERT(false, "Invalid ratio for SetWidescreenRatio()");
}

f32 Kelto_Cutscene_System::GetTargetFullscreenRatio() { return s_fTargetFullscreenRatio; }

void Kelto_Cutscene_System::ComputeBarScale(f32 a, f32 b, f32& rfWidth, f32& rfHeight)
{
    // A ratio of 0 stands for none and would divide by zero below, so both scales stay as they
    // are. They also stay when the ratios are equal, since no bars are needed.
    if (a == 0.0f || b == 0.0f)
        return;
    if (a < b)
        rfHeight = rfHeight * a / b;
    else if (a > b)
        rfWidth = b / a;
}

// Fits the picture in two steps, screen to target ratio and then target to widescreen ratio. A
// 1.3333 screen with the default ratios gets a height of 1.3333 / 1.7778 = 0.75, then 0.75 *
// 1.7778 / 2.35 = 0.567.
void Kelto_Cutscene_System::GetLetterboxScales(f32& rfWidth, f32& rfHeight)
{
    rfWidth = rfHeight = 1.0f;
    f32 a = Kelto_Cutscene_Hooks::Get().GetAspectRatio();
    if (s_fTargetFullscreenRatio != 0.0f)
    {
        ComputeBarScale(a, s_fTargetFullscreenRatio, rfWidth, rfHeight);
        a = s_fTargetFullscreenRatio;
    }
    if (s_fWidescreenRatio != 0.0f)
        ComputeBarScale(a, s_fWidescreenRatio, rfWidth, rfHeight);
}

f32 Kelto_Cutscene_System::GetLetterboxBarHeight()
{
    f32 fWidth = 1.0f;
    f32 fHeight = 1.0f;
    GetLetterboxScales(fWidth, fHeight);
    // The uncovered height is shared by two equal bars. With a 1.7777778 screen and the default
    // ratios the height scale is 0.7565, so each bar takes about 0.122 of the screen, or some 131
    // pixels of 1080.
    return (1.0f - fHeight) * 0.5f;
}

bool Kelto_Cutscene_System::ShouldDrawLetterbox()
{
    if (!Kelto_Cutscene::IsCameraCutscenePlaying() || Kelto_Cutscene::IsLetterboxSuppressed())
        return false;
    bool bWants = false;
    // The walk ends at the first playing cutscene that wants the bars, so one is enough.
    Walk(PlayingCutscenes, [&bWants](u32, Kelto_Cutscene* px) {
        bWants = px->WantsLetterbox();
        return !bWants;
    });
    return bWants;
}

void Kelto_Cutscene_System::DrawLetterbox()
{
    // An installed drawer replaces the whole drawing below, including the begin and end of the 2D
    // pass.
    if (s_pfnLetterboxDrawer)
    {
        s_pfnLetterboxDrawer(0);
        return;
    }
    f32 fWidth = 1.0f;
    f32 fHeight = 1.0f;
    GetLetterboxScales(fWidth, fHeight);
    Kelto_Cutscene_Hooks& rxHooks = Kelto_Cutscene_Hooks::Get();
    rxHooks.Begin2D();
    const f32 W = rxHooks.GetScreenWidth();
    const f32 H = rxHooks.GetScreenHeight();
    const u32 uBlack = 0xFF000000u;
    if (fHeight < 1.0f)
    {
        const f32 fBar = (1.0f - fHeight) * 0.5f;
        rxHooks.DrawScreenQuad(0.0f, 0.0f, W, fBar * H, uBlack);
        rxHooks.DrawScreenQuad(0.0f, (1.0f - fBar) * H, W, fBar * H, uBlack);
    }
    // Both pairs of bars can appear together. A 2.3333 screen is first narrowed to 1.7778, a width
    // of 0.762 with side bars of 0.119 each, and then gets the top and bottom bars for 2.35.
    if (fWidth < 1.0f)
    {
        const f32 fBar = (1.0f - fWidth) * 0.5f;
        rxHooks.DrawScreenQuad(0.0f, 0.0f, fBar * W, H, uBlack);
        rxHooks.DrawScreenQuad((1.0f - fBar) * W, 0.0f, fBar * W, H, uBlack);
    }
    rxHooks.End2D();
}

void Kelto_Cutscene_System::SetLetterboxDrawer(LetterboxDrawer pfnDrawer) { s_pfnLetterboxDrawer = pfnDrawer; }

void Kelto_Cutscene_System::SetFullScreenEffect(Kelto_FSFX_Template* pxTemplate, f32 fStrength)
{
    s_pxFullScreenEffect = pxTemplate;
    s_fFullScreenEffectStrength = fStrength;
}

Kelto_FSFX_Template* Kelto_Cutscene_System::GetFullScreenEffect(f32* pfStrength)
{
    if (pfStrength)
        *pfStrength = s_fFullScreenEffectStrength;
    return s_pxFullScreenEffect;
}

void Kelto_Cutscene_System::RenderFullScreenEffect()
{
    // A strength of 0 skips the effect completely, viewport change included.
    if (!s_pxFullScreenEffect || s_fFullScreenEffectStrength == 0.0f)
        return;
    Kelto_Cutscene_Hooks& rxHooks = Kelto_Cutscene_Hooks::Get();
    const f32* pfRect = s_pxFullScreenEffect->m_afEnvelope;
    rxHooks.SetFSFXViewport(pfRect[0], pfRect[1], pfRect[2], pfRect[3]);
    rxHooks.RenderFSFX(s_pxFullScreenEffect, s_fFullScreenEffectStrength);
    // The viewport is shared by the effect system, so it is set back to the full 0 to 1 range and
    // later effects are not confined to this template's rectangle.
    rxHooks.SetFSFXViewport(0.0f, 0.0f, 1.0f, 1.0f);
}

// True only if every playing camera cutscene allows skipping and has run longer than fMinPlayed,
// which also makes it true when there is none. The comparison is strict: with a minimum of 2, one
// started at 5 cannot be skipped at 7. The walk ends at the first that refuses.
bool Kelto_Cutscene_System::CanSkipCameraCutscenes(f32 fMinPlayed)
{
    bool bResult = true;
    s_fSkipThreshold = fMinPlayed;
    Walk(PlayingCutscenes, [&bResult](u32, Kelto_Cutscene* px) {
        if (px->ControlsCamera() && px->IsPlaying())
        {
            const bool bSkippable =
                (px->Flags & Kelto_Cutscene::FLAG_SKIPPABLE) && (px->Timer - px->StartTime > s_fSkipThreshold);
            bResult = bResult && bSkippable;
        }
        return bResult;
    });
    s_fSkipThreshold = -1.0f;
    return bResult;
}

void Kelto_Cutscene_System::SkipCameraCutscenes(bool bOnlySkippable)
{
    Walk(PlayingCutscenes, [bOnlySkippable](u32, Kelto_Cutscene* px) {
        if (px->ControlsCamera() && px->IsPlaying() && (!bOnlySkippable || (px->Flags & Kelto_Cutscene::FLAG_SKIPPABLE)))
            px->Skip();
        return true;
    });
}

bool Kelto_Cutscene_System::RequestSkipCutscenes(f32 fMinPlayed)
{
    // One cutscene that may not be skipped yet blocks the request for all, and nothing is skipped
    // or sent.
    if (!CanSkipCameraCutscenes(fMinPlayed))
        return false;
    SkipCameraCutscenes();
    // The skip has already been applied locally. The message passes it to the server only when an
    // external network is active.
    if (Kelto_Network::IsExternalNetworkActive())
    {
        const u32 uSender = Kelto_Network::GetNumberOfPlayers() > 0 ? Kelto_Network::GetPlayerGuid(0) : 999u;
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_SKIP_CUTSCENES, 0, 0);
        if (pxMessage)
        {
            pxMessage->SetToGuid(KELTO_GUID_SERVER);
            pxMessage->SetFromGuid(uSender);
            Kelto_Network::SendMessage(pxMessage, true, true);
        }
    }
    return true;
}

void Kelto_Cutscene_System::ProfileCutscene(u32 uNameHash)
{
    // The request is only handled on the server, which forwards it to the controller of that
    // cutscene. It is dropped quietly while a camera cutscene plays, or if the cutscene, its
    // controller or a message cannot be had.
    if (!Kelto_Network::IsServer())
    {
        KELTO_ASSERT(false, "Clients shouldn't receive this message.");
        return;
    }
    if (Kelto_Cutscene::IsCameraCutscenePlaying())
        return;
    Kelto_Cutscene* pxCutscene = FindCutscene(uNameHash);
    if (!pxCutscene)
        return;
    Kelto_ServerEntity_CutsceneController* pxController =
        Kelto_ServerEntity_CutsceneController::FindByCutsceneName(pxCutscene->Name.GetString());
    if (!pxController)
        return;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CUTSCENECONTROLLER_REQ_PROFILE_CUTSCENE, 0,
                                                              KeltoEntityClass_CutsceneController);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(pxController->GetGuid());
    pxMessage->SetFromGuid(KELTO_GUID_SERVER);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

void Kelto_Cutscene_System::ForEachCutscene(CutsceneCallback pfnCallback)
{
    s_pfnGenericCutsceneCallbackWithoutData = pfnCallback;
    KELTO_ASSERT(s_pfnGenericCutsceneCallbackWithoutData || s_pfnGenericCutsceneCallbackWithData,
                 "No cutscene callback function set");
    if (pfnCallback)
        Walk(LoadedCutscenes, [](u32 uKey, Kelto_Cutscene* px) {
            // The callback's slot is shared with ForEachPlayingCutscene and is filled for the
            // length of the walk only. This form has no way to stop early, so the whole tree is
            // visited.
            s_pfnGenericCutsceneCallbackWithoutData(uKey, px);
            return true;
        });
    s_pfnGenericCutsceneCallbackWithoutData = nullptr;
}

void Kelto_Cutscene_System::ForEachCutscene(CutsceneCallbackWithData pfnCallback, void* pData)
{
    s_pfnGenericCutsceneCallbackWithData = pfnCallback;
    KELTO_ASSERT(s_pfnGenericCutsceneCallbackWithoutData || s_pfnGenericCutsceneCallbackWithData,
                 "No cutscene callback function set");
    if (pfnCallback)
        Walk(LoadedCutscenes, [pData](u32 uKey, Kelto_Cutscene* px) { return s_pfnGenericCutsceneCallbackWithData(uKey, px, pData); });
    s_pfnGenericCutsceneCallbackWithData = nullptr;
}

void Kelto_Cutscene_System::ForEachPlayingCutscene(CutsceneCallback pfnCallback)
{
    s_pfnGenericCutsceneCallbackWithoutData = pfnCallback;
    KELTO_ASSERT(s_pfnGenericCutsceneCallbackWithoutData || s_pfnGenericCutsceneCallbackWithData,
                 "No cutscene callback function set");
    if (pfnCallback)
        Walk(PlayingCutscenes, [](u32 uKey, Kelto_Cutscene* px) {
            s_pfnGenericCutsceneCallbackWithoutData(uKey, px);
            return true;
        });
    s_pfnGenericCutsceneCallbackWithoutData = nullptr;
}

void Kelto_Cutscene_System::ForEachPlayingCutscene(CutsceneCallbackWithData pfnCallback, void* pData)
{
    s_pfnGenericCutsceneCallbackWithData = pfnCallback;
    KELTO_ASSERT(s_pfnGenericCutsceneCallbackWithoutData || s_pfnGenericCutsceneCallbackWithData,
                 "No cutscene callback function set");
    if (pfnCallback)
        Walk(PlayingCutscenes, [pData](u32 uKey, Kelto_Cutscene* px) { return s_pfnGenericCutsceneCallbackWithData(uKey, px, pData); });
    s_pfnGenericCutsceneCallbackWithData = nullptr;
}

// Searches the loaded cutscenes, playing or not, and stops at the first that has the actor. Gives
// null when none does.
Kelto_Cutscene_Actor* Kelto_Cutscene_System::FindActor(u32 uActorID)
{
    Kelto_Cutscene_Actor* pxFound = nullptr;
    Walk(LoadedCutscenes, [&pxFound, uActorID](u32, Kelto_Cutscene* px) {
        pxFound = px->FindActorByID(uActorID);
        return pxFound == nullptr;
    });
    return pxFound;
}

bool Kelto_Cutscene_System::GetCameraCutscene(Kelto_Vector_3* pxStartPosition, Kelto_Cutscene** ppxOut)
{
    Kelto_Cutscene* pxFound = nullptr;
    // Takes the first cutscene in tree order that starts by itself and controls the camera. On
    // failure neither output is written.
    Walk(LoadedCutscenes, [&pxFound](u32, Kelto_Cutscene* px) {
        if ((px->Flags & Kelto_Cutscene::FLAG_AUTO_START) && px->ControlsCamera())
            pxFound = px;
        return pxFound == nullptr;
    });
    if (!pxFound)
        return false;
    if (ppxOut)
        *ppxOut = pxFound;
    if (pxStartPosition)
    {
        Kelto_Cutscene_Actor* pxCamActor = pxFound->GetCamera(0);
        KELTO_ASSERT(pxCamActor, "Cutscene controls camera yet has no camera actor?");
        // The cast gives null for a missing actor or one of another class, and then the start
        // position keeps the caller's value although the method returns true.
        if (Kelto_Cutscene_Actor_Camera* pxCamera = dynamic_cast<Kelto_Cutscene_Actor_Camera*>(pxCamActor))
            pxCamera->GetStartPivot(*pxStartPosition);
    }
    return true;
}

void Kelto_Cutscene_System::ResetEventVariants()
{
    Walk(LoadedCutscenes, [](u32, Kelto_Cutscene* px) {
        // Sets all 32 bits, so no event variant is masked out in any loaded cutscene.
        px->EventVariantMask = 0xFFFFFFFFu;
        return true;
    });
}

// Takes ownership: the previous hook is deleted here, and passing null just removes it. Pointers
// obtained earlier from GetTimeScaleHook are no longer valid afterwards.
void Kelto_Cutscene_System::SetTimeScaleHook(Kelto_Cutscene_TimeScaleHook* pxHook) { s_pxTimeScaleHook.reset(pxHook); }

Kelto_Cutscene_TimeScaleHook* Kelto_Cutscene_System::GetTimeScaleHook() { return s_pxTimeScaleHook.get(); }
