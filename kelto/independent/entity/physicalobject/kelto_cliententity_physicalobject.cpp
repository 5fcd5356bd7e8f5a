/*
 * Keeps a client copy of a physical object in step with the network and shows it through its skin,
 * effects and sounds. HandleMessage offers a message to the movement system and the attachment
 * manager before decoding it itself, while ApplyClientUpdate takes whole state records. Health,
 * animation and links each keep the time of their last change, so that older data is dropped. A
 * linked object takes its place from its animation. Update runs the per-frame parts, and
 * PreDestructionShutdown must undo the link before the destructor frees the attachment.
 */
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_skinadapter.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_animationattachment_effects.h"
#include "kelto/independent/animation/kelto_moveanimation_animationinstance.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/specialfx/kelto_skybox.h"
#include "kelto/independent/animation/kelto_animsequencecontext.h"
#include "project/vesk/animtemplates/vesk_gs2_animsequencedata_handler.h"

namespace
{
// State shared by the client physical objects of this process. Link reports have a limiter of
// their own, apart from payload and effect reports. The effects pointer is borrowed: nothing here
// deletes it, and it is null until SetEffects is called.
struct ClientPhysicalObjectStatics
{
    Kelto_HashedList<Kelto_ClientEntity_PhysicalObject> xRegistry{6};
    Kelto_ReportLimiter xPayloadReports;
    Kelto_ReportLimiter xLinkReports;
    Kelto_PhysicalObject_Effects* pxEffects = nullptr;
};

ClientPhysicalObjectStatics& S()
{
    // The static is built at the first call, so an object constructed during program start-up
    // already finds a working registry.
    static ClientPhysicalObjectStatics s_x;
    return s_x;
}

// Whether the net message registered for the class leaves the field at uOffset off the wire.
bool IsNeverSent(const Kelto_NetMsg* pxNetMsg, size_t uOffset)
{
    // Without a registered net message the field counts as sent. Thresholds are looked up by
    // offset, so the offset passed in has to be that of the field in the record structure.
    return pxNetMsg && pxNetMsg->GetThresholdType(static_cast<u32>(uOffset)) == Kelto_Threshold_NeverSent;
}

void SetSkinFlag(u32& ruFlags, u32 uBit, bool bSet)
{
    ruFlags = bSet ? (ruFlags | uBit) : (ruFlags & ~uBit);
}

f32 GetF32(const u8* p)
{
    // A payload field can lie at an address that is not aligned for its type, so the bytes are
    // copied instead of read through a cast pointer. They are taken in the machine's own byte
    // order.
    f32 f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}

u32 GetU32(const u8* p)
{
    u32 u;
    std::memcpy(&u, p, sizeof(u));
    return u;
}

// The attachment a client container makes for a marker link, owned by the object. Whatever still
// carries it lets go of it before it is freed.
class ContainerLinkAttachment : public Kelto_PhysicalObject_LinkAttachment
{
public:
    explicit ContainerLinkAttachment(Kelto_AnimationAttachment* pxAttachment) : m_pxAttachment(pxAttachment) {}
    ~ContainerLinkAttachment() override
    {
        if (m_pxAttachment->HasParentAnimation())
            m_pxAttachment->Unlink();
        delete m_pxAttachment;
    }
    // A copy would be a second owner, and the attachment would be deleted twice.
    ContainerLinkAttachment(const ContainerLinkAttachment&) = delete;
    ContainerLinkAttachment& operator=(const ContainerLinkAttachment&) = delete;
    // The container attaches it again itself after each rebuild.
    bool AttachAtMarker(Kelto_PhysicalObject_Skin&, u32) override { return false; }
    void SetHiddenFlag(bool bHidden) override { m_pxAttachment->SetHidden(bHidden); }
    void ClearLineOfSightFlag() override { m_pxAttachment->SetLineOfSightTested(false); }
    bool GetWorldTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        // While no animation carries the attachment the result is false and the outputs are not
        // written.
        return m_pxAttachment->HasParentAnimation() && m_pxAttachment->GetWorldTransform(&rxPosition, &rxOrientation);
    }

private:
    Kelto_AnimationAttachment* m_pxAttachment;
};
} // namespace

// The object starts unlinked, not moving and with both sound handles at -1, which means no handle
// throughout this class.
Kelto_ClientEntity_PhysicalObject::Kelto_ClientEntity_PhysicalObject(u16 usClassification)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_Entity_Renderable(usClassification),
      m_pxMovementSystem(nullptr), m_pxSkin(nullptr), m_fHealth(0.0f), m_fHealthTime(0.0f), m_fAnimationTime(0.0f), m_uFlags(0),
      m_uParentGuid(KELTO_GUID_UNREGISTERED), m_pxLinkAttachment(nullptr), m_fLinkTime(0.0f),
      m_xLinkedPosition(0.0f, 0.0f, 0.0f), m_xLinkedOrientation(Kelto_Maths::IdentityMatrix3x3), m_iDialogueHandle(-1), m_iSoundHandle(-1),
      m_bLineOfSight(true), m_bMoving(false), m_pxAttachmentManager(nullptr), m_pxOwnMoveAnimation(nullptr),
      m_pxAnimSequenceHandler(nullptr), m_pxSkinAdapter(nullptr)
{
    // The adapter presents m_xSkinInstance as a skin. The code works through m_pxSkin, which may
    // come to point at another skin; m_pxSkinAdapter remembers the one this object has to delete.
    m_pxSkinAdapter = KELTO_NEW Kelto_PhysicalObject_SkinAdapter(m_xSkinInstance);
    m_pxSkin = m_pxSkinAdapter;
    S().xRegistry.AddToList(this, true);
    AddToUpdatableList();
}

// The parts that work on the skin and its animation go first and the adapter goes last. Handles
// and list entries held by shared systems are given back while the object can still name its GUID.
Kelto_ClientEntity_PhysicalObject::~Kelto_ClientEntity_PhysicalObject()
{
    delete m_pxMovementSystem;
    m_pxMovementSystem = nullptr;
    delete m_pxOwnMoveAnimation;
    m_pxOwnMoveAnimation = nullptr;
    delete m_pxAttachmentManager;
    m_pxAttachmentManager = nullptr;
    DestroyAnimSequenceHandler();
    DeleteLinkAttachment();
    // The flag tells whether the skybox lists this object; without the removal it would keep a
    // pointer to freed memory.
    if (m_uFlags & FLAG_SKYBOX_OBJECT)
        Kelto_Skybox::RemoveObject(this);
    if (Kelto_PhysicalObject_Effects* pxEffects = S().pxEffects)
    {
        if (m_iDialogueHandle != -1)
            StopDialogue();
        if (m_iSoundHandle != -1)
            pxEffects->StopSound(m_iSoundHandle, -1.0f, 1);
    }
    // The registry may hold another object under this GUID, or none, so the entry is removed only
    // if it is this object.
    if (S().xRegistry.FindEntity(GetGuid(), false) == this)
        S().xRegistry.RemoveFromList(this);
    // A skin other than the adapter is left undeleted, because this object does not own it.
    if (m_pxSkin == m_pxSkinAdapter)
        m_pxSkin = nullptr;
    delete m_pxSkinAdapter;
    m_pxSkinAdapter = nullptr;
}

// Takes ownership of the new system and deletes the old one. Passing the current pointer again
// changes nothing, and null removes the system.
void Kelto_ClientEntity_PhysicalObject::SetMovementSystem(Kelto_Movement_System* pxMovementSystem)
{
    if (pxMovementSystem != m_pxMovementSystem)
        delete m_pxMovementSystem;
    m_pxMovementSystem = pxMovementSystem;
}

// The manager is made at the first request. HandleMessage and Update therefore test the pointer
// itself, since asking through this method would create a manager for objects that have no
// attachments.
Kelto_PhysicalObject_AttachmentManager* Kelto_ClientEntity_PhysicalObject::GetAttachmentManager()
{
    if (!m_pxAttachmentManager)
        m_pxAttachmentManager = KELTO_NEW Kelto_PhysicalObject_AttachmentManager(this);
    return m_pxAttachmentManager;
}

Kelto_ClientEntity_PhysicalObject* Kelto_ClientEntity_PhysicalObject::FindByGUID(u32 uGuid)
{
    return S().xRegistry.FindEntity(uGuid, true);
}

Kelto_ClientEntity_PhysicalObject* Kelto_ClientEntity_PhysicalObject::FindByGUIDIncludingMarked(u32 uGuid)
{
    return S().xRegistry.FindEntity(uGuid, false);
}

Kelto_HashedList<Kelto_ClientEntity_PhysicalObject>* Kelto_ClientEntity_PhysicalObject::GetRegistry()
{
    return &S().xRegistry;
}

Kelto_ReportLimiter& Kelto_ClientEntity_PhysicalObject::GetPayloadReportLimiter()
{
    return S().xPayloadReports;
}

Kelto_ReportLimiter& Kelto_ClientEntity_PhysicalObject::GetLinkReportLimiter()
{
    return S().xLinkReports;
}

// The first source that applies wins: the animation while linked, then a move that controls the
// position, then the base class. The first two are returned through m_xLinkedPosition, which later
// calls overwrite, so a caller that needs the value for longer must copy it.
const Kelto_Vector_3& Kelto_ClientEntity_PhysicalObject::GetPosition()
{
    if (IsLinked() && HasAnimation())
    {
        // One call fills both cached members, so GetOrientation on a linked object also refreshes
        // the position behind an earlier reference.
        m_pxSkin->GetAnimationWorldTransform(m_xLinkedPosition, m_xLinkedOrientation);
        return m_xLinkedPosition;
    }
    const Kelto_Move* pxMove = HasMovementSystem() ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    if (pxMove && pxMove->GetPositionControl() == 2)
    {
        const Kelto_AVector3& xPosition = m_pxMovementSystem->GetPosition();
        m_xLinkedPosition = Kelto_Vector_3(xPosition.x, xPosition.y, xPosition.z);
        return m_xLinkedPosition;
    }
    return Kelto_Entity_Renderable::GetPosition();
}

// Follows the same order as GetPosition, but asks the move about orientation control. A move may
// therefore steer the position while the orientation still comes from the base class, or the other
// way round.
const Kelto_Matrix_3x3& Kelto_ClientEntity_PhysicalObject::GetOrientation()
{
    if (IsLinked() && HasAnimation())
    {
        m_pxSkin->GetAnimationWorldTransform(m_xLinkedPosition, m_xLinkedOrientation);
        return m_xLinkedOrientation;
    }
    const Kelto_Move* pxMove = HasMovementSystem() ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    if (pxMove && pxMove->GetOrientationControl() == 1)
    {
        m_pxMovementSystem->GetOrientation().ToMatrix(m_xLinkedOrientation);
        return m_xLinkedOrientation;
    }
    return Kelto_Entity_Renderable::GetOrientation();
}

// Uses the same position control test as GetPosition, so that velocity and position come from one
// source during such a move. There is no case for a link: a linked object reports the base class
// velocity unless a move supplies one.
void Kelto_ClientEntity_PhysicalObject::GetVelocity(Kelto_Vector_3& rxVelocity)
{
    const Kelto_Move* pxMove = HasMovementSystem() ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    if (pxMove && pxMove->GetPositionControl() == 2)
    {
        const Kelto_AVector3& xVelocity = m_pxMovementSystem->GetVelocity();
        rxVelocity = Kelto_Vector_3(xVelocity.x, xVelocity.y, xVelocity.z);
        return;
    }
    Kelto_Entity_Renderable::GetVelocity(rxVelocity);
}

void Kelto_ClientEntity_PhysicalObject::OnHiddenChanged()
{
    // The object's own link attachment and the things attached to its skin are separate, so both
    // have to be told.
    if (m_pxLinkAttachment)
        m_pxLinkAttachment->SetHiddenFlag(IsHidden());
    if (m_pxSkin)
        m_pxSkin->SetAttachmentsHidden(IsHidden());
}

void Kelto_ClientEntity_PhysicalObject::Activate()
{
    Kelto_Entity_Renderable::Activate();
    // A link may have switched the sight-line test off; activation turns it on again.
    m_bLineOfSight = true;
}

void Kelto_ClientEntity_PhysicalObject::SetMoving(bool bMoving)
{
    if (bMoving == m_bMoving)
        return;
    // UpdateRenderTransform stops placing an unlinked skin once the flag is off, so the skin is
    // put at its resting place here for the last time. The base class transform is used, not one
    // from a link or a move.
    if (m_bMoving && m_pxSkin)
        m_pxSkin->SetTransform(Kelto_Entity_Renderable::GetPosition(), Kelto_Entity_Renderable::GetOrientation());
    m_bMoving = bMoving;
}

bool Kelto_ClientEntity_PhysicalObject::TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult)
{
    // The ignored GUID lets a ray that starts inside an object pass out of it without hitting that
    // object.
    if (IsHidden() || !m_bLineOfSight || xInput.m_uEntityToIgnore == GetGuid())
        return false;
    bool bHit = m_pxSkin && m_pxSkin->RayTest(GetPosition(), GetOrientation(), xInput, rxResult);
    Kelto_Bounding_Box xSkinBox;
    if (!bHit && !(m_pxSkin && m_pxSkin->GetWorldBoundingBox(xSkinBox)))
    {
        // An object this machine draws no body for still has one that bullets and sight lines meet.
        const Kelto_CollisionObject* pxStandIn = GetLineOfSightStandIn();
        bHit = pxStandIn && pxStandIn->RayTest(GetPosition(), GetOrientation(), xInput, rxResult);
    }
    if (!bHit)
        return false;
    rxResult.m_uEntityHit = GetGuid();
    return true;
}

void Kelto_ClientEntity_PhysicalObject::GetLineOfSightAABB(Kelto_Bounding_Box& rxBox)
{
    if (m_pxSkin)
    {
        // The skin may not have been placed since the object last moved, and its box would then
        // lie at the old spot. A linked skin is left alone because its parent places it.
        if (m_pxSkin->HasAnimation() && !IsLinked())
            m_pxSkin->SetTransform(GetPosition(), GetOrientation());
        if (m_pxSkin->GetWorldBoundingBox(rxBox))
            return;
    }
    if (const Kelto_CollisionObject* pxStandIn = GetLineOfSightStandIn())
    {
        // The body's box is in its own frame, so it is turned first and then shifted. A centred
        // box on an object at (10, 0, 0) ends up around (10, 0, 0); shifting first would swing it
        // about the origin.
        rxBox.Transform(pxStandIn->GetBoundingBox(), GetOrientation(), false);
        rxBox += GetPosition();
        return;
    }
    // Nothing drawn on this machine and no body: the object is where it stands.
    rxBox = Kelto_Bounding_Box(GetPosition());
}

// The body belongs to the server entity with the same GUID, so the result is null in a process
// that has no such entity, and also when the entity has no physics object.
const Kelto_CollisionObject* Kelto_ClientEntity_PhysicalObject::GetLineOfSightStandIn()
{
    Kelto_ServerEntity_PhysicalObject* pxServer = Kelto_ServerEntity_PhysicalObject::FindByGUID(GetGuid());
    Kelto_Physics_Object* pxBody = pxServer ? pxServer->GetPhysicsObject() : nullptr;
    return pxBody ? pxBody->GetCollisionProxyData() : nullptr;
}

void Kelto_ClientEntity_PhysicalObject::UpdateRenderTransform()
{
    if (m_uFlags & FLAG_SKYBOX_OBJECT)
        return;
    if (!IsLinked())
    {
        // An unlinked object drives its skin, but only while it is moving; a resting skin keeps
        // the transform it was last given.
        if (m_bMoving && m_pxSkin)
            m_pxSkin->SetTransform(GetPosition(), GetOrientation());
        // Drawing the skin instance is a render hook, which does nothing on the console server.
    }
    else if (m_pxSkin)
    {
        // When linked, the direction is reversed: the animation, carried by the parent, gives the
        // object its position. Storing it in the base class keeps that position current too.
        Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
        Kelto_Matrix_3x3 xOrientation;
        m_pxSkin->GetAnimationWorldTransform(xPosition, xOrientation);
        SetPositionAndOrientation(xPosition, Kelto_Quat(xOrientation), Kelto_Timers::GetSyncedTime());
    }
    // A movement system would take its render-time step here, handed on to its current move; neither the
    // movement system nor any move has such a step.
}

void Kelto_ClientEntity_PhysicalObject::SetHiddenForCutscene(bool bHidden)
{
    // Other machines get the state as a single byte, 1 or 0. The state is applied here through the
    // base class even if no message could be allocated.
    const u8 ucHidden = bHidden ? 1 : 0;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_HIDEFORCUTSCENE, 1, GetClassification(), &ucHidden);
    if (pxMessage)
        SendMessage(pxMessage, GetGuid());
    Kelto_Entity_Renderable::SetHiddenForCutscene(bHidden);
}

void Kelto_ClientEntity_PhysicalObject::SetSkyboxObject(bool bOn)
{
    // Setting the same state twice would add or remove the object twice. The flag and the skybox
    // list must agree, because the destructor goes by the flag.
    if (((m_uFlags & FLAG_SKYBOX_OBJECT) != 0) == bOn)
        return;
    SetFlagBits(FLAG_SKYBOX_OBJECT, bOn);
    if (bOn)
        Kelto_Skybox::AddObject(this);
    else
        Kelto_Skybox::RemoveObject(this);
}

bool Kelto_ClientEntity_PhysicalObject::CheckPayload(Kelto_Message* pxMessage, u32 uSize, const char* szName)
{
    // The size is a minimum, so a longer payload is accepted. HandleMessage relies on this test
    // before it touches the payload and still reports a refused message as handled, so it is not
    // offered to anyone else.
    if (pxMessage->GetDataSize() >= uSize && pxMessage->GetConstData())
        return true;
    KELTO_LIMITED_ASSERTF(S().xPayloadReports, "%s payload of %u bytes (needs %u) for Guid %u is not applied",
                          szName, pxMessage->GetDataSize(), uSize, GetGuid());
    return false;
}

// ---------------------------------------------------------------------------
// Game-scene sequences

Vesk_GS2_AnimSequenceData_Handler* Kelto_ClientEntity_PhysicalObject::CreateAnimSequenceHandler()
{
    return KELTO_NEW Vesk_GS2_AnimSequenceData_Handler;
}

void Kelto_ClientEntity_PhysicalObject::DestroyAnimSequenceHandler()
{
    delete m_pxAnimSequenceHandler;
    m_pxAnimSequenceHandler = nullptr;
    // The object leaves the update list only if the sequence put it there. One that was listed for
    // other reasons goes on being updated.
    if (m_uFlags & FLAG_ANIM_SEQUENCE_UPDATABLE)
    {
        m_uFlags &= ~FLAG_ANIM_SEQUENCE_UPDATABLE;
        RemoveFromUpdatableList();
    }
}

void Kelto_ClientEntity_PhysicalObject::HandleAnimSequenceData(const Vesk_GS2_AnimSequenceData& xRecord)
{
    // A record that names no sequence does not create a handler, but an existing handler still
    // receives it below.
    if (!m_pxAnimSequenceHandler && xRecord.m_uAnimTemplateSequenceID != Vesk_GS2_AnimSequenceData::uNO_SEQUENCE)
    {
        m_pxAnimSequenceHandler = CreateAnimSequenceHandler();
        if (m_pxAnimSequenceHandler)
        {
            // The new handler learns its owner and, if there is one, the animation before
            // SetSequence uses it.
            m_pxAnimSequenceHandler->SetOwner(this);
            if (Kelto_Animation* pxAnimation = GetAnimation())
                m_pxAnimSequenceHandler->SetAnimation(pxAnimation);
        }
    }
    if (!m_pxAnimSequenceHandler)
        return;
    Kelto_AnimSequenceContext xContext;
    GetAnimSequenceContext(xContext);
    m_pxAnimSequenceHandler->SetSequence(xContext.m_xQuery, xRecord);
    // The constructor already lists the object, so this matters when something has since taken it
    // off. The flag lets DestroyAnimSequenceHandler undo exactly this step.
    if (!IsInUpdateList())
    {
        AddToUpdatableList();
        m_uFlags |= FLAG_ANIM_SEQUENCE_UPDATABLE;
    }
}

void Kelto_ClientEntity_PhysicalObject::UpdateAnimSequence()
{
    if (!m_pxAnimSequenceHandler)
        return;
    Kelto_AnimSequenceContext xContext;
    GetAnimSequenceContext(xContext);
    m_pxAnimSequenceHandler->Update(xContext.m_xQuery);
    // A finished handler is destroyed at once, which may take the object off the update list in
    // the middle of Update; the rest of that Update still runs.
    if (m_pxAnimSequenceHandler->IsFinished())
        DestroyAnimSequenceHandler();
}

// ---------------------------------------------------------------------------
// Messages

bool Kelto_ClientEntity_PhysicalObject::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // The movement system and then the attachment manager get the first look. What either of them
    // handles never reaches the cases below, so a message both sides know is decided by this
    // order.
    if (m_pxMovementSystem && m_pxMovementSystem->HandleMessage(pxMessage))
        return true;
    if (m_pxAttachmentManager && m_pxAttachmentManager->HandleMessage(pxMessage))
        return true;
    // The pointer may be null for a message without a payload, so a case that reads it has to
    // check first.
    const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_DESTRUCT:
        Kelto_Entity_Client::MarkForDestruction();
        return true;
    case KELTO_MSG_CHANGE_ANIMATION:
        if (CheckPayload(pxMessage, Kelto_PhysicalObject_ChangeAnimationRecord::uSIZE, "Change animation"))
        {
            // The record is put together field by field from fixed byte offsets: eight fields of
            // four bytes, the last one starting at 28 and ending at 32.
            Kelto_PhysicalObject_ChangeAnimationRecord xRecord;
            xRecord.m_uAnimID = GetU32(pucData + 0);
            xRecord.m_uUnused = GetU32(pucData + 4);
            xRecord.m_iFlags = static_cast<s32>(GetU32(pucData + 8));
            xRecord.m_fBlendTime = GetF32(pucData + 12);
            xRecord.m_uHasStartTime = GetU32(pucData + 16);
            xRecord.m_fStartTime = GetF32(pucData + 20);
            xRecord.m_uHasEndTime = GetU32(pucData + 24);
            xRecord.m_fEndTime = GetF32(pucData + 28);
            ChangeAnimation(xRecord);
        }
        return true;
    case KELTO_MSG_TEXTUREANIMATION:
        if (CheckPayload(pxMessage, 12, "Texture animation") && HasAnimation())
        {
            // The first word tells which values count: bit 0 the sequence at offset 4, bit 1 the
            // speed at offset 8. With a word of 2 the speed changes and the sequence stays. Both
            // values must be in the payload either way.
            const u32 uFlags = GetU32(pucData);
            if (uFlags & 1)
                m_pxSkin->SetTextureAnimSequence(GetU32(pucData + 4));
            if (uFlags & 2)
                m_pxSkin->SetTextureAnimSpeed(GetF32(pucData + 8));
        }
        return true;
    case KELTO_MSG_HIDE:
    case KELTO_MSG_UNHIDE:
        SetHiddenByMessage(pxMessage->GetID() == KELTO_MSG_HIDE);
        return true;
    case KELTO_MSG_HIDEFORCUTSCENE:
        // This calls the base class and not SetHiddenForCutscene of this class, which would send
        // the message out again.
        if (CheckPayload(pxMessage, 1, "Hide for cutscene"))
            Kelto_Entity_Renderable::SetHiddenForCutscene(pucData[0] != 0);
        return true;
    case KELTO_MSG_LINK_TO_PARENT:
    case KELTO_MSG_LINK_TO_PARENT_WITH_PHYSICS:
    case KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE:
    case KELTO_MSG_LINK_TO_PARENT_STICKY:
    case KELTO_MSG_UNLINK_FROM_PARENT:
    case KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE_EXTENDED:
        // The result is dropped: a link that fails has still been handled and must not go on to
        // the base class.
        HandleLinkMessage(pxMessage);
        return true;
    case KELTO_MSG_PLAY_PFX_ON_ENTITY:
        if (CheckPayload(pxMessage, 12, "Play PFX"))
            PlayPFX(GetU32(pucData), GetU32(pucData + 4), (GetU32(pucData + 8) & 1) != 0);
        return true;
    case KELTO_MSG_ATTACH_BONERELATIVE_PFX:
        if (CheckPayload(pxMessage, 32, "Bone-relative PFX"))
            AttachBoneRelativePFX(GetU32(pucData), GetU32(pucData + 4),
                                  Kelto_Vector_3(GetF32(pucData + 8), GetF32(pucData + 12), GetF32(pucData + 16)),
                                  Kelto_Vector_3(GetF32(pucData + 20), GetF32(pucData + 24), GetF32(pucData + 28)));
        return true;
    case KELTO_MSG_PLAY_DIALOGUE_EVENT:
        if (CheckPayload(pxMessage, 5, "Dialogue"))
            PlayDialogue(GetU32(pucData), pucData[4] != 0);
        return true;
    case KELTO_MSG_PLAYSOUNDEVENT:
        if (CheckPayload(pxMessage, 4, "Sound event"))
            PlaySoundEvent(GetU32(pucData));
        return true;
    case KELTO_MSGID_TELEPORT:
        if (CheckPayload(pxMessage, 28, "Teleport"))
        {
            // Position at bytes 0 to 11, then the quaternion as x, y, z, w at bytes 12 to 27.
            const Kelto_Vector_3 xPosition(GetF32(pucData), GetF32(pucData + 4), GetF32(pucData + 8));
            Kelto_Quat xOrientation;
            xOrientation.x = GetF32(pucData + 12);
            xOrientation.y = GetF32(pucData + 16);
            xOrientation.z = GetF32(pucData + 20);
            xOrientation.w = GetF32(pucData + 24);
            Kelto_Matrix_3x3 xMatrix;
            xOrientation.ToMatrix(xMatrix);
            SetTransform(xPosition, xMatrix);
            // UpdateRenderTransform moves an unlinked skin only while the object counts as moving,
            // so without this a resting object's skin would stay at the old place.
            if (!m_bMoving)
                SetMoving(true);
        }
        return true;
    case KELTO_MSG_VESK_GS2_ANIM_SEQUENCE_DATA:
        // A short record is dropped without a report here, unlike the cases that use CheckPayload,
        // and still counts as handled.
        if (pucData && pxMessage->GetDataSize() >= Vesk_GS2_AnimSequenceData::uSIZE)
        {
            Vesk_GS2_AnimSequenceData xRecord;
            xRecord.m_fStartTimer = GetF32(pucData + 0);
            xRecord.m_uAnimTemplateSequenceID = GetU32(pucData + 4);
            xRecord.m_xPosition = Kelto_Vector_3(GetF32(pucData + 8), GetF32(pucData + 12), GetF32(pucData + 16));
            xRecord.m_xOrientQ = Kelto_Quat(GetF32(pucData + 20), GetF32(pucData + 24), GetF32(pucData + 28),
                                            GetF32(pucData + 32));
            xRecord.m_uFlags = GetU32(pucData + 36);
            HandleAnimSequenceData(xRecord);
        }
        return true;
    default:
        break;
    }
    // The attachment messages form one range of IDs, so a new one must lie between these two. The
    // first of them to arrive creates the manager; from then on the manager sees them at the top
    // of this method.
    if (pxMessage->GetID() >= KELTO_MSG_ATTACHMENT_CREATE && pxMessage->GetID() <= KELTO_MSG_ATTACHMENT_CONTAINER_CHANGESTATE)
    {
        KELTO_ASSERT(!m_pxAttachmentManager, "Should have passed message to attachment manager already.");
        GetAttachmentManager()->HandleMessage(pxMessage);
        return true;
    }
    return Kelto_Entity::HandleMessage(pxMessage);
}

void Kelto_ClientEntity_PhysicalObject::ChangeAnimation(const Kelto_PhysicalObject_ChangeAnimationRecord& xRecord)
{
    if (m_pxSkin)
    {
        // Times run from 0 to 1 over the animation. Playing in reverse swaps the defaults, so it
        // starts at 1 and ends at 0.
        const bool bReverse = (xRecord.m_iFlags & iANIM_FLAG_REVERSE) != 0;
        if (xRecord.m_uHasStartTime)
        {
            s32 iFlags = xRecord.m_iFlags;
            // The default end depends on the direction: in reverse with a start of 0.8 and no end
            // given, it plays from 0.8 down to 0. An end from the record replaces it, and the
            // default-end flag must then be cleared.
            f32 fEnd = bReverse ? 0.0f : 1.0f;
            if (xRecord.m_uHasEndTime)
            {
                iFlags &= ~iANIM_FLAG_DEFAULT_END;
                fEnd = xRecord.m_fEndTime;
            }
            m_pxSkin->Play(xRecord.m_uAnimID, iFlags, xRecord.m_fBlendTime, xRecord.m_fStartTime, fEnd);
        }
        else if (xRecord.m_uHasEndTime)
        {
            // With an end but no start, an animation that is already current is not restarted and
            // just gets the new end. A different one is played from its natural start, 0 or, in
            // reverse, 1.
            if (m_pxSkin->GetAnimID() == xRecord.m_uAnimID)
                m_pxSkin->SetAnimEndTime(xRecord.m_fEndTime);
            else
                m_pxSkin->Play(xRecord.m_uAnimID, xRecord.m_iFlags & ~iANIM_FLAG_DEFAULT_END, xRecord.m_fBlendTime,
                               bReverse ? 1.0f : 0.0f, xRecord.m_fEndTime);
        }
        else
            m_pxSkin->PlaySimple(xRecord.m_uAnimID, xRecord.m_iFlags, xRecord.m_fBlendTime);
    }
    // Set even without a skin. It makes the next directly placed update put the object down again,
    // although it was placed before.
    m_uFlags |= FLAG_ANIMATION_CHANGED;
}

// ---------------------------------------------------------------------------
// Replicated state

void Kelto_ClientEntity_PhysicalObject::SetHealth(f32 fHealth, f32 fTime)
{
    // Updates can arrive out of order, and an older health must not replace a newer one. An equal
    // time is accepted.
    if (fTime < m_fHealthTime)
        return;
    m_fHealthTime = fTime;
    // An unchanged value moves the time on but calls no handler.
    if (fHealth == m_fHealth)
        return;
    // Death is the step from above zero to zero or below. Going from 30 to -5 calls OnDeath and
    // stores 0; OnHealthChanged is not called for that step. Either handler runs before m_fHealth
    // is written, so it still finds the old health there.
    if (m_fHealth > 0.0f && fHealth <= 0.0f)
    {
        OnDeath();
        fHealth = 0.0f;
    }
    else
        OnHealthChanged(fHealth);
    m_fHealth = fHealth;
}

void Kelto_ClientEntity_PhysicalObject::SetAnimationFromUpdate(const Kelto_PhysicalObject_ClientUpdate& xData,
                                                                f32 fTime)
{
    // The animation has a time of its own, separate from health and links, so that one being newer
    // does not block the others. It moves on even when there is no skin to change.
    if (fTime < m_fAnimationTime)
        return;
    m_fAnimationTime = fTime;
    if (!m_pxSkin)
        return;
    m_pxSkin->SetSkin(0, xData.m_auSkinID[0]);
    m_pxSkin->SetAnimation(xData.m_uAnimID, xData.m_iAnimFlags, xData.m_fAnimTimer);
    m_pxSkin->SetSkin(1, xData.m_auSkinID[1]);
    m_pxSkin->SetSkin(2, xData.m_auSkinID[2]);
}

void Kelto_ClientEntity_PhysicalObject::ApplyClientUpdate(const Kelto_PhysicalObject_ClientUpdate* pxData, f32 fTime,
                                                          bool bInterpolate, u16 usMsgID)
{
    KELTO_ASSERTF(pxData, "no data");
    if (!pxData)
        return;
    typedef Kelto_PhysicalObject_ClientUpdate Record;
    // The registered net message tells which fields this class sends. A field that is never sent
    // holds nothing of use in the record and must not overwrite local state; the tests below ask
    // about each such group by the offset of one field.
    const Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(usMsgID, GetClassification());
    const u32 uPOFlags = pxData->m_uPhysicalObjectFlags;

    if (!IsNeverSent(pxNetMsg, offsetof(Record, m_fHealth)))
        SetHealth(pxData->m_fHealth, fTime);
    // The same hash comes again with later updates, so the blueprint is applied only when it
    // differs from the current one.
    if (!IsNeverSent(pxNetMsg, offsetof(Record, m_uBlueprintHashID)) &&
        pxData->m_uBlueprintHashID != GetBlueprintHash())
    {
        SetBlueprintHash(pxData->m_uBlueprintHashID);
        ApplyOwnBlueprint();
    }

    // When the animation is run locally, the update changes neither the animation nor the skin
    // flags.
    if (!(m_uFlags & FLAG_ANIMATION_LOCAL))
    {
        if (!(uPOFlags & PO_FLAG_KEEP_ANIMATION))
        {
            // The skin IDs stand for the whole set here: if they are sent, the animation ID, flags
            // and timer are taken along with them.
            if (!IsNeverSent(pxNetMsg, offsetof(Record, m_auSkinID)))
                SetAnimationFromUpdate(*pxData, fTime);
            if (!IsNeverSent(pxNetMsg, offsetof(Record, m_fAnimEndTime)) && HasAnimation() &&
                pxData->m_fAnimEndTime != m_pxSkin->GetAnimEndTime())
            {
                // With an end time of 1.25 now and 4.25 in the record, the difference is exactly 3
                // loops and is ignored for a looping animation. A record with 4.5 differs by 3.25,
                // which is 0.25 off a whole number, so the new end is set.
                const f32 fDifference = pxData->m_fAnimEndTime - m_pxSkin->GetAnimEndTime();
                // Looping animations count whole loops in their end time; a change that is only
                // rounding of the loop count is not a new end.
                const bool bOnlyRounding = !(pxData->m_iAnimFlags & iANIM_FLAG_DEFAULT_END) &&
                                           std::fabs(fDifference - std::round(fDifference)) <= 0.001f;
                if (!bOnlyRounding)
                    m_pxSkin->SetAnimEndTime(pxData->m_fAnimEndTime);
            }
            if (HasAnimation())
                m_pxSkin->SetOwnerGuid(GetGuid());
        }
        if (m_pxSkin)
        {
            // Five bits of the update are mapped onto different bits of the skin, and the
            // remaining skin flags are kept. With skin flags 0x12 and update flags 0x20, bit 0x2
            // is cleared and 0x4 is set, giving 0x14. This also runs when the update asks to keep
            // the animation.
            u32 uSkinFlags = m_pxSkin->GetFlags();
            SetSkinFlag(uSkinFlags, 0x2, (uPOFlags & 0x1) != 0);
            SetSkinFlag(uSkinFlags, 0x4, (uPOFlags & 0x20) != 0);
            SetSkinFlag(uSkinFlags, 0x1000, (uPOFlags & 0x8000) != 0);
            SetSkinFlag(uSkinFlags, 0x80, (uPOFlags & 0x100) != 0);
            SetSkinFlag(uSkinFlags, 0x200, (uPOFlags & 0x800) != 0);
            m_pxSkin->SetFlags(uSkinFlags);
        }
    }

    SetSkyboxObject((uPOFlags & PO_FLAG_SKYBOX) != 0);
    // This reads the flag that the skybox call above has just set or cleared, so the two must stay
    // in this order.
    SetLineOfSightExcluded((m_uFlags & FLAG_SKYBOX_OBJECT) || (uPOFlags & PO_FLAG_NO_LINE_OF_SIGHT));

    // A linked object gets its place from the parent, so the record's position is ignored. The
    // link itself is handled at the end of this method: a record that ends a link does not place
    // the object, and one that starts a link places it first.
    if (!IsNeverSent(pxNetMsg, offsetof(Record, m_xPosition)) && m_uParentGuid == KELTO_GUID_UNREGISTERED)
    {
        // Direct placement happens once. Later records leave the object where it is and stop its
        // movement, until an animation change asks for a new placement. Without the direct flag
        // the position is used only if the caller allows interpolation.
        if (uPOFlags & PO_FLAG_PLACE_DIRECTLY)
        {
            if ((m_uFlags & FLAG_POSITION_PLACED) && !(m_uFlags & FLAG_ANIMATION_CHANGED))
            {
                if (m_bMoving)
                    SetMoving(false);
            }
            else
            {
                SetPositionAndOrientation(pxData->m_xPosition, pxData->m_xOrientation, fTime);
                if (HasAnimation())
                {
                    // The skin is placed by hand because UpdateRenderTransform would skip an
                    // object that is not moving.
                    Kelto_Matrix_3x3 xMatrix;
                    pxData->m_xOrientation.ToMatrix(xMatrix);
                    m_pxSkin->SetTransform(pxData->m_xPosition, xMatrix);
                }
                // The change has now been answered, so the next direct record finds the object
                // placed and leaves it alone.
                m_uFlags = (m_uFlags | FLAG_POSITION_PLACED) & ~FLAG_ANIMATION_CHANGED;
            }
        }
        else if (bInterpolate)
            SetPositionAndOrientation(pxData->m_xPosition, pxData->m_xOrientation, fTime);
    }

    SetHiddenByMessage((uPOFlags & PO_FLAG_HIDDEN) != 0);

    if (!IsNeverSent(pxNetMsg, offsetof(Record, m_sTextureAnimSpeed)) && HasAnimation())
    {
        // The record holds the speed in hundredths: 150 becomes 1.5. The texture animation message
        // carries a float instead and is not scaled.
        m_pxSkin->SetTextureAnimSpeed(pxData->m_sTextureAnimSpeed / 100.0f);
        m_pxSkin->SetTextureAnimSequence(pxData->m_ucTextureAnimSequence);
    }

    // The time must be strictly later than the last link change. After a link message at time 12,
    // an update also stamped 12 may still name the old parent and must not undo the link. A failed
    // link leaves both the parent and the time unchanged, so a later record tries it again.
    if (!IsNeverSent(pxNetMsg, offsetof(Record, m_uParentGuid)) && fTime > m_fLinkTime &&
        pxData->m_uParentGuid != m_uParentGuid)
    {
        if (pxData->m_uParentGuid == KELTO_GUID_UNREGISTERED)
            UnlinkFromParent(fTime);
        else
            LinkToParent(pxData->m_uParentGuid, pxData->m_uParentMarkerHashID, fTime,
                         (uPOFlags & PO_FLAG_LINK_WITH_PHYSICS) != 0);
    }
}

// ---------------------------------------------------------------------------
// Links

bool Kelto_ClientEntity_PhysicalObject::HandleLinkMessage(Kelto_Message* pxMessage)
{
    const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
    const f32 fTime = pxMessage->GetTime();
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_LINK_TO_PARENT:
    case KELTO_MSG_LINK_TO_PARENT_WITH_PHYSICS:
        if (!CheckPayload(pxMessage, 8, "Link to parent"))
            return false;
        // The payload is the parent GUID followed by the marker hash; the two message IDs differ
        // only in the physics argument.
        return LinkToParent(GetU32(pucData), GetU32(pucData + 4), fTime,
                            pxMessage->GetID() == KELTO_MSG_LINK_TO_PARENT_WITH_PHYSICS);
    case KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE:
    case KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE_EXTENDED:
    {
        // Both forms share the first 36 bytes: parent, bone index, offset and quaternion. The
        // extended one adds a word at offset 36 for a container's mesh; the short one passes -1 in
        // its place.
        const bool bExtended = pxMessage->GetID() == KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE_EXTENDED;
        if (!CheckPayload(pxMessage, bExtended ? 40 : 36, "Bone-relative link"))
            return false;
        const Kelto_Vector_3 xOffset(GetF32(pucData + 8), GetF32(pucData + 12), GetF32(pucData + 16));
        const Kelto_Quat xRotation(GetF32(pucData + 20), GetF32(pucData + 24), GetF32(pucData + 28),
                                   GetF32(pucData + 32));
        return LinkToParentBoneRelative(GetU32(pucData), xOffset, xRotation, GetU32(pucData + 4), fTime,
                                        bExtended ? static_cast<s32>(GetU32(pucData + 36)) : -1);
    }
    case KELTO_MSG_LINK_TO_PARENT_STICKY:
    {
        if (!CheckPayload(pxMessage, 24, "Sticky link"))
            return false;
        const Kelto_Vector_3 xOffset(GetF32(pucData + 12), GetF32(pucData + 16), GetF32(pucData + 20));
        return LinkToParentSticky(GetU32(pucData), GetU32(pucData + 4), GetU32(pucData + 8), xOffset, fTime);
    }
    default:
        // An unlink needs no payload, just the time of the message.
        return UnlinkFromParent(fTime);
    }
}

bool Kelto_ClientEntity_PhysicalObject::RefuseSecondParent(u32 uParentGuid)
{
    // True means that the caller must not link. A repeated link to the present parent is refused
    // too, but without a report, since nothing is wrong with it.
    if (!IsLinked())
        return false;
    if (uParentGuid != m_uParentGuid)
        KELTO_LIMITED_ASSERTF(S().xLinkReports,
                              "We already have a parent - cannot link to a second one. Guid %u, Previous ParentGuid "
                              "%u, New ParentGuid %u",
                              GetGuid(), m_uParentGuid, uParentGuid);
    return true;
}

void Kelto_ClientEntity_PhysicalObject::DeleteLinkAttachment()
{
    delete m_pxLinkAttachment;
    m_pxLinkAttachment = nullptr;
}

bool Kelto_ClientEntity_PhysicalObject::LinkToParent(u32 uParentGuid, u32 uMarkerHash, f32 fTime, bool bWithPhysics)
{
    // An outdated request counts as done and not as failed, so the result is true although nothing
    // changes.
    if (fTime < m_fLinkTime)
        return true;
    if (RefuseSecondParent(uParentGuid))
        return false;
    // A parent has to be unlinked before another can be taken; the old link is not replaced by
    // itself.
    if (!HasAnimation())
    {
        KELTO_LIMITED_ASSERTF(S().xLinkReports, "Child entity doesn't have an animation to link to. Guid %u. ParentGuid %u",
                              GetGuid(), uParentGuid);
        return false;
    }
    Kelto_ClientEntity_PhysicalObject* pxParent = FindByGUID(uParentGuid);
    // If no physical object has this GUID, the parent may be a container, which makes the
    // attachment itself.
    if (!pxParent)
        return LinkToContainerMarker(uParentGuid, uMarkerHash, fTime, bWithPhysics);
    if (!pxParent->HasAnimation())
        return false;
    // An attachment can be left over from a parent that vanished, because UnlinkFromParent keeps
    // it in that case. It is freed here before the pointer is reused.
    DeleteLinkAttachment();
    m_pxLinkAttachment = m_pxSkin->CreateLinkAttachment(false, 0, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    if (!m_pxLinkAttachment)
        return false;
    // Depending on the class, either the object keeps its own sight-line test and the attachment's
    // is cleared, or the object's test is switched off for the link.
    if (KeepsLineOfSightWhenLinked())
        m_pxLinkAttachment->ClearLineOfSightFlag();
    else
        m_bLineOfSight = false;
    // The parent and the time are written only after this succeeds, so a failure leaves the object
    // unlinked with no attachment.
    if (!m_pxLinkAttachment->AttachAtMarker(*pxParent->m_pxSkin, uMarkerHash))
    {
        KELTO_LIMITED_ASSERTF(S().xLinkReports, "Failed to link to our parent entity. Guid %u, ParentGuid: %u",
                              GetGuid(), uParentGuid);
        DeleteLinkAttachment();
        return false;
    }
    m_uParentGuid = uParentGuid;
    m_fLinkTime = fTime;
    SetFlagBits(FLAG_LINKED_WITH_PHYSICS, bWithPhysics);
    // The attachment is new and has not heard of earlier hide changes, so it gets the current
    // state here.
    m_pxLinkAttachment->SetHiddenFlag(IsHidden());
    return true;
}

bool Kelto_ClientEntity_PhysicalObject::LinkToParentBoneRelative(u32 uParentGuid, const Kelto_Vector_3& xOffset,
                                                                 const Kelto_Quat& xRotation, u32 uBoneIndex,
                                                                 f32 fTime, s32 iExtra)
{
    // As in LinkToParent, an older request is skipped and reported as done.
    if (fTime < m_fLinkTime)
        return true;
    if (RefuseSecondParent(uParentGuid))
        return false;
    // A container parent takes the link on the mesh whose unique ID the extra value names.
    if (Kelto_ClientEntity_Container* pxContainer = Kelto_ClientEntity_Container::FindByGUID(uParentGuid))
    {
        // The container keeps the record of this kind of link, so m_pxLinkAttachment is not set.
        // An extra value of -1 reaches it as a mesh ID with all bits set.
        Kelto_Animation* pxAnimation = m_pxSkin ? m_pxSkin->GetAnimationInstance() : nullptr;
        if (!pxAnimation ||
            !pxContainer->LinkChildAnimation(pxAnimation, xOffset, xRotation, static_cast<s32>(uBoneIndex),
                                             static_cast<u32>(iExtra), false))
        {
            KELTO_LIMITED_ASSERTF(S().xLinkReports, "Failed to link to our parent entity. Guid %u, ParentGuid %u", GetGuid(),
                                  uParentGuid);
            return false;
        }
        m_uParentGuid = uParentGuid;
        m_fLinkTime = fTime;
        return true;
    }
    Kelto_ClientEntity_PhysicalObject* pxParent = FindByGUID(uParentGuid);
    // The checks run in order and the first failure picks the text; the attach in the last
    // condition happens only when both sides have an animation. Each text must take the child GUID
    // and then the parent GUID, because one report serves them all.
    const char* szFailure = nullptr;
    if (!pxParent)
        szFailure = "Failed to find entity to link to. Guid %u, ParentGuid %u";
    else if (!pxParent->HasAnimation())
        szFailure = "Parent entity doesn't have an animation to link to. Guid %u, ParentGuid %u";
    else if (!HasAnimation())
        szFailure = "Child entity doesn't have an animation to link to. Guid %u, ParentGuid %u";
    else if (!pxParent->m_pxSkin->AttachBoneRelative(*m_pxSkin, xOffset, xRotation, uBoneIndex))
        szFailure = "Failed to link to our parent entity. Guid %u, ParentGuid %u";
    if (szFailure)
    {
        KELTO_LIMITED_ASSERTF(S().xLinkReports, szFailure, GetGuid(), uParentGuid);
        return false;
    }
    // The parent's skin holds the attachment here, so there is none to store in this object.
    // UnlinkFromParent finds it again through the child's skin.
    m_uParentGuid = uParentGuid;
    m_fLinkTime = fTime;
    return true;
}

bool Kelto_ClientEntity_PhysicalObject::LinkToParentSticky(u32 uParentGuid, u32 uMarkerHash, u32 uParameter,
                                                           const Kelto_Vector_3& xOffset, f32 fTime)
{
    // This form looks for its parent among the physical objects only; a container's GUID ends as
    // an entity that was not found.
    if (fTime < m_fLinkTime)
        return true;
    if (RefuseSecondParent(uParentGuid))
        return false;
    Kelto_ClientEntity_PhysicalObject* pxParent = FindByGUID(uParentGuid);
    const char* szFailure = nullptr;
    if (!pxParent)
        szFailure = "Failed to find entity to link to. Guid %u, ParentGuid %u";
    else if (!pxParent->HasAnimation())
        szFailure = "Parent entity doesn't have an animation to link to. Guid %u, ParentGuid %u";
    else if (!HasAnimation())
        szFailure = "Child entity doesn't have an animation to link to. Guid %u, ParentGuid %u";
    else
    {
        DeleteLinkAttachment();
        // Just the low 16 bits of the parameter are used: 0x00012345 is passed on as 0x2345.
        m_pxLinkAttachment = m_pxSkin->CreateLinkAttachment(true, static_cast<u16>(uParameter & 0xFFFFu), xOffset);
        if (!m_pxLinkAttachment || !m_pxLinkAttachment->AttachAtMarker(*pxParent->m_pxSkin, uMarkerHash))
        {
            // The attachment may exist without being attached. Freeing it also clears the pointer,
            // so later hide changes do not reach an attachment that hangs on nothing.
            DeleteLinkAttachment();
            szFailure = "Failed to link to our parent entity. Guid %u, ParentGuid %u";
        }
    }
    if (szFailure)
    {
        KELTO_LIMITED_ASSERTF(S().xLinkReports, szFailure, GetGuid(), uParentGuid);
        return false;
    }
    m_uParentGuid = uParentGuid;
    m_fLinkTime = fTime;
    m_pxLinkAttachment->SetHiddenFlag(IsHidden());
    return true;
}

bool Kelto_ClientEntity_PhysicalObject::UnlinkFromParent(f32 fTime)
{
    // An unlink older than the present link belongs to an earlier one and must not break it.
    if (fTime < m_fLinkTime)
        return true;
    if (!IsLinked())
    {
        KELTO_LIMITED_ASSERTF(S().xLinkReports, "We don't have a parent to unlink from. GetGuid %u", GetGuid());
        return false;
    }
    if (!HasAnimation())
    {
        KELTO_LIMITED_ASSERTF(S().xLinkReports,
                              "Child entity doesn't have an animation to be unlinked. Guid %u, ParentGuid %u",
                              GetGuid(), m_uParentGuid);
        return false;
    }
    // A parent already marked for destruction still carries this object's animation, so it has to
    // be found and made to let go before it is freed.
    if (Kelto_ClientEntity_PhysicalObject* pxParent = FindByGUIDIncludingMarked(m_uParentGuid))
    {
        const char* szFailure = nullptr;
        if (!pxParent->HasAnimation())
            szFailure = "Parent entity doesn't have an animation to unlink from. Guid %u, ParentGuid %u";
        else if (!pxParent->m_pxSkin->RemoveAttachedAnimation(*m_pxSkin))
            szFailure = "Failed to unlink from our parent entity. Guid %u, ParentGuid %u";
        // On failure the link is kept as it is, with its parent and time, because the parent may
        // still hold the animation.
        if (szFailure)
        {
            KELTO_LIMITED_ASSERTF(S().xLinkReports, szFailure, GetGuid(), m_uParentGuid);
            return false;
        }
        CompleteUnlink(fTime);
        return true;
    }
    // A container holds the child's animation itself, so it is asked to release it. The animation
    // was checked above.
    if (Kelto_ClientEntity_Container* pxContainer = Kelto_ClientEntity_Container::FindByGUID(m_uParentGuid, false))
    {
        const bool bOk = pxContainer->UnlinkChildAnimation(m_pxSkin->GetAnimationInstance());
        if (!bOk)
        {
            KELTO_LIMITED_ASSERTF(S().xLinkReports, "Failed to unlink from our parent entity. Guid %u, ParentGuid %u",
                                  GetGuid(), m_uParentGuid);
            return false;
        }
        CompleteUnlink(fTime);
        return true;
    }
    // The parent has gone: the attachment stays until shutdown.
    m_uParentGuid = KELTO_GUID_UNREGISTERED;
    // On this path just the parent GUID and the link time change; no transform is taken from the
    // animation. The caller gets false although the object no longer has a parent.
    m_fLinkTime = fTime;
    return false;
}

bool Kelto_ClientEntity_PhysicalObject::LinkToContainerMarker(u32 uParentGuid, u32 uMarkerHash, f32 fTime,
                                                              bool bWithPhysics)
{
    // Called from LinkToParent after its checks on time, parent and animation, so m_pxSkin can be
    // used here without another test.
    Kelto_ClientEntity_Container* pxContainer = Kelto_ClientEntity_Container::FindByGUID(uParentGuid);
    // Neither kind of parent exists yet. No report is made, and a later update naming the parent
    // tries again.
    if (!pxContainer)
        return false;
    Kelto_Animation* pxAnimation = m_pxSkin->GetAnimationInstance();
    Kelto_AnimationAttachment* pxAttachment =
        pxAnimation ? pxContainer->LinkChildAnimationToMarker(pxAnimation, uMarkerHash) : nullptr;
    if (!pxAttachment)
    {
        KELTO_LIMITED_ASSERTF(S().xLinkReports, "Failed to link to our parent entity. Guid %u, ParentGuid: %u", GetGuid(),
                              uParentGuid);
        return false;
    }
    // Any attachment left from an earlier link goes first. The wrapper then owns the one the
    // container made and lets m_pxLinkAttachment treat both kinds of parent alike.
    DeleteLinkAttachment();
    m_pxLinkAttachment = KELTO_NEW ContainerLinkAttachment(pxAttachment);
    if (KeepsLineOfSightWhenLinked())
        m_pxLinkAttachment->ClearLineOfSightFlag();
    else
        m_bLineOfSight = false;
    m_uParentGuid = uParentGuid;
    m_fLinkTime = fTime;
    SetFlagBits(FLAG_LINKED_WITH_PHYSICS, bWithPhysics);
    // Only the server process has the bodies to set this on, so a pure client skips it. The server
    // entity or its body may also be missing.
    if (bWithPhysics && Kelto_Network::IsServer())
    {
        // The server's copy of this object must not collide with the body it hangs on.
        Kelto_ServerEntity_PhysicalObject* pxServer = Kelto_ServerEntity_PhysicalObject::FindByGUID(GetGuid());
        if (pxServer && pxServer->GetPhysicsObject())
            pxServer->GetPhysicsObject()->SetNoCollisionHandle(pxContainer->GetPhysicsHandleOfMarker(uMarkerHash));
    }
    m_pxLinkAttachment->SetHiddenFlag(IsHidden());
    return true;
}

void Kelto_ClientEntity_PhysicalObject::CompleteUnlink(f32 fTime)
{
    // The object takes over the place where the animation now stands. Without this it would jump
    // back to the base class position as soon as GetPosition stops following the link. The skin
    // gets the same transform, since a resting object's skin is not placed each frame.
    if (HasAnimation())
    {
        Kelto_Vector_3 xPosition;
        Kelto_Matrix_3x3 xOrientation;
        m_pxSkin->GetAnimationWorldTransform(xPosition, xOrientation);
        SetTransform(xPosition, xOrientation);
        m_pxSkin->SetTransform(xPosition, xOrientation);
    }
    // The attachment goes after the transform has been read. The time is that of the unlink, so
    // link requests older than it are ignored from now on.
    DeleteLinkAttachment();
    m_uParentGuid = KELTO_GUID_UNREGISTERED;
    m_fLinkTime = fTime;
    m_uFlags &= ~FLAG_LINKED_WITH_PHYSICS;
}

void Kelto_ClientEntity_PhysicalObject::PlaceSkinInstance()
{
    // The virtual position is used, so a link or a controlling move is taken into account.
    m_xSkinInstance.SetPositionAndOrientation(GetPosition(), GetOrientation());
}

bool Kelto_ClientEntity_PhysicalObject::GetNodeTransform(u32 uNodeHash, Kelto_Vector_3* pxPosition,
                                                         Kelto_Matrix_3x3* pxOrientation, bool bWorld, s32 iAttachment,
                                                         bool bByBone)
{
    return m_xSkinInstance.GetTransform(uNodeHash, pxPosition, pxOrientation, bWorld, iAttachment, bByBone);
}

bool Kelto_ClientEntity_PhysicalObject::GetModelRestMarker(u32 uMarkerHash, Kelto_Vector_3* pxPosition,
                                                           Kelto_Matrix_3x3* pxOrientation) const
{
    // The rest pose comes from the model's skin and not from a playing animation, so this also
    // works before an animation exists. It gives false when the hash is 0, the skin is not found
    // or it lacks the marker.
    const u32 uSkinHash = GetModelSkinHash();
    const Kelto_Hierarchy* pxSkin = uSkinHash ? Kelto_Animation_System::FindSkin(uSkinHash) : nullptr;
    return pxSkin && pxSkin->GetMarkerPointRestTransform(uMarkerHash, pxPosition, pxOrientation);
}

// The unlink is given a time of 1e30, later than any real link, so it cannot be dropped as
// outdated. That also becomes the link time when it succeeds, and link messages that still arrive
// are then ignored. If neither kind of parent exists, the unlink is skipped.
void Kelto_ClientEntity_PhysicalObject::PreDestructionShutdown()
{
    // The object is going: its move ends without notifications.
    if (m_pxMovementSystem)
        m_pxMovementSystem->StopCurrentMove(true, true);
    // A container parent keeps a record of the link, which names this object's animation and
    // attachment and is used again at its next rebuild: the unlink removes it before both go.
    if (IsLinked() &&
        (FindByGUIDIncludingMarked(m_uParentGuid) || Kelto_ClientEntity_Container::FindByGUID(m_uParentGuid, false)))
        UnlinkFromParent(1e30f);
    // This covers the cases in which the unlink was skipped or failed. The call in the destructor
    // then finds null, which is harmless to delete.
    DeleteLinkAttachment();
    Kelto_Entity_Renderable::PreDestructionShutdown();
}

// ---------------------------------------------------------------------------
// Effects, sounds and dialogue

void Kelto_ClientEntity_PhysicalObject::SetEffects(Kelto_PhysicalObject_Effects* pxEffects)
{
    // One pointer serves the client physical objects of the whole process and is not owned.
    // Whoever sets it must set null before the effects object goes, because destructors and
    // updates still call it.
    S().pxEffects = pxEffects;
}

Kelto_PhysicalObject_Effects* Kelto_ClientEntity_PhysicalObject::GetEffects() { return S().pxEffects; }

bool Kelto_ClientEntity_PhysicalObject::CanPlayPFX(u32 uTemplateHash)
{
    // An inactive object is skipped without a report, and so is a missing effects object at the
    // end. A result of true promises the callers a skin with an animation and a non-null effects
    // pointer, which they use unchecked.
    if (!IsActive())
        return false;
    if (!HasAnimation())
    {
        KELTO_LIMITED_ASSERTF(S().xPayloadReports, "Null animation, couldn't play PFX on entity Guid %u. ParentGuid %u",
                              GetGuid(), m_uParentGuid);
        return false;
    }
    if (uTemplateHash == 0)
    {
        KELTO_LIMITED_ASSERTF(S().xPayloadReports, "PFX is unset, couldn't play PFX on entity Guid %u. ParentGuid %u",
                              GetGuid(), m_uParentGuid);
        return false;
    }
    return S().pxEffects != nullptr;
}

void Kelto_ClientEntity_PhysicalObject::PlayPFX(u32 uTemplateHash, u32 uMarkerHash, bool bAttach)
{
    // The marker and the attach flag give four cases: a one-shot at the animation's position, a
    // one-shot at a marker, an effect carried by a marker, and an effect carried by bone 0 when
    // attaching without a marker.
    if (!CanPlayPFX(uTemplateHash))
        return;
    if (!bAttach && uMarkerHash == 0)
    {
        Kelto_Vector_3 xPosition;
        Kelto_Matrix_3x3 xOrientation;
        m_pxSkin->GetAnimationWorldTransform(xPosition, xOrientation);
        // The position is that of the animation, but the orientation is that of the object.
        S().pxEffects->PlayOneShotPFX(uTemplateHash, xPosition, GetOrientation(), GetGuid());
        return;
    }
    Kelto_Animation* pxAnimation = m_pxSkin->GetAnimationInstance();
    if (!pxAnimation)
        return;
    if (!bAttach)
    {
        Kelto_Vector_3 xPosition;
        Kelto_Matrix_3x3 xOrientation;
        // The effect is started where the marker is at this moment and does not follow it
        // afterwards. An unknown marker starts nothing.
        if (pxAnimation->GetMarkerPointTransform(uMarkerHash, &xPosition, &xOrientation, true, -1))
            S().pxEffects->PlayOneShotPFX(uTemplateHash, xPosition, xOrientation, GetGuid());
        else
            KELTO_LIMITED_ASSERTF(S().xPayloadReports,
                                  "Failed to start PFX (0x%08x) at marker (0x%08x) for entity %u. ParentGuid %u",
                                  uTemplateHash, uMarkerHash, GetGuid(), m_uParentGuid);
        return;
    }
    if (uMarkerHash != 0)
    {
        // A failed link destroys the attachment.
        Kelto_AnimationAttachment_PFX* pxAttachment =
            KELTO_NEW Kelto_AnimationAttachment_PFX(uTemplateHash, static_cast<u16>(0), GetGuid());
        if (!pxAttachment)
            return;
        // After this call the pointer must not be used or deleted here: on success the animation
        // carries the attachment, on failure it is already gone.
        if (!pxAttachment->LinkToAnimation(pxAnimation, uMarkerHash, true))
            KELTO_LIMITED_ASSERTF(S().xPayloadReports,
                                  "Failed to attach PFX (0x%08x) to marker (0x%08x) for entity %u. ParentGuid %u",
                                  uTemplateHash, uMarkerHash, GetGuid(), m_uParentGuid);
        return;
    }
    Kelto_AnimationAttachment_BoneRelativePFX* pxAttachment =
        KELTO_NEW Kelto_AnimationAttachment_BoneRelativePFX(uTemplateHash, static_cast<u16>(0), GetGuid());
    if (!pxAttachment)
        return;
    // Where the animation stands apart from the object, in the object's frame, on bone 0.
    const Kelto_Vector_3 xOffset = (pxAnimation->GetPosition() - GetPosition()) * GetOrientation();
    Kelto_Vector_3 xBonePosition;
    Kelto_Quat xBoneRotation;
    // The offset is turned into the frame of bone 0. An animation at (5, 0, 0) on an unrotated
    // object at (3, 0, 0) gives an offset of (2, 0, 0) to start from.
    if (!pxAnimation->GetTransformRelativeToBone(xOffset, Kelto_Maths::IdentityQuat, 0, xBonePosition, xBoneRotation))
    {
        delete pxAttachment;
        KELTO_LIMITED_ASSERTF(S().xPayloadReports, "Failed to attach PFX (0x%08x) to bone for entity %u. ParentGuid %u",
                              uTemplateHash, GetGuid(), m_uParentGuid);
        return;
    }
    // Unlike a failed marker link, a failed bone link leaves the attachment with the caller, who
    // must delete it. The effect is linked with no rotation of its own; the one computed above is
    // not used.
    if (!pxAttachment->LinkToBone(pxAnimation, xBonePosition, Kelto_Maths::IdentityQuat, 0, true))
    {
        delete pxAttachment;
        KELTO_LIMITED_ASSERTF(S().xPayloadReports, "Failed to attach PFX (0x%08x) to bone for entity %u. ParentGuid %u",
                              uTemplateHash, GetGuid(), m_uParentGuid);
    }
}

void Kelto_ClientEntity_PhysicalObject::AttachBoneRelativePFX(u32 uTemplateHash, u32 uBoneIndex,
                                                              const Kelto_Vector_3& xPosition,
                                                              const Kelto_Vector_3& xDirection)
{
    // Takes a position and a direction in world space and fixes the effect to the bone, so that it
    // follows the bone from then on.
    if (!CanPlayPFX(uTemplateHash))
        return;
    Kelto_Animation* pxAnimation = m_pxSkin->GetAnimationInstance();
    if (!pxAnimation)
        return;
    Kelto_AnimationAttachment_BoneRelativePFX* pxAttachment =
        KELTO_NEW Kelto_AnimationAttachment_BoneRelativePFX(uTemplateHash, static_cast<u16>(0), GetGuid());
    if (!pxAttachment)
        return;
    const Kelto_Matrix_3x3& M = pxAnimation->GetOrientation();
    // Multiplying by the animation's matrix from the right takes a world vector into the
    // animation's frame. A direction is only turned; a position first has the animation's own
    // position taken away.
    const Kelto_Vector_3 xLocalDirection = xDirection * M;
    const Kelto_Vector_3 xLocalPosition = (xPosition - pxAnimation->GetWorldPosition()) * M;
    Kelto_Quat xRotation;
    // The rotation takes the Z axis onto the direction, so the effect's Z axis points along it. A
    // local direction of (1, 0, 0) gives a quarter turn about Y.
    xRotation.RotationFromAToB(Kelto_Vector_3(0.0f, 0.0f, 1.0f), xLocalDirection);
    Kelto_Vector_3 xBonePosition;
    Kelto_Quat xBoneRotation;
    const s32 iBone = static_cast<s32>(uBoneIndex);
    // The link is tried only if the bone transform was found. In both failures the attachment is
    // still owned here and has to be deleted.
    if (!pxAnimation->GetTransformRelativeToBone(xLocalPosition, xRotation, iBone, xBonePosition, xBoneRotation) ||
        !pxAttachment->LinkToBone(pxAnimation, xBonePosition, xBoneRotation, iBone, true))
    {
        delete pxAttachment;
        KELTO_LIMITED_ASSERTF(S().xPayloadReports, "Failed to attach PFX (0x%08x) to bone for entity %u. ParentGuid %u",
                              uTemplateHash, GetGuid(), m_uParentGuid);
    }
}

void Kelto_ClientEntity_PhysicalObject::PlayDialogue(u32 uDialogueHash, bool bInterrupt)
{
    Kelto_PhysicalObject_Effects* pxEffects = S().pxEffects;
    // A hash of 0 means no line, and is ignored without a report.
    if (uDialogueHash == 0 || !pxEffects)
        return;
    if (!pxEffects->HasDialogueEvent(uDialogueHash))
    {
        KELTO_LIMITED_ASSERTF(S().xPayloadReports,
                              "PlayDialogue() - unable to get dialogue from system for DialogueHash:0x%x",
                              uDialogueHash);
        return;
    }
    // The handle of a line that has ended is given back before asking whether the object is still
    // speaking.
    if (m_iDialogueHandle != -1 && !pxEffects->IsLinePlaying(m_iDialogueHandle))
        pxEffects->ReleaseDialogueHandle(m_iDialogueHandle);
    // A line can be playing for this GUID without being held by this handle, so the speaker is
    // asked as well. Without the interrupt flag the line already playing wins and the new one is
    // dropped.
    if (m_iDialogueHandle != -1 || pxEffects->HasLineOfSpeaker(GetGuid()))
    {
        if (!bInterrupt)
            return;
        // Stopping goes by speaker, so lines without a handle here end too and the new line does
        // not overlap them.
        pxEffects->StopLinesOfSpeaker(GetGuid());
        if (m_iDialogueHandle != -1)
            pxEffects->ReleaseDialogueHandle(m_iDialogueHandle);
    }
    m_iDialogueHandle = pxEffects->PlayDialogue(uDialogueHash, GetGuid());
}

void Kelto_ClientEntity_PhysicalObject::StopDialogue()
{
    if (Kelto_PhysicalObject_Effects* pxEffects = S().pxEffects)
    {
        // The lines are stopped by GUID and not by handle, which also ends those this object holds
        // no handle for.
        pxEffects->StopLinesOfSpeaker(GetGuid());
        if (m_iDialogueHandle != -1)
            pxEffects->ReleaseDialogueHandle(m_iDialogueHandle);
    }
}

bool Kelto_ClientEntity_PhysicalObject::IsDialoguePlaying(u32 uLineHash)
{
    Kelto_PhysicalObject_Effects* pxEffects = S().pxEffects;
    if (!pxEffects)
        return false;
    // With no handle the answer covers any line of this speaker, and uLineHash is not compared.
    // With a handle, a hash of 0 accepts whatever line is playing and another value must match it.
    if (m_iDialogueHandle == -1)
        return pxEffects->HasLineOfSpeaker(GetGuid());
    if (!pxEffects->IsLinePlaying(m_iDialogueHandle))
        return false;
    return uLineHash == 0 || pxEffects->GetPlayingLineHash(m_iDialogueHandle) == uLineHash;
}

void Kelto_ClientEntity_PhysicalObject::UpdateDialoguePosition()
{
    Kelto_PhysicalObject_Effects* pxEffects = S().pxEffects;
    if (!pxEffects || m_iDialogueHandle == -1)
        return;
    // Called each frame from Update. The line's sound follows the object while it plays, and the
    // handle is given back once it has ended.
    if (pxEffects->IsLinePlaying(m_iDialogueHandle))
        pxEffects->SetLinePosition(m_iDialogueHandle, GetPosition());
    else
        pxEffects->ReleaseDialogueHandle(m_iDialogueHandle);
}

void Kelto_ClientEntity_PhysicalObject::PlaySoundEvent(u32 uSoundHash)
{
    Kelto_PhysicalObject_Effects* pxEffects = S().pxEffects;
    // These tests come before the old sound is touched, so an unknown event leaves the current one
    // playing.
    if (uSoundHash == 0 || !pxEffects || !pxEffects->HasSoundEvent(uSoundHash))
        return;
    // The object has room for a single handle. A looping sound would go on without end if its
    // handle were lost, so it is stopped; a one-shot is let go through FinishSound.
    if (m_iSoundHandle != -1)
    {
        if (pxEffects->IsSoundLooping(m_iSoundHandle))
            pxEffects->StopSound(m_iSoundHandle, -1.0f, 1);
        else
            pxEffects->FinishSound(m_iSoundHandle);
    }
    // The call can give -1 when nothing was started, which leaves the object without a sound.
    m_iSoundHandle = pxEffects->PlaySound(uSoundHash, GetPosition(), 1.0f, GetGuid(), 1.0f);
}

bool Kelto_ClientEntity_PhysicalObject::IsSoundEventPlaying(u32 uEventHash)
{
    Kelto_PhysicalObject_Effects* pxEffects = S().pxEffects;
    // A handle may outlast its sound until the next UpdateSoundPosition, so holding one is not
    // enough and the sound itself is asked.
    if (!pxEffects || m_iSoundHandle == -1 || !pxEffects->IsSoundActive(m_iSoundHandle))
        return false;
    return uEventHash == 0 || pxEffects->GetSoundEventHash(m_iSoundHandle) == uEventHash;
}

void Kelto_ClientEntity_PhysicalObject::UpdateSoundPosition()
{
    Kelto_PhysicalObject_Effects* pxEffects = S().pxEffects;
    if (!pxEffects || m_iSoundHandle == -1)
        return;
    // A sound that is still active is moved along with the object; a finished one has its handle
    // given back.
    if (pxEffects->IsSoundActive(m_iSoundHandle))
        pxEffects->SetSoundPosition(m_iSoundHandle, GetPosition());
    else
        pxEffects->FinishSound(m_iSoundHandle);
}

// ---------------------------------------------------------------------------
// Frame

Kelto_MoveAnimation* Kelto_ClientEntity_PhysicalObject::GetMoveAnimation()
{
    // A skin that brings its own move animation is preferred. Otherwise a wrapper around the
    // current animation is made and kept by this object.
    if (m_pxSkin)
        if (Kelto_MoveAnimation* pxSkinAnimation = m_pxSkin->GetMoveAnimation())
            return pxSkinAnimation;
    Kelto_Animation* pxAnimation = GetAnimation();
    if (!pxAnimation)
        return nullptr;
    // The wrapper refers to one particular animation instance, so it is rebuilt when the skin has
    // a different one. The old wrapper is deleted then, and callers must not hold on to the
    // pointer across such a change.
    if (!m_pxOwnMoveAnimation || &m_pxOwnMoveAnimation->GetAnimation() != pxAnimation)
    {
        delete m_pxOwnMoveAnimation;
        m_pxOwnMoveAnimation = KELTO_NEW Kelto_MoveAnimation_AnimationInstance(*pxAnimation);
    }
    return m_pxOwnMoveAnimation;
}

void Kelto_ClientEntity_PhysicalObject::UpdateAnimation()
{
    Kelto_Animation* pxAnimation = GetAnimation();
    if (!pxAnimation)
        return;
    // The animation is placed before it is advanced, so the sounds it plays start at the object's
    // present position.
    pxAnimation->SetPositionAndOrientation(GetPosition(), GetOrientation());
    pxAnimation->UpdateAndPlaySounds(-1.0f, true);
}

void Kelto_ClientEntity_PhysicalObject::Update()
{
    // The order matters: the movement system steps first, so the animation, the dialogue and the
    // sound below use this frame's position. The sequence runs before the animation so that what
    // it sets takes effect in the same frame.
    if (m_pxMovementSystem)
        m_pxMovementSystem->Update();
    if (m_pxAttachmentManager)
        m_pxAttachmentManager->Update();
    UpdateAnimSequence();
    UpdateAnimation();
    UpdateDialoguePosition();
    UpdateSoundPosition();
    Kelto_Entity::Update();
}
