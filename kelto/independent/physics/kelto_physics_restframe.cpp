/*
 * Keeps the list of rest frames and works out where a point or orientation standing on a moving
 * body is carried by that body's last update. Create pushes a frame at the head; UpdateAll then
 * shifts each owned frame's current pose to previous and reads the owner's pose again. The
 * transforms undo the previous pose and apply the current one. A detached frame stays listed until
 * its reference count reaches zero, so riders can still read it.
 */
#include "kelto/independent/physics/kelto_physics_restframe.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/physics/kelto_physics.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"

Kelto_Physics_RestFrame* Kelto_Physics_RestFrame::s_pxHeadOfList = nullptr;

void Kelto_Physics_RestFrame::Initialise()
{
    KELTO_ASSERT(s_pxHeadOfList == 0, "Code bug: Already been Initialised?");
    DestroyAll();
}

// Deletes the frames whatever their owner or reference count, so no body may use its frame pointer
// afterwards.
void Kelto_Physics_RestFrame::DestroyAll()
{
    while (s_pxHeadOfList)
    {
        Kelto_Physics_RestFrame* pxNext = s_pxHeadOfList->m_pxNext;
        delete s_pxHeadOfList;
        s_pxHeadOfList = pxNext;
    }
}

Kelto_Physics_RestFrame* Kelto_Physics_RestFrame::Create(Kelto_Physics_RigidBodyInstance* pxOwner)
{
    Kelto_Physics_RestFrame* pxFrame = KELTO_NEW Kelto_Physics_RestFrame;
    KELTO_ASSERT(pxFrame, "Allocation failed");
    if (!pxFrame)
        return nullptr;
    pxFrame->m_pxNext = s_pxHeadOfList;
    s_pxHeadOfList = pxFrame;
    pxFrame->m_pxOwner = pxOwner;
    if (pxOwner)
    {
        pxFrame->m_xCurrentPosition = pxOwner->m_xPosition;
        pxFrame->m_xPreviousPosition = pxOwner->m_xPosition;
        pxFrame->m_xCurrentOrientation = pxOwner->m_xOrientation;
        pxFrame->m_xInversePreviousOrientation = pxOwner->m_xOrientation;
        // The transpose of a rotation is its inverse; with equal poses a new frame moves nothing
        // until its first update.
        pxFrame->m_xInversePreviousOrientation.Transpose();
    }
    else
    {
        pxFrame->m_xCurrentPosition.Zero();
        pxFrame->m_xPreviousPosition.Zero();
        pxFrame->m_xCurrentOrientation.SetIdentity();
        pxFrame->m_xInversePreviousOrientation.SetIdentity();
    }
    return pxFrame;
}

void Kelto_Physics_RestFrame::UpdateAll()
{
    // Points at the link leading to the current frame, so head and middle removals are the same
    // assignment; after a delete it stays put, already leading to the next frame.
    Kelto_Physics_RestFrame** ppxLink = &s_pxHeadOfList;
    while (Kelto_Physics_RestFrame* pxFrame = *ppxLink)
    {
        if (pxFrame->m_pxOwner)
        {
            pxFrame->Update();
        }
        else if (pxFrame->GetReferenceCount() == 0)
        {
            *ppxLink = pxFrame->m_pxNext;
            delete pxFrame;
            continue;
        }
        ppxLink = &pxFrame->m_pxNext;
    }
}

void Kelto_Physics_RestFrame::DetachOwner(Kelto_Physics_RestFrame* pxFrame)
{
    if (pxFrame)
        pxFrame->m_pxOwner = nullptr;
}

void Kelto_Physics_RestFrame::Update()
{
    m_xPreviousPosition = m_xCurrentPosition;
    m_xCurrentPosition = m_pxOwner->m_xPosition;
    m_xInversePreviousOrientation = m_xCurrentOrientation;
    m_xInversePreviousOrientation.Transpose();
    m_xCurrentOrientation = m_pxOwner->m_xOrientation;
}

void Kelto_Physics_RestFrame::RemoveReference()
{
    int iCount = m_iReferenceCount.load(std::memory_order_acquire);
    while (iCount > 0)
    {
        // A failed exchange reloads iCount, so the loop tests the fresh value and the count cannot
        // drop below zero.
        if (m_iReferenceCount.compare_exchange_weak(iCount, iCount - 1, std::memory_order_acq_rel))
            return;
    }
    KELTO_ASSERT(false, "Code bug: reference count already zero");
}

Kelto_AVector3 Kelto_Physics_RestFrame::TransformPoint(const Kelto_AVector3& xPoint) const
{
    // With previous position (10,0,0), current (12,0,0) and no turn, (11,1,0) gives the offset
    // (1,1,0) and lands at (13,1,0).
    return Kelto_Physics::RowTimes(Kelto_Physics::RowTimes(xPoint - m_xPreviousPosition, m_xInversePreviousOrientation),
                                   m_xCurrentOrientation) +
           m_xCurrentPosition;
}

Kelto_AMatrix3x3 Kelto_Physics_RestFrame::TransformOrientation(const Kelto_AMatrix3x3& xOrientation) const
{
    return Kelto_Physics::Multiply(Kelto_Physics::Multiply(xOrientation, m_xInversePreviousOrientation), m_xCurrentOrientation);
}

Kelto_Vector_3 Kelto_Physics_RestFrame::GetVelocity() const
{
    return Kelto_Vector_3(m_xCurrentPosition - m_xPreviousPosition);
}
