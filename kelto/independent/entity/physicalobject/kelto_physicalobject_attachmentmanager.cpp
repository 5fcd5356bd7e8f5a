/*
 * Keeps the set of things hung on one physical object: containers, skins, and switched skin
 * elements, each built from a blueprint and reached by ID or through named groups. Requests arrive
 * as direct calls or network messages, and the manager finds the attachment and forwards the work
 * to its own kind's methods. Containers and skins hang by a carrier linked to a marker on the
 * owner's animation or a parent attachment's, while skin elements are flags on the owner's
 * animation. Engine work goes through one shared systems pointer, so it must be set before
 * attachments are made, or containers and skins come out without a carrier. The manager owns its
 * attachments and groups, and each attachment leaves every group and the full set before it is
 * deleted.
 */
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"

#include <algorithm>
#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
// INPUT_ATTACHED and INPUT_DETACHED are written to input 0 of a container, at creation and when it
// is dropped into the world. INPUT_OFF fills every input at creation before input 0 is
// overwritten.
const u32 INPUT_ATTACHED = 0x201C7DA4u;
const u32 INPUT_DETACHED = 0x3E428B72u;
const u32 INPUT_OFF = 109935u;
// These keys are handed to the blueprint lookups as ready hashes, unlike the names in Keys, which
// are hashed at run time.
const u32 CONTAINER_KEY = 0xE7814C81u;
const u32 PHYSICS_ACTIVE_KEY = 0x3CFED3EBu;
const u32 LINE_TESTED_KEY = 0x72348879u;

// State shared by all managers rather than held per object, so replacing a pointer here affects
// every object's attachments at once.
struct AttachmentStatics
{
    // Not owned: nothing here deletes it, so the installer must keep it alive while any manager
    // may still use it. Null is allowed, and users test for it.
    Kelto_PhysicalObject_AttachmentSystems* pxSystems = nullptr;
    Kelto_PhysicalObject_AttachmentManager::ExtentsHook pfnExtents = nullptr;
    // One limiter serves every manager, so short messages for different objects count against the
    // same limit.
    Kelto_ReportLimiter xPayloadReports;
};

// The static inside the function is built on first use, so the settings can be reached from other
// static initialisers whatever order those run in.
AttachmentStatics& S()
{
    static AttachmentStatics s_x;
    return s_x;
}

// The names' hashes, worked out once.
struct Keys
{
    u32 uID = Kelto_GetHashID("ID");
    u32 uMarkerPoint = Kelto_GetHashID("MarkerPoint");
    u32 uSkin = Kelto_GetHashID("Skin");
    u32 uSkinElement = Kelto_GetHashID("SkinElement");
};

const Keys& K()
{
    static const Keys s_x;
    return s_x;
}

// Collects the values of a numbered list ("Group01", "Group02", ...).
class ListReader : public Kelto_Blueprint_ParameterEnumerator
{
public:
    void Begin() override { m_axValues.clear(); }
    bool Add(u32, const char*, const Kelto_Value& xValue) override
    {
        m_axValues.push_back(xValue);
        return true;
    }
    void End(bool) override {}
    std::vector<Kelto_Value> m_axValues;
};

// Swapping replaces whatever the caller's vector held, so old entries never mix with the new ones.
// A blueprint with no matching parameters leaves the result empty.
void ReadList(const Kelto_Blueprint* pxBlueprint, const char* szPrefix, std::vector<Kelto_Value>& raxOut)
{
    ListReader xReader;
    pxBlueprint->EnumerateParameters(szPrefix, 2, xReader);
    raxOut.swap(xReader.m_axValues);
}

// One entry of a numbered list chosen at random; false for an empty list.
bool ChooseFromList(const Kelto_Blueprint* pxBlueprint, const char* szPrefix, Kelto_Value& rxOut)
{
    std::vector<Kelto_Value> axValues;
    ReadList(pxBlueprint, szPrefix, axValues);
    // This test must come before the index is worked out: with no values iLast would be -1, and
    // std::clamp needs its lower bound to be no greater than its upper one.
    if (axValues.empty())
        return false;
    const int iLast = static_cast<int>(axValues.size()) - 1;
    const int iIndex = Kelto_Random::GetIntInRange(0, iLast);
    // With three values iLast is 2, so the index is 0, 1 or 2. The clamp holds the index inside
    // the vector whatever the random call returns.
    rxOut = axValues[static_cast<u32>(std::clamp(iIndex, 0, iLast))];
    return true;
}

// Copying the bytes avoids a misaligned read, since message fields may start at any address. The
// value is taken in the machine's own byte order, and the caller must have checked that four bytes
// are there.
u32 ReadU32(const u8* p)
{
    u32 u;
    std::memcpy(&u, p, sizeof(u));
    return u;
}
} // namespace

// ---------------------------------------------------------------------------
// Attachments

Kelto_PhysicalObject_Attachment::Kelto_PhysicalObject_Attachment(u32 uID, const Kelto_Blueprint* pxBlueprint,
                                                                 Kelto_PhysicalObject_AttachmentManager* pxManager)
    : m_uID(uID), m_pxBlueprint(pxBlueprint),
      m_uMarker(pxBlueprint ? pxBlueprint->GetBlueprintValueHash(K().uMarkerPoint, 0) : 0), m_uParentAttachmentID(0),
      m_pxManager(pxManager), m_pxAnimationAttachment(nullptr)
{
}

// For a skin the derived destructor has already deleted the carrier and cleared the pointer, so
// this second call does nothing.
Kelto_PhysicalObject_Attachment::~Kelto_PhysicalObject_Attachment() { DeleteAnimationAttachment(); }

u32 Kelto_PhysicalObject_Attachment::GetBlueprintHash() const { return m_pxBlueprint ? m_pxBlueprint->GetHashID() : 0; }

// Takes ownership of the carrier and gives it this attachment's ID. A carrier already held is not
// deleted here, so it has to be removed with DeleteAnimationAttachment before a new one is set.
void Kelto_PhysicalObject_Attachment::SetAnimationAttachment(Kelto_PhysicalObject_AnimationAttachment* pxAttachment)
{
    m_pxAnimationAttachment = pxAttachment;
    if (pxAttachment)
        pxAttachment->SetID(m_uID);
}

// Unlinks before deleting so that the target animation is not left linked to a dead carrier.
// Clearing the pointer makes repeated calls harmless.
void Kelto_PhysicalObject_Attachment::DeleteAnimationAttachment()
{
    if (!m_pxAnimationAttachment)
        return;
    if (m_pxAnimationAttachment->IsLinked())
        m_pxAnimationAttachment->Unlink();
    delete m_pxAnimationAttachment;
    m_pxAnimationAttachment = nullptr;
}

// Chooses the animation to link to. A nonzero argument wins over the stored parent; with argument
// 0 and stored parent 5, the animation carried by attachment 5 is used. If that parent is gone, or
// has no carrier or no child animation, the owner's own animation is the fallback. The result may
// be null when the owner has no animation.
Kelto_PhysicalObject_Skin* Kelto_PhysicalObject_Attachment::FindTargetAnimation(u32 uParentAttachmentID)
{
    const u32 uParent = uParentAttachmentID ? uParentAttachmentID : m_uParentAttachmentID;
    if (uParent)
    {
        Kelto_PhysicalObject_Attachment* pxParent = m_pxManager->FindAttachment(uParent);
        if (pxParent && pxParent->m_pxAnimationAttachment)
            if (Kelto_PhysicalObject_Skin* pxChild = pxParent->m_pxAnimationAttachment->GetChildAnimation())
                return pxChild;
    }
    return m_pxManager->GetOwnerAnimation();
}

// Links the carrier to the current marker. An attachment that is already linked reports success
// and is left where it is, so showing it twice is harmless. It fails without a carrier, a marker
// or a target animation, and marker 0 counts as no marker.
bool Kelto_PhysicalObject_Attachment::Attach(u32 uParentAttachmentID)
{
    if (IsAttached())
        return true;
    if (!m_pxAnimationAttachment || m_uMarker == 0)
        return false;
    Kelto_PhysicalObject_Skin* pxTarget = FindTargetAnimation(uParentAttachmentID);
    if (!pxTarget)
        return false;
    return m_pxAnimationAttachment->Link(*pxTarget, m_uMarker);
}

// Only breaks the link. The carrier, marker and stored parent stay, which is what lets hiding be
// undone by a later Attach(0).
void Kelto_PhysicalObject_Attachment::Detach()
{
    if (m_pxAnimationAttachment && m_pxAnimationAttachment->IsLinked())
        m_pxAnimationAttachment->Unlink();
}

bool Kelto_PhysicalObject_Attachment::IsAttached()
{
    return m_pxAnimationAttachment && m_pxAnimationAttachment->IsLinked();
}

bool Kelto_PhysicalObject_Attachment::IsLineTested()
{
    return m_pxAnimationAttachment && m_pxAnimationAttachment->IsLineTested();
}

void Kelto_PhysicalObject_Attachment::SetLineTested(bool bLineTested)
{
    if (m_pxAnimationAttachment)
        m_pxAnimationAttachment->SetLineTested(bLineTested);
}

// The parent is stored first because SetMarker looks for its target with argument 0, which falls
// back to the stored parent. In the other order the link would go to the previous parent.
bool Kelto_PhysicalObject_Attachment::SetParentAndMarker(u32 uMarker, u32 uParentAttachmentID)
{
    m_uParentAttachmentID = uParentAttachmentID;
    return SetMarker(uMarker);
}

// Moves the attachment to another marker, and also links it if it was detached. The marker is
// remembered even when false is returned, so a later Attach can use it.
bool Kelto_PhysicalObject_Attachment::SetMarker(u32 uMarker)
{
    m_uMarker = uMarker;
    if (!m_pxAnimationAttachment || uMarker == 0)
        return false;
    Kelto_PhysicalObject_Skin* pxTarget = FindTargetAnimation(0);
    if (!pxTarget)
        return false;
    // The old link is dropped only once a target is known. When no target is found the attachment
    // stays linked as it was, although the remembered marker has changed.
    if (m_pxAnimationAttachment->IsLinked())
        m_pxAnimationAttachment->Unlink();
    return m_pxAnimationAttachment->Link(*pxTarget, uMarker);
}

// Container attachments.

Kelto_PhysicalObject_Attachment_Container::Kelto_PhysicalObject_Attachment_Container(
    u32 uID, const Kelto_Blueprint* pxBlueprint, Kelto_PhysicalObject_AttachmentManager* pxManager)
    : Kelto_PhysicalObject_Attachment(uID, pxBlueprint, pxManager), m_uContainer(0)
{
    // A single container value takes precedence, and the numbered list is consulted only when that
    // value is unset. The choice is made once here and kept in m_uContainer, so a container
    // dropped into the world later is the same one that was shown.
    u32 uContainerID = pxBlueprint->GetBlueprintValueHash(CONTAINER_KEY, KELTO_HASH_ID_UNSET);
    Kelto_Value xChoice;
    if (uContainerID == KELTO_HASH_ID_UNSET && ChooseFromList(pxBlueprint, "Container", xChoice))
        uContainerID = xChoice.GetHash();
    KELTO_ASSERTF((uContainerID != KELTO_HASH_ID_UNSET),
                  "BLUEPRINT ERROR: Failed to find HashID 'Container' in specified attachment-blueprint. %0X",
                  pxBlueprint->GetHashID());
    m_uContainer = uContainerID;
    // Without a container no carrier is made. The object still exists, but Attach returns false
    // and the state calls return at their null test.
    if (uContainerID == KELTO_HASH_ID_UNSET)
        return;
    // A container whose definition is not loaded has one input.
    u32 uNumInputs = 1;
    if (const Kelto_Container* pxDefinition = Kelto_Container_System::FindContainer(uContainerID))
        uNumInputs = pxDefinition->GetNumInputs();
    // The installed systems (the engine's own at start-up) make the container-instance attachment that
    // shows the client container's tree on the owner's animation.
    Kelto_PhysicalObject_AttachmentSystems* pxSystems = Kelto_PhysicalObject_AttachmentManager::GetSystems();
    KELTO_ASSERTF(uNumInputs >= 1, "Invalid number of container inputs (%u)!", uNumInputs);
    Kelto_PhysicalObject_InputState xState;
    xState.SetNumInputs(uNumInputs < 1 ? 1 : uNumInputs);
    // Every input gets a defined value before input 0 is marked as attached. A container with
    // three inputs therefore starts as attached, off, off.
    for (u32 u = 0; u < xState.GetNumInputs(); ++u)
        xState.SetInput(u, INPUT_OFF);
    xState.SetInput(0, INPUT_ATTACHED);
    if (pxSystems)
        SetAnimationAttachment(
            pxSystems->CreateContainerInstanceAttachment(uContainerID, xState, pxManager->GetOwner()->GetGuid()));
}

// Changes one input by reading the whole state, replacing the entry and writing it all back, so
// the other inputs keep their values. An index outside the container's inputs is reported and
// changes nothing; with two inputs, index 2 is refused.
void Kelto_PhysicalObject_Attachment_Container::SetState(u32 uValue, u32 uInputIndex)
{
    if (!m_pxAnimationAttachment)
        return;
    Kelto_PhysicalObject_InputState xState;
    m_pxAnimationAttachment->GetInputState(xState);
    if (!(uInputIndex < xState.GetNumInputs()))
    {
        KELTO_ASSERTF(uInputIndex < xState.GetNumInputs(), "Invalid input index %u, container (0x%08x) only has %u inputs",
                      uInputIndex, m_uContainer, xState.GetNumInputs());
        return;
    }
    xState.SetInput(uInputIndex, uValue);
    m_pxAnimationAttachment->SetInputState(xState);
}

void Kelto_PhysicalObject_Attachment_Container::SetPhysicsActive(bool bActive)
{
    // The carrier's flag has the opposite sense, hence the negation: active true becomes disabled
    // false.
    if (m_pxAnimationAttachment)
        m_pxAnimationAttachment->SetPhysicsDisabled(!bActive);
}

// Makes a free server container that takes the place of the one shown here, and returns its GUID,
// or GUID_NONE on a client or when any step fails. This attachment is neither unlinked nor deleted
// by the call; the manager's detach methods do the removal afterwards.
u32 Kelto_PhysicalObject_Attachment_Container::DetachToWorld(const Kelto_Vector_3& xVelocity)
{
    const u32 uNone = Kelto_PhysicalObject_AttachmentManager::GUID_NONE;
    // Only the server machine can make server entities.
    if (!Kelto_Network::IsServer())
        return uNone;
    Kelto_PhysicalObject_AttachmentSystems* pxSystems = Kelto_PhysicalObject_AttachmentManager::GetSystems();
    Kelto_PhysicalObject_Skin* pxAnimation = m_pxManager->GetOwnerAnimation();
    if (!pxSystems || !m_pxAnimationAttachment || !pxAnimation)
        return uNone;
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    Kelto_Quat xOrientation;
    // The marker must be resolved before the entity is created, as it supplies the starting
    // position and orientation. If the animation cannot give the transform, nothing is spawned.
    if (!pxSystems->GetMarkerPointTransform(*pxAnimation, m_uMarker, xPosition, xOrientation))
        return uNone;
    Kelto_PhysicalObject_InputState xState;
    // Starting from the carrier's present state carries over inputs set earlier through SetState.
    // Only input 0 changes, from its attached value to the detached one.
    m_pxAnimationAttachment->GetInputState(xState);
    xState.SetInput(0, INPUT_DETACHED);
    const u32 uGuid = pxSystems->CreateServerContainer(m_uContainer, xState, xPosition, xOrientation, xVelocity);
    if (uGuid == uNone)
        return uNone;
    pxSystems->WakeContainerParts(uGuid);
    // The part must not collide with the object it fell from.
    if (Kelto_ServerEntity_PhysicalObject* pxServer =
            Kelto_ServerEntity_PhysicalObject::FindByGUID(m_pxManager->GetOwner()->GetGuid()))
        pxSystems->SetContainerNoCollisionHandle(uGuid, pxServer->GetPhysicsObjectHandle());
    // Recorded under the attachment's ID because the attachment itself is about to be deleted.
    // GetDetachedEntityGUID can then still lead from the old ID to the new entity.
    m_pxManager->RecordDetachedEntity(m_uID, uGuid);
    return uGuid;
}

// Skin attachments.

Kelto_PhysicalObject_Attachment_Skin::Kelto_PhysicalObject_Attachment_Skin(
    u32 uID, const Kelto_Blueprint* pxBlueprint, Kelto_PhysicalObject_AttachmentManager* pxManager)
    : Kelto_PhysicalObject_Attachment(uID, pxBlueprint, pxManager), m_pxAnimation(nullptr)
{
    // As with containers, a single skin value comes before the list, and the list gives a random
    // entry. If neither yields a skin, the attachment stays without an animation and cannot be
    // linked.
    u32 uSkinID = pxBlueprint->GetBlueprintValueHash(K().uSkin, KELTO_HASH_ID_UNSET);
    Kelto_Value xChoice;
    if (uSkinID == KELTO_HASH_ID_UNSET && ChooseFromList(pxBlueprint, "Skin", xChoice))
        uSkinID = xChoice.GetHash();
    KELTO_ASSERTF((uSkinID != KELTO_HASH_ID_UNSET),
                  "BLUEPRINT ERROR: Failed to find HashID 'Skin' in specified attachment-blueprint. %0X",
                  pxBlueprint->GetHashID());
    if (uSkinID == KELTO_HASH_ID_UNSET)
        return;
    // The skin's animation and its carrier come from the installed systems, which carry it on the
    // target's marker.
    Kelto_PhysicalObject_AttachmentSystems* pxSystems = Kelto_PhysicalObject_AttachmentManager::GetSystems();
    if (!pxSystems)
        return;
    // This attachment owns the animation and deletes it in its destructor; the carrier made next
    // only refers to it. The animation must therefore exist before the carrier and outlast it.
    m_pxAnimation = pxSystems->CreateAnimation(uSkinID);
    if (!m_pxAnimation)
        return;
    SetAnimationAttachment(pxSystems->CreateAnimationAttachment(*m_pxAnimation));
    // Skins start line tested. CreateAttachment later uses the current setting as the default for
    // the blueprint's value, so this stays true unless the blueprint says otherwise.
    if (m_pxAnimationAttachment)
        m_pxAnimationAttachment->SetLineTested(true);
}

Kelto_PhysicalObject_Attachment_Skin::~Kelto_PhysicalObject_Attachment_Skin()
{
    // The carrier goes first: it still points at the animation while linked.
    DeleteAnimationAttachment();
    delete m_pxAnimation;
}

// The value is not a skin but the key of a blueprint parameter that holds one, so a blueprint can
// map states to skins. A key that is missing or gives 0 leaves the present skin in place. The
// input index is ignored, and slot 0 is the one changed.
void Kelto_PhysicalObject_Attachment_Skin::SetState(u32 uValue, u32)
{
    const u32 uSkin = m_pxBlueprint->GetBlueprintValueHash(uValue, 0);
    if (uSkin != 0 && m_pxAnimation)
        m_pxAnimation->SetSkin(0, uSkin);
}

// Skin-element attachments.

Kelto_PhysicalObject_Attachment_SkinElement::Kelto_PhysicalObject_Attachment_SkinElement(
    u32 uID, const Kelto_Blueprint* pxBlueprint, Kelto_PhysicalObject_AttachmentManager* pxManager)
    : Kelto_PhysicalObject_Attachment(uID, pxBlueprint, pxManager),
      m_iElementID(pxBlueprint->GetBlueprintValueInt(K().uSkinElement, -1))
{
    Kelto_Value xChoice;
    if (m_iElementID == -1 && ChooseFromList(pxBlueprint, "SkinElement", xChoice))
        m_iElementID = xChoice.GetInt();
    KELTO_ASSERTF((m_iElementID != -1),
                  "BLUEPRINT ERROR: Failed to find HashID 'SkinElement' in specified attachment-blueprint. %0X",
                  pxBlueprint->GetHashID());
}

// Nothing is linked for this kind: attaching switches an element on in the owner's animation, so
// marker and parent play no part. True means that the request was passed on.
bool Kelto_PhysicalObject_Attachment_SkinElement::Attach(u32)
{
    Kelto_PhysicalObject_Skin* pxAnimation = m_pxManager->GetOwnerAnimation();
    Kelto_PhysicalObject_AttachmentSystems* pxSystems = Kelto_PhysicalObject_AttachmentManager::GetSystems();
    if (m_iElementID == -1 || !pxAnimation || !pxSystems)
        return false;
    // The installed systems pass it to the owner's animation instance.
    pxSystems->SetSkinElementEnabled(*pxAnimation, m_iElementID, true);
    return true;
}

void Kelto_PhysicalObject_Attachment_SkinElement::Detach()
{
    Kelto_PhysicalObject_Skin* pxAnimation = m_pxManager->GetOwnerAnimation();
    Kelto_PhysicalObject_AttachmentSystems* pxSystems = Kelto_PhysicalObject_AttachmentManager::GetSystems();
    if (m_iElementID != -1 && pxAnimation && pxSystems)
        pxSystems->SetSkinElementEnabled(*pxAnimation, m_iElementID, false);
}

// Asks the animation each time instead of keeping a flag here. Two attachments that name the same
// element therefore share one state, and hiding either makes both report detached.
bool Kelto_PhysicalObject_Attachment_SkinElement::IsAttached()
{
    Kelto_PhysicalObject_Skin* pxAnimation = m_pxManager->GetOwnerAnimation();
    Kelto_PhysicalObject_AttachmentSystems* pxSystems = Kelto_PhysicalObject_AttachmentManager::GetSystems();
    return m_iElementID != -1 && pxAnimation && pxSystems && pxSystems->IsSkinElementEnabled(*pxAnimation, m_iElementID);
}

// ---------------------------------------------------------------------------
// Groups

Kelto_PhysicalObject_Attachment* Kelto_PhysicalObject_AttachmentGroup::Find(u32 uID) const
{
    for (Kelto_PhysicalObject_Attachment* pxAttachment : m_aapxBins[uID & (NUM_BINS - 1)])
        if (pxAttachment->GetID() == uID)
            return pxAttachment;
    return nullptr;
}

// IDs are unique within a group; a second attachment with the same ID is refused and the first
// stays. The group stores the pointer without taking ownership.
bool Kelto_PhysicalObject_AttachmentGroup::Add(Kelto_PhysicalObject_Attachment* pxAttachment)
{
    if (Find(pxAttachment->GetID()))
        return false;
    std::vector<Kelto_PhysicalObject_Attachment*>& rapxBin = m_aapxBins[pxAttachment->GetID() & (NUM_BINS - 1)];
    rapxBin.insert(rapxBin.begin(), pxAttachment);
    ++m_uNumMembers;
    return true;
}

// Takes the attachment out of the list and lowers the count, but does not delete it. The count has
// to follow every change to the bins, since GetMembers sizes its reservation from it.
bool Kelto_PhysicalObject_AttachmentGroup::Remove(u32 uID)
{
    std::vector<Kelto_PhysicalObject_Attachment*>& rapxBin = m_aapxBins[uID & (NUM_BINS - 1)];
    for (auto it = rapxBin.begin(); it != rapxBin.end(); ++it)
    {
        if ((*it)->GetID() == uID)
        {
            rapxBin.erase(it);
            --m_uNumMembers;
            return true;
        }
    }
    return false;
}

// Gives a copy of the pointers, which callers walk while attachments are taken out of the bins.
// The order is bin by bin with the newest first in each bin, so it is not the order of creation.
void Kelto_PhysicalObject_AttachmentGroup::GetMembers(std::vector<Kelto_PhysicalObject_Attachment*>& rapxOut) const
{
    rapxOut.clear();
    rapxOut.reserve(m_uNumMembers);
    for (const auto& rapxBin : m_aapxBins)
        rapxOut.insert(rapxOut.end(), rapxBin.begin(), rapxBin.end());
}

// ---------------------------------------------------------------------------
// Manager

Kelto_PhysicalObject_AttachmentManager::Kelto_PhysicalObject_AttachmentManager(
    Kelto_ClientEntity_PhysicalObject* pxOwner)
    : m_pxOwner(pxOwner), m_xAllAttachments(ALL_ATTACHMENTS_HASH)
{
}

// Detaching here still asks the owner for its animation, so the owner must be able to answer while
// its manager is being destroyed.
Kelto_PhysicalObject_AttachmentManager::~Kelto_PhysicalObject_AttachmentManager() { RemoveAllAttachments(); }

// Default way to spawn a container: copies the attachment's inputs one by one into the container's
// own state type, then creates the entity with the given placement. When no entity is made the
// result is KELTO_GUID_UNREGISTERED.
u32 Kelto_PhysicalObject_AttachmentSystems::CreateServerContainer(u32 uContainer,
                                                                  const Kelto_PhysicalObject_InputState& xState,
                                                                  const Kelto_Vector_3& xPosition,
                                                                  const Kelto_Quat& xOrientation,
                                                                  const Kelto_Vector_3& xVelocity)
{
    Kelto_Container_InputState xInputs;
    xInputs.SetCount(xState.GetNumInputs());
    for (u32 u = 0; u < xInputs.GetCount(); ++u)
        xInputs.SetInput(u, xState.GetInput(u));
    Kelto_ContainerPlacement xPlacement;
    xPlacement.m_xPosition = xPosition;
    xPlacement.m_xOrientation = xOrientation;
    xPlacement.m_xLinearVelocity = xVelocity;
    const Kelto_ServerEntity_Container* pxEntity =
        Kelto_ServerEntity_Container::CreateServerEntity(uContainer, xInputs, xPlacement);
    return pxEntity ? pxEntity->GetGuid() : KELTO_GUID_UNREGISTERED;
}

void Kelto_PhysicalObject_AttachmentManager::SetSystems(Kelto_PhysicalObject_AttachmentSystems* pxSystems)
{
    S().pxSystems = pxSystems;
}

Kelto_PhysicalObject_AttachmentSystems* Kelto_PhysicalObject_AttachmentManager::GetSystems() { return S().pxSystems; }

Kelto_ReportLimiter& Kelto_PhysicalObject_AttachmentManager::GetPayloadReportLimiter() { return S().xPayloadReports; }

void Kelto_PhysicalObject_AttachmentManager::SetExtentsHook(ExtentsHook pfnHook) { S().pfnExtents = pfnHook; }

Kelto_PhysicalObject_AttachmentManager::ExtentsHook Kelto_PhysicalObject_AttachmentManager::GetExtentsHook()
{
    return S().pfnExtents;
}

// Looked up afresh on each call and never stored, so attachments follow the owner when it gains,
// loses or changes its animation. Null means there is nothing to link to at present.
Kelto_PhysicalObject_Skin* Kelto_PhysicalObject_AttachmentManager::GetOwnerAnimation() const
{
    return m_pxOwner && m_pxOwner->HasAnimation() ? m_pxOwner->GetSkin() : nullptr;
}

// The first parameter found decides the kind, so the order of the tests matters: a blueprint with
// both a container and a skin becomes a container. Null is returned when none of the three is
// present. The caller owns the new object until it is added to the full set.
Kelto_PhysicalObject_Attachment* Kelto_PhysicalObject_AttachmentManager::NewAttachment(const Kelto_Blueprint* pxBlueprint,
                                                                                        u32 uID)
{
    if (!pxBlueprint)
        return nullptr;
    if (pxBlueprint->FindParameter(CONTAINER_KEY, true))
        return KELTO_NEW Kelto_PhysicalObject_Attachment_Container(uID, pxBlueprint, this);
    if (pxBlueprint->FindParameter(K().uSkin, true))
        return KELTO_NEW Kelto_PhysicalObject_Attachment_Skin(uID, pxBlueprint, this);
    if (pxBlueprint->FindParameter(K().uSkinElement, true))
        return KELTO_NEW Kelto_PhysicalObject_Attachment_SkinElement(uID, pxBlueprint, this);
    return nullptr;
}

// Builds an attachment, links it, applies the blueprint's settings and joins its groups. It
// returns the ID in use, or 0 when nothing was created because the blueprint is null, the ID is
// taken or the blueprint names no known kind.
u32 Kelto_PhysicalObject_AttachmentManager::CreateAttachment(const Kelto_Blueprint* pxBlueprint, u32 uID, u32 uMarker,
                                                             u32 uParentAttachmentID)
{
    if (!pxBlueprint)
        return 0;
    // ID 0 asks for a default: the blueprint's own ID value, or else the blueprint's hash. Two
    // such calls with one blueprint give the same ID, so the second is refused while the first
    // attachment exists.
    if (uID == 0)
        uID = pxBlueprint->GetBlueprintValueHash(K().uID, pxBlueprint->GetHashID());
    if (FindAttachment(uID))
    {
        KELTO_ASSERTF(false, "Failed to create attachment from blueprint as attachment with ID 0x%x already exists.",
                      uID);
        return 0;
    }
    Kelto_PhysicalObject_Attachment* pxAttachment = NewAttachment(pxBlueprint, uID);
    if (!pxAttachment)
    {
        KELTO_ASSERTF(pxAttachment, "Failed to create attachment from blueprint: 0%x", pxBlueprint->GetHashID());
        return 0;
    }
    if (uMarker != 0)
        pxAttachment->SetMarker(uMarker);
    // A failed link is reported but does not undo the creation. The attachment is still registered
    // and its ID returned, so it can be linked later by unhiding it or setting its marker.
    if (!pxAttachment->Attach(uParentAttachmentID))
    {
        char acBlueprint[16];
        // The text is ten characters and a terminator, 11 bytes in all, so it fits the 16-byte
        // buffer.
        Kelto_PrintfToBfr(acBlueprint, "0x%08x", sizeof(acBlueprint), true, pxBlueprint->GetHashID());
        char acSkin[16] = "<none>";
        Kelto_PhysicalObject_Skin* pxAnimation = GetOwnerAnimation();
        const u32 uFirstSkin = pxAnimation && GetSystems() ? GetSystems()->GetFirstSkin(*pxAnimation) : 0;
        if (uFirstSkin)
            Kelto_PrintfToBfr(acSkin, "0x%08x", sizeof(acSkin), true, uFirstSkin);
        KELTO_ASSERTF(false,
                      "Failed to link attachment '%s' to object with first skin '%s'. Was looking for a marker with "
                      "ID '0x%x'",
                      acBlueprint, acSkin, pxAttachment->GetMarker());
    }
    // Registration comes before the group step, because AddToGroup finds the attachment by its ID
    // and would otherwise refuse it.
    m_xAllAttachments.Add(pxAttachment);
    pxAttachment->SetPhysicsActive(pxBlueprint->GetBlueprintValueBool(PHYSICS_ACTIVE_KEY, false));
    pxAttachment->SetLineTested(pxBlueprint->GetBlueprintValueBool(LINE_TESTED_KEY, pxAttachment->IsLineTested()));
    std::vector<Kelto_Value> axGroups;
    ReadList(pxBlueprint, "Group", axGroups);
    for (const Kelto_Value& xGroup : axGroups)
        AddToGroup(uID, xGroup.GetHash());
    // The ID now belongs to a live attachment, so a GUID left from an earlier detach must go.
    // RecordDetachedEntity keeps an existing entry, so without this the next detach under the same
    // ID would go on reporting the old entity.
    DropDetachedEntity(uID);
    return uID;
}

// Applies one attachment message to this object. False means the message is not for this class and
// may be offered elsewhere; true means it was taken, even if its payload was too short or its
// attachment does not exist.
bool Kelto_PhysicalObject_AttachmentManager::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    const u16 usID = pxMessage->GetID();
    // The test relies on the attachment message IDs lying together, with create as the lowest and
    // container change-state as the highest.
    if (usID < KELTO_MSG_ATTACHMENT_CREATE || usID > KELTO_MSG_ATTACHMENT_CONTAINER_CHANGESTATE)
        return false;
    // Every message begins with a 4-byte attachment ID. Create adds a marker and a blueprint,
    // making 12 bytes, and change-state adds one value, making 8. Longer payloads are accepted and
    // the extra bytes ignored.
    u32 uSize = 4;
    if (usID == KELTO_MSG_ATTACHMENT_CREATE)
        uSize = 12;
    else if (usID == KELTO_MSG_ATTACHMENT_CONTAINER_CHANGESTATE)
        uSize = 8;
    const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
    // A short payload is the sender's fault: it is reported and has no effect.
    if (!pucData || pxMessage->GetDataSize() < uSize)
    {
        KELTO_LIMITED_ASSERTF(S().xPayloadReports,
                              "Attachment message %u of %u bytes (needs %u) for Guid %u is not applied", usID,
                              pxMessage->GetDataSize(), uSize, m_pxOwner ? m_pxOwner->GetGuid() : 0u);
        return true;
    }
    const u32 uAttachmentID = ReadU32(pucData);
    switch (usID)
    {
    case KELTO_MSG_ATTACHMENT_CREATE:
    {
        const u32 uMarker = ReadU32(pucData + 4);
        const u32 uBlueprint = ReadU32(pucData + 8);
        // A blueprint hash of 0, or one that the blueprint system cannot find, makes the message
        // do nothing. An attachment ID of 0 is passed on and makes CreateAttachment choose the
        // default ID.
        if (uBlueprint != 0)
            if (const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(ATTACHMENTS_TYPE_HASH, uBlueprint))
                CreateAttachment(pxBlueprint, uAttachmentID, uMarker, 0);
        break;
    }
    case KELTO_MSG_ATTACHMENT_DESTROY:
        RemoveAttachment(uAttachmentID);
        break;
    case KELTO_MSG_ATTACHMENT_DETACH:
        DetachAttachment(uAttachmentID, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        break;
    case KELTO_MSG_ATTACHMENT_HIDE:
        HideAttachment(uAttachmentID);
        break;
    case KELTO_MSG_ATTACHMENT_UNHIDE:
        UnhideAttachment(uAttachmentID);
        break;
    default:
        // Change-state arrives here, and its 8-byte minimum covers the read at offset 4. The
        // message has no index field, so it sets input 0.
        SetAttachmentState(uAttachmentID, ReadU32(pucData + 4), 0);
        break;
    }
    return true;
}

void Kelto_PhysicalObject_AttachmentManager::Update()
{
    if (m_xAllAttachments.IsEmpty())
        return;
    // The walk uses a copy of the pointers, so an attachment's Update must not delete another
    // member; its pointer would still be waiting in the copy.
    std::vector<Kelto_PhysicalObject_Attachment*> apxMembers;
    m_xAllAttachments.GetMembers(apxMembers);
    for (Kelto_PhysicalObject_Attachment* pxAttachment : apxMembers)
        pxAttachment->Update();
}

// Compares blueprint pointers, not hashes. If several attachments share the blueprint, the result
// is the first in bin order, which need not be the oldest.
Kelto_PhysicalObject_Attachment*
Kelto_PhysicalObject_AttachmentManager::FindAttachmentMadeFrom(const Kelto_Blueprint* pxBlueprint) const
{
    if (!pxBlueprint)
        return nullptr;
    std::vector<Kelto_PhysicalObject_Attachment*> apxMembers;
    m_xAllAttachments.GetMembers(apxMembers);
    for (Kelto_PhysicalObject_Attachment* pxAttachment : apxMembers)
        if (pxAttachment->GetBlueprint() == pxBlueprint)
            return pxAttachment;
    return nullptr;
}

bool Kelto_PhysicalObject_AttachmentManager::IsAttachmentAttached(u32 uID) const
{
    Kelto_PhysicalObject_Attachment* pxAttachment = FindAttachment(uID);
    return pxAttachment && pxAttachment->IsAttached();
}

u32 Kelto_PhysicalObject_AttachmentManager::GetAttachmentMarker(u32 uID) const
{
    Kelto_PhysicalObject_Attachment* pxAttachment = FindAttachment(uID);
    return pxAttachment ? pxAttachment->GetMarker() : 0;
}

const Kelto_Blueprint* Kelto_PhysicalObject_AttachmentManager::GetAttachmentBlueprint(u32 uID) const
{
    Kelto_PhysicalObject_Attachment* pxAttachment = FindAttachment(uID);
    return pxAttachment ? pxAttachment->GetBlueprint() : nullptr;
}

Kelto_PhysicalObject_AnimationAttachment* Kelto_PhysicalObject_AttachmentManager::GetAttachmentObject(u32 uID) const
{
    Kelto_PhysicalObject_Attachment* pxAttachment = FindAttachment(uID);
    return pxAttachment ? pxAttachment->GetAnimationAttachment() : nullptr;
}

// The one path by which the manager deletes an attachment. The bookkeeping runs first because it
// reads the ID from the object and compares its pointer.
void Kelto_PhysicalObject_AttachmentManager::DestroyAttachment(Kelto_PhysicalObject_Attachment* pxAttachment)
{
    OnAttachmentDestroyed(pxAttachment);
    delete pxAttachment;
}

// Removes every reference the manager's tables hold to this attachment and deletes any group it
// leaves empty. A group that TakeGroup has already taken out of the table is not visited.
void Kelto_PhysicalObject_AttachmentManager::OnAttachmentDestroyed(Kelto_PhysicalObject_Attachment* pxAttachment)
{
    const u32 uID = pxAttachment->GetID();
    for (auto& rapxBin : m_aapxGroupBins)
    {
        for (u32 u = 0; u < rapxBin.size();)
        {
            Kelto_PhysicalObject_AttachmentGroup* pxGroup = rapxBin[u];
            // The pointer is compared as well as the ID, so a different attachment under the same
            // ID would be left alone. Remove runs only after that match, and the group is deleted
            // only if this was its last member.
            if (pxGroup->Find(uID) == pxAttachment && pxGroup->Remove(uID) && pxGroup->IsEmpty())
            {
                rapxBin.erase(rapxBin.begin() + u);
                delete pxGroup;
                // The index stays put after an erase because the next group has moved into its
                // place. If index 1 of three groups is erased, the former index 2 is now at 1 and
                // would be skipped by an increment.
                continue;
            }
            ++u;
        }
    }
    if (m_xAllAttachments.Find(uID) == pxAttachment)
        m_xAllAttachments.Remove(uID);
}

bool Kelto_PhysicalObject_AttachmentManager::RemoveAttachment(u32 uID)
{
    Kelto_PhysicalObject_Attachment* pxAttachment = FindAttachment(uID);
    if (!pxAttachment)
        return false;
    // Detaching before deletion matters most for skin elements: their effect is a flag on the
    // owner's animation, and this is what switches it off.
    pxAttachment->Detach();
    DestroyAttachment(pxAttachment);
    return true;
}

// Turns a shown attachment into a world entity where possible, then removes it either way. A
// hidden attachment spawns nothing, and on a client the attachment simply goes; both return
// GUID_NONE.
u32 Kelto_PhysicalObject_AttachmentManager::DetachAttachment(u32 uID, const Kelto_Vector_3& xVelocity)
{
    Kelto_PhysicalObject_Attachment* pxAttachment = FindAttachment(uID);
    if (!pxAttachment)
        return GUID_NONE;
    const u32 uGuid = pxAttachment->IsAttached() ? pxAttachment->DetachToWorld(xVelocity) : GUID_NONE;
    RemoveAttachment(uID);
    return uGuid;
}

// The attachment keeps its ID, marker, parent and groups while hidden, so it can be shown again
// without being rebuilt.
void Kelto_PhysicalObject_AttachmentManager::HideAttachment(u32 uID)
{
    if (Kelto_PhysicalObject_Attachment* pxAttachment = FindAttachment(uID))
        pxAttachment->Detach();
}

void Kelto_PhysicalObject_AttachmentManager::UnhideAttachment(u32 uID)
{
    if (Kelto_PhysicalObject_Attachment* pxAttachment = FindAttachment(uID))
        pxAttachment->Attach(0);
}

void Kelto_PhysicalObject_AttachmentManager::SetAttachmentState(u32 uID, u32 uValue, u32 uIndex)
{
    if (Kelto_PhysicalObject_Attachment* pxAttachment = FindAttachment(uID))
        pxAttachment->SetState(uValue, uIndex);
}

bool Kelto_PhysicalObject_AttachmentManager::SetAttachmentMarker(u32 uID, u32 uMarker)
{
    Kelto_PhysicalObject_Attachment* pxAttachment = FindAttachment(uID);
    if (!pxAttachment)
        return false;
    // An unchanged marker returns before SetMarker, so the link is not broken and remade. It also
    // means that this call does not show a hidden attachment when given the marker it already has.
    if (pxAttachment->GetMarker() == uMarker)
        return true;
    return pxAttachment->SetMarker(uMarker);
}

// The list is kept sorted by attachment ID, which allows a binary search; the zero in the search
// pair is ignored by the comparison. With IDs 3, 7 and 9 stored, a search for 8 stops at 9, and
// the check on the ID turns that into GUID_NONE.
u32 Kelto_PhysicalObject_AttachmentManager::GetDetachedEntityGUID(u32 uID) const
{
    auto it = std::lower_bound(m_axDetachedEntities.begin(), m_axDetachedEntities.end(), std::make_pair(uID, 0u),
                               [](const std::pair<u32, u32>& a, const std::pair<u32, u32>& b) { return a.first < b.first; });
    return it != m_axDetachedEntities.end() && it->first == uID ? it->second : GUID_NONE;
}

// Inserts at the position the search returns, which keeps the list sorted for the other lookups.
// An ID already present keeps its first GUID; DropDetachedEntity has to clear it before another
// can be stored.
void Kelto_PhysicalObject_AttachmentManager::RecordDetachedEntity(u32 uID, u32 uGuid)
{
    if (uGuid == GUID_NONE)
        return;
    auto it = std::lower_bound(m_axDetachedEntities.begin(), m_axDetachedEntities.end(), std::make_pair(uID, 0u),
                               [](const std::pair<u32, u32>& a, const std::pair<u32, u32>& b) { return a.first < b.first; });
    if (it != m_axDetachedEntities.end() && it->first == uID)
        return;
    if (m_axDetachedEntities.size() == m_axDetachedEntities.capacity())
    {
        // Reserving moves the storage and invalidates the iterator, so the position is kept as an
        // offset and turned back into an iterator. The requested capacity is 5 for an empty list
        // and doubles after that, for example from 5 to 10.
        const size_t uOffset = static_cast<size_t>(it - m_axDetachedEntities.begin());
        m_axDetachedEntities.reserve(m_axDetachedEntities.capacity() ? m_axDetachedEntities.capacity() * 2 : 5);
        it = m_axDetachedEntities.begin() + static_cast<std::ptrdiff_t>(uOffset);
    }
    m_axDetachedEntities.insert(it, std::make_pair(uID, uGuid));
}

void Kelto_PhysicalObject_AttachmentManager::DropDetachedEntity(u32 uID)
{
    auto it = std::lower_bound(m_axDetachedEntities.begin(), m_axDetachedEntities.end(), std::make_pair(uID, 0u),
                               [](const std::pair<u32, u32>& a, const std::pair<u32, u32>& b) { return a.first < b.first; });
    if (it != m_axDetachedEntities.end() && it->first == uID)
        m_axDetachedEntities.erase(it);
}

// Walks a copy because DestroyAttachment takes each member out of the full set. Group members are
// drawn from that set, so the groups still in the table are emptied and deleted along the way.
void Kelto_PhysicalObject_AttachmentManager::RemoveAllAttachments()
{
    std::vector<Kelto_PhysicalObject_Attachment*> apxMembers;
    m_xAllAttachments.GetMembers(apxMembers);
    for (Kelto_PhysicalObject_Attachment* pxAttachment : apxMembers)
    {
        if (pxAttachment->IsAttached())
            pxAttachment->Detach();
        DestroyAttachment(pxAttachment);
    }
}

// Hidden attachments are destroyed without leaving anything in the world. The GUIDs recorded
// during the walk stay in the detached list after the attachments are gone.
void Kelto_PhysicalObject_AttachmentManager::DetachAllAttachments(const Kelto_Vector_3& xVelocity)
{
    std::vector<Kelto_PhysicalObject_Attachment*> apxMembers;
    m_xAllAttachments.GetMembers(apxMembers);
    for (Kelto_PhysicalObject_Attachment* pxAttachment : apxMembers)
    {
        if (pxAttachment->IsAttached())
            pxAttachment->DetachToWorld(xVelocity);
        DestroyAttachment(pxAttachment);
    }
}

void Kelto_PhysicalObject_AttachmentManager::HideAllAttachments()
{
    std::vector<Kelto_PhysicalObject_Attachment*> apxMembers;
    m_xAllAttachments.GetMembers(apxMembers);
    for (Kelto_PhysicalObject_Attachment* pxAttachment : apxMembers)
        if (pxAttachment->IsAttached())
            pxAttachment->Detach();
}

void Kelto_PhysicalObject_AttachmentManager::UnhideAllAttachments()
{
    std::vector<Kelto_PhysicalObject_Attachment*> apxMembers;
    m_xAllAttachments.GetMembers(apxMembers);
    // Attachments already shown are skipped. Argument 0 makes the others return to their stored
    // parent, or to the owner's animation if they have none.
    for (Kelto_PhysicalObject_Attachment* pxAttachment : apxMembers)
        if (!pxAttachment->IsAttached())
            pxAttachment->Attach(0);
}

Kelto_PhysicalObject_AttachmentGroup* Kelto_PhysicalObject_AttachmentManager::FindGroup(u32 uGroup) const
{
    for (Kelto_PhysicalObject_AttachmentGroup* pxGroup : m_aapxGroupBins[uGroup & (NUM_GROUP_BINS - 1)])
        if (pxGroup->GetHash() == uGroup)
            return pxGroup;
    return nullptr;
}

u32 Kelto_PhysicalObject_AttachmentManager::GetNumGroups() const
{
    u32 uCount = 0;
    for (const auto& rapxBin : m_aapxGroupBins)
        uCount += static_cast<u32>(rapxBin.size());
    return uCount;
}

// Unlinks the group from the table and hands ownership to the caller, who must delete it. From
// then on FindGroup no longer sees it, though its members remain in the full set and in their
// other groups.
Kelto_PhysicalObject_AttachmentGroup* Kelto_PhysicalObject_AttachmentManager::TakeGroup(u32 uGroup)
{
    std::vector<Kelto_PhysicalObject_AttachmentGroup*>& rapxBin = m_aapxGroupBins[uGroup & (NUM_GROUP_BINS - 1)];
    for (auto it = rapxBin.begin(); it != rapxBin.end(); ++it)
    {
        if ((*it)->GetHash() == uGroup)
        {
            Kelto_PhysicalObject_AttachmentGroup* pxGroup = *it;
            rapxBin.erase(it);
            return pxGroup;
        }
    }
    return nullptr;
}

// The group is created on first use. The attachment is checked before that, so an unknown ID
// cannot leave an empty group in the table. Adding a member twice changes nothing and still
// returns true.
bool Kelto_PhysicalObject_AttachmentManager::AddToGroup(u32 uID, u32 uGroup)
{
    Kelto_PhysicalObject_Attachment* pxAttachment = FindAttachment(uID);
    if (!pxAttachment)
        return false;
    Kelto_PhysicalObject_AttachmentGroup* pxGroup = FindGroup(uGroup);
    if (!pxGroup)
    {
        pxGroup = KELTO_NEW Kelto_PhysicalObject_AttachmentGroup(uGroup);
        std::vector<Kelto_PhysicalObject_AttachmentGroup*>& rapxBin = m_aapxGroupBins[uGroup & (NUM_GROUP_BINS - 1)];
        rapxBin.insert(rapxBin.begin(), pxGroup);
    }
    pxGroup->Add(pxAttachment);
    return true;
}

// Takes the attachment out of the group but leaves it alive and attached. True is returned only
// when the group became empty and was deleted; if other members remain the result is false.
bool Kelto_PhysicalObject_AttachmentManager::RemoveFromGroup(u32 uID, u32 uGroup)
{
    Kelto_PhysicalObject_AttachmentGroup* pxGroup = FindGroup(uGroup);
    if (!FindAttachment(uID) || !pxGroup)
        return false;
    pxGroup->Remove(uID);
    if (!pxGroup->IsEmpty())
        return false;
    delete TakeGroup(uGroup);
    return true;
}

// The group forms below take the group out of the table before deleting its
// members, so destroying a member cannot delete the group under the walk; the
// group itself is deleted once, at the end.

bool Kelto_PhysicalObject_AttachmentManager::RemoveGroup(u32 uGroup)
{
    Kelto_PhysicalObject_AttachmentGroup* pxGroup = TakeGroup(uGroup);
    if (!pxGroup)
        return false;
    std::vector<Kelto_PhysicalObject_Attachment*> apxMembers;
    pxGroup->GetMembers(apxMembers);
    for (Kelto_PhysicalObject_Attachment* pxAttachment : apxMembers)
    {
        if (pxAttachment->IsAttached())
            pxAttachment->Detach();
        // This removes the member from its other groups and the full set, but not from the group
        // in hand. That group then holds pointers to deleted attachments, so only the copied list
        // may be used until it is deleted.
        DestroyAttachment(pxAttachment);
    }
    delete pxGroup;
    return true;
}

// Works like RemoveGroup, except that shown members are asked to enter the world with the given
// velocity. Hidden members are just destroyed, and true means that the group existed, not that
// anything was spawned.
bool Kelto_PhysicalObject_AttachmentManager::DetachGroup(u32 uGroup, const Kelto_Vector_3& xVelocity)
{
    Kelto_PhysicalObject_AttachmentGroup* pxGroup = TakeGroup(uGroup);
    if (!pxGroup)
        return false;
    std::vector<Kelto_PhysicalObject_Attachment*> apxMembers;
    pxGroup->GetMembers(apxMembers);
    for (Kelto_PhysicalObject_Attachment* pxAttachment : apxMembers)
    {
        if (pxAttachment->IsAttached())
            pxAttachment->DetachToWorld(xVelocity);
        DestroyAttachment(pxAttachment);
    }
    delete pxGroup;
    return true;
}

// The group and its membership are left intact, so UnhideGroup can reach the same members
// afterwards.
void Kelto_PhysicalObject_AttachmentManager::HideGroup(u32 uGroup)
{
    Kelto_PhysicalObject_AttachmentGroup* pxGroup = FindGroup(uGroup);
    if (!pxGroup)
        return;
    std::vector<Kelto_PhysicalObject_Attachment*> apxMembers;
    pxGroup->GetMembers(apxMembers);
    for (Kelto_PhysicalObject_Attachment* pxAttachment : apxMembers)
        if (pxAttachment->IsAttached())
            pxAttachment->Detach();
}

void Kelto_PhysicalObject_AttachmentManager::UnhideGroup(u32 uGroup)
{
    Kelto_PhysicalObject_AttachmentGroup* pxGroup = FindGroup(uGroup);
    if (!pxGroup)
        return;
    std::vector<Kelto_PhysicalObject_Attachment*> apxMembers;
    pxGroup->GetMembers(apxMembers);
    for (Kelto_PhysicalObject_Attachment* pxAttachment : apxMembers)
        if (!pxAttachment->IsAttached())
            pxAttachment->Attach(0);
}

// One value goes to every member, and each kind reads it in its own way: a container stores it in
// the given input, while a skin uses it as a blueprint key and ignores the index.
void Kelto_PhysicalObject_AttachmentManager::SetGroupState(u32 uGroup, u32 uValue, u32 uIndex)
{
    Kelto_PhysicalObject_AttachmentGroup* pxGroup = FindGroup(uGroup);
    if (!pxGroup)
        return;
    std::vector<Kelto_PhysicalObject_Attachment*> apxMembers;
    pxGroup->GetMembers(apxMembers);
    for (Kelto_PhysicalObject_Attachment* pxAttachment : apxMembers)
        pxAttachment->SetState(uValue, uIndex);
}

// Each member's own marker is passed back in, so only the parent changes, but the members are
// still relinked to reach the new parent. Members that were hidden are linked by this as well.
// Parent 0 sends them back to the owner's animation.
void Kelto_PhysicalObject_AttachmentManager::SetGroupParent(u32 uGroup, u32 uParentAttachmentID)
{
    Kelto_PhysicalObject_AttachmentGroup* pxGroup = FindGroup(uGroup);
    if (!pxGroup)
        return;
    std::vector<Kelto_PhysicalObject_Attachment*> apxMembers;
    pxGroup->GetMembers(apxMembers);
    for (Kelto_PhysicalObject_Attachment* pxAttachment : apxMembers)
        pxAttachment->SetParentAndMarker(pxAttachment->GetMarker(), uParentAttachmentID);
}

// Rebuilds the group's members on another object and destroys the ones here. The copies are made
// afresh from blueprints and keep only the ID, marker and group, so container inputs restart at
// their initial values. The originals are destroyed even when the target has no manager or a copy
// could not be made.
bool Kelto_PhysicalObject_AttachmentManager::TransferGroup(u32 uGroup, Kelto_ClientEntity_PhysicalObject* pxTarget,
                                                           bool bShowAll)
{
    Kelto_PhysicalObject_AttachmentGroup* pxGroup = TakeGroup(uGroup);
    if (!pxGroup)
        return false;
    Kelto_PhysicalObject_AttachmentManager* pxTargetManager = pxTarget ? pxTarget->FindAttachmentManager() : nullptr;
    std::vector<Kelto_PhysicalObject_Attachment*> apxMembers;
    pxGroup->GetMembers(apxMembers);
    for (Kelto_PhysicalObject_Attachment* pxAttachment : apxMembers)
    {
        // Read before anything is changed, because it decides both whether the copy is to be
        // hidden and whether the original needs detaching.
        const bool bAttached = pxAttachment->IsAttached();
        if (pxTargetManager && pxTargetManager != this)
        {
            const u32 uID = pxAttachment->GetID();
            const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(ATTACHMENTS_TYPE_HASH, uID);
            if (pxTargetManager->CreateAttachment(pxBlueprint, uID, pxAttachment->GetMarker(), 0) != 0)
            {
                // The new attachment has joined only the groups its blueprint lists, so the
                // transferred group is added explicitly. If the blueprint lists it too, this
                // second add has no effect.
                pxTargetManager->AddToGroup(uID, uGroup);
                // CreateAttachment tries to link what it makes, so a member that was hidden has to
                // be hidden again. With bShowAll set this step is left out and formerly hidden
                // members appear on the target.
                if (!bAttached && !bShowAll)
                    pxTargetManager->HideAttachment(uID);
            }
        }
        if (bAttached)
            pxAttachment->Detach();
        DestroyAttachment(pxAttachment);
    }
    delete pxGroup;
    return true;
}
