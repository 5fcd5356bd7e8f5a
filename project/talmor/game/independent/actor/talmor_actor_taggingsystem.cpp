/*
 * Lets the local player mark actors and vehicles seen through binoculars, and shares those marks
 * and world markers with other players as 36-byte messages. One system exists at a time, while the
 * owner, row and auto-tag state sits in a shared static block that the getters and console
 * variables read. Each Update finds the aimed-at target, applies input to it, ages the tags and
 * then reveals info rows for the tag being looked at. Tags are never held by pointer here: they
 * are looked up by GUID through FindTag or the tag lists. Outside effects go through a replaceable
 * world object, and SetOwnerPuppet should be called before the first Update.
 */
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"

namespace
{
// State that outlives any one system. Getters that read only this block work without an instance,
// and a new system inherits whatever the last one left here, except what Create overwrites.
struct TaggingStatics
{
    Talmor_Actor_Tagging_System* pxSystem = nullptr;
    Talmor_Actor_Tagging_World* pxWorld = nullptr;
    // Two different identities: uOwnerGuid goes into outgoing messages and filters out our own,
    // while uOwnerPuppetGuid is the actor whose camera, input and flags are queried.
    u32 uOwnerGuid = Talmor_Actor_Tagging_System::NO_GUID;
    u32 uOwnerPuppetGuid = Talmor_Actor_Tagging_System::NO_GUID;
    // True until the automatic tagging near the end of a round has run once; Reset arms it again.
    bool bAutoTagPending = true;
    f32 fRowRevealTime = 0.0f;
    s32 iAutoTagThreshold = 0;
    f32 fAssistWindow = 0.0f;
    // Seconds spent looking at a tag. It stops growing once it reaches fRowRevealTime and returns
    // to 0 when the player looks away.
    f32 fRowRevealElapsed = 0.0f;
    // The number of true entries in abRows. RevealRow, RevealRows and Reset change the two
    // together; code that sets a row must keep them in step.
    u32 uRowsShown = 0;
    bool abRows[Talmor_Actor_Tagging_System::NUM_ROWS] = {};
    bool bRenderDebugInfo = false;
    bool bIsTagging = false;
    bool bLookingAtTag = false;
    f32 fTagTimer = 0.0f;
};

// Built on first use, so code that runs before main can reach it without depending on the
// initialisation order of other files.
TaggingStatics& TS()
{
    static TaggingStatics s_xStatics;
    return s_xStatics;
}

Talmor_Actor_Tagging_World& DefaultTaggingWorld()
{
    static Talmor_Actor_Tagging_World s_xWorld;
    return s_xWorld;
}

// These helpers copy bytes with memcpy because a payload offset need not be aligned for a u32 or
// f32. The bytes stay in the machine's own order, so sender and receiver must share it.
void PutU32(u8* puc, u32 u) { std::memcpy(puc, &u, 4); }
void PutF32(u8* puc, f32 f) { std::memcpy(puc, &f, 4); }
u32 GetU32(const u8* puc)
{
    u32 u = 0;
    std::memcpy(&u, puc, 4);
    return u;
}
f32 GetF32(const u8* puc)
{
    f32 f = 0.0f;
    std::memcpy(&f, puc, 4);
    return f;
}

// Decides both which objects get a vehicle tag and which get a target point from their box. A
// vehicle class left out here would get neither.
bool IsVehicleClass(u16 usClass)
{
    return usClass == TALMOR_ENTITYCLASS_TRUCK || usClass == TALMOR_ENTITYCLASS_TANK ||
           usClass == TALMOR_ENTITYCLASS_PASSENGERCAR || usClass == TALMOR_ENTITYCLASS_ARMOUREDCAR;
}

// The GUIDs of every tag, so that tags are deleted only once no walk of the lists runs.
std::vector<u32> CollectTagGuids()
{
    std::vector<u32> auGuids;
    auGuids.reserve(GetTagList().GetNumEntries());
    for (Kelto_HashedList_It<Talmor_Tag> it(&GetTagList(), false); !it.IsFinished(); it.Next())
        auGuids.push_back(it.GetCurrent()->GetTargetGuid());
    return auGuids;
}
} // namespace

// ---------------------------------------------------------------------------
// The message

void Talmor_Msg_Tagged::Write(u8* pucOut) const
{
    // Fixed layout: tag GUID at 0, owner at 4, position at 8 to 19, normal at 20 to 31, flags at
    // 32 to 35. Read uses the same offsets, so the two must change together, and the buffer must
    // hold at least 36 bytes because no size is checked here.
    PutU32(pucOut + 0, uTagGuid);
    PutU32(pucOut + 4, uOwnerGuid);
    PutF32(pucOut + 8, xPosition.x);
    PutF32(pucOut + 12, xPosition.y);
    PutF32(pucOut + 16, xPosition.z);
    PutF32(pucOut + 20, xNormal.x);
    PutF32(pucOut + 24, xNormal.y);
    PutF32(pucOut + 28, xNormal.z);
    PutU32(pucOut + 32, uFlags);
}

bool Talmor_Msg_Tagged::Read(const u8* pucData, u32 uSize)
{
    // Too little data is refused before any field is written, so a failed read leaves the message
    // as it was. Extra bytes beyond SIZE are ignored.
    if (!pucData || uSize < SIZE)
        return false;
    uTagGuid = GetU32(pucData + 0);
    uOwnerGuid = GetU32(pucData + 4);
    xPosition = Kelto_Vector_3(GetF32(pucData + 8), GetF32(pucData + 12), GetF32(pucData + 16));
    xNormal = Kelto_Vector_3(GetF32(pucData + 20), GetF32(pucData + 24), GetF32(pucData + 28));
    uFlags = GetU32(pucData + 32);
    return true;
}

// ---------------------------------------------------------------------------
// Life

Talmor_Actor_Tagging_System::Talmor_Actor_Tagging_System()
    : m_xTargetPoint(0.0f, 0.0f, 0.0f), m_uPotentialGuid(NO_GUID), m_uCurrentGuid(NO_GUID),
      m_pxTaggingBlueprint(nullptr), m_fTagLifetime(0.0f), m_fMarkerRaise(0.0f), m_bCanTag(false),
      m_bRefreshRequested(false)
{
}

// Returns null when a system already exists and leaves that one, and the stored owner, untouched.
// Destroying the first system makes a new Create possible.
Talmor_Actor_Tagging_System* Talmor_Actor_Tagging_System::Create(u32 uOwnerGuid)
{
    TaggingStatics& s = TS();
    if (s.pxSystem)
    {
        KELTO_ASSERT(!s.pxSystem, "Already instantiated an instance of the tagging system");
        return nullptr;
    }
    Talmor_Actor_Tagging_System* pxSystem = new Talmor_Actor_Tagging_System();
    s.uOwnerGuid = uOwnerGuid;
    // The blueprint has to be stored before ApplyBlueprint runs, since that method reads it from
    // the member.
    pxSystem->m_pxTaggingBlueprint = Kelto_Blueprint_System::GetBlueprint(BLUEPRINT_TYPE, BLUEPRINT_NAME);
    s.pxSystem = pxSystem;
    pxSystem->ApplyBlueprint();
    return pxSystem;
}

Talmor_Actor_Tagging_System::~Talmor_Actor_Tagging_System()
{
    // The tags go first, while Get() still returns this system; the shared pointer is cleared
    // last.
    Reset();
    m_pxTaggingBlueprint = nullptr;
    if (TS().pxSystem == this)
        TS().pxSystem = nullptr;
}

Talmor_Actor_Tagging_System* Talmor_Actor_Tagging_System::Get() { return TS().pxSystem; }

void Talmor_Actor_Tagging_System::SetWorld(Talmor_Actor_Tagging_World* pxWorld) { TS().pxWorld = pxWorld; }

// The replacement world is not owned: nothing here deletes it, so it must outlive its use or be
// taken out with SetWorld(nullptr).
Talmor_Actor_Tagging_World& Talmor_Actor_Tagging_System::World()
{
    return TS().pxWorld ? *TS().pxWorld : DefaultTaggingWorld();
}

void Talmor_Actor_Tagging_System::ResetStatics()
{
    // The world pointer is carried across the wipe so that a replacement stays installed. The
    // block is overwritten in place, so addresses given to the console remain valid. The system
    // pointer becomes null without a delete, so destroy the instance beforehand.
    Talmor_Actor_Tagging_World* pxWorld = TS().pxWorld;
    TS() = TaggingStatics();
    TS().pxWorld = pxWorld;
}

void Talmor_Actor_Tagging_System::ApplyBlueprint()
{
    TaggingStatics& s = TS();
    const Kelto_Blueprint* pxBlueprint = m_pxTaggingBlueprint;
    // Without a blueprint nothing is read: a new system keeps a lifetime and marker raise of 0,
    // and the shared values keep what they last held.
    if (!pxBlueprint)
    {
        KELTO_ASSERT(m_pxTaggingBlueprint, "Should have the tagging BP by now.");
        return;
    }
    // Lifetime and marker raise belong to the instance, so their getters give 0 when there is
    // none. The other three go to the shared block and can still be read after the system is gone.
    s.fRowRevealTime = pxBlueprint->GetBlueprintValueFloat(PARAM_ROW_REVEAL_TIME, 1.0f);
    m_fTagLifetime = pxBlueprint->GetBlueprintValueFloat(PARAM_TAG_LIFETIME, 5.0f);
    m_fMarkerRaise = pxBlueprint->GetBlueprintValueFloat(PARAM_MARKER_RAISE, 0.3f);
    s.iAutoTagThreshold = pxBlueprint->GetBlueprintValueInt(PARAM_AUTO_TAG_THRESHOLD, 5);
    s.fAssistWindow = pxBlueprint->GetBlueprintValueFloat(PARAM_ASSIST_WINDOW, 10.0f);
}

void Talmor_Actor_Tagging_System::RegisterConsoleVariables()
{
    // The console receives addresses inside the static block, which lives until the program ends,
    // so these variables need no system. Registering rows 1 to 6 relies on NUM_ROWS being at least
    // 6.
    TaggingStatics& s = TS();
    Kelto_CommandConsole::AddCmd_Int(u"TLM.HUD.Tagging.PopulateTagInfo", &PopulateTagInfo);
    Kelto_CommandConsole::AddVar_Bool(u"TLM.HUD.Tagging.RenderDebugInfo", &s.bRenderDebugInfo);
    Kelto_CommandConsole::AddVar_Bool(u"TLM.HUD.Tagging.IsTagging", &s.bIsTagging);
    Kelto_CommandConsole::AddVar_Bool(u"TLM.HUD.Tagging.LookingAtTag", &s.bLookingAtTag);
    Kelto_CommandConsole::AddVar_Float(u"TLM.HUD.Tagging.TagTimer", &s.fTagTimer, 0.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Bool(u"TLM.HUD.Tagging.DisplyingRow1", &s.abRows[0]);
    Kelto_CommandConsole::AddVar_Bool(u"TLM.HUD.Tagging.DisplyingRow2", &s.abRows[1]);
    Kelto_CommandConsole::AddVar_Bool(u"TLM.HUD.Tagging.DisplyingRow3", &s.abRows[2]);
    Kelto_CommandConsole::AddVar_Bool(u"TLM.HUD.Tagging.DisplyingRow4", &s.abRows[3]);
    Kelto_CommandConsole::AddVar_Bool(u"TLM.HUD.Tagging.DisplyingRow5", &s.abRows[4]);
    Kelto_CommandConsole::AddVar_Bool(u"TLM.HUD.Tagging.DisplyingRow6", &s.abRows[5]);
}

void Talmor_Actor_Tagging_System::SetOwnerPuppet(u32 uActorGuid) { TS().uOwnerPuppetGuid = uActorGuid; }
u32 Talmor_Actor_Tagging_System::GetOwnerPuppet() { return TS().uOwnerPuppetGuid; }
u32 Talmor_Actor_Tagging_System::GetOwner() { return TS().uOwnerGuid; }
f32 Talmor_Actor_Tagging_System::GetTagLifetime() { return TS().pxSystem ? TS().pxSystem->m_fTagLifetime : 0.0f; }
f32 Talmor_Actor_Tagging_System::GetAssistWindow() { return TS().fAssistWindow; }
f32 Talmor_Actor_Tagging_System::GetMarkerRaise() { return TS().pxSystem ? TS().pxSystem->m_fMarkerRaise : 0.0f; }
s32 Talmor_Actor_Tagging_System::GetAutoTagThreshold() { return TS().iAutoTagThreshold; }
f32 Talmor_Actor_Tagging_System::GetRowRevealTime() { return TS().fRowRevealTime; }
bool Talmor_Actor_Tagging_System::IsAutoTagPending() { return TS().bAutoTagPending; }
bool Talmor_Actor_Tagging_System::IsLookingAtTag() { return TS().bLookingAtTag; }
// The range test comes first, so an index past the last row gives false instead of reading beyond
// the array.
bool Talmor_Actor_Tagging_System::IsRowShown(u32 uRow) { return uRow < NUM_ROWS && TS().abRows[uRow]; }
u32 Talmor_Actor_Tagging_System::GetRowsShown() { return TS().uRowsShown; }

// Unlike RemoveAllTags, this also clears the tagged flag on the objects, hides the rows and arms
// auto-tagging again. Markers placed on the environment are not deleted by either method's own
// loop over GetTagList.
void Talmor_Actor_Tagging_System::Reset()
{
    TaggingStatics& s = TS();
    m_uCurrentGuid = NO_GUID;
    Talmor_Actor_Tagging_World& w = World();
    for (u32 uGuid : CollectTagGuids())
    {
        // The object may have gone while its tag remained; then only the tag is deleted.
        if (w.ObjectExists(uGuid))
            w.SetTagged(uGuid, false);
        delete FindTag(uGuid);
    }
    for (bool& rbRow : s.abRows)
        rbRow = false;
    s.uRowsShown = 0;
    s.bAutoTagPending = true;
}

void Talmor_Actor_Tagging_System::RemoveAllTags()
{
    for (u32 uGuid : CollectTagGuids())
        delete FindTag(uGuid);
}

// ---------------------------------------------------------------------------
// Tags

void Talmor_Actor_Tagging_System::CreateTag(u32 uObjectGuid, bool bTaggedByOther)
{
    Talmor_Actor_Tagging_World& w = World();
    // An object that already has a tag is left alone, so a repeated call neither renews the
    // lifetime nor changes who tagged it.
    if (uObjectGuid == NO_GUID || !w.ObjectExists(uObjectGuid) || FindTag(uObjectGuid))
        return;
    const u16 usClass = w.GetClassification(uObjectGuid);
    Talmor_Tag* pxTag = nullptr;
    if (usClass == TALMOR_ENTITYCLASS_ACTOR)
        pxTag = new Talmor_Tag_Actor(uObjectGuid, m_fTagLifetime);
    else if (IsVehicleClass(usClass))
        pxTag = new Talmor_Tag_Vehicle(uObjectGuid, m_fTagLifetime);
    // The local pointer is dropped here, and later code reaches the tag through FindTag. Objects
    // that are neither actors nor vehicles leave it null and get no tag.
    if (pxTag)
        pxTag->SetTaggedByOther(bTaggedByOther);
}

void Talmor_Actor_Tagging_System::CreateTagForGuid(u32 uGuid, bool bTaggedByOther)
{
    if (World().ObjectExists(uGuid))
        CreateTag(uGuid, bTaggedByOther);
}

// Deleting null does nothing in C++, so a GUID without a tag is accepted.
void Talmor_Actor_Tagging_System::RemoveTag(u32 uGuid) { delete FindTag(uGuid); }

void Talmor_Actor_Tagging_System::PlaceEnvironmentMarker(u32 uKind, const Kelto_Vector_3& xPosition,
                                                         const Kelto_Vector_3& xNormal)
{
    // One marker exists per kind. The old one is deleted before the new one is made, so that two
    // markers never share the same key.
    delete GetEnvironmentTagList().FindEntity(uKind, false);
    new Talmor_Tag_Environment(uKind, xPosition, xNormal);
}

void Talmor_Actor_Tagging_System::PlaceOwnEnvironmentMarker(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal)
{
    PlaceEnvironmentMarker(Talmor_Tag::KIND_OWN_ENVIRONMENT, xPosition, xNormal);
}

void Talmor_Actor_Tagging_System::PlacePartnerEnvironmentMarker(const Kelto_Vector_3& xPosition,
                                                                const Kelto_Vector_3& xNormal)
{
    PlaceEnvironmentMarker(Talmor_Tag::KIND_PARTNER_ENVIRONMENT, xPosition, xNormal);
}

bool Talmor_Actor_Tagging_System::HandleTaggedMessage(const u8* pucData, u32 uSize)
{
    Talmor_Msg_Tagged xMessage;
    // Our own messages are dropped because the change was already made locally when they were
    // sent.
    if (!xMessage.Read(pucData, uSize) || xMessage.uOwnerGuid == TS().uOwnerGuid)
        return false;
    // The environment flag must be tested first: a marker message carries the tagged flag as well
    // and would otherwise be handled as an object tag with no GUID. With neither flag set, the
    // message means removal.
    if (xMessage.uFlags & Talmor_Msg_Tagged::FLAG_ENVIRONMENT)
        PlacePartnerEnvironmentMarker(xMessage.xPosition, xMessage.xNormal);
    else if (xMessage.uFlags & Talmor_Msg_Tagged::FLAG_TAGGED)
        CreateTagForGuid(xMessage.uTagGuid, true);
    else
        RemoveTag(xMessage.uTagGuid);
    // True means the message was read and came from someone else, not that a tag changed; the
    // object may not exist here.
    return true;
}

// ---------------------------------------------------------------------------
// The frame

void Talmor_Actor_Tagging_System::Update()
{
    TaggingStatics& s = TS();
    // A missing owner stops the update, whereas a missing puppet only asserts below and the steps
    // carry on, relying on their own IsActor checks.
    if (s.uOwnerGuid == NO_GUID)
    {
        KELTO_ASSERT(false, "The tagging system does not have the local player assigned as its owner, it therefore "
                            "won't update. Ensure SetOwner() is correctly called");
        return;
    }
    KELTO_ASSERT(s.uOwnerPuppetGuid != NO_GUID, "The puppet Guid isn't set, ensure SetOwnerPuppet() is correctly called.");
    // The order matters. Input acts on the target found in this same frame, and a tag it creates
    // is already in the list when UpdateTags runs. The current GUID is cleared just before that
    // walk, which sets it again only if the aimed-at object has a tag, and RevealRows then depends
    // on the result.
    FindPotentialTarget();
    HandleTagInput();
    m_uCurrentGuid = NO_GUID;
    UpdateTags();
    s.bLookingAtTag = m_uCurrentGuid != NO_GUID;
    RevealRows();
    AutoTag();
}

// Gives the GUID of a living, unblocked, taggable object in the line of sight. On failure ruGuid
// is not written, so callers must initialise it.
bool Talmor_Actor_Tagging_System::TaggingLineTest(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection,
                                                  u32& ruGuid)
{
    Talmor_Actor_Tagging_World& w = World();
    const Talmor_Tagging_LineHit xHit = w.LineTest(xStart, xDirection, TS().uOwnerPuppetGuid, 0x8000 | 8, true);
    if (!xHit.bHit || xHit.bStaticWorld)
        return false;
    const u32 uGuid = xHit.uEntityGuid;
    if (!w.ObjectExists(uGuid) || !w.IsTaggable(uGuid) || w.IsDead(uGuid) || w.IsTagBlocked(uGuid))
        return false;
    if (w.GetClassification(uGuid) == TALMOR_ENTITYCLASS_ACTOR && w.IsIncapacitated(uGuid))
        return false;
    ruGuid = uGuid;
    return true;
}

void Talmor_Actor_Tagging_System::FindPotentialTarget()
{
    Talmor_Actor_Tagging_World& w = World();
    // Cleared before any early return, so a target from an earlier frame can't be tagged after the
    // binoculars are lowered.
    m_uPotentialGuid = NO_GUID;
    if (!w.IsTaggingAllowedByDifficulty())
        return;
    const u32 uPuppet = TS().uOwnerPuppetGuid;
    Kelto_Vector_3 xCamera, xDirection;
    if (!w.IsActor(uPuppet) || !w.GetCamera(uPuppet, xCamera, xDirection) || !w.HasInputHandler(uPuppet) ||
        !w.IsInputUsingBinoculars(uPuppet))
        return;
    u32 uGuid = NO_GUID;
    if (!TaggingLineTest(xCamera, xDirection, uGuid))
        return;
    m_uPotentialGuid = uGuid;
    if (!w.ObjectExists(uGuid))
        return;
    if (w.CanShowPrompt(PROMPT_TAG))
        w.ShowPrompt(PROMPT_TAG, NO_GUID);
    else
        w.QueuePrompt(0, PROMPT_TAG, NO_GUID);
    const u16 usClass = w.GetClassification(uGuid);
    if (usClass == TALMOR_ENTITYCLASS_ACTOR)
    {
        if (!w.IsIncapacitated(uGuid))
            w.GetEyesPosition(uGuid, m_xTargetPoint);
    }
    else if (IsVehicleClass(usClass))
    {
        Kelto_Vector_3 xMin, xMax;
        if (w.GetWorldBox(uGuid, xMin, xMax))
        {
            // Takes the middle of the box, then moves y down to its lower face. With y from 2 to 5
            // the middle is 3.5, and subtracting 1.5 gives 2. If no box is available the previous
            // point stays.
            m_xTargetPoint = (xMin + xMax) * 0.5f;
            m_xTargetPoint.y -= (xMax.y - xMin.y) * 0.5f;
        }
    }
}

void Talmor_Actor_Tagging_System::SendTagged(const Talmor_Msg_Tagged& xMessage)
{
    // The payload lives on the stack, so the world must send or copy it before returning.
    u8 aucPayload[Talmor_Msg_Tagged::SIZE];
    xMessage.Write(aucPayload);
    World().SendTagged(aucPayload, TS().uOwnerGuid);
}

void Talmor_Actor_Tagging_System::HandleTagInput()
{
    Talmor_Actor_Tagging_World& w = World();
    const u32 uPuppet = TS().uOwnerPuppetGuid;
    if (!w.IsActor(uPuppet) || !w.IsLocalPlayer(uPuppet) || !w.HasInputHandler(uPuppet))
        return;
    const bool bPressed = w.GetControlValue(uPuppet, CONTROL_TAG) > 0.0f;
    const bool bObject = m_uPotentialGuid != NO_GUID && w.ObjectExists(m_uPotentialGuid);
    // One press toggles one tag: m_bCanTag drops after use and returns only in a frame where the
    // control is up. It starts false, so a control held from the beginning does nothing until
    // released. A press that finds no target does not use it up, so holding the control and
    // sweeping onto a target tags it once.
    if (bObject && bPressed && m_bCanTag)
    {
        const u32 uGuid = m_uPotentialGuid;
        // Read before the tag is created or removed, because the message below must describe the
        // change and not the state after it.
        const bool bTagOn = !w.IsTagged(uGuid);
        if (!bTagOn)
            RemoveTag(uGuid);
        else
        {
            CreateTag(uGuid, false);
            w.AddToStat(STAT_TAGS, 1);
            if (w.GetPlayerType(uPuppet) == 1)
                w.AddToStat(STAT_TAGS_AS_PLAYER_TYPE_1, 1);
            w.RemovePrompt(PROMPT_TAG);
        }
        Talmor_Msg_Tagged xMessage;
        xMessage.uTagGuid = uGuid;
        xMessage.uOwnerGuid = TS().uOwnerGuid;
        xMessage.uFlags = bTagOn ? (Talmor_Msg_Tagged::FLAG_TAGGED | Talmor_Msg_Tagged::FLAG_BY_PLAYER) : 0;
        SendTagged(xMessage);
        m_bCanTag = false;
    }
    else if (!m_bCanTag && !bPressed)
        m_bCanTag = true;
    HandleEnvironmentMarker();
}

// The cooperative counterpart of object tagging, for a spot on the static world. While the control
// is held, each call replaces the marker at the current aim and sends it again.
void Talmor_Actor_Tagging_System::HandleEnvironmentMarker()
{
    Talmor_Actor_Tagging_World& w = World();
    if (!w.IsCoopGame())
        return;
    const u32 uPuppet = TS().uOwnerPuppetGuid;
    const bool bScope = w.IsInputScoped(uPuppet) && w.IsInGamePageOpen(PAGE_SCOPE);
    const bool bBinoculars = w.HasBinocularsFlag(uPuppet) && w.IsInGamePageOpen(PAGE_BINOCULARS);
    if (!(bScope || bBinoculars) || w.GetControlValue(uPuppet, CONTROL_MARKER) == 0.0f)
        return;
    Kelto_Vector_3 xCamera, xDirection;
    if (!w.GetCamera(uPuppet, xCamera, xDirection))
        return;
    const Talmor_Tagging_LineHit xHit = w.LineTest(xCamera, xDirection, uPuppet, 8, false);
    // The reverse of TaggingLineTest: only static geometry is accepted here, so objects never
    // receive an environment marker.
    if (!xHit.bHit || !xHit.bStaticWorld)
        return;
    const Kelto_Vector_3 xPoint = xCamera + xDirection * xHit.fDistance;
    Kelto_Vector_3 xNormal = xHit.xNormal;
    xNormal.Normalise();
    PlaceOwnEnvironmentMarker(xPoint, xNormal);
    Talmor_Msg_Tagged xMessage;
    xMessage.uTagGuid = NO_GUID;
    xMessage.uOwnerGuid = TS().uOwnerGuid;
    xMessage.xPosition = xPoint;
    xMessage.xNormal = xNormal;
    xMessage.uFlags = Talmor_Msg_Tagged::FLAG_TAGGED | Talmor_Msg_Tagged::FLAG_BY_PLAYER | Talmor_Msg_Tagged::FLAG_ENVIRONMENT;
    SendTagged(xMessage);
}

void Talmor_Actor_Tagging_System::UpdateTags()
{
    Talmor_Actor_Tagging_World& w = World();
    const u32 uPuppet = TS().uOwnerPuppetGuid;
    const bool bLooking = w.IsActor(uPuppet) && w.HasBinocularsFlag(uPuppet);
    // Dead tags are noted and deleted after the loop, since deleting the current entry would pull
    // it from under the iterator.
    std::vector<u32> auDead;
    auDead.reserve(GetTagList().GetNumEntries());
    for (Kelto_HashedList_It<Talmor_Tag> it(&GetTagList(), false); !it.IsFinished(); it.Next())
    {
        Talmor_Tag* pxTag = it.GetCurrent();
        pxTag->Update();
        // This runs before the dead check, so the current GUID can name a tag that is deleted a
        // few lines later.
        if (bLooking && m_uPotentialGuid != NO_GUID && pxTag->GetTargetGuid() == m_uPotentialGuid)
            m_uCurrentGuid = pxTag->GetTargetGuid();
        if (pxTag->GetState() == TALMOR_TAGSTATE_DEAD)
            auDead.push_back(pxTag->GetTargetGuid());
    }
    for (u32 uGuid : auDead)
        delete FindTag(uGuid);
}

void Talmor_Actor_Tagging_System::RevealRow()
{
    TaggingStatics& s = TS();
    // Besides the limit, this check keeps the loop below from searching forever once every row is
    // on.
    if (s.uRowsShown >= NUM_ROWS)
        return;
    // The first row revealed is always index 4, the fifth; later ones are drawn at random until a
    // hidden one comes up.
    u32 uRow = 4;
    if (s.uRowsShown > 0)
    {
        // The range test also covers a random value outside the array, including a negative one,
        // which the cast turns into a huge number.
        do
            uRow = static_cast<u32>(World().GetRandomInt(0, NUM_ROWS - 1));
        while (uRow >= NUM_ROWS || s.abRows[uRow]);
    }
    s.abRows[uRow] = true;
    ++s.uRowsShown;
}

void Talmor_Actor_Tagging_System::RevealRows()
{
    TaggingStatics& s = TS();
    if (!s.bLookingAtTag)
    {
        s.fRowRevealElapsed = 0.0f;
        for (bool& rbRow : s.abRows)
            rbRow = false;
        s.uRowsShown = 0;
        return;
    }
    if (s.fRowRevealTime > s.fRowRevealElapsed)
    {
        s.fRowRevealElapsed += World().GetGameFrameTime();
        // Spreads the rows evenly, at most one per call. With a reveal time of 1.2 seconds and six
        // rows the step is 0.2: the first row needs 0 seconds and comes at once, the second needs
        // 0.2, and the sixth needs 1.0.
        if (s.fRowRevealElapsed >= static_cast<f32>(s.uRowsShown) * (s.fRowRevealTime / static_cast<f32>(NUM_ROWS)))
            RevealRow();
    }
}

void Talmor_Actor_Tagging_System::AutoTag()
{
    TaggingStatics& s = TS();
    Talmor_Actor_Tagging_World& w = World();
    // The cheap checks come first since this runs every frame until it has fired once.
    if (!s.bAutoTagPending || !w.IsMultiplayer() || w.GetGameType() != 1)
        return;
    const s32 iRemaining = w.GetRemainingTargetCount();
    // With a threshold of 5, six remaining targets keep waiting, five down to one trigger the
    // tagging, and zero does nothing. Returning here leaves the flag pending for the next frame.
    if (iRemaining <= 0 || iRemaining > s.iAutoTagThreshold)
        return;
    static const u32 uMAX_ACTORS = 1024;
    std::vector<u32> auActors(uMAX_ACTORS);
    u32 uCount = 0;
    w.GetClientActors(auActors.data(), uCount, uMAX_ACTORS);
    for (u32 u = 0; u < uCount; ++u)
    {
        const u32 uGuid = auActors[u];
        // Objects already tagged are skipped. CreateTag is called directly, so no message or
        // statistic results from this loop.
        if (w.IsTaggable(uGuid) && w.IsValidTarget(uGuid, true) && !w.IsTagged(uGuid))
            CreateTag(uGuid, false);
    }
    // Cleared even if no actor qualified, so the scan is not repeated before the next Reset.
    s.bAutoTagPending = false;
}

// ---------------------------------------------------------------------------
// Drawing and the console

void Talmor_Actor_Tagging_System::Render()
{
    Talmor_Actor_Tagging_System* pxSystem = TS().pxSystem;
    if (!pxSystem)
        return;
    Talmor_Actor_Tagging_World& w = World();
    // These states hide the tags and the can-tag marker alike.
    if (w.IsBulletCameraRunning() || w.IsCameraCutscenePlaying() || w.IsInGamePageOpen(3) || w.IsInGamePageOpen(4))
        return;
    if (GetTagList().GetNumEntries() > 0)
        for (Kelto_HashedList_It<Talmor_Tag> it(&GetTagList(), false); !it.IsFinished(); it.Next())
            it.GetCurrent()->Render();
    const u32 uPotential = pxSystem->m_uPotentialGuid;
    // The marker is an offer to tag, so it appears only over an actor that is not tagged yet.
    // Vehicles get just the prompt.
    if (uPotential == NO_GUID || !w.IsActor(uPotential) || w.IsTagged(uPotential))
        return;
    Talmor_Actor_GUIElement* pxMarker = w.GetHUDElement(ELEMENT_CAN_TAG);
    if (!pxMarker)
        return;
    f32 fW = 0.0f, fH = 0.0f;
    w.GetScreenSize(fW, fH);
    Kelto_Vector_2 xP;
    f32 fDepth = 0.0f;
    w.Project(pxSystem->m_xTargetPoint, xP, fDepth);
    // The raise is a fraction of the screen height: 0.3 on a screen 1000 high lowers y by 300.
    // Half the element's size is then taken off, which centres it on the point.
    xP.y -= fH * pxSystem->m_fMarkerRaise;
    pxMarker->SetPosition(Kelto_Vector_2(xP.x - pxMarker->GetWidth() * 0.5f, xP.y - pxMarker->GetHeight() * 0.5f));
    pxMarker->Draw(0);
}

void Talmor_Actor_Tagging_System::DoRenderDebug()
{
    Talmor_Actor_Tagging_System* pxSystem = TS().pxSystem;
    if (!TS().bRenderDebugInfo || !pxSystem)
        return;
    Talmor_Actor_Tagging_World& w = World();
    char acLine[64];
    std::snprintf(acLine, sizeof(acLine), "Tagged Enemies: %u", GetTagList().GetNumEntries());
    w.DebugPrint(100.0f, 20.0f, acLine);
    // A target that no longer exists is shown as NO_GUID, not as its stale number.
    const u32 uPotential = w.ObjectExists(pxSystem->m_uPotentialGuid) ? pxSystem->m_uPotentialGuid : NO_GUID;
    std::snprintf(acLine, sizeof(acLine), "Potential Guid %u", uPotential);
    w.DebugPrint(100.0f, 50.0f, acLine);
    std::snprintf(acLine, sizeof(acLine), "Current Guid %u", pxSystem->m_uCurrentGuid);
    w.DebugPrint(100.0f, 80.0f, acLine);
    w.DebugPrint(100.0f, 110.0f, pxSystem->m_bCanTag ? "Can Tag" : "Can't Tag");
    f32 fY = 140.0f;
    for (Kelto_HashedList_It<Talmor_Tag> it(&GetTagList(), false); !it.IsFinished(); it.Next())
    {
        std::snprintf(acLine, sizeof(acLine), "Tag State %u", static_cast<u32>(it.GetCurrent()->GetState()));
        w.DebugPrint(100.0f, fY, acLine);
        std::snprintf(acLine, sizeof(acLine), "Tag Guid %u", it.GetCurrent()->GetTargetGuid());
        w.DebugPrint(100.0f, fY + 30.0f, acLine);
        fY += 60.0f;
    }
}

// A call without a parameter or for help counts as handled and prints nothing.
bool Talmor_Actor_Tagging_System::PopulateTagInfo(int iRow, bool bNoParameter, bool bHelp)
{
    if (bNoParameter || bHelp)
        return true;
    Talmor_Actor_Tagging_System* pxSystem = TS().pxSystem;
    if (!pxSystem || pxSystem->m_uCurrentGuid == NO_GUID)
        return false;
    // The lookup can fail although the current GUID is set, because UpdateTags may have deleted
    // that tag as dead in the same frame.
    Talmor_Tag* pxTag = FindTag(pxSystem->m_uCurrentGuid);
    if (!pxTag)
        return false;
    // Checked before the cast, which would turn -1 into 4294967295. A negative row prints nothing
    // yet still returns true.
    if (iRow >= 0)
        pxTag->PrintInfoRow(static_cast<u32>(iRow));
    return true;
}
