/*
 * Turns the oriented boxes of a level entity into conveyor force fields that share one velocity.
 * Reading a chunk drops the old fields, loads velocity, angles and boxes, then builds one field
 * per box. Activation and deactivation afterwards only switch the existing fields on or off. The
 * entity owns both the box array and the fields, and is on the class-wide list from construction
 * to destruction.
 */
#include "kelto/independent/entity/intangible/kelto_serverentity_forcefield_conveyor.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_forcefield.h"

namespace
{
// Stream size of one box: six bounds and four quaternion components, 40 bytes with a four-byte
// f32.
const u32 BOX_BYTES = 10 * sizeof(f32);
}

Kelto_HashedList<Kelto_ServerEntity_ForceField_Conveyor>& Kelto_ServerEntity_ForceField_Conveyor::GetList()
{
    // Built on the first call, so the list exists before the first entity adds itself.
    static Kelto_HashedList<Kelto_ServerEntity_ForceField_Conveyor> s_xList(4);
    return s_xList;
}

Kelto_ServerEntity_ForceField_Conveyor::Kelto_ServerEntity_ForceField_Conveyor(u16 usClassification, u32 uGuid)
    : Kelto_ServerEntity_ActivatableWithPosition(usClassification, uGuid), m_xVelocity(0.0f, 0.0f, 0.0f),
      m_xDirectionAngles(0.0f, 0.0f, 0.0f), m_uNumBoxes(0), m_pxBoxes(nullptr), m_ppxForceFields(nullptr),
      m_uNumForceFields(0)
{
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_ForceField_Conveyor::~Kelto_ServerEntity_ForceField_Conveyor()
{
    GetList().RemoveFromList(this);
    DestroyForceFields();
    delete[] m_pxBoxes;
}

Kelto_Entity_Server* Kelto_ServerEntity_ForceField_Conveyor::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_ForceField_Conveyor(KeltoEntityClass_ForceField_Conveyor, uGuid);
}

void Kelto_ServerEntity_ForceField_Conveyor::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // A second read must not leave the first read's fields moving bodies beside the new ones.
    DestroyForceFields();
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion != 0 && uVersion != 1)
    {
        KELTO_ASSERTF(false, "Kelto_ServerEntity_ForceField_Conveyor::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        // Nothing after the version has been read, so the fields are rebuilt from the boxes
        // already held, or from none on a first read.
        CreateForceFields();
        return;
    }
    Kelto_ServerEntity_ActivatableWithPosition::ReadFromChunkStream(xStream);
    xStream >> m_xVelocity.x >> m_xVelocity.y >> m_xVelocity.z;
    xStream >> m_xDirectionAngles.x >> m_xDirectionAngles.y >> m_xDirectionAngles.z;
    // Both versions have the same layout, but for version 0 the angles just read are replaced by
    // ones derived from the velocity.
    if (uVersion == 0)
    {
        Kelto_Matrix_3x3 xDirection;
        Kelto_Matrix_3x3::FromDirection(xDirection, m_xVelocity);
        m_xDirectionAngles.FromMatrix(xDirection);
    }
    u32 uNumBoxes = 0;
    xStream >> uNumBoxes;
    // The product is taken in 64 bits because 107374183 boxes * 40 would wrap to 24 in 32 bits and
    // pass the check.
    if (static_cast<u64>(uNumBoxes) * BOX_BYTES > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Conveyor %u: %u boxes do not fit the chunk", GetGuid(), uNumBoxes);
        uNumBoxes = 0;
    }
    // An equal count keeps the array, since the loop below overwrites every member of each box.
    if (uNumBoxes != m_uNumBoxes)
    {
        delete[] m_pxBoxes;
        m_pxBoxes = uNumBoxes ? KELTO_NEW Box[uNumBoxes] : nullptr;
    }
    m_uNumBoxes = m_pxBoxes ? uNumBoxes : 0;
    for (u32 u = 0; u < m_uNumBoxes; ++u)
    {
        Box& rxBox = m_pxBoxes[u];
        xStream >> rxBox.m_xBox.MinX >> rxBox.m_xBox.MaxX >> rxBox.m_xBox.MinY >> rxBox.m_xBox.MaxY >>
            rxBox.m_xBox.MinZ >> rxBox.m_xBox.MaxZ;
        xStream >> rxBox.m_xOrientation.x >> rxBox.m_xOrientation.y >> rxBox.m_xOrientation.z >>
            rxBox.m_xOrientation.w;
    }
    CreateForceFields();
}

void Kelto_ServerEntity_ForceField_Conveyor::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The order must match ReadFromChunkStream. An entity loaded from version 0 is written as
    // version 1 with its derived angles.
    xStream << CURRENT_CHUNK_VERSION;
    Kelto_ServerEntity_ActivatableWithPosition::WriteToChunkStream(xStream);
    xStream << m_xVelocity.x << m_xVelocity.y << m_xVelocity.z;
    xStream << m_xDirectionAngles.x << m_xDirectionAngles.y << m_xDirectionAngles.z;
    xStream << m_uNumBoxes;
    for (u32 u = 0; u < m_uNumBoxes; ++u)
    {
        const Box& rxBox = m_pxBoxes[u];
        xStream << rxBox.m_xBox.MinX << rxBox.m_xBox.MaxX << rxBox.m_xBox.MinY << rxBox.m_xBox.MaxY
                << rxBox.m_xBox.MinZ << rxBox.m_xBox.MaxZ;
        xStream << rxBox.m_xOrientation.x << rxBox.m_xOrientation.y << rxBox.m_xOrientation.z
                << rxBox.m_xOrientation.w;
    }
}

void Kelto_ServerEntity_ForceField_Conveyor::OnActivate()
{
    Kelto_ServerEntity_ActivatableWithPosition::OnActivate();
    SetForceFieldsEnabled(true);
}

void Kelto_ServerEntity_ForceField_Conveyor::OnDeactivate()
{
    Kelto_ServerEntity_ActivatableWithPosition::OnDeactivate();
    SetForceFieldsEnabled(false);
}

// Overwrites the array pointer without freeing it, so DestroyForceFields must run first if fields
// exist. Position and velocity are taken as they stand at this call.
void Kelto_ServerEntity_ForceField_Conveyor::CreateForceFields()
{
    const Kelto_AVector3 xPosition(m_xPosition);
    const Kelto_AVector3 xVelocity(m_xVelocity);
    // At least one slot is allocated, so a non-null array means "built" even with no boxes.
    m_ppxForceFields = KELTO_NEW Kelto_Physics_ForceField_Conveyor*[m_uNumBoxes ? m_uNumBoxes : 1];
    m_uNumForceFields = m_uNumBoxes;
    for (u32 u = 0; u < m_uNumBoxes; ++u)
    {
        const Box& rxBox = m_pxBoxes[u];
        Kelto_AMatrix3x3 xOrientation;
        rxBox.m_xOrientation.ToMatrix(xOrientation);
        const Kelto_AVector3 xHalfExtents(rxBox.m_xBox.GetSize() * 0.5f);
        // The entity's position is added unrotated. Bounds -2 to 4 on x with the entity at x = 10
        // give half extent 3 and centre 1 + 10 = 11.
        const Kelto_AVector3 xCentre = Kelto_AVector3(rxBox.m_xBox.GetCentre()) + xPosition;
        Kelto_Physics_ForceField_Conveyor* pxField =
            KELTO_NEW Kelto_Physics_ForceField_Conveyor(xVelocity, Kelto_OBB(xHalfExtents, xCentre, xOrientation));
        m_ppxForceFields[u] = pxField;
        // An entity already active when its fields are built gets them enabled here, as no further
        // OnActivate need follow.
        pxField->SetEnabled(IsActive());
    }
}

void Kelto_ServerEntity_ForceField_Conveyor::DestroyForceFields()
{
    if (!m_ppxForceFields)
        return;
    for (u32 u = 0; u < m_uNumForceFields; ++u)
        delete m_ppxForceFields[u];
    delete[] m_ppxForceFields;
    // Clearing the pointer and count makes a repeated call harmless, such as the destructor's when
    // no fields were built since.
    m_ppxForceFields = nullptr;
    m_uNumForceFields = 0;
}

void Kelto_ServerEntity_ForceField_Conveyor::SetForceFieldsEnabled(bool bEnabled)
{
    // A switch before the fields exist is ignored; CreateForceFields later takes the state from
    // IsActive().
    if (!m_ppxForceFields)
        return;
    for (u32 u = 0; u < m_uNumForceFields; ++u)
        m_ppxForceFields[u]->SetEnabled(bEnabled);
}
