#ifndef KELTO_PHYSICALOBJECT_ATTACHMENTMANAGER_H
#define KELTO_PHYSICALOBJECT_ATTACHMENTMANAGER_H

// The attachments of one client physical object: container instances and
// skins hung on marker points of the owner's animation, and skin elements of
// that animation switched on and off. Data authors describe them in
// "Attachments" blueprints; gameplay code and the attachment messages
// (123-128) create, hide, change, detach and remove them, one at a time or by
// named group. Main thread only.
//
// The visuals belong to the animation and container systems, reached through
// Kelto_PhysicalObject_AttachmentSystems; with none installed an attachment is
// registered but carries nothing and never links.

#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

class Kelto_Blueprint;
class Kelto_Message;
class Kelto_ClientEntity_PhysicalObject;
class Kelto_PhysicalObject_Skin;
class Kelto_PhysicalObject_AttachmentManager;

// The inputs of a container instance (at most eight values).
class Kelto_PhysicalObject_InputState
{
public:
    static constexpr u32 MAX_INPUTS = 8;

    Kelto_PhysicalObject_InputState() : m_uNumInputs(0), m_auInputs{} {}
    u32 GetNumInputs() const { return m_uNumInputs; }
    // Clamped to MAX_INPUTS.
    void SetNumInputs(u32 uNumInputs) { m_uNumInputs = uNumInputs > MAX_INPUTS ? MAX_INPUTS : uNumInputs; }
    u32 GetInput(u32 uIndex) const { return uIndex < m_uNumInputs ? m_auInputs[uIndex] : 0; }
    void SetInput(u32 uIndex, u32 uValue)
    {
        if (uIndex < m_uNumInputs)
            m_auInputs[uIndex] = uValue;
    }

private:
    u32 m_uNumInputs;
    u32 m_auInputs[MAX_INPUTS];
};

// The object that carries an attachment's visual on a marker of a parent
// animation. It never deletes itself when linking fails.
class Kelto_PhysicalObject_AnimationAttachment
{
public:
    virtual ~Kelto_PhysicalObject_AnimationAttachment() {}
    virtual void SetID(u32 uID) = 0;
    // Links to the marker, searched on the target's skins and then on its attachments.
    virtual bool Link(Kelto_PhysicalObject_Skin& rxTarget, u32 uMarker) = 0;
    virtual void Unlink() = 0;
    virtual bool IsLinked() const = 0;
    // Whether the parent animation's line tests test this attachment too.
    virtual bool IsLineTested() const = 0;
    virtual void SetLineTested(bool bLineTested) = 0;
    // The animation it carries, null for none.
    virtual Kelto_PhysicalObject_Skin* GetChildAnimation() = 0;
    // Container instances only: the current inputs (false for other kinds), new
    // inputs (the instance is rebuilt for them), and disabled physical parts.
    virtual bool GetInputState(Kelto_PhysicalObject_InputState&) const { return false; }
    virtual void SetInputState(const Kelto_PhysicalObject_InputState&) {}
    virtual void SetPhysicsDisabled(bool) {}
};

// What attachments ask of the animation and container systems.
class Kelto_PhysicalObject_AttachmentSystems
{
public:
    virtual ~Kelto_PhysicalObject_AttachmentSystems() {}
    // A container-instance attachment owned by the caller, null when it cannot be made.
    virtual Kelto_PhysicalObject_AnimationAttachment*
    CreateContainerInstanceAttachment(u32 uContainer, const Kelto_PhysicalObject_InputState& xState,
                                      u32 uOwnerGuid) = 0;
    // An animation made from a skin, owned by the caller.
    virtual Kelto_PhysicalObject_Skin* CreateAnimation(u32 uSkin) = 0;
    // An attachment carrying the animation, without owning it.
    virtual Kelto_PhysicalObject_AnimationAttachment* CreateAnimationAttachment(Kelto_PhysicalObject_Skin& rxAnimation) = 0;
    virtual void SetSkinElementEnabled(Kelto_PhysicalObject_Skin& rxAnimation, s32 iElement, bool bEnabled) = 0;
    virtual bool IsSkinElementEnabled(Kelto_PhysicalObject_Skin& rxAnimation, s32 iElement) = 0;
    // Skin slot 0 of an animation, 0 for none.
    virtual u32 GetFirstSkin(Kelto_PhysicalObject_Skin& rxAnimation) = 0;
    // The world transform of a marker, the animation's own skins searched first.
    virtual bool GetMarkerPointTransform(Kelto_PhysicalObject_Skin& rxAnimation, u32 uMarker,
                                         Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation) = 0;
    // A free server container entity; its GUID, or 999 when it cannot be made. The engine's
    // container entity made in its placement form, the fall's speed its initial velocity.
    virtual u32 CreateServerContainer(u32 uContainer, const Kelto_PhysicalObject_InputState& xState,
                                      const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation,
                                      const Kelto_Vector_3& xVelocity);
    virtual void WakeContainerParts(u32 uContainerGuid) = 0;
    virtual void SetContainerNoCollisionHandle(u32 uContainerGuid, s32 iPhysicsObjectHandle) = 0;
};

class Kelto_PhysicalObject_Attachment
{
public:
    Kelto_PhysicalObject_Attachment(u32 uID, const Kelto_Blueprint* pxBlueprint,
                                    Kelto_PhysicalObject_AttachmentManager* pxManager);
    virtual ~Kelto_PhysicalObject_Attachment();
    Kelto_PhysicalObject_Attachment(const Kelto_PhysicalObject_Attachment&) = delete;
    Kelto_PhysicalObject_Attachment& operator=(const Kelto_PhysicalObject_Attachment&) = delete;

    virtual void Update() {}
    virtual bool Attach(u32 uParentAttachmentID);
    virtual void Detach();
    virtual void SetState(u32, u32) {}
    // The GUID of the free entity made in the attachment's place; 0 when the
    // kind makes none, 999 when it could not.
    virtual u32 DetachToWorld(const Kelto_Vector_3&) { return 0; }
    virtual bool IsAttached();
    virtual bool IsLineTested();
    virtual void SetPhysicsActive(bool) {}
    virtual void SetLineTested(bool bLineTested);
    virtual bool SetParentAndMarker(u32 uMarker, u32 uParentAttachmentID);
    virtual bool SetMarker(u32 uMarker);

    u32 GetID() const { return m_uID; }
    u32 GetMarker() const { return m_uMarker; }
    u32 GetParentAttachmentID() const { return m_uParentAttachmentID; }
    const Kelto_Blueprint* GetBlueprint() const { return m_pxBlueprint; }
    u32 GetBlueprintHash() const;
    Kelto_PhysicalObject_AnimationAttachment* GetAnimationAttachment() const { return m_pxAnimationAttachment; }
    Kelto_PhysicalObject_AttachmentManager* GetManager() const { return m_pxManager; }
    bool operator==(const Kelto_PhysicalObject_Attachment& xOther) const
    {
        return m_uID == xOther.m_uID && m_pxManager == xOther.m_pxManager;
    }

protected:
    // The animation the attachment hangs on: the child animation of its parent
    // attachment when it has one, else the owner's; null for none.
    Kelto_PhysicalObject_Skin* FindTargetAnimation(u32 uParentAttachmentID);
    void SetAnimationAttachment(Kelto_PhysicalObject_AnimationAttachment* pxAttachment);
    // Unlinks and deletes the animation attachment.
    void DeleteAnimationAttachment();

    u32 m_uID;
    const Kelto_Blueprint* m_pxBlueprint;
    u32 m_uMarker;
    u32 m_uParentAttachmentID;
    Kelto_PhysicalObject_AttachmentManager* m_pxManager;
    Kelto_PhysicalObject_AnimationAttachment* m_pxAnimationAttachment;
};

class Kelto_PhysicalObject_Attachment_Container : public Kelto_PhysicalObject_Attachment
{
public:
    Kelto_PhysicalObject_Attachment_Container(u32 uID, const Kelto_Blueprint* pxBlueprint,
                                              Kelto_PhysicalObject_AttachmentManager* pxManager);
    void SetState(u32 uValue, u32 uIndex) override;
    u32 DetachToWorld(const Kelto_Vector_3& xVelocity) override;
    void SetPhysicsActive(bool bActive) override;
    u32 GetContainer() const { return m_uContainer; }

private:
    u32 m_uContainer;
};

class Kelto_PhysicalObject_Attachment_Skin : public Kelto_PhysicalObject_Attachment
{
public:
    Kelto_PhysicalObject_Attachment_Skin(u32 uID, const Kelto_Blueprint* pxBlueprint,
                                         Kelto_PhysicalObject_AttachmentManager* pxManager);
    ~Kelto_PhysicalObject_Attachment_Skin() override;
    void SetState(u32 uValue, u32 uIndex) override;
    Kelto_PhysicalObject_Skin* GetAnimation() const { return m_pxAnimation; }

private:
    Kelto_PhysicalObject_Skin* m_pxAnimation;
};

class Kelto_PhysicalObject_Attachment_SkinElement : public Kelto_PhysicalObject_Attachment
{
public:
    Kelto_PhysicalObject_Attachment_SkinElement(u32 uID, const Kelto_Blueprint* pxBlueprint,
                                                Kelto_PhysicalObject_AttachmentManager* pxManager);
    bool Attach(u32 uParentAttachmentID) override;
    void Detach() override;
    bool IsAttached() override;
    bool IsLineTested() override { return false; }
    s32 GetElementID() const { return m_iElementID; }

private:
    s32 m_iElementID;
};

// A set of attachments keyed by ID (16 bins, newest first in each); it owns nothing.
class Kelto_PhysicalObject_AttachmentGroup
{
public:
    static constexpr u32 NUM_BINS = 16;

    explicit Kelto_PhysicalObject_AttachmentGroup(u32 uHash) : m_uHash(uHash), m_uNumMembers(0) {}
    u32 GetHash() const { return m_uHash; }
    u32 GetNumMembers() const { return m_uNumMembers; }
    bool IsEmpty() const { return m_uNumMembers == 0; }
    Kelto_PhysicalObject_Attachment* Find(u32 uID) const;
    // False when an attachment with its ID is a member already.
    bool Add(Kelto_PhysicalObject_Attachment* pxAttachment);
    bool Remove(u32 uID);
    // The members in iteration order (bins in increasing order, each from its head).
    void GetMembers(std::vector<Kelto_PhysicalObject_Attachment*>& rapxOut) const;

private:
    u32 m_uHash;
    u32 m_uNumMembers;
    std::vector<Kelto_PhysicalObject_Attachment*> m_aapxBins[NUM_BINS];
};

class Kelto_PhysicalObject_AttachmentManager
{
public:
    static constexpr u32 ALL_ATTACHMENTS_HASH = 0x4735B36Fu;
    static constexpr u32 ATTACHMENTS_TYPE_HASH = 0xD3F3CBB0u;
    static constexpr u32 NUM_GROUP_BINS = 8;
    static constexpr u32 GUID_NONE = 999;

    explicit Kelto_PhysicalObject_AttachmentManager(Kelto_ClientEntity_PhysicalObject* pxOwner);
    virtual ~Kelto_PhysicalObject_AttachmentManager();
    Kelto_PhysicalObject_AttachmentManager(const Kelto_PhysicalObject_AttachmentManager&) = delete;
    Kelto_PhysicalObject_AttachmentManager& operator=(const Kelto_PhysicalObject_AttachmentManager&) = delete;

    // The animation and container systems; none: attachments carry nothing.
    static void SetSystems(Kelto_PhysicalObject_AttachmentSystems* pxSystems);
    static Kelto_PhysicalObject_AttachmentSystems* GetSystems();
    // Reports of malformed attachment messages (a peer can send them at will).
    static Kelto_ReportLimiter& GetPayloadReportLimiter();
    // The game's dynamic extents (collision key, GUID -> collision description or null), for
    // attachments that need an object's extents; none by default.
    typedef class Kelto_CollisionObject* (*ExtentsHook)(u32 uCollisionKey, u32 uGuid);
    static void SetExtentsHook(ExtentsHook pfnHook);
    static ExtentsHook GetExtentsHook();

    virtual Kelto_PhysicalObject_Attachment* NewAttachment(const Kelto_Blueprint* pxBlueprint, u32 uID);
    virtual u32 CreateAttachment(const Kelto_Blueprint* pxBlueprint, u32 uID, u32 uMarker, u32 uParentAttachmentID);

    bool HandleMessage(Kelto_Message* pxMessage);
    void Update();

    Kelto_PhysicalObject_Attachment* FindAttachment(u32 uID) const { return m_xAllAttachments.Find(uID); }
    bool HasAttachment(u32 uID) const { return FindAttachment(uID) != nullptr; }
    // The first attachment made from that blueprint, in the order the manager keeps them; null when none.
    Kelto_PhysicalObject_Attachment* FindAttachmentMadeFrom(const Kelto_Blueprint* pxBlueprint) const;
    bool IsAttachmentAttached(u32 uID) const;
    u32 GetAttachmentMarker(u32 uID) const;
    const Kelto_Blueprint* GetAttachmentBlueprint(u32 uID) const;
    Kelto_PhysicalObject_AnimationAttachment* GetAttachmentObject(u32 uID) const;
    bool RemoveAttachment(u32 uID);
    u32 DetachAttachment(u32 uID, const Kelto_Vector_3& xVelocity);
    void HideAttachment(u32 uID);
    void UnhideAttachment(u32 uID);
    void SetAttachmentState(u32 uID, u32 uValue, u32 uIndex);
    bool SetAttachmentMarker(u32 uID, u32 uMarker);
    u32 GetDetachedEntityGUID(u32 uID) const;

    void RemoveAllAttachments();
    void DetachAllAttachments(const Kelto_Vector_3& xVelocity);
    void HideAllAttachments();
    void UnhideAllAttachments();

    bool AddToGroup(u32 uID, u32 uGroup);
    bool RemoveFromGroup(u32 uID, u32 uGroup);
    bool RemoveGroup(u32 uGroup);
    bool DetachGroup(u32 uGroup, const Kelto_Vector_3& xVelocity);
    void HideGroup(u32 uGroup);
    void UnhideGroup(u32 uGroup);
    void SetGroupState(u32 uGroup, u32 uValue, u32 uIndex);
    void SetGroupParent(u32 uGroup, u32 uParentAttachmentID);
    bool TransferGroup(u32 uGroup, Kelto_ClientEntity_PhysicalObject* pxTarget, bool bShowAll);

    Kelto_PhysicalObject_AttachmentGroup* FindGroup(u32 uGroup) const;
    u32 GetNumAttachments() const { return m_xAllAttachments.GetNumMembers(); }
    u32 GetNumGroups() const;
    Kelto_ClientEntity_PhysicalObject* GetOwner() const { return m_pxOwner; }
    // The owner's animation, null for none.
    Kelto_PhysicalObject_Skin* GetOwnerAnimation() const;
    // Keeps (ID, GUID) unless the GUID is 999 or the ID is kept already.
    void RecordDetachedEntity(u32 uID, u32 uGuid);

private:
    // Leaves every group, deleting those it empties, then the table of all attachments.
    void OnAttachmentDestroyed(Kelto_PhysicalObject_Attachment* pxAttachment);
    void DestroyAttachment(Kelto_PhysicalObject_Attachment* pxAttachment);
    // Takes the group out of the table; the caller deletes it.
    Kelto_PhysicalObject_AttachmentGroup* TakeGroup(u32 uGroup);
    void DropDetachedEntity(u32 uID);

    Kelto_ClientEntity_PhysicalObject* m_pxOwner;
    Kelto_PhysicalObject_AttachmentGroup m_xAllAttachments;
    std::vector<Kelto_PhysicalObject_AttachmentGroup*> m_aapxGroupBins[NUM_GROUP_BINS];
    // Sorted by ID.
    std::vector<std::pair<u32, u32>> m_axDetachedEntities;
};

#endif
