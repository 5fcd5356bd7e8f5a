#ifndef VESK_GAMESCENE_ANIMTEMPLATE_SEQUENCES_H
#define VESK_GAMESCENE_ANIMTEMPLATE_SEQUENCES_H

// The brains' view of the registered templates: whether one exists, how long it
// plays and where its root ends up, each for the owner's context.

#include "project/vesk/core/vesk_brain.h"

class Vesk_Gamescene_AnimTemplate_Sequences : public Vesk_Brain_AnimSequences
{
public:
    bool Exists(u32 uSequenceID) override;
    f32 GetLength(u32 uSequenceID, Vesk_BrainOwner* pxOwner) override;
    bool GetRootTransform(u32 uSequenceID, f32 fTime, Vesk_BrainOwner* pxOwner, Kelto_Vector_3& rxOffset,
                          Kelto_Matrix_3x3& rxRotation) override;

    // The one the AI framework installs for the run.
    static Vesk_Gamescene_AnimTemplate_Sequences& Get();
};

#endif
