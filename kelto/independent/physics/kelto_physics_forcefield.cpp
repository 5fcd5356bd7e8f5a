#include "kelto/independent/physics/kelto_physics_forcefield.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include <cmath>

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"

namespace
{
// 16 bins; made on first use and gone once the last force field is, at the physics system's Reset or Shutdown,
// so that the program's exit never finds it torn down before the system.
Kelto_HashedList<Kelto_Physics_ForceField>* s_pxRegistry = nullptr;

Kelto_HashedList<Kelto_Physics_ForceField>& Registry()
{
    if (!s_pxRegistry)
        s_pxRegistry = KELTO_NEW Kelto_HashedList<Kelto_Physics_ForceField>(4);
    return *s_pxRegistry;
}

s32 s_iNextID = 0;

// The body's box as the collision tests see it: its axes are the rows of its orientation.
Kelto_OBB BodyBox(const Kelto_Physics_RigidBodyInstance& xBody)
{
    Kelto_AMatrix3x3 xAxes = xBody.m_xOrientation;
    xAxes.Transpose();
    return Kelto_OBB(xBody.GetHalfExtents(), xBody.m_xPosition, xAxes);
}

bool BoundsMeet(const Kelto_Bounding_Box& a, const Kelto_AVector3& xMin, const Kelto_AVector3& xMax)
{
    const Kelto_Vector_3& aMin = a.GetMin();
    const Kelto_Vector_3& aMax = a.GetMax();
    return aMin.x <= xMax.x && xMin.x <= aMax.x && aMin.y <= xMax.y && xMin.y <= aMax.y && aMin.z <= xMax.z &&
           xMin.z <= aMax.z;
}
} // namespace

Kelto_Physics_ForceField::Kelto_Physics_ForceField() : m_iID(s_iNextID++), m_uFlags(FLAG_ENABLED)
{
    Registry().AddToList(this, false);
}

Kelto_Physics_ForceField::~Kelto_Physics_ForceField() { Registry().RemoveFromList(this); }

void Kelto_Physics_ForceField::SetEnabled(bool bEnabled)
{
    if (bEnabled)
        m_uFlags |= FLAG_ENABLED;
    else
        m_uFlags &= ~static_cast<u32>(FLAG_ENABLED);
}

void Kelto_Physics_ForceField::Update()
{
    // A force field deleted here leaves the registry while the walk is on, which the walk allows.
    for (Kelto_HashedList_It<Kelto_Physics_ForceField> it(&Registry(), false); !it.IsFinished();)
    {
        Kelto_Physics_ForceField* pxField = it.GetCurrent();
        if (pxField->IsEnabled())
            pxField->Apply();
        it.Next();
        if (pxField->IsMarkedForDeletion())
            delete pxField;
    }
}

void Kelto_Physics_ForceField::Reset()
{
    for (Kelto_HashedList_It<Kelto_Physics_ForceField> it(&Registry(), false); !it.IsFinished();)
    {
        Kelto_Physics_ForceField* pxField = it.GetCurrent();
        it.Next();
        delete pxField;
    }
    delete s_pxRegistry;
    s_pxRegistry = nullptr;
    s_iNextID = 0;
}

void Kelto_Physics_ForceField::DebugRenderAll()
{
    for (Kelto_HashedList_It<Kelto_Physics_ForceField> it(&Registry(), false); !it.IsFinished(); it.Next())
        it.GetCurrent()->DebugRender();
}

Kelto_Physics_ForceField_Conveyor::Kelto_Physics_ForceField_Conveyor(const Kelto_AVector3& xVelocity,
                                                                     const Kelto_OBB& xBox)
    : m_xBox(xBox), m_xVelocity(xVelocity)
{
}

void Kelto_Physics_ForceField_Conveyor::Apply()
{
    // The axis-aligned bounds of the box: its centre plus and minus its half extents projected on the world axes.
    const Kelto_AMatrix3x3& m = m_xBox.GetOrientation();
    const Kelto_AVector3& h = m_xBox.GetHalfExtents();
    Kelto_AVector3 xReach(0.0f, 0.0f, 0.0f);
    const Kelto_AVector3 axAxes[3] = {m.GetColumn0(), m.GetColumn1(), m.GetColumn2()};
    const float afHalf[3] = {h.x, h.y, h.z};
    for (int i = 0; i < 3; ++i)
        xReach += Kelto_AVector3(Kelto_Maths::Abs(axAxes[i].x), Kelto_Maths::Abs(axAxes[i].y),
                                 Kelto_Maths::Abs(axAxes[i].z)) *
                  afHalf[i];
    const Kelto_AVector3 xMin = m_xBox.GetCentre() - xReach;
    const Kelto_AVector3 xMax = m_xBox.GetCentre() + xReach;
    const Kelto_AVector3 d = m_xVelocity * Kelto_Physics_System::GetFixedTimeStep();
    for (Kelto_Physics_RigidBodyInstance* pxBody = Kelto_Physics_System::s_pxDynamicList; pxBody;
         pxBody = pxBody->m_pxNextInstance)
    {
        if (pxBody->IsDisabled() || !pxBody->GetDefinition() || !BoundsMeet(pxBody->GetBoundingBox(), xMin, xMax))
            continue;
        if (!BodyBox(*pxBody).Intersects(m_xBox))
            continue;
        pxBody->UpdateOrigin();
        pxBody->SetPosition(pxBody->GetOrigin() + d);
        pxBody->Wake();
    }
}

void Kelto_Physics_ForceField_Conveyor::DebugRender() const
{
    // The box's rows are its axes, as the oriented-box command lays its corners out.
    const Kelto_AMatrix3x3& m = m_xBox.GetOrientation();
    const Kelto_AVector3 axAxes[3] = {m.GetColumn0(), m.GetColumn1(), m.GetColumn2()};
    Kelto_Matrix_3x3 xRows;
    for (int i = 0; i < 3; ++i)
        xRows[i] = Kelto_Vector_3(axAxes[i]);
    const Kelto_Vector_3 xCentre(m_xBox.GetCentre());
    const Kelto_Vector_3 xHalf(m_xBox.GetHalfExtents());
    Kelto_Primitive_Render::AddOBBIfEnabled(xCentre, xRows, xHalf, 0xFFFFFFFFu);
    // 100 flow markers drift through the box with the belt and wrap at its faces.
    Kelto_RandomGenerator xRandom(0);
    const Kelto_Vector_3 xVelocity(m_xVelocity);
    Kelto_Vector_3 xStep = xVelocity;
    xStep.Normalise();
    xStep = xStep * 0.1f;
    const f32 afHalf[3] = {xHalf.x, xHalf.y, xHalf.z};
    const f32 fTime = Kelto_Timers::GetGameTime();
    for (int iMarker = 0; iMarker < 100; ++iMarker)
    {
        Kelto_Vector_3 xPoint = xCentre;
        for (int i = 0; i < 3; ++i)
        {
            const Kelto_Vector_3 xAxis(axAxes[i]);
            const f32 fHalf = afHalf[i];
            f32 f = xRandom.GetFloat(-fHalf, fHalf) + xVelocity.Dot(xAxis) * fTime;
            if (fHalf > 0.0f)
                f = std::fmod(std::fmod(f + fHalf, 2.0f * fHalf) + 2.0f * fHalf, 2.0f * fHalf) - fHalf;
            xPoint = xPoint + xAxis * f;
        }
        const u32 uColour = 0xFF000000u | (xRandom.GetRawValue() & 0xFFFFFFu);
        Kelto_Primitive_Render::AddLineIfEnabled(xPoint, xPoint + xStep, uColour);
    }
}
