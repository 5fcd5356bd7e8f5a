#ifndef KELTO_PHYSICS_RESTFRAME_H
#define KELTO_PHYSICS_RESTFRAME_H

// A moving body's motion over the last frame, published so that bodies
// standing on it ride along. Frames sit in one list, newest first, and are
// updated once per frame before any body moves; the reference count is the
// only field written from the physics tasks.

#include <atomic>

#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_Physics_RigidBodyInstance;

class Kelto_Physics_RestFrame
{
public:
    static void Initialise();
    static void DestroyAll();
    // Null when no record could be had.
    static Kelto_Physics_RestFrame* Create(Kelto_Physics_RigidBodyInstance* pxOwner);
    // Updates owned frames and deletes those with neither owner nor reference.
    static void UpdateAll();
    static Kelto_Physics_RestFrame* GetFirst() { return s_pxHeadOfList; }
    static void DetachOwner(Kelto_Physics_RestFrame* pxFrame);

    void Update();
    void SetOwner(Kelto_Physics_RigidBodyInstance* pxOwner) { m_pxOwner = pxOwner; }
    Kelto_Physics_RigidBodyInstance* GetOwner() const { return m_pxOwner; }
    void AddReference() { m_iReferenceCount.fetch_add(1, std::memory_order_acq_rel); }
    void RemoveReference();
    int GetReferenceCount() const { return m_iReferenceCount.load(std::memory_order_acquire); }
    Kelto_Physics_RestFrame* GetNext() const { return m_pxNext; }

    Kelto_AVector3 TransformPoint(const Kelto_AVector3& xPoint) const;
    Kelto_AMatrix3x3 TransformOrientation(const Kelto_AMatrix3x3& xOrientation) const;
    // The owner's displacement over the last frame.
    Kelto_Vector_3 GetVelocity() const;

    Kelto_AMatrix3x3 m_xInversePreviousOrientation;
    Kelto_AMatrix3x3 m_xCurrentOrientation;
    Kelto_AVector3 m_xCurrentPosition;
    Kelto_AVector3 m_xPreviousPosition;

private:
    Kelto_Physics_RestFrame() = default;

    Kelto_Physics_RigidBodyInstance* m_pxOwner = nullptr;
    std::atomic<int> m_iReferenceCount{0};
    Kelto_Physics_RestFrame* m_pxNext = nullptr;

    static Kelto_Physics_RestFrame* s_pxHeadOfList;
};

#endif
