#ifndef KELTO_ANIMATION_MODELSPACETRANSFORMS_H
#define KELTO_ANIMATION_MODELSPACETRANSFORMS_H

// One transform per bone of skin 0 relative to bone 0, plus bone 0's world transform and its
// inverse. The per-bone array is rebuilt once per bone-data version; the root is refreshed at
// every update because it follows the animation's own placement.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_Animation;
class Kelto_Hierarchy;

class Kelto_Animation_ModelSpaceTransforms
{
public:
    Kelto_Animation_ModelSpaceTransforms();
    Kelto_Animation_ModelSpaceTransforms(const Kelto_Animation_ModelSpaceTransforms& xOther);
    Kelto_Animation_ModelSpaceTransforms& operator=(const Kelto_Animation_ModelSpaceTransforms& xOther);
    ~Kelto_Animation_ModelSpaceTransforms();

    void Update(Kelto_Animation& rxAnimation);
    // out[i] = the skin's inverse bind transform of bone i, then element i.
    void GetSkinningTransforms(const Kelto_Hierarchy& xSkin, Kelto_AMatrix4x4* pxOut) const;

    // Identity for a bone outside the array.
    const Kelto_AMatrix4x4& GetTransform(u32 uBone) const;
    const Kelto_AMatrix4x4& GetRootTransform() const { return m_xRootTransform; }
    const Kelto_AMatrix4x4& GetInverseRootTransform() const { return m_xInverseRootTransform; }
    u32 GetNumTransforms() const { return m_uNumTransforms; }
    // The bones the last rebuild filled (the rest of the array is identity).
    u32 GetNumValidTransforms() const { return m_uNumValid; }
    u32 GetBoneDataVersion() const { return m_uBoneDataVersion; }
    void Invalidate() { m_uBoneDataVersion = 0; }

private:
    void Allocate(u32 uCount);
    void Free();

    Kelto_AMatrix4x4 m_xRootTransform;
    Kelto_AMatrix4x4 m_xInverseRootTransform;
    u32 m_uNumTransforms;
    Kelto_AMatrix4x4* m_pxTransforms;
    u32 m_uBoneDataVersion;
    u32 m_uNumValid;
};

#endif
