/*
 * Answers a brain's questions about a sequence by treating the sequence ID as a template ID. Each
 * call looks the template up afresh in Vesk_Gamescene_AnimTemplate_System and keeps no pointer to
 * it. Length and root movement also depend on the owner's tags, so those calls build a context on
 * the stack and pass its query to the template.
 */
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_sequences.h"

#include "kelto/independent/animation/kelto_animsequencecontext.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_system.h"
#include "project/vesk/core/vesk_brainowner.h"

namespace
{
// A null owner is allowed and leaves the context as its constructor made it.
void FillOwnerContext(Vesk_BrainOwner* pxOwner, Kelto_AnimSequenceContext& rxContext)
{
    if (pxOwner)
        pxOwner->GetAnimSequenceContext(rxContext);
}
} // namespace

bool Vesk_Gamescene_AnimTemplate_Sequences::Exists(u32 uSequenceID)
{
    return Vesk_Gamescene_AnimTemplate_System::GetTemplate(uSequenceID) != nullptr;
}

f32 Vesk_Gamescene_AnimTemplate_Sequences::GetLength(u32 uSequenceID, Vesk_BrainOwner* pxOwner)
{
    const Vesk_Gamescene_AnimTemplate* pxTemplate = Vesk_Gamescene_AnimTemplate_System::GetTemplate(uSequenceID);
    // An unknown ID gives a length of 0, so call Exists first where that must be told apart from a
    // template of no length.
    if (!pxTemplate)
        return 0.0f;
    Kelto_AnimSequenceContext xContext;
    FillOwnerContext(pxOwner, xContext);
    return pxTemplate->GetTotalLength(xContext.m_xQuery);
}

bool Vesk_Gamescene_AnimTemplate_Sequences::GetRootTransform(u32 uSequenceID, f32 fTime, Vesk_BrainOwner* pxOwner,
                                                             Kelto_Vector_3& rxOffset, Kelto_Matrix_3x3& rxRotation)
{
    const Vesk_Gamescene_AnimTemplate* pxTemplate = Vesk_Gamescene_AnimTemplate_System::GetTemplate(uSequenceID);
    // For an unknown ID neither rxOffset nor rxRotation is written.
    if (!pxTemplate)
        return false;
    Kelto_AnimSequenceContext xContext;
    FillOwnerContext(pxOwner, xContext);
    return pxTemplate->GetMovement(fTime, xContext.m_xQuery, rxOffset, rxRotation);
}

Vesk_Gamescene_AnimTemplate_Sequences& Vesk_Gamescene_AnimTemplate_Sequences::Get()
{
    static Vesk_Gamescene_AnimTemplate_Sequences s_xSequences;
    return s_xSequences;
}
