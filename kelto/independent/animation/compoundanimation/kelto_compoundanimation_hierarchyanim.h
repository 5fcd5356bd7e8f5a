#ifndef KELTO_COMPOUNDANIMATION_HIERARCHYANIM_H
#define KELTO_COMPOUNDANIMATION_HIERARCHYANIM_H

// One hierarchy animation standing where compound animations are expected; the forwarded find
// of the compound-animation system wraps each hierarchy animation it hands out in one.

#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation.h"

class Kelto_CompoundAnimation_HierarchyAnim : public Kelto_CompoundAnimation
{
public:
    static constexpr u32 CLASS_HASH_ID = 0x97AC8DF3;

    Kelto_CompoundAnimation_HierarchyAnim();
    explicit Kelto_CompoundAnimation_HierarchyAnim(u32 uAnimation);
    Kelto_CompoundAnimation_HierarchyAnim(const Kelto_CompoundAnimation_HierarchyAnim& xOther);
    ~Kelto_CompoundAnimation_HierarchyAnim() override;

    u32 GetClassHashID() const override { return CLASS_HASH_ID; }
    // Both say that the kind is not expected in data, then go on.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    u32 GetAnimationHashID() const override { return m_uAnimation; }
    bool ReservedOperation(void* pArgument) override;

    float GetTrailingValue() const { return m_fTrailingValue; }

private:
    u32 m_uAnimation;
    float m_fTrailingValue;
};

#endif
