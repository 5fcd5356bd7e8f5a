#ifndef KELTO_RAGDOLL_WRAPPER_H
#define KELTO_RAGDOLL_WRAPPER_H

// At most 15 physics ragdolls live at once, each in a wrapper that binds it
// to the GUID of the entity whose body it is. The wrapper moves its owner's
// rendered transform with the ragdoll's root, fades the owner out over one
// second when told to and then destroys the ragdoll. Making a new ragdoll
// first makes room, removing or fading the most obsolete ones: unseen before
// seen, by fading, priority and age. Main thread only.

#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Physics_Ragdoll;
class Kelto_Physics_Ragdoll_Description;
class Kelto_Physics_RagdollAnimation;

class Kelto_Bounding_Box;

// Whether the box lies at least partly inside the current camera's view frustum.
bool Kelto_IsBoxInViewFrustum(const Kelto_Bounding_Box& xBox);

// A positive occlusion test, trusted until a frame 10 to 20 frames on.
class Kelto_VisibilityCheck
{
public:
    // False outside the frustum; inside it a positive occlusion answer is cached (a negative one is not).
    bool IsVisible(const Kelto_Bounding_Box& xBox);

    u32 m_uVisibleUntilFrame = 0;
};

class Kelto_Ragdoll_Wrapper
{
public:
    static const s32 iPOOL_SIZE = 15;

    enum : u32
    {
        FLAG_SEEN = 0x1,
        FLAG_SEEN_TOO = 0x2,
        FLAG_DESTROY_OWNER_SERVER_ENTITY = 0x8,
        FLAG_FADE_ENABLED = 0x20,
    };

    virtual ~Kelto_Ragdoll_Wrapper();
    Kelto_Ragdoll_Wrapper(const Kelto_Ragdoll_Wrapper&) = delete;
    Kelto_Ragdoll_Wrapper& operator=(const Kelto_Ragdoll_Wrapper&) = delete;

    // The new wrapper's ID, or -1 when no room could be made or the ragdoll was refused.
    static s32 Create(u32 uOwnerGuid, u32 uProtectedGuid, s32 iPriority,
                      const Kelto_Physics_Ragdoll_Description* pxDescription, Kelto_Physics_RagdollAnimation* pxAnim,
                      const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                      const Kelto_Vector_3& xInitialVelocity, const Kelto_Vector_3& xPush,
                      const Kelto_Vector_3& xPushPoint, float fBlendTime);
    static Kelto_Ragdoll_Wrapper* FindByID(s32 iID);
    // The wrapper bound to the owner, or null.
    static Kelto_Ragdoll_Wrapper* FindByOwner(u32 uOwnerGuid);
    static void DestroyByID(s32 iID, bool bWithOwnerEffects);
    // One eviction step; false when no wrapper could be chosen.
    static bool RemoveMostObsoleteRagdoll(bool bRemoveNow, bool bOnlyMoving, u32 uProtectedGuid);
    static u32 CountFading();
    static u32 GetNumInUse();
    // Every wrapper destroyed and the ID counter back to 0 (tests and program end).
    static void DestroyAll();

    Kelto_Physics_Ragdoll* GetRagdoll() const;
    s32 GetRagdollHandle() const { return m_iRagdollHandle; }
    void Update(Kelto_Physics_RagdollAnimation* pxAnim);
    void StartFade();
    bool IsFading() const { return m_fFadeTimer >= 0.0f; }
    float GetFadeTimer() const { return m_fFadeTimer; }
    float GetFadeTime() const { return m_fFadeTime; }
    s32 GetID() const { return m_iID; }
    u32 GetOwnerGuid() const { return m_uOwnerGuid; }
    s32 GetPriority() const { return m_iPriority; }
    u32 GetFlags() const { return m_uFlags; }
    Kelto_Bounding_Box GetBoundingBox() const;
    bool IsRagdollMoving() const;
    bool IsOwnerGone() const;
    void SetFadeEnabled(bool bEnabled);
    void SetDestroyOwnerServerEntity(bool bDestroy);
    void WakeRagdoll();
    void SetRagdollAtRest();

private:
    Kelto_Ragdoll_Wrapper(u32 uOwnerGuid, s32 iPriority, const Kelto_Physics_Ragdoll_Description* pxDescription,
                          Kelto_Physics_RagdollAnimation* pxAnim, const Kelto_Vector_3& xPosition,
                          const Kelto_Matrix_3x3& xOrientation, float fBlendTime);
    // Seen by no camera yet: the seen bits are recomputed by every eviction pass.
    void UpdateSeen();
    bool IsMoreObsoleteThan(const Kelto_Ragdoll_Wrapper* pxOther, bool bRemoveNow) const;
    float GetAge() const;

    s32 m_iRagdollHandle;
    s32 m_iID;
    s32 m_iPoolHandle;
    s32 m_iPriority;
    u32 m_uOwnerGuid;
    float m_fFadeTime;
    float m_fFadeTimer;
    Kelto_VisibilityCheck m_xVisibilityCheck;
    u32 m_uFlags;

    static Kelto_TrackingHandleList s_xHandles;
    static Kelto_Ragdoll_Wrapper* s_apxWrappers[iPOOL_SIZE];
    static s32 s_aiIDs[iPOOL_SIZE];
    static s32 s_iNextID;
};

#endif
