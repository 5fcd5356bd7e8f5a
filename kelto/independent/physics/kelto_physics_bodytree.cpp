/*
 * Keeps bodies in a binary tree of bounding boxes, linked by index through three parallel arrays:
 * nodes, child records and body pointers. Leaves hold boxes grown by a margin, and an inner node
 * holds the union of its two children. Insert, Remove and Move relink leaves and then refit and
 * turn nodes up to the root, while Rebuild makes the inner nodes afresh after enough changes. A
 * leaf's index is the caller's handle and stays the same through Move and Rebuild. Nodes given up
 * go on a free list for reuse.
 */
#include "kelto/independent/physics/kelto_physics_bodytree.h"

#include <algorithm>
#include <cmath>

namespace
{
// The bound that is a number wins: a body whose bounds are not a number must not hide
// its neighbours from the queries through their common parent.
Kelto_Bounding_Box UnionOf(const Kelto_Bounding_Box& a, const Kelto_Bounding_Box& b)
{
    // fmin and fmax return the other operand when one is not a number, so fmin(NaN, 3) is 3. Only
    // when both are NaN does the bound stay NaN.
    return Kelto_Bounding_Box(std::fmin(a.MinX, b.MinX), std::fmax(a.MaxX, b.MaxX), std::fmin(a.MinY, b.MinY),
                              std::fmax(a.MaxY, b.MaxY), std::fmin(a.MinZ, b.MinZ), std::fmax(a.MaxZ, b.MaxZ));
}

// Half the surface of a box: how likely a query is to meet it.
float CostOf(const Kelto_Bounding_Box& x)
{
    // A box of 2 by 3 by 4 costs 6 + 12 + 8 = 26. The sum, unlike the volume, still tells flat
    // boxes apart.
    const float dx = x.MaxX - x.MinX, dy = x.MaxY - x.MinY, dz = x.MaxZ - x.MinZ;
    return dx * dy + dy * dz + dz * dx;
}

bool Encloses(const Kelto_Bounding_Box& xOuter, const Kelto_Bounding_Box& xInner)
{
    // Touching faces count as enclosed. A NaN bound fails its comparison, so Move relinks such a
    // body on each call.
    return xOuter.MinX <= xInner.MinX && xInner.MaxX <= xOuter.MaxX && xOuter.MinY <= xInner.MinY &&
           xInner.MaxY <= xOuter.MaxY && xOuter.MinZ <= xInner.MinZ && xInner.MaxZ <= xOuter.MaxZ;
}

Kelto_Bounding_Box Grown(const Kelto_Bounding_Box& x)
{
    // The slack lets a body drift by up to the margin on each axis before Move has to touch the
    // tree.
    const float m = Kelto_Physics_BodyTree::s_fMargin;
    return Kelto_Bounding_Box(x.MinX - m, x.MaxX + m, x.MinY - m, x.MaxY + m, x.MinZ - m, x.MaxZ + m);
}
} // namespace

Kelto_Physics_BodyTree::Kelto_Physics_BodyTree()
    : m_iRoot(s_iNoLeaf), m_iFree(s_iNoLeaf), m_uNumLeaves(0), m_uChangesSinceBuild(0)
{
}

void Kelto_Physics_BodyTree::Clear()
{
    // The memory goes too: the tree is cleared when the physics system starts or stops.
    std::vector<Node>().swap(m_axNodes);
    std::vector<Children>().swap(m_axChildren);
    std::vector<Kelto_Physics_RigidBodyInstance*>().swap(m_apxBodies);
    // Leaf indices handed out earlier mean nothing after this.
    m_iRoot = s_iNoLeaf;
    m_iFree = s_iNoLeaf;
    m_uNumLeaves = 0;
    m_uChangesSinceBuild = 0;
}

s32 Kelto_Physics_BodyTree::AllocateNode()
{
    if (m_iFree == s_iNoLeaf)
    {
        // The three arrays grow together so that one index serves them all. Growth may move them,
        // so a Node reference must not be held across a call of AllocateNode.
        m_axNodes.emplace_back();
        m_axChildren.emplace_back();
        m_apxBodies.push_back(nullptr);
        Node& xNode = m_axNodes.back();
        xNode.m_iParent = s_iNoLeaf;
        xNode.m_iHeight = -1;
        m_iFree = static_cast<s32>(m_axNodes.size() - 1);
    }
    const s32 iNode = m_iFree;
    Node& xNode = m_axNodes[static_cast<u32>(iNode)];
    // While a node is free, its parent field holds the next entry of the free list.
    m_iFree = xNode.m_iParent;
    m_apxBodies[static_cast<u32>(iNode)] = nullptr;
    xNode.m_iParent = s_iNoLeaf;
    xNode.m_iChild1 = s_iNoLeaf;
    xNode.m_iChild2 = s_iNoLeaf;
    // Height 0 is that of a leaf; a node meant as an inner one gets its real height from
    // SetFromChildren.
    xNode.m_iHeight = 0;
    return iNode;
}

void Kelto_Physics_BodyTree::FreeNode(s32 iNode)
{
    Node& xNode = m_axNodes[static_cast<u32>(iNode)];
    m_apxBodies[static_cast<u32>(iNode)] = nullptr;
    // Height -1 marks the node as free, which lets Rebuild skip it and HoldsLeaf refuse it.
    xNode.m_iHeight = -1;
    xNode.m_iParent = m_iFree;
    m_iFree = iNode;
}

// Tests a handle that may be stale: the index must be in range, the node a live leaf, and its body
// the expected one, since a freed slot can be reused for another body.
bool Kelto_Physics_BodyTree::HoldsLeaf(s32 iLeaf, const Kelto_Physics_RigidBodyInstance* pxBody) const
{
    if (iLeaf < 0 || static_cast<u32>(iLeaf) >= m_axNodes.size())
        return false;
    const Node& xNode = m_axNodes[static_cast<u32>(iLeaf)];
    return xNode.m_iHeight == 0 && xNode.IsLeaf() && m_apxBodies[static_cast<u32>(iLeaf)] == pxBody;
}

s32 Kelto_Physics_BodyTree::Insert(Kelto_Physics_RigidBodyInstance* pxBody, const Kelto_Bounding_Box& xBounds)
{
    const s32 iLeaf = AllocateNode();
    Node& xLeaf = m_axNodes[static_cast<u32>(iLeaf)];
    xLeaf.m_xBox = Grown(xBounds);
    m_apxBodies[static_cast<u32>(iLeaf)] = pxBody;
    // Box and body must be in place first, because InsertLeaf picks a sibling by the box and
    // copies both into the new parent's record. The reference xLeaf may dangle afterwards, as
    // InsertLeaf allocates.
    InsertLeaf(iLeaf);
    ++m_uNumLeaves;
    ++m_uChangesSinceBuild;
    return iLeaf;
}

void Kelto_Physics_BodyTree::Remove(s32 iLeaf)
{
    // Unlinking reads the leaf's parent, a field FreeNode overwrites, so it has to come first. The
    // index must be that of a live leaf; it is not checked here.
    RemoveLeaf(iLeaf);
    FreeNode(iLeaf);
    --m_uNumLeaves;
    ++m_uChangesSinceBuild;
}

bool Kelto_Physics_BodyTree::Move(s32 iLeaf, const Kelto_Bounding_Box& xBounds)
{
    if (Encloses(m_axNodes[static_cast<u32>(iLeaf)].m_xBox, xBounds))
        return false;
    // Unlinking does not free the leaf, so the caller's index remains good. Only its old parent
    // node goes back to the free list, where InsertLeaf can pick it up again.
    RemoveLeaf(iLeaf);
    m_axNodes[static_cast<u32>(iLeaf)].m_xBox = Grown(xBounds);
    InsertLeaf(iLeaf);
    ++m_uChangesSinceBuild;
    return true;
}

void Kelto_Physics_BodyTree::RebuildWhenWorn()
{
    // The division drops the remainder: with 10 leaves the limit is 2, so the third change leads
    // to a rebuild.
    if (m_uChangesSinceBuild > m_uNumLeaves / 4)
        Rebuild();
}

void Kelto_Physics_BodyTree::Rebuild()
{
    m_uChangesSinceBuild = 0;
    // One or two leaves can be arranged in only one shape, so there is nothing to improve.
    if (m_uNumLeaves < 3)
        return;
    std::vector<s32> aiLeaves;
    aiLeaves.reserve(m_uNumLeaves);
    for (u32 u = 0; u < m_axNodes.size(); ++u)
    {
        // Leaves stay in their slots, which keeps callers' handles valid, and only inner nodes are
        // freed. A tree of n leaves gives back n - 1 nodes, exactly as many as BuildRange then
        // takes.
        const Node& xNode = m_axNodes[u];
        if (xNode.m_iHeight == 0)
            aiLeaves.push_back(static_cast<s32>(u));
        else if (xNode.m_iHeight > 0)
            FreeNode(static_cast<s32>(u));
    }
    m_iRoot = BuildRange(aiLeaves.data(), static_cast<u32>(aiLeaves.size()), s_iNoLeaf);
}

// Builds a subtree over uCount leaves, at least one, and returns its top node. The index range is
// reordered in place, split in two by count, and each half is built the same way.
s32 Kelto_Physics_BodyTree::BuildRange(s32* piLeaves, u32 uCount, s32 iParent)
{
    if (uCount == 1)
    {
        m_axNodes[static_cast<u32>(piLeaves[0])].m_iParent = iParent;
        return piLeaves[0];
    }
    // A centre that is not a number sorts as 0, so the order stays strict.
    auto Centre = [this](s32 iLeaf, u32 uAxis) {
        const Kelto_Bounding_Box& b = m_axNodes[static_cast<u32>(iLeaf)].m_xBox;
        const float afMin[3] = {b.MinX, b.MinY, b.MinZ};
        const float afMax[3] = {b.MaxX, b.MaxY, b.MaxZ};
        // Each bound is halved before adding, so two very large ones do not overflow to infinity.
        const float c = 0.5f * afMin[uAxis] + 0.5f * afMax[uAxis];
        return c == c ? c : 0.0f;
    };
    float afLow[3], afHigh[3];
    for (u32 k = 0; k < 3; ++k)
    {
        afLow[k] = afHigh[k] = Centre(piLeaves[0], k);
        for (u32 u = 1; u < uCount; ++u)
        {
            const float c = Centre(piLeaves[u], k);
            afLow[k] = std::min(afLow[k], c);
            afHigh[k] = std::max(afHigh[k], c);
        }
    }
    u32 uAxis = 0;
    for (u32 k = 1; k < 3; ++k)
        if (afHigh[k] - afLow[k] > afHigh[uAxis] - afLow[uAxis])
            uAxis = k;
    const u32 uHalf = uCount / 2;
    // Only the division into a lower and an upper half matters, so a full sort is not needed.
    // Splitting by count also works when all centres coincide: 5 leaves give 2 and 3.
    std::nth_element(piLeaves, piLeaves + uHalf, piLeaves + uCount,
                     [&](s32 a, s32 b) { return Centre(a, uAxis) < Centre(b, uAxis); });
    const s32 iNode = AllocateNode();
    m_axNodes[static_cast<u32>(iNode)].m_iParent = iParent;
    const s32 iChild1 = BuildRange(piLeaves, uHalf, iNode);
    const s32 iChild2 = BuildRange(piLeaves + uHalf, uCount - uHalf, iNode);
    // Looked up only after the recursion, which allocates nodes. Both children are complete by
    // now, as SetFromChildren requires.
    Node& xNode = m_axNodes[static_cast<u32>(iNode)];
    xNode.m_iChild1 = iChild1;
    xNode.m_iChild2 = iChild2;
    SetFromChildren(iNode);
    return iNode;
}

void Kelto_Physics_BodyTree::InsertLeaf(s32 iLeaf)
{
    if (m_iRoot == s_iNoLeaf)
    {
        m_iRoot = iLeaf;
        m_axNodes[static_cast<u32>(iLeaf)].m_iParent = s_iNoLeaf;
        return;
    }
    // Down to the sibling that adds least to the tree's cost: a node's own union grows for
    // every level it sits above the new leaf.
    const Kelto_Bounding_Box xLeafBox = m_axNodes[static_cast<u32>(iLeaf)].m_xBox;
    s32 iSibling = m_iRoot;
    while (!m_axNodes[static_cast<u32>(iSibling)].IsLeaf())
    {
        const Node& xNode = m_axNodes[static_cast<u32>(iSibling)];
        const float fCombined = CostOf(UnionOf(xNode.m_xBox, xLeafBox));
        const float fHere = 2.0f * fCombined;
        // A leaf put anywhere below makes this node grow, and that growth is charged to both
        // descents. A leaf child would also need a new parent as large as the union, while an
        // inner child only grows. With node cost 26 and union 30, staying costs 60 and the
        // inherited part is 8; a leaf child with union 20 comes to 28, and an inner child of cost
        // 12 with union 20 comes to 16, so the walk goes to the inner child.
        const float fInherited = 2.0f * (fCombined - CostOf(xNode.m_xBox));
        float afDown[2];
        const s32 aiChildren[2] = {xNode.m_iChild1, xNode.m_iChild2};
        for (int i = 0; i < 2; ++i)
        {
            const Node& xChild = m_axNodes[static_cast<u32>(aiChildren[i])];
            const float fWith = CostOf(UnionOf(xChild.m_xBox, xLeafBox));
            afDown[i] = (xChild.IsLeaf() ? fWith : fWith - CostOf(xChild.m_xBox)) + fInherited;
        }
        if (fHere < afDown[0] && fHere < afDown[1])
            break;
        // A tie, or a cost that is NaN, selects the second child. Each step goes one level down,
        // so the walk ends at a leaf at the latest.
        iSibling = afDown[0] < afDown[1] ? aiChildren[0] : aiChildren[1];
    }

    // The new parent takes the sibling's place and holds the sibling and the leaf. Indices are
    // kept rather than references because AllocateNode may move the nodes.
    const s32 iOldParent = m_axNodes[static_cast<u32>(iSibling)].m_iParent;
    const s32 iNewParent = AllocateNode();
    Node& xNewParent = m_axNodes[static_cast<u32>(iNewParent)];
    xNewParent.m_iParent = iOldParent;
    xNewParent.m_iChild1 = iSibling;
    xNewParent.m_iChild2 = iLeaf;
    if (iOldParent == s_iNoLeaf)
        m_iRoot = iNewParent;
    else
    {
        Node& xOld = m_axNodes[static_cast<u32>(iOldParent)];
        (xOld.m_iChild1 == iSibling ? xOld.m_iChild1 : xOld.m_iChild2) = iNewParent;
    }
    m_axNodes[static_cast<u32>(iSibling)].m_iParent = iNewParent;
    m_axNodes[static_cast<u32>(iLeaf)].m_iParent = iNewParent;
    // The new parent has only its links so far; this gives it a box, height and child record and
    // carries the change up to the root.
    RefitUpwards(iNewParent);
}

void Kelto_Physics_BodyTree::RemoveLeaf(s32 iLeaf)
{
    if (iLeaf == m_iRoot)
    {
        m_iRoot = s_iNoLeaf;
        return;
    }
    const s32 iParent = m_axNodes[static_cast<u32>(iLeaf)].m_iParent;
    const Node& xParent = m_axNodes[static_cast<u32>(iParent)];
    // Grandparent and sibling are read before FreeNode, which reuses the parent's link field for
    // the free list. The parent goes because an inner node needs two children.
    const s32 iGrandParent = xParent.m_iParent;
    const s32 iSibling = xParent.m_iChild1 == iLeaf ? xParent.m_iChild2 : xParent.m_iChild1;
    m_axNodes[static_cast<u32>(iSibling)].m_iParent = iGrandParent;
    FreeNode(iParent);
    if (iGrandParent == s_iNoLeaf)
    {
        // The sibling's own subtree is unchanged and nothing lies above it, so no refit is needed.
        m_iRoot = iSibling;
        return;
    }
    Node& xGrandParent = m_axNodes[static_cast<u32>(iGrandParent)];
    (xGrandParent.m_iChild1 == iParent ? xGrandParent.m_iChild1 : xGrandParent.m_iChild2) = iSibling;
    RefitUpwards(iGrandParent);
}

void Kelto_Physics_BodyTree::RefitUpwards(s32 iNode)
{
    while (iNode != s_iNoLeaf)
    {
        // A turn may put another node at this place, so the walk continues from the one returned.
        iNode = Balance(iNode);
        SetFromChildren(iNode);
        iNode = m_axNodes[static_cast<u32>(iNode)].m_iParent;
    }
}

void Kelto_Physics_BodyTree::SetFromChildren(s32 iNode)
{
    Node& xNode = m_axNodes[static_cast<u32>(iNode)];
    const Node& x1 = m_axNodes[static_cast<u32>(xNode.m_iChild1)];
    const Node& x2 = m_axNodes[static_cast<u32>(xNode.m_iChild2)];
    xNode.m_iHeight = 1 + std::max(x1.m_iHeight, x2.m_iHeight);
    xNode.m_xBox = UnionOf(x1.m_xBox, x2.m_xBox);
    // The record repeats the children's boxes, so whenever a child's box changes its parent must
    // be set again or the two disagree. A leaf child is entered by its body and an inner child by
    // its node index.
    Children& xChildren = m_axChildren[static_cast<u32>(iNode)];
    const s32 aiChild[2] = {xNode.m_iChild1, xNode.m_iChild2};
    for (u32 i = 0; i < 2; ++i)
    {
        const Node& xChild = m_axNodes[static_cast<u32>(aiChild[i])];
        const Kelto_Bounding_Box& b = xChild.m_xBox;
        const float afBox[6] = {b.MinX, b.MaxX, b.MinY, b.MaxY, b.MinZ, b.MaxZ};
        std::copy(afBox, afBox + 6, xChildren.m_afBoxes[i]);
        xChildren.m_auChildren[i] =
            xChild.IsLeaf() ? LeafWord(m_apxBodies[static_cast<u32>(aiChild[i])]) : InnerWord(aiChild[i]);
    }
}

// A node whose one child is two levels taller than the other is turned: the taller child
// takes its place, and the node takes the lower of that child's two children. The node now
// at the place is returned.
s32 Kelto_Physics_BodyTree::Balance(s32 iA)
{
    // No node is allocated in here, so the references stay valid throughout.
    Node& A = m_axNodes[static_cast<u32>(iA)];
    if (A.IsLeaf() || A.m_iHeight < 2)
        return iA;
    const s32 iB = A.m_iChild1;
    const s32 iC = A.m_iChild2;
    // Say child 1 has height 0 and child 2 has height 2, with children of heights 1 and 0. The
    // difference is 2, so child 2 rises: A keeps the two nodes of height 0 and becomes 1 high, and
    // the place drops from height 3 to 2.
    const s32 iBalance = m_axNodes[static_cast<u32>(iC)].m_iHeight - m_axNodes[static_cast<u32>(iB)].m_iHeight;
    if (iBalance >= -1 && iBalance <= 1)
        return iA;

    const s32 iUp = iBalance > 1 ? iC : iB;    // the taller child, which rises
    const s32 iStays = iBalance > 1 ? iB : iC; // the shorter, which stays below A
    Node& Up = m_axNodes[static_cast<u32>(iUp)];
    const s32 iF = Up.m_iChild1;
    const s32 iG = Up.m_iChild2;
    const Node& F = m_axNodes[static_cast<u32>(iF)];
    const Node& G = m_axNodes[static_cast<u32>(iG)];

    // Up takes A's place.
    Up.m_iChild1 = iA;
    // A's old parent must be copied before the next line replaces it.
    Up.m_iParent = A.m_iParent;
    A.m_iParent = iUp;
    if (Up.m_iParent == s_iNoLeaf)
        m_iRoot = iUp;
    else
    {
        Node& xAbove = m_axNodes[static_cast<u32>(Up.m_iParent)];
        (xAbove.m_iChild1 == iA ? xAbove.m_iChild1 : xAbove.m_iChild2) = iUp;
    }

    // The taller of Up's children stays with Up, the other goes under A beside the shorter child.
    const bool bKeepF = F.m_iHeight > G.m_iHeight;
    const s32 iKept = bKeepF ? iF : iG;
    const s32 iMoved = bKeepF ? iG : iF;
    Up.m_iChild2 = iKept;
    A.m_iChild1 = iStays;
    A.m_iChild2 = iMoved;
    m_axNodes[static_cast<u32>(iMoved)].m_iParent = iA;
    // A comes first because Up's height, box and record are taken from it.
    SetFromChildren(iA);
    SetFromChildren(iUp);
    return iUp;
}

// Returns the subtree's height, or -2 when something is wrong, and adds the leaves met to
// ruLeaves. Requiring each node's parent link to match the node it was reached from rejects a node
// shared by two parents and keeps the recursion from running in a circle.
s32 Kelto_Physics_BodyTree::CheckSubtree(s32 iNode, s32 iParent, u32& ruLeaves) const
{
    if (iNode < 0 || static_cast<u32>(iNode) >= m_axNodes.size())
        return -2;
    const Node& xNode = m_axNodes[static_cast<u32>(iNode)];
    if (xNode.m_iParent != iParent || xNode.m_iHeight < 0)
        return -2;
    if (xNode.IsLeaf())
    {
        ++ruLeaves;
        return xNode.m_iHeight == 0 && m_apxBodies[static_cast<u32>(iNode)] ? 0 : -2;
    }
    const s32 i1 = CheckSubtree(xNode.m_iChild1, iNode, ruLeaves);
    const s32 i2 = CheckSubtree(xNode.m_iChild2, iNode, ruLeaves);
    if (i1 < 0 || i2 < 0 || xNode.m_iHeight != 1 + std::max(i1, i2))
        return -2;
    const Kelto_Bounding_Box xUnion =
        UnionOf(m_axNodes[static_cast<u32>(xNode.m_iChild1)].m_xBox, m_axNodes[static_cast<u32>(xNode.m_iChild2)].m_xBox);
    // NaN never equals itself, so a bound that is NaN on both sides is accepted explicitly.
    const bool bSame = (xUnion.MinX == xNode.m_xBox.MinX || (std::isnan(xUnion.MinX) && std::isnan(xNode.m_xBox.MinX))) &&
                       (xUnion.MaxX == xNode.m_xBox.MaxX || (std::isnan(xUnion.MaxX) && std::isnan(xNode.m_xBox.MaxX))) &&
                       (xUnion.MinY == xNode.m_xBox.MinY || (std::isnan(xUnion.MinY) && std::isnan(xNode.m_xBox.MinY))) &&
                       (xUnion.MaxY == xNode.m_xBox.MaxY || (std::isnan(xUnion.MaxY) && std::isnan(xNode.m_xBox.MaxY))) &&
                       (xUnion.MinZ == xNode.m_xBox.MinZ || (std::isnan(xUnion.MinZ) && std::isnan(xNode.m_xBox.MinZ))) &&
                       (xUnion.MaxZ == xNode.m_xBox.MaxZ || (std::isnan(xUnion.MaxZ) && std::isnan(xNode.m_xBox.MaxZ)));
    const Children& xChildren = m_axChildren[static_cast<u32>(iNode)];
    bool bRecord = true;
    const s32 aiChild[2] = {xNode.m_iChild1, xNode.m_iChild2};
    for (u32 i = 0; i < 2; ++i)
    {
        const Node& xChild = m_axNodes[static_cast<u32>(aiChild[i])];
        const Kelto_Bounding_Box& b = xChild.m_xBox;
        const float afBox[6] = {b.MinX, b.MaxX, b.MinY, b.MaxY, b.MinZ, b.MaxZ};
        for (u32 k = 0; k < 6; ++k)
            bRecord = bRecord && (afBox[k] == xChildren.m_afBoxes[i][k] ||
                                  (std::isnan(afBox[k]) && std::isnan(xChildren.m_afBoxes[i][k])));
        bRecord = bRecord && xChildren.m_auChildren[i] == (xChild.IsLeaf() ? LeafWord(m_apxBodies[static_cast<u32>(aiChild[i])])
                                                                            : InnerWord(aiChild[i]));
    }
    return bSame && bRecord ? xNode.m_iHeight : -2;
}

bool Kelto_Physics_BodyTree::IsSound() const
{
    if (m_iRoot == s_iNoLeaf)
        return m_uNumLeaves == 0;
    u32 uLeaves = 0;
    if (CheckSubtree(m_iRoot, s_iNoLeaf, uLeaves) < 0 || uLeaves != m_uNumLeaves)
        return false;
    // Every node is in the tree or on the free list.
    u32 uFree = 0;
    // The count limit ends the walk even if the free list loops back on itself.
    for (s32 i = m_iFree; i != s_iNoLeaf && uFree <= m_axNodes.size(); i = m_axNodes[static_cast<u32>(i)].m_iParent)
        ++uFree;
    // n leaves need n - 1 inner nodes, so 2n - 1 are in use. With 5 leaves and 3 free nodes the
    // array must hold 3 + 10 - 1 = 12.
    return uFree + 2 * m_uNumLeaves - 1 == m_axNodes.size();
}
