#ifndef KELTO_ENTITY_RENDERABLE_H
#define KELTO_ENTITY_RENDERABLE_H

// The base of every client entity with a place in the world: its position,
// orientation and velocity (smoothed from network samples by an interpolator),
// four independent hide reasons, membership of the render list (exactly the
// renderables not hidden), and the renderable BVH over that list, brought up to
// date once per frame and read by visibility and line-of-sight queries. The
// render list must not change between UpdateRenderableBVH and
// EndRenderableBVHUse.

#include "kelto/independent/core/kelto_dynamicbvh.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/kelto_entity_client.h"

class Kelto_PosAndOriInterpolator;

class Kelto_Entity_Renderable : public Kelto_Entity_Client
{
public:
    enum : u8
    {
        RENDER_FLAG_MOVING = 1 << 1,
        RENDER_FLAG_ALWAYS_MOVING = 1 << 2,
        RENDER_FLAG_IN_RENDER_LIST = 1 << 4,
        RENDER_FLAG_CUSTOM = 1 << 5,
    };
    enum : u8
    {
        HIDDEN_SELF = 1 << 0,
        HIDDEN_BY_MESSAGE = 1 << 1,
        HIDDEN_FOR_CUTSCENE = 1 << 2,
        HIDDEN_WHILE_DEACTIVATED = 1 << 3,
    };
    static constexpr float SENSIBLE_COORDINATE_LIMIT = 20000.0f;

    explicit Kelto_Entity_Renderable(u16 usClassification);
    ~Kelto_Entity_Renderable() override;

    // The client entity of the GUID when it is renderable, marked for destruction or not; else null.
    static Kelto_Entity_Renderable* FindByGUID(u32 uGuid);

    // Kelto_Entity
    bool GetPosition(Kelto_Vector_3& rxPosition) override;
    void RenderDebugInfo() override;
    void Activate() override;
    void Deactivate() override;

    // The renderable interface.
    virtual const Kelto_Vector_3& GetPosition();
    virtual const Kelto_Matrix_3x3& GetOrientation();
    virtual void GetVelocity(Kelto_Vector_3& rxVelocity);
    virtual void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    virtual bool IsStampedThisFrame() { return false; }
    virtual void OnHiddenChanged() {}
    virtual void Render() = 0;
    virtual void RenderShadow() {}
    virtual bool CastsShadow() { return false; }
    virtual void RequestTextureStreaming() {}
    virtual void GetLineOfSightAABB(Kelto_Bounding_Box& rxBox);
    virtual bool TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult);
    virtual void GetRenderBoundingBox(Kelto_Bounding_Box& rxBox) { GetLineOfSightAABB(rxBox); }
    virtual bool ReservedQuery() { return true; }
    virtual void SetMoving(bool) {}

    // Movement.
    void SetPositionAndOrientation(const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation, float fTime);
    void InitialiseMovingObject(const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation,
                                const Kelto_Vector_3& xVelocity, float fTime);
    Kelto_Vector_3 GetLastReportedPosition() const;
    void GetLastReportedOrientationMatrix(Kelto_Matrix_3x3& rxOrientation) const;
    Kelto_Quat GetLastReportedOrientationQuat() const;
    void GetAngularVelocity(Kelto_Vector_3& rxAngularVelocity) const;
    void SetTimeLagType(u32 uType);
    Kelto_PosAndOriInterpolator* GetInterpolator() const { return m_pxPosAndOriInterpolator; }
    // Replaces the interpolator (null: the entity never moves by network updates).
    void SetInterpolator(Kelto_PosAndOriInterpolator* pxInterpolator);
    // Takes the interpolator's orientation now, even when this frame's was already taken.
    void TakeInterpolatorOrientation();

    // Hiding.
    void SetHidden(bool bHidden) { SetHideReason(HIDDEN_SELF, bHidden); }
    void SetHiddenByMessage(bool bHidden) { SetHideReason(HIDDEN_BY_MESSAGE, bHidden); }
    void SetHiddenForCutscene(bool bHidden) { SetHideReason(HIDDEN_FOR_CUTSCENE, bHidden); }
    void SetHiddenWhileDeactivated(bool bHidden) { SetHideReason(HIDDEN_WHILE_DEACTIVATED, bHidden); }
    bool IsHidden() const { return m_ucHideReasons != 0; }
    u8 GetHideReasons() const { return m_ucHideReasons; }
    void SetCustomRenderFlag() { m_ucRenderFlags |= RENDER_FLAG_CUSTOM; }
    // Every position update then counts as movement.
    void SetAlwaysMoving() { m_ucRenderFlags |= RENDER_FLAG_ALWAYS_MOVING; }
    void ClearCustomRenderFlag() { m_ucRenderFlags &= static_cast<u8>(~RENDER_FLAG_CUSTOM); }
    u8 GetRenderFlags() const { return m_ucRenderFlags; }
    bool IsInRenderList() const { return (m_ucRenderFlags & RENDER_FLAG_IN_RENDER_LIST) != 0; }

    // The debug colour (alpha in bits 24-31) for a camera at xCamera; 0 when too far to draw.
    u32 GetDebugColour(const Kelto_Vector_3& xCamera);

    // Class-wide.
    static void UpdateRenderableBVH();
    static Kelto_DynamicBVH& GetRenderableBVH();
    static Kelto_DynamicBVH& GetRawRenderableBVH();
    static bool IsRenderableBVHInUse();
    static void EndRenderableBVHUse();
    static void ResetRenderableBVH();
    static bool HasRenderListChanged();
    static Kelto_Classified_List<Kelto_Entity_Renderable>* GetRenderList();
    static Kelto_Classified_List<Kelto_Entity_Renderable>* GetAllRenderablesList();
    static Kelto_Entity_Renderable* FindByGuid(u32 uGuid);
    static void DoRenderDebugInfo();
    // The bounds the BVH uses: a box that is not valid and sensibly sized is
    // reported and used all the same.
    static void GetValidatedBounds(Kelto_Entity_Renderable* pxObject, Kelto_Bounding_Box& rxBox);
    static bool IsValidAndSensiblySized(const Kelto_Bounding_Box& xBox);

private:
    void SetHideReason(u8 ucReason, bool bSet);
    void AddToRenderList();
    void RemoveFromRenderList();

    Kelto_PosAndOriInterpolator* m_pxPosAndOriInterpolator;
    u32 m_uPositionFrame;
    u32 m_uOrientationFrame;
    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
    Kelto_Vector_3 m_xVelocity;
    u8 m_ucRenderFlags;
    u8 m_ucHideReasons;
};

#endif
