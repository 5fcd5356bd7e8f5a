#ifndef KELTO_CUTSCENE_ATTACHMENT_H
#define KELTO_CUTSCENE_ATTACHMENT_H

// Something hung on a marker point of a hierarchy actor's model for the length of a cutscene:
// another model, another actor of the cutscene, a level entity, a corona, a particle effect, a
// sound or a container. The actor owns its attachments, attaches them at its start (those
// flagged so) and detaches them at its stop; events switch them between. An attachment follows
// its marker every frame.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Animation;
class Kelto_AnimationAttachment_Animation;
class Kelto_AnimationAttachment_Corona;
class Kelto_AnimationAttachment_ContainerInstance;
class Kelto_Cutscene_Actor;
class Kelto_Cutscene_Actor_Hierarchy;
struct Kelto_CutsceneAttachment_Record;

// What the attachments need of the entities, the sound events and the particle system. The
// engine's answers reach the client entity lists, the sound event system and the particle
// system the particle-effect entities use; tests put a double in their place.
class Kelto_Cutscene_AttachmentServices
{
public:
    virtual ~Kelto_Cutscene_AttachmentServices() {}
    // The classification of the client entity (entities marked for destruction skipped), 0 for none.
    virtual u16 FindEntityClassification(u32 uGuid);
    // Sound controllers start or stop, particle-effect entities are enabled or disabled, and a
    // dynamic light is asked through its server entity, which decides for every machine.
    virtual void SwitchEntity(u32 uGuid, u16 usClassification, bool bOn);
    // False for a classification that cannot be placed.
    virtual bool PlaceEntity(u32 uGuid, u16 usClassification, const Kelto_Vector_3& xPosition,
                             const Kelto_Matrix_3x3& xOrientation, bool bFirstPlacement);
    // The engine camera's position; false without one.
    virtual bool GetCameraPosition(Kelto_Vector_3& rxPosition);
    // -1 when no sound event has the hash.
    virtual s32 PlaySound(u32 uEventHash, const Kelto_Vector_3& xPosition);
    virtual bool IsSoundPlaying(s32 iHandle);
    virtual void MoveSound(s32 iHandle, const Kelto_Vector_3& xPosition);
    // With the event's own fade-out; the handle becomes -1.
    virtual void StopSound(s32& riHandle);
    // A new effect at the origin, 0 when none is made.
    virtual u32 CreateEffect(u32 uTemplateHash);
    virtual void StopEffect(u32 uEffect, bool bImmediately);
    virtual void MoveEffect(u32& ruEffect, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                            bool bFirstPlacement);

    // Null puts the engine's answers back.
    static void Install(Kelto_Cutscene_AttachmentServices* pxServices);
    static Kelto_Cutscene_AttachmentServices& Get();
};

class Kelto_Cutscene_Attachment
{
public:
    enum : u32
    {
        FLAG_ATTACH_AT_START = 0x1,
        FLAG_APPLY_OFFSET = 0x2,
    };

    explicit Kelto_Cutscene_Attachment(Kelto_Cutscene_Actor_Hierarchy* pxActor) : m_pxActor(pxActor) {}
    virtual ~Kelto_Cutscene_Attachment();
    Kelto_Cutscene_Attachment(const Kelto_Cutscene_Attachment&) = delete;
    Kelto_Cutscene_Attachment& operator=(const Kelto_Cutscene_Attachment&) = delete;

    // The game's hook first, then the engine's kinds; null (reported) for any other type.
    static Kelto_Cutscene_Attachment* Create(Kelto_Cutscene_Actor_Hierarchy* pxActor, s32 iType);
    static bool IsKnownType(s32 iType);

    virtual s32 GetType() const = 0;
    virtual void Start();
    virtual void Stop();
    virtual void Update(f32) {}
    virtual void UpdateAnimation() {}
    virtual void Render() {}
    virtual void RequestTextures();
    virtual void Unload() {}
    virtual void PreUpdate() {}
    // The settings the attachment chunk's reader gathered.
    virtual void SetFromRecord(const Kelto_CutsceneAttachment_Record& rxRecord);
    virtual void OnAttachedChanged() {}

    void SetAttached(bool bOn);
    bool GetAttachmentTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation);
    u32 GetID() const { return m_uID; }
    bool IsAttached() const { return m_bAttached; }
    // "<unnamed>" for an empty name.
    const char* GetDisplayName() const;

    Kelto_Cutscene_Actor_Hierarchy* m_pxActor;
    Kelto_String m_xMarkerName;
    u32 m_uFlags = FLAG_ATTACH_AT_START;
    Kelto_String m_xName;
    u32 m_uID = 0;
    Kelto_Quat m_xOffsetRotation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_Vector_3 m_xOffsetPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    bool m_bAttached = false;
    Kelto_Animation* m_pxAnimation = nullptr;

protected:
    bool IsServerCutscene() const;
    Kelto_Animation* ActorAnimation() const;
};

class Kelto_Cutscene_Attachment_Animation : public Kelto_Cutscene_Attachment
{
public:
    using Kelto_Cutscene_Attachment::Kelto_Cutscene_Attachment;
    ~Kelto_Cutscene_Attachment_Animation() override;
    s32 GetType() const override;
    void Start() override;
    void Stop() override;
    void Unload() override;
    void SetFromRecord(const Kelto_CutsceneAttachment_Record& rxRecord) override;
    void OnAttachedChanged() override;

    s32 m_aiSkinIDs[3] = {-1, -1, -1};
    s32 m_iAnimationID = -1;
    Kelto_AnimationAttachment_Animation* m_pxAnimAttachment = nullptr;
};

class Kelto_Cutscene_Attachment_Actor : public Kelto_Cutscene_Attachment
{
public:
    using Kelto_Cutscene_Attachment::Kelto_Cutscene_Attachment;
    s32 GetType() const override;
    void Start() override;
    void Update(f32 fFrameTime) override;
    void UpdateAnimation() override;
    void Render() override;
    void RequestTextures() override;
    void SetFromRecord(const Kelto_CutsceneAttachment_Record& rxRecord) override;
    void OnAttachedChanged() override;

    Kelto_String m_xTargetActorName;
    Kelto_Cutscene_Actor* m_pxTargetActor = nullptr;
};

class Kelto_Cutscene_Attachment_Entity : public Kelto_Cutscene_Attachment
{
public:
    using Kelto_Cutscene_Attachment::Kelto_Cutscene_Attachment;
    s32 GetType() const override;
    void Start() override;
    void UpdateAnimation() override;
    void SetFromRecord(const Kelto_CutsceneAttachment_Record& rxRecord) override;
    void OnAttachedChanged() override;

    Kelto_Vector_3 m_xLastPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 m_uEntityGuid = 999;
    u16 m_usClassification = 0;
    bool m_bPositionKnown = false;
    bool m_bWarned = false;
};

class Kelto_Cutscene_Attachment_Corona : public Kelto_Cutscene_Attachment
{
public:
    using Kelto_Cutscene_Attachment::Kelto_Cutscene_Attachment;
    ~Kelto_Cutscene_Attachment_Corona() override;
    s32 GetType() const override;
    void SetFromRecord(const Kelto_CutsceneAttachment_Record& rxRecord) override;
    void OnAttachedChanged() override;

    f32 m_afColour[3] = {0.5f, 0.5f, 0.5f};
    f32 m_fSize = 0.25f;
    u32 m_uCoronaFlags = 1;
    s32 m_iTextureID = -1;
    Kelto_AnimationAttachment_Corona* m_pxCoronaAttachment = nullptr;
    s32 m_iCorona = -1;
};

class Kelto_Cutscene_Attachment_PFX : public Kelto_Cutscene_Attachment
{
public:
    using Kelto_Cutscene_Attachment::Kelto_Cutscene_Attachment;
    s32 GetType() const override;
    void Stop() override;
    void Update(f32 fFrameTime) override;
    void SetFromRecord(const Kelto_CutsceneAttachment_Record& rxRecord) override;
    void OnAttachedChanged() override;

    u32 m_uTemplateHash = 0;
    u32 m_uEffect = 0;
    bool m_bPlaced = false;

private:
    void Place();
};

class Kelto_Cutscene_Attachment_Sound : public Kelto_Cutscene_Attachment
{
public:
    enum : u32
    {
        SOUND_FLAG_IN_CAMERA_RANGE = 0x1,
        SOUND_FLAG_RESTART_IN_RANGE = 0x2,
        SOUND_FLAG_AT_CAMERA = 0x4,
    };
    using Kelto_Cutscene_Attachment::Kelto_Cutscene_Attachment;
    s32 GetType() const override;
    void Stop() override;
    void Update(f32 fFrameTime) override;
    void SetFromRecord(const Kelto_CutsceneAttachment_Record& rxRecord) override;
    void OnAttachedChanged() override;

    u32 m_uSoundHash = 0;
    f32 m_fRange = 0.0f;
    u32 m_uSoundFlags = 0;
    s32 m_iHandle = -1;
    bool m_bStarted = false;
};

class Kelto_Cutscene_Attachment_Container : public Kelto_Cutscene_Attachment
{
public:
    using Kelto_Cutscene_Attachment::Kelto_Cutscene_Attachment;
    ~Kelto_Cutscene_Attachment_Container() override;
    s32 GetType() const override;
    void SetFromRecord(const Kelto_CutsceneAttachment_Record& rxRecord) override;
    void OnAttachedChanged() override;

    u32 m_uContainerHash = 0;
    // The input state's count (1 to 8) and inputs.
    u32 m_uNumInputs = 1;
    u32 m_auInputs[8] = {};
    Kelto_AnimationAttachment_ContainerInstance* m_pxContainerAttachment = nullptr;
};

#endif
