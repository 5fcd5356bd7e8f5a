#ifndef KELTO_COMPOUNDANIMATION_RANDOMANIM_H
#define KELTO_COMPOUNDANIMATION_RANDOMANIM_H

// A list of hierarchy animations answering with one drawn at random.

#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation.h"

class Kelto_CompoundAnimation_RandomAnim : public Kelto_CompoundAnimation
{
public:
    static constexpr u32 CLASS_HASH_ID = 0xA68E0AFA;

    Kelto_CompoundAnimation_RandomAnim();
    Kelto_CompoundAnimation_RandomAnim(const Kelto_CompoundAnimation_RandomAnim& xOther);
    ~Kelto_CompoundAnimation_RandomAnim() override;

    u32 GetClassHashID() const override { return CLASS_HASH_ID; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    u32 GetAnimationHashID() const override { return ChooseAnimation(nullptr); }
    bool ReservedOperation(void* pArgument) override;

    // 0 for an empty list (nothing drawn); otherwise one draw of the global generator, even for
    // a single animation, so that every pick advances the sequence alike.
    u32 ChooseAnimation(u32* puIndex) const;

    const Kelto_Collection_Vector<u32>& GetAnimations() const { return m_xAnimations; }
    Kelto_Collection_Vector<u32>& GetAnimations() { return m_xAnimations; }
    float GetTrailingValue() const { return m_fTrailingValue; }
    void SetTrailingValue(float f) { m_fTrailingValue = f; }

private:
    Kelto_Collection_Vector<u32> m_xAnimations;
    float m_fTrailingValue;
};

#endif
