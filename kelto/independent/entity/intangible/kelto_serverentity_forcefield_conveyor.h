#ifndef KELTO_SERVERENTITY_FORCEFIELD_CONVEYOR_H
#define KELTO_SERVERENTITY_FORCEFIELD_CONVEYOR_H

// A conveyor belt placed in the level: while it is active every dynamic body
// in one of its boxes is carried along its velocity each physics step. Each
// box becomes one conveyor force field of the physics system; the entity
// switches them all with its own active state.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_activatable.h"

class Kelto_Physics_ForceField_Conveyor;
template <class T> class Kelto_HashedList;

class Kelto_ServerEntity_ForceField_Conveyor : public Kelto_ServerEntity_ActivatableWithPosition
{
public:
    static const u32 CURRENT_CHUNK_VERSION = 1;
    struct Box
    {
        Kelto_Bounding_Box m_xBox; // relative to the entity's position
        Kelto_Quat m_xOrientation; // turns the box about its own centre
    };

    Kelto_ServerEntity_ForceField_Conveyor(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_ForceField_Conveyor() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_ForceField_Conveyor>& GetList();

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void OnActivate() override;
    void OnDeactivate() override;

    void CreateForceFields();
    void DestroyForceFields();
    void SetForceFieldsEnabled(bool bEnabled);

    const Kelto_Vector_3& GetVelocity() const { return m_xVelocity; }
    const Kelto_Euler_3& GetDirectionAngles() const { return m_xDirectionAngles; }
    u32 GetNumBoxes() const { return m_uNumBoxes; }
    const Box* GetBoxes() const { return m_pxBoxes; }
    // Null until the fields are built; then m_uNumBoxes entries.
    Kelto_Physics_ForceField_Conveyor* const* GetForceFields() const { return m_ppxForceFields; }

private:
    Kelto_Vector_3 m_xVelocity;
    Kelto_Euler_3 m_xDirectionAngles;
    u32 m_uNumBoxes;
    Box* m_pxBoxes;
    Kelto_Physics_ForceField_Conveyor** m_ppxForceFields;
    // Entries of the field array, which may differ from the box count after a refused read.
    u32 m_uNumForceFields;
};

#endif
