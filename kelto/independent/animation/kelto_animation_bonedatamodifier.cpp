/*
 * Ties a modifier to the animation it changes: construction enters it in the animation's update
 * list, its bone-data list or both, and destruction takes it out again. The animation's side of
 * that registration is here too, with the pass that hands a posed bone range to the modifiers. The
 * modifier keeps a plain pointer, so OnAnimationDestroyed has to be called before the animation
 * goes away.
 */
#include "kelto/independent/animation/kelto_animation_bonedatamodifier.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/debugging/kelto_assert.h"

#include <functional>

Kelto_Animation_BoneDataModifier::Kelto_Animation_BoneDataModifier(Kelto_Animation* pxAnimation, s32 iUpdateSlot,
                                                                   s32 iBoneDataSlot)
    : m_pxAnimation(pxAnimation), m_iUpdateSlot(iUpdateSlot), m_iBoneDataSlot(iBoneDataSlot)
{
    KELTO_ASSERT(pxAnimation, "No animation specified");
    if (!pxAnimation)
        return;
    // The slots are only compared with NO_SLOT: 0 and 7 register alike, and neither affects the
    // call order.
    if (m_iUpdateSlot != NO_SLOT)
        pxAnimation->AddUpdateModifier(this);
    if (m_iBoneDataSlot != NO_SLOT)
        pxAnimation->AddBoneDataModifier(this);
}

Kelto_Animation_BoneDataModifier::~Kelto_Animation_BoneDataModifier()
{
    // Null after OnAnimationDestroyed or a null constructor argument; there is no list to leave
    // then.
    if (!m_pxAnimation)
        return;
    if (m_iUpdateSlot != NO_SLOT)
        m_pxAnimation->RemoveUpdateModifier(this);
    if (m_iBoneDataSlot != NO_SLOT)
        m_pxAnimation->RemoveBoneDataModifier(this);
    m_pxAnimation = nullptr;
}

void Kelto_Animation_BoneDataModifier::Update(f32)
{
}

void Kelto_Animation_BoneDataModifier::UpdateBoneData(u32, u32)
{
}

void Kelto_Animation_BoneDataModifier::OnAnimationDestroyed()
{
    m_pxAnimation = nullptr;
}

namespace
{
// Ascending address order, whatever the order of registration.
void InsertModifierByAddress(Kelto_Collection_LinkedList<Kelto_Animation_BoneDataModifier*>& rxList,
                             Kelto_Animation_BoneDataModifier* pxModifier)
{
    // Registering twice keeps the one entry.
    if (!pxModifier || rxList.Contains(pxModifier))
        return;
    auto xIterator = rxList.Begin();
    // Stops at the first higher address: with 0x10 and 0x30 listed, 0x20 goes before 0x30, while
    // 0x40 finds none and is appended. std::less orders pointers to unrelated objects, which a
    // bare < does not promise.
    for (; xIterator.IsValid(); xIterator.Next())
        if (std::less<const void*>()(pxModifier, *xIterator.GetData()))
            break;
    if (xIterator.IsValid())
        rxList.InsertBefore(xIterator, pxModifier);
    else
        rxList.PushBack(pxModifier);
}
} // namespace

void Kelto_Animation::AddUpdateModifier(Kelto_Animation_BoneDataModifier* pxModifier)
{
    InsertModifierByAddress(m_xUpdateModifiers, pxModifier);
}

void Kelto_Animation::RemoveUpdateModifier(Kelto_Animation_BoneDataModifier* pxModifier)
{
    m_xUpdateModifiers.Remove(pxModifier);
}

void Kelto_Animation::AddBoneDataModifier(Kelto_Animation_BoneDataModifier* pxModifier)
{
    InsertModifierByAddress(m_xBoneDataModifiers, pxModifier);
}

void Kelto_Animation::RemoveBoneDataModifier(Kelto_Animation_BoneDataModifier* pxModifier)
{
    m_xBoneDataModifiers.Remove(pxModifier);
}

void Kelto_Animation::CallBoneDataModifiers(u32 uFirstBone, u32 uLastBone)
{
    ForEachModifier(m_xBoneDataModifiers, [uFirstBone, uLastBone](Kelto_Animation_BoneDataModifier* pxModifier) {
        pxModifier->UpdateBoneData(uFirstBone, uLastBone);
    });
}
