#ifndef KELTO_CLIENTENTITY_PHYSICALOBJECT_H
#define KELTO_CLIENTENTITY_PHYSICALOBJECT_H

// The client half of every physical object (same GUID as the server half): it
// shows the model at the replicated place, plays the server's animation and
// texture-animation choices, and tracks health and hiding. Every machine runs
// it, the dedicated server included.
//
// The model is reached through Kelto_PhysicalObject_Skin, by default the one over
// the object's own skin instance; an object without one behaves as one with an
// empty skin (no animation).

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/rendering/kelto_skininstance.h"

struct Kelto_PhysicalObject_ClientUpdate;
class Kelto_Message;

class Kelto_PhysicalObject_Skin;
class Kelto_PhysicalObject_SkinAdapter;
class Kelto_Animation;
class Kelto_LOS_InputData;
class Kelto_LOS_Result;
class Kelto_CollisionObject;
class Kelto_PhysicalObject_AttachmentManager;
class Kelto_MoveAnimation;
class Kelto_MoveAnimation_AnimationInstance;
class Kelto_Animation;
class Kelto_Movement_System;

// The attachment that carries a linked object's animation on its parent's
// animation; the linked object owns it.
class Kelto_PhysicalObject_LinkAttachment
{
public:
    virtual ~Kelto_PhysicalObject_LinkAttachment() {}
    virtual bool AttachAtMarker(Kelto_PhysicalObject_Skin& rxParent, u32 uMarkerHash) = 0;
    virtual void SetHiddenFlag(bool bHidden) = 0;
    virtual void ClearLineOfSightFlag() = 0;
    // Where the object hangs on its parent's marker (the attachment's world transform); false while unplaced.
    virtual bool GetWorldTransform(Kelto_Vector_3&, Kelto_Matrix_3x3&) { return false; }
};

// What the client object asks of its skinned model and its animation.
class Kelto_PhysicalObject_Skin
{
public:
    virtual ~Kelto_PhysicalObject_Skin() {}
    virtual bool HasAnimation() const = 0;
    virtual u32 GetAnimID() const = 0;
    virtual f32 GetAnimEndTime() const = 0;
    virtual void SetAnimEndTime(f32 fEndTime) = 0;
    // Sets skin slot uIndex (0-2); slot 0 comes with the animation state.
    virtual void SetSkin(u32 uIndex, u32 uSkinID) = 0;
    virtual void SetAnimation(u32 uAnimID, s32 iFlags, f32 fTimer) = 0;
    virtual void Play(u32 uAnimID, s32 iFlags, f32 fBlendTime, f32 fStart, f32 fEnd) = 0;
    virtual void PlaySimple(u32 uAnimID, s32 iFlags, f32 fBlendTime) = 0;
    virtual void SetOwnerGuid(u32 uGuid) = 0;
    virtual void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) = 0;
    virtual u32 GetFlags() const = 0;
    virtual void SetFlags(u32 uFlags) = 0;
    virtual void SetTextureAnimSequence(u32 uSequence) = 0;
    virtual void SetTextureAnimSpeed(f32 fSpeed) = 0;
    // Linking (all on an animation): a new attachment for this skin's animation, owned by the caller;
    // bone-relative linking and removal are asked of the parent.
    virtual Kelto_PhysicalObject_LinkAttachment* CreateLinkAttachment(bool bSticky, u16 usParameter,
                                                                      const Kelto_Vector_3& xOffset) = 0;
    virtual bool AttachBoneRelative(Kelto_PhysicalObject_Skin& rxChild, const Kelto_Vector_3& xOffset,
                                    const Kelto_Quat& xRotation, u32 uBoneIndex) = 0;
    virtual bool RemoveAttachedAnimation(Kelto_PhysicalObject_Skin& rxChild) = 0;
    virtual void GetAnimationWorldTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) = 0;
    // The animation's attachments hidden or shown with the object (the animation's SetAttachmentsHidden).
    virtual void SetAttachmentsHidden(bool) {}
    // A ray against the skin placed at a transform; a hit lowers the result's distance.
    virtual bool RayTest(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, const Kelto_LOS_InputData&, Kelto_LOS_Result&)
    {
        return false;
    }
    // The animation as the object's moves play it, for a skin that plays them its own way; null: the
    // moves play on the object's own animation (Kelto_ClientEntity_PhysicalObject::GetMoveAnimation).
    virtual Kelto_MoveAnimation* GetMoveAnimation() { return nullptr; }
    // The animation instance itself, which carries attached effects; null: effects play only at the object.
    virtual Kelto_Animation* GetAnimationInstance() { return nullptr; }
    // The world bounds of the animation, or those the skin keeps when it has none; false when it knows none.
    virtual bool GetWorldBoundingBox(Kelto_Bounding_Box&) { return false; }
};

// The particle-effect, sound-event and dialogue systems as client physical
// objects use them; none installed means nothing is played.
class Kelto_PhysicalObject_Effects
{
public:
    virtual ~Kelto_PhysicalObject_Effects() {}
    // Particle effects (flag value 15, this object as creator).
    virtual void PlayOneShotPFX(u32 uTemplateHash, const Kelto_Vector_3& xPosition,
                                const Kelto_Matrix_3x3& xOrientation, u32 uCreatorGuid) = 0;
    // Dialogue: handles are -1 for none.
    virtual bool HasDialogueEvent(u32 uDialogueHash) = 0;
    virtual bool IsLinePlaying(s32 iHandle) = 0;
    virtual u32 GetPlayingLineHash(s32 iHandle) = 0;
    virtual bool HasLineOfSpeaker(u32 uSpeakerGuid) = 0;
    virtual s32 PlayDialogue(u32 uDialogueHash, u32 uSpeakerGuid) = 0;
    virtual void StopLinesOfSpeaker(u32 uSpeakerGuid) = 0;
    virtual void ReleaseDialogueHandle(s32& riHandle) = 0;
    virtual void SetLinePosition(s32 iHandle, const Kelto_Vector_3& xPosition) = 0;
    // Sound events.
    virtual bool HasSoundEvent(u32 uSoundHash) = 0;
    virtual bool IsSoundLooping(s32 iHandle) = 0;
    virtual bool IsSoundActive(s32 iHandle) = 0;
    virtual u32 GetSoundEventHash(s32 iHandle) = 0;
    virtual s32 PlaySound(u32 uSoundHash, const Kelto_Vector_3& xPosition, f32 fVolume, u32 uSourceGuid,
                          f32 fPitch) = 0;
    virtual void StopSound(s32 iHandle, f32 fFade, u32 uOption) = 0;
    // Lets the sound play out and gives up the handle.
    virtual void FinishSound(s32& riHandle) = 0;
    virtual void SetSoundPosition(s32 iHandle, const Kelto_Vector_3& xPosition) = 0;
};

// The records of the messages this object reads (little-endian on the wire).
struct Kelto_PhysicalObject_ChangeAnimationRecord
{
    static const u32 uSIZE = 32;
    u32 m_uAnimID;
    u32 m_uUnused;
    s32 m_iFlags;
    f32 m_fBlendTime;
    u32 m_uHasStartTime;
    f32 m_fStartTime;
    u32 m_uHasEndTime;
    f32 m_fEndTime;
};

class Kelto_AnimSequenceContext;
class Vesk_GS2_AnimSequenceData_Handler;
struct Vesk_GS2_AnimSequenceData;

class Kelto_ClientEntity_PhysicalObject : public Kelto_Entity_Renderable
{
public:
    enum : u32
    {
        FLAG_POSITION_PLACED = 0x01,
        FLAG_ANIMATION_CHANGED = 0x02,
        FLAG_ANIMATION_LOCAL = 0x04,
        FLAG_LINKED_WITH_PHYSICS = 0x08,
        FLAG_SKYBOX_OBJECT = 0x10,
        FLAG_ANIM_SEQUENCE_UPDATABLE = 0x20,
    };
    // Bits of the replicated physical-object flags read here.
    enum : u32
    {
        PO_FLAG_PLACE_DIRECTLY = 0x0002,
        PO_FLAG_KEEP_ANIMATION = 0x0010,
        PO_FLAG_HIDDEN = 0x0040,
        PO_FLAG_SKYBOX = 0x0080,
        PO_FLAG_NO_LINE_OF_SIGHT = 0x1000,
        PO_FLAG_LINK_WITH_PHYSICS = 0x4000,
    };
    static const s32 iANIM_FLAG_DEFAULT_END = 0x10000;
    static const s32 iANIM_FLAG_REVERSE = 0x20000;

    explicit Kelto_ClientEntity_PhysicalObject(u16 usClassification);
    ~Kelto_ClientEntity_PhysicalObject() override;

    static Kelto_ClientEntity_PhysicalObject* FindByGUID(u32 uGuid);
    // Finds objects marked for destruction as well (unlinking and shutting down).
    static Kelto_ClientEntity_PhysicalObject* FindByGUIDIncludingMarked(u32 uGuid);
    static Kelto_HashedList<Kelto_ClientEntity_PhysicalObject>* GetRegistry();
    // Reports of malformed payloads a peer sent (shared by every client object).
    static Kelto_ReportLimiter& GetPayloadReportLimiter();

    // Kelto_Entity
    void PreDestructionShutdown() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void Activate() override;

    // Kelto_Entity_Renderable
    bool IsAlive() override { return !IsDead(); }
    void Render() override {}
    void SetMoving(bool bMoving) override;
    void OnHiddenChanged() override;
    const Kelto_Vector_3& GetPosition() override;
    const Kelto_Matrix_3x3& GetOrientation() override;
    // False while hidden or left out of line of sight; a hit on the skin, or on the collision
    // stand-in of an object whose skin knows no bounds, names this object.
    bool TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult) override;
    // The skin's bounds, an unlinked animation placed at the object first; without any, the box of its
    // collision stand-in; without that either, the point where it stands.
    void GetLineOfSightAABB(Kelto_Bounding_Box& rxBox) override;
    // The collision shape a ray meets where the object's skin gives no body, placed at the
    // object's own transform; null without one. By default the collision proxy of the server twin's body.
    virtual const Kelto_CollisionObject* GetLineOfSightStandIn();
    // Each frame: the skin follows an unlinked moving object, a linked object follows its animation.
    virtual void UpdateRenderTransform();
    // Hides the object on every machine: this copy now, the others by message.
    virtual void SetHiddenForCutscene(bool bHidden);
    void GetVelocity(Kelto_Vector_3& rxVelocity) override;

    // Links to a parent; each answers true for a stale request (time below the link time).
    virtual bool LinkToParentSticky(u32 uParentGuid, u32 uMarkerHash, u32 uParameter, const Kelto_Vector_3& xOffset,
                                    f32 fTime);
    virtual bool LinkToParentBoneRelative(u32 uParentGuid, const Kelto_Vector_3& xOffset,
                                          const Kelto_Quat& xRotation, u32 uBoneIndex, f32 fTime, s32 iExtra);
    virtual bool LinkToParent(u32 uParentGuid, u32 uMarkerHash, f32 fTime, bool bWithPhysics);
    virtual bool UnlinkFromParent(f32 fTime);
    virtual bool KeepsLineOfSightWhenLinked() { return false; }
    bool IsLinked() const { return m_uParentGuid != KELTO_GUID_UNREGISTERED; }
    f32 GetLinkTime() const { return m_fLinkTime; }
    Kelto_PhysicalObject_LinkAttachment* GetLinkAttachment() const { return m_pxLinkAttachment; }
    // Reports of refused links (a peer can send them at will).
    static Kelto_ReportLimiter& GetLinkReportLimiter();

    // Applies the replicated record; fTime is the message time, usMsgID the
    // message whose registered fields decide what was sent at all.
    void ApplyClientUpdate(const Kelto_PhysicalObject_ClientUpdate* pxData, f32 fTime, bool bInterpolate,
                           u16 usMsgID);
    void SetHealth(f32 fHealth, f32 fTime);
    bool IsDead() const { return m_fHealth <= 0.0f; }
    virtual f32 GetHealth() { return m_fHealth; }
    virtual void OnDeath() {}
    virtual void OnHealthChanged(f32) {}
    // The attachment manager, made on the first call.
    virtual Kelto_PhysicalObject_AttachmentManager* GetAttachmentManager();
    // Never makes one.
    Kelto_PhysicalObject_AttachmentManager* FindAttachmentManager() const { return m_pxAttachmentManager; }
    virtual bool HasMovementSystem() { return m_pxMovementSystem != nullptr; }
    Kelto_Movement_System* GetMovementSystem() const { return m_pxMovementSystem; }
    // The object owns the system it is given (derived classes make theirs) and deletes a former one.
    void SetMovementSystem(Kelto_Movement_System* pxMovementSystem);

    // The skin over the object's own skin instance is installed at construction; another skin (or none)
    // may replace it, and null puts nothing back.
    void SetSkin(Kelto_PhysicalObject_Skin* pxSkin) { m_pxSkin = pxSkin; }
    // The skin instance every client object embeds, and its placement at the object's position and orientation.
    Kelto_Skin_Instance& GetSkinInstance() { return m_xSkinInstance; }
    void PlaceSkinInstance();
    Kelto_PhysicalObject_Skin* GetSkin() const { return m_pxSkin; }
    bool HasAnimation() const { return m_pxSkin && m_pxSkin->HasAnimation(); }
    void SetSkyboxObject(bool bOn);
    void SetLineOfSightExcluded(bool bExcluded) { m_bLineOfSight = !bExcluded; }
    bool HasLineOfSight() const { return m_bLineOfSight; }
    bool IsMoving() const { return m_bMoving; }

    u32 GetFlags() const { return m_uFlags; }
    void SetFlagBits(u32 uBits, bool bSet) { m_uFlags = bSet ? (m_uFlags | uBits) : (m_uFlags & ~uBits); }
    u32 GetParentGuid() const { return m_uParentGuid; }
    f32 GetAnimationTime() const { return m_fAnimationTime; }
    f32 GetHealthTime() const { return m_fHealthTime; }

    // Effects, sounds and dialogue.
    static void SetEffects(Kelto_PhysicalObject_Effects* pxEffects);
    static Kelto_PhysicalObject_Effects* GetEffects();
    void PlayPFX(u32 uTemplateHash, u32 uMarkerHash, bool bAttach);
    void AttachBoneRelativePFX(u32 uTemplateHash, u32 uBoneIndex, const Kelto_Vector_3& xPosition,
                               const Kelto_Vector_3& xDirection);
    void PlayDialogue(u32 uDialogueHash, bool bInterrupt);
    void StopDialogue();
    bool IsDialoguePlaying(u32 uLineHash);
    virtual void UpdateDialoguePosition();
    // The animation the per-frame update places and advances: the skin instance's, which owns it
    // (an actor's or vehicle's handler hands its animation over); null without an animation.
    virtual Kelto_Animation* GetAnimation() { return m_xSkinInstance.GetAnimation(); }
    // The skin the object's model is made of (the skin instance's skin 0); 0 without one.
    u32 GetModelSkinHash() const { return m_xSkinInstance.GetSkinHash(); }
    // A marker of that skin where the skin's rest pose holds it, in model space; false without the skin
    // or the marker. It answers for an object whose animation is not there to ask.
    bool GetModelRestMarker(u32 uMarkerHash, Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation) const;
    // The transform of a marker point (or, with bByBone, a bone) of the skin instance's animation, in the
    // world with bWorld; false without an animation or such a node.
    bool GetNodeTransform(u32 uNodeHash, Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation, bool bWorld = true,
                          s32 iAttachment = -1, bool bByBone = false);
    // The animation the object's moves play on: its skin's, else the object's own animation (above)
    // through an adapter the object keeps; null: the moves play no animation.
    Kelto_MoveAnimation* GetMoveAnimation();
    // Fills the context a game-scene sequence resolves its tagged entries with; the engine's
    // objects add nothing.
    virtual void GetAnimSequenceContext(Kelto_AnimSequenceContext&) {}
    // The game-scene sequence record the entity state replicates: a record naming a template
    // makes the sequence player, which plays until a record without one is taken over.
    void HandleAnimSequenceData(const Vesk_GS2_AnimSequenceData& xRecord);
    void SetAnimSequenceData(const Vesk_GS2_AnimSequenceData& xRecord) { HandleAnimSequenceData(xRecord); }
    void UpdateAnimSequence();
    Vesk_GS2_AnimSequenceData_Handler* GetAnimSequenceHandler() const { return m_pxAnimSequenceHandler; }
    // The game's objects make the game's sequence player.
    virtual Vesk_GS2_AnimSequenceData_Handler* CreateAnimSequenceHandler();
    void DestroyAnimSequenceHandler();
    // Once a frame: the animation placed at the object and advanced by the frame's own step, its sound
    // markers played, so that its pose and root motion are this frame's.
    virtual void UpdateAnimation();
    void PlaySoundEvent(u32 uSoundHash);
    bool IsSoundEventPlaying(u32 uEventHash);
    void UpdateSoundPosition();
    s32 GetSoundHandle() const { return m_iSoundHandle; }
    s32 GetDialogueHandle() const { return m_iDialogueHandle; }

protected:
    void ChangeAnimation(const Kelto_PhysicalObject_ChangeAnimationRecord& xRecord);
    void SetAnimationFromUpdate(const Kelto_PhysicalObject_ClientUpdate& xData, f32 fTime);
    // False, with a report, when a peer's payload is shorter than uSize.
    bool CheckPayload(Kelto_Message* pxMessage, u32 uSize, const char* szName);
    bool HandleLinkMessage(Kelto_Message* pxMessage);
    // False, with a report when asked for another parent, while already linked.
    bool RefuseSecondParent(u32 uParentGuid);
    void CompleteUnlink(f32 fTime);
    void DeleteLinkAttachment();
    // The marker link to a client container of the GUID; false when there is none.
    bool LinkToContainerMarker(u32 uParentGuid, u32 uMarkerHash, f32 fTime, bool bWithPhysics);
    // False, with a report, when no effect can be played on this object.
    bool CanPlayPFX(u32 uTemplateHash);

private:
    Kelto_Movement_System* m_pxMovementSystem;
    Kelto_PhysicalObject_Skin* m_pxSkin;
    Kelto_Skin_Instance m_xSkinInstance;
    f32 m_fHealth;
    f32 m_fHealthTime;
    f32 m_fAnimationTime;
    u32 m_uFlags;
    u32 m_uParentGuid;
    Kelto_PhysicalObject_LinkAttachment* m_pxLinkAttachment;
    f32 m_fLinkTime;
    Kelto_Vector_3 m_xLinkedPosition;
    Kelto_Matrix_3x3 m_xLinkedOrientation;
    s32 m_iDialogueHandle;
    s32 m_iSoundHandle;
    bool m_bLineOfSight;
    bool m_bMoving;
    Kelto_PhysicalObject_AttachmentManager* m_pxAttachmentManager;
    // Over the animation GetAnimation() last gave; made again when that animation changes.
    Kelto_MoveAnimation_AnimationInstance* m_pxOwnMoveAnimation;
    Vesk_GS2_AnimSequenceData_Handler* m_pxAnimSequenceHandler;
    Kelto_PhysicalObject_SkinAdapter* m_pxSkinAdapter;
};

#endif
