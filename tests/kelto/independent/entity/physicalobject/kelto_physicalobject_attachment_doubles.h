/*
 * Stands behind the attachment manager so that tests can see what it created, linked and deleted,
 * and in which order. While a SystemsDouble lives, the manager is pointed at it; it hands out a
 * CarrierDouble for a visual and an OwnedAnimation for a skin. An animation and its carrier point
 * at each other and report to one SystemsLog, which is how an animation deleted before its carrier
 * is noticed. The free functions at the end build the blueprints and message payloads that tests
 * feed in.
 */
#ifndef KELTO_PHYSICALOBJECT_ATTACHMENT_DOUBLES_H
#define KELTO_PHYSICALOBJECT_ATTACHMENT_DOUBLES_H

// Doubles of the animation and container systems as attachments and pickups
// see them, an animation with a set of markers, and "Attachments" and
// "Pickups" blueprints built in place.

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"

namespace kelto_attachment_test
{
inline u32 H(const char* szName) { return Kelto_GetHashID(szName); }

class CarrierDouble;

// An animation with markers; it records skin and element changes.
class AnimationDouble : public Kelto_PhysicalObject_Skin
{
public:
    bool HasAnimation() const override { return true; }
    u32 GetAnimID() const override { return 0; }
    f32 GetAnimEndTime() const override { return 0.0f; }
    void SetAnimEndTime(f32) override {}
    // The index wraps at the three slots: index 4 writes slot 1.
    void SetSkin(u32 uIndex, u32 uSkinID) override { m_auSkins[uIndex % 3] = uSkinID; }
    void SetAnimation(u32, s32, f32) override {}
    void Play(u32, s32, f32, f32, f32) override {}
    void PlaySimple(u32, s32, f32) override {}
    void SetOwnerGuid(u32) override {}
    void SetTransform(const Kelto_Vector_3&, const Kelto_Matrix_3x3&) override {}
    u32 GetFlags() const override { return 0; }
    void SetFlags(u32) override {}
    void SetTextureAnimSequence(u32) override {}
    void SetTextureAnimSpeed(f32) override {}
    Kelto_PhysicalObject_LinkAttachment* CreateLinkAttachment(bool, u16, const Kelto_Vector_3&) override
    {
        return nullptr;
    }
    bool AttachBoneRelative(Kelto_PhysicalObject_Skin&, const Kelto_Vector_3&, const Kelto_Quat&, u32) override
    {
        return false;
    }
    bool RemoveAttachedAnimation(Kelto_PhysicalObject_Skin&) override { return false; }
    void GetAnimationWorldTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3&) override
    {
        rxPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    }

    std::set<u32> m_xMarkers;
    std::set<s32> m_xElementsOn;
    u32 m_auSkins[3] = {0, 0, 0};
    // The carrier that carries this animation, while it lives.
    CarrierDouble* m_pxCarrier = nullptr;
};

struct SystemsLog
{
    // Counts calls to Link, including those that fail because the marker is absent.
    u32 uLinks = 0;
    u32 uUnlinks = 0;
    // Constructors raise the two alive counts and destructors lower them, so zero at the end of a
    // test means that nothing was left undeleted.
    u32 uCarriersAlive = 0;
    u32 uAnimationsAlive = 0;
    // Set when an animation was deleted while a carrier still held it linked.
    bool bAnimationDeletedUnderLink = false;
};

// The carrier of one attachment's visual.
class CarrierDouble : public Kelto_PhysicalObject_AnimationAttachment
{
public:
    CarrierDouble(SystemsLog* pxLog, AnimationDouble* pxChild, bool bContainer)
        : m_pxLog(pxLog), m_pxChild(pxChild), m_bContainer(bContainer)
    {
        ++pxLog->uCarriersAlive;
    }
    ~CarrierDouble() override
    {
        --m_pxLog->uCarriersAlive;
        // This reads the child, so the animation must still exist when its carrier is deleted. The
        // back pointer is cleared only if it still names this carrier.
        if (m_pxChild && m_pxChild->m_pxCarrier == this)
            m_pxChild->m_pxCarrier = nullptr;
    }
    void SetID(u32 uID) override { m_uID = uID; }
    bool Link(Kelto_PhysicalObject_Skin& rxTarget, u32 uMarker) override
    {
        ++m_pxLog->uLinks;
        // The casts from Kelto_PhysicalObject_Skin hold only if the skin passed in is an
        // AnimationDouble; nothing checks this at run time.
        AnimationDouble* pxTarget = static_cast<AnimationDouble*>(&rxTarget);
        m_bLinked = pxTarget->m_xMarkers.count(uMarker) != 0;
        // A failed link drops the earlier target as well, so m_pxTarget is set exactly when
        // m_bLinked is true.
        m_pxTarget = m_bLinked ? pxTarget : nullptr;
        return m_bLinked;
    }
    void Unlink() override
    {
        ++m_pxLog->uUnlinks;
        m_bLinked = false;
        m_pxTarget = nullptr;
    }
    bool IsLinked() const override { return m_bLinked; }
    bool IsLineTested() const override { return m_bLineTested; }
    void SetLineTested(bool b) override { m_bLineTested = b; }
    Kelto_PhysicalObject_Skin* GetChildAnimation() override { return m_pxChild; }
    bool GetInputState(Kelto_PhysicalObject_InputState& rxState) const override
    {
        // Only container carriers have inputs. For an animation's carrier the answer is false and
        // rxState stays untouched.
        if (!m_bContainer)
            return false;
        rxState = m_xState;
        return true;
    }
    void SetInputState(const Kelto_PhysicalObject_InputState& xState) override
    {
        m_xState = xState;
        // Counts changes made after creation: CreateContainerInstanceAttachment writes the first
        // state straight into m_xState, which does not count.
        ++m_uRebuilds;
    }
    void SetPhysicsDisabled(bool b) override { m_bPhysicsDisabled = b; }

    SystemsLog* m_pxLog;
    // Null for a container, which has no child animation. The carrier does not delete the child.
    AnimationDouble* m_pxChild;
    AnimationDouble* m_pxTarget = nullptr;
    bool m_bContainer;
    u32 m_uID = 0;
    bool m_bLinked = false;
    bool m_bLineTested = false;
    bool m_bPhysicsDisabled = false;
    u32 m_uRebuilds = 0;
    Kelto_PhysicalObject_InputState m_xState;
};

class OwnedAnimation : public AnimationDouble
{
public:
    explicit OwnedAnimation(SystemsLog* pxLog, u32 uSkin) : m_pxLog(pxLog)
    {
        m_auSkins[0] = uSkin;
        ++pxLog->uAnimationsAlive;
    }
    ~OwnedAnimation() override
    {
        --m_pxLog->uAnimationsAlive;
        // m_pxCarrier is non-null only while the carrier lives, because the carrier's destructor
        // clears it. A carrier that is alive but already unlinked does not set the flag.
        if (m_pxCarrier && m_pxCarrier->IsLinked())
            m_pxLog->bAnimationDeletedUnderLink = true;
    }
    SystemsLog* m_pxLog;
};

struct CreatedContainer
{
    u32 uContainer;
    Kelto_PhysicalObject_InputState xState;
    Kelto_Vector_3 xPosition;
    Kelto_Vector_3 xVelocity;
    bool bWoken = false;
    // Stays -2 until SetContainerNoCollisionHandle is called for this container.
    s32 iNoCollision = -2;
};

class SystemsDouble : public Kelto_PhysicalObject_AttachmentSystems
{
public:
    SystemsDouble() { Kelto_PhysicalObject_AttachmentManager::SetSystems(this); }
    // Clears the static registration, so the manager is not left pointing at a destroyed double.
    ~SystemsDouble() override { Kelto_PhysicalObject_AttachmentManager::SetSystems(nullptr); }

    Kelto_PhysicalObject_AnimationAttachment*
    CreateContainerInstanceAttachment(u32 uContainer, const Kelto_PhysicalObject_InputState& xState, u32) override
    {
        // One entry per call, so the list shows both which container was chosen and how often one
        // was asked for.
        m_auContainersShown.push_back(uContainer);
        CarrierDouble* pxCarrier = KELTO_NEW CarrierDouble(&m_xLog, nullptr, true);
        pxCarrier->m_xState = xState;
        m_apxCarriers.push_back(pxCarrier);
        return pxCarrier;
    }
    Kelto_PhysicalObject_Skin* CreateAnimation(u32 uSkin) override
    {
        // Only the newest animation is kept, and the pointer is not cleared when that animation is
        // deleted, so use it only while its attachment exists.
        m_pxLastAnimation = KELTO_NEW OwnedAnimation(&m_xLog, uSkin);
        return m_pxLastAnimation;
    }
    Kelto_PhysicalObject_AnimationAttachment* CreateAnimationAttachment(Kelto_PhysicalObject_Skin& rxAnimation) override
    {
        CarrierDouble* pxCarrier = KELTO_NEW CarrierDouble(&m_xLog, static_cast<AnimationDouble*>(&rxAnimation), false);
        // Without this back pointer ~OwnedAnimation could not tell whether a carrier still holds
        // it.
        static_cast<AnimationDouble*>(&rxAnimation)->m_pxCarrier = pxCarrier;
        m_apxCarriers.push_back(pxCarrier);
        return pxCarrier;
    }
    void SetSkinElementEnabled(Kelto_PhysicalObject_Skin& rxAnimation, s32 iElement, bool bEnabled) override
    {
        AnimationDouble& rx = static_cast<AnimationDouble&>(rxAnimation);
        if (bEnabled)
            rx.m_xElementsOn.insert(iElement);
        else
            rx.m_xElementsOn.erase(iElement);
    }
    bool IsSkinElementEnabled(Kelto_PhysicalObject_Skin& rxAnimation, s32 iElement) override
    {
        return static_cast<AnimationDouble&>(rxAnimation).m_xElementsOn.count(iElement) != 0;
    }
    u32 GetFirstSkin(Kelto_PhysicalObject_Skin& rxAnimation) override
    {
        return static_cast<AnimationDouble&>(rxAnimation).m_auSkins[0];
    }
    bool GetMarkerPointTransform(Kelto_PhysicalObject_Skin& rxAnimation, u32 uMarker, Kelto_Vector_3& rxPosition,
                                 Kelto_Quat& rxOrientation) override
    {
        if (!static_cast<AnimationDouble&>(rxAnimation).m_xMarkers.count(uMarker))
            return false;
        // The point is the same for any marker present, so a test can compare a detached
        // container's position with (1, 2, 3).
        rxPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
        rxOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        return true;
    }
    u32 CreateServerContainer(u32 uContainer, const Kelto_PhysicalObject_InputState& xState,
                              const Kelto_Vector_3& xPosition, const Kelto_Quat&, const Kelto_Vector_3& xVelocity) override
    {
        // The guid handed out gives the index of the record: the first container gets 70000 and
        // index 0, the second 70001 and index 1. The setters below subtract FIRST_GUID to get
        // back, and at() throws for a guid with no record.
        m_axCreated.push_back(CreatedContainer{uContainer, xState, xPosition, xVelocity});
        return m_uNextGuid++;
    }
    void WakeContainerParts(u32 uGuid) override { m_axCreated.at(uGuid - FIRST_GUID).bWoken = true; }
    void SetContainerNoCollisionHandle(u32 uGuid, s32 iHandle) override
    {
        m_axCreated.at(uGuid - FIRST_GUID).iNoCollision = iHandle;
    }

    CarrierDouble* Carrier(Kelto_PhysicalObject_AnimationAttachment* px) { return static_cast<CarrierDouble*>(px); }

    static constexpr u32 FIRST_GUID = 70000;
    SystemsLog m_xLog;
    std::vector<u32> m_auContainersShown;
    std::vector<CarrierDouble*> m_apxCarriers;
    std::vector<CreatedContainer> m_axCreated;
    OwnedAnimation* m_pxLastAnimation = nullptr;
    u32 m_uNextGuid = FIRST_GUID;
};

// One parameter of a blueprint built in place.
struct Param
{
    static Param Hash(const char* sz, u32 u) { return Param{H(sz), 'h', u, 0, 0.0f}; }
    static Param HashKey(u32 uKey, u32 u) { return Param{uKey, 'h', u, 0, 0.0f}; }
    static Param Int(const char* sz, s32 i) { return Param{H(sz), 'i', 0, i, 0.0f}; }
    static Param Float(const char* sz, f32 f) { return Param{H(sz), 'f', 0, 0, f}; }
    static Param FloatKey(u32 uKey, f32 f) { return Param{uKey, 'f', 0, 0, f}; }
    // The bool travels in u as 1 or 0, and AddBlueprint turns it back with x.u != 0.
    static Param BoolKey(u32 uKey, bool b) { return Param{uKey, 'b', b ? 1u : 0u, 0, 0.0f}; }
    u32 uKey;
    // 'h', 'i' and 'b' select hash, int and bool; AddBlueprint takes anything else as a float.
    char cType;
    u32 u;
    s32 i;
    f32 f;
};

inline Kelto_Blueprint* AddBlueprint(u32 uType, u32 uHash, const std::vector<Param>& axParams)
{
    // The system's own type of that hash: a pointer kept from an earlier test can name a type a reset freed
    // and another test made again.
    Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::FindType(uType);
    if (!pxType)
        pxType = Kelto_Blueprint_System::CreateType(uType, 64);
    Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
    pxBlueprint->SetHashes(uHash, 0);
    // Asks for room for one parameter more than axParams holds. The container list test adds one
    // to a finished blueprint.
    pxBlueprint->GetParameterTable().Preallocate(static_cast<u32>(axParams.size()) + 1);
    for (const Param& x : axParams)
    {
        Kelto_Blueprint_Parameter xRecord;
        xRecord.m_uHashID = x.uKey;
        if (x.cType == 'h')
            xRecord.m_xValue.SetHash(x.u);
        else if (x.cType == 'i')
            xRecord.m_xValue.SetInt(x.i);
        else if (x.cType == 'b')
            xRecord.m_xValue.SetBool(x.u != 0);
        else
            xRecord.m_xValue.SetFloat(x.f);
        pxBlueprint->GetParameterTable().Add(xRecord);
    }
    // Filed under the same hash that SetHashes was given, so GetBlueprint with this type and hash
    // finds it.
    pxType->GetBlueprints().Insert(uHash, pxBlueprint);
    return pxBlueprint;
}

// Packs words in host byte order as a message payload: {1, 2} gives 8 bytes, with the second word
// starting at byte 4. An empty list gives an empty vector.
inline std::vector<u8> Words(std::initializer_list<u32> auWords)
{
    std::vector<u8> auc(auWords.size() * 4);
    u32 u = 0;
    for (u32 uWord : auWords)
        std::memcpy(&auc[4 * u++], &uWord, 4);
    return auc;
}
} // namespace kelto_attachment_test

#endif
