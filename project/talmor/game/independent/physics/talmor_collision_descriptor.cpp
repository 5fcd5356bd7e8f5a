/*
 * Builds collision boxes from blueprint parameters and hands them out from a shared table. Get is
 * the way in: it looks for the hash, and on a miss adds an entry and has Initialise fill it.
 * CreateAll only calls Get ahead of time, and Clear empties the same table.
 */
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/blueprint/kelto_value.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_rigidbodydefinition.h"

namespace
{
// The number of proxy kinds a physics object knows: box, sphere, capsule, polygonal.
constexpr s32 iNUM_COLLISION_PROXIES = 4;

struct BoxParameter
{
    const char* szName;
    // A pointer to member, so that one loop in Initialise can write the six sides.
    f32 Kelto_Bounding_Box::*pfValue;
};
// In the box's own order: MinX, MaxX, MinY, MaxY, MinZ, MaxZ.
const BoxParameter axBOX_PARAMETERS[] = {
    {"CollisionBoxXMin", &Kelto_Bounding_Box::MinX}, {"CollisionBoxXMax", &Kelto_Bounding_Box::MaxX},
    {"CollisionBoxYMin", &Kelto_Bounding_Box::MinY}, {"CollisionBoxYMax", &Kelto_Bounding_Box::MaxY},
    {"CollisionBoxZMin", &Kelto_Bounding_Box::MinZ}, {"CollisionBoxZMax", &Kelto_Bounding_Box::MaxZ},
};
} // namespace

Talmor_CollisionDescriptor::Table& Talmor_CollisionDescriptor::GetTable()
{
    // Built on the first call, so use from another file's static setup still finds a constructed
    // table.
    static Table s_xTable;
    return s_xTable;
}

Talmor_CollisionDescriptor::~Talmor_CollisionDescriptor()
{
    delete m_pxProxyData;
    m_pxProxyData = nullptr;
}

// Defined here because the conversion to the base class needs the full box type, which the header
// only declares.
Kelto_CollisionObject* Talmor_CollisionDescriptor::GetProxyData() const { return m_pxProxyData; }

Talmor_CollisionDescriptor* Talmor_CollisionDescriptor::Get(u32 uBlueprintHash)
{
    Table& rxTable = GetTable();
    if (Talmor_CollisionDescriptor* pxFound = rxTable.Find(uBlueprintHash, false))
        return pxFound;
    Talmor_CollisionDescriptor* pxData = rxTable.Add(uBlueprintHash);
    KELTO_ASSERT(pxData != NULL, "Unable to add new collision descriptor to tree");
    if (!pxData)
        return nullptr;
    // The entry is already in the table, so a missing blueprint is reported once and later calls
    // return the default descriptor.
    pxData->Initialise(uBlueprintHash);
    return pxData;
}

void Talmor_CollisionDescriptor::Initialise(u32 uBlueprintHash)
{
    Kelto_Bounding_Box xBox;
    xBox.SetZero();
    // A side whose parameter is absent from the blueprint keeps its value from this starting box.
    xBox.Grow(0.1f);
    if (const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, uBlueprintHash))
    {
        Kelto_Value xValue;
        for (const BoxParameter& rxParameter : axBOX_PARAMETERS)
            if (pxBlueprint->GetParameterValue(Kelto_GetHashID(rxParameter.szName), xValue))
                xBox.*rxParameter.pfValue = xValue.GetFloat();
        if (pxBlueprint->GetParameterValue(Kelto_GetHashID("CollisionProxy"), xValue))
        {
            // Read as unsigned, so a negative number is out of range too.
            const u32 uNum = static_cast<u32>(xValue.GetInt());
            KELTO_ASSERT(uNum < static_cast<u32>(iNUM_COLLISION_PROXIES), "Not a CollisionProxy");
            // The assertion only reports; this test keeps the default kind 0. Both 4 and -1, which
            // reads as 0xFFFFFFFF, are refused.
            if (uNum < static_cast<u32>(iNUM_COLLISION_PROXIES))
                m_eCollisionProxy = uNum;
        }
    }
    else
    {
        KELTO_ASSERTF(false, "Unable to get collision proxy BP with hash ID 0x%08x", uBlueprintHash);
    }
    m_pxProxyData = KELTO_NEW Kelto_CollisionObject_Box(xBox);
}

void Talmor_CollisionDescriptor::CreateAll()
{
    const u32 uCount = Kelto_Blueprint_System::GetNumBlueprintsInType(uBLUEPRINT_TYPE);
    // The count is for the whole type, so an index that yields no child of the base is skipped.
    for (u32 u = 0; u < uCount; ++u)
        if (const Kelto_Blueprint* pxChild =
                Kelto_Blueprint_System::GetChildBlueprint(uBLUEPRINT_TYPE, uBASE_BLUEPRINT, false, u))
            Get(pxChild->GetHashID());
}

void Talmor_CollisionDescriptor::Clear() { GetTable().RemoveAll(); }
