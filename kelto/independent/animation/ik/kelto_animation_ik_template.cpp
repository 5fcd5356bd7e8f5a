/*
 * Loads IK set-ups from chunk data and turns them into live chains for a solver. The chunk
 * receiver makes a template, which enters the shared index from its own constructor and then reads
 * its chain templates one by one. Each of those checks its own version, lets the base class read
 * the common block and then reads its extra fields. CreateChains later checks the bones against
 * the skin, builds the chains and hands them to the solver. A failed read passes false up the call
 * path until the receiver deletes the template, which also takes it out of the index.
 */
#include "kelto/independent/animation/ik/kelto_animation_ik_template.h"

#include "kelto/independent/animation/ik/kelto_animation_ik_chain.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_los.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_markerpoint.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_tail.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_solver.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/chunksystem/kelto_chunk_compoundanimation.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"

#include <vector>

namespace
{
// Newest layouts the readers below accept; anything higher is refused. Each kind of chain has its
// own number because its block is versioned apart from the common block inside it.
const s32 IK_CHAIN_TEMPLATE_NEWEST_VERSION = 5;
const u32 IK_LOS_TEMPLATE_NEWEST_VERSION = 1;
const s32 IK_TAIL_TEMPLATE_NEWEST_VERSION = 4;

typedef Kelto_TemplateTree<u32, Kelto_Animation_IK_Template*> IKTemplateIndex;

IKTemplateIndex& IKTemplates()
{
    // Built on the first call, so a template can register itself whatever the order in which
    // static objects are set up.
    static IKTemplateIndex s_xIndex;
    return s_xIndex;
}

// While true, UnregisterTemplate leaves the index alone, because Shutdown deletes every template
// and then empties the index in one step.
bool s_bIKTemplatesShuttingDown = false;

// A field is read only when the chunk still holds it, so a short body fails instead of
// leaving stale values behind.
template <class T> bool IKTemplateRead(Kelto_Chunk_Stream& xStream, T& rxValue)
{
    // The size of T in memory stands for the bytes the stream will give up, so T must be a plain
    // value whose read takes exactly that many.
    if (xStream.GetBytesLeft() < sizeof(T))
        return false;
    xStream >> rxValue;
    return true;
}

bool IKTemplateSkipString(Kelto_Chunk_Stream& xStream)
{
    if (xStream.GetBytesLeft() < 4)
        return false;
    xStream.SkipStringObject();
    return true;
}

class IKTemplateChunkReceiver : public Kelto_Chunk_IK_Receiver
{
public:
    bool HasTemplate(u32 uNameHash) override { return Kelto_Animation_IK_TemplateSystem::FindTemplate(uNameHash) != nullptr; }
    bool CreateAndReadTemplate(const char* szName, Kelto_Chunk_Stream& xStream) override
    {
        // The constructor puts the template in the index, so on success the pointer need not be
        // kept here: the template lives until Shutdown. On failure the delete takes it out of the
        // index again.
        Kelto_Animation_IK_Template* pxTemplate = new Kelto_Animation_IK_Template(szName);
        if (pxTemplate->ReadFromChunkStream(xStream))
            return true;
        delete pxTemplate;
        return false;
    }
};
} // namespace

// ---------------------------------------------------------------------------
// Chain templates

Kelto_Animation_IK_Template_Chain::Kelto_Animation_IK_Template_Chain()
    : m_uFlags(FLAG_POSITION_SMOOTHING | FLAG_ANGLE_SMOOTHING), m_uBoneCount(0), m_piBoneIDs(nullptr),
      m_piSecondBoneIDs(nullptr), m_fPositionSmoothingSpeed(2.0f), m_fAngleSmoothingSpeed(3.1415927f),
      m_fNearDistance(15.0f), m_fFarDistance(30.0f), m_fReferenceFOV(46.7f), m_fReachMargin(0.05f), m_fMoveLimit(0.5f),
      m_uKey(0)
{
}

Kelto_Animation_IK_Template_Chain::~Kelto_Animation_IK_Template_Chain()
{
    delete[] m_piBoneIDs;
    delete[] m_piSecondBoneIDs;
}

// Reads the block common to all kinds of chain. The field order is that of the data, not of the
// versions: the version 5 field comes before the version 3 ones, and the version 2 key after both.
// Fields too new for the data keep their constructor values. After a false return the object may
// be partly filled, so the caller throws it away.
bool Kelto_Animation_IK_Template_Chain::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    if (!IKTemplateRead(xStream, iVersion))
        return false;
    if (iVersion > IK_CHAIN_TEMPLATE_NEWEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unrecognised chunk version %d for IK chain template", iVersion);
        return false;
    }
    u32 uCount = 0;
    u32 uFlags = 0;
    if (!IKTemplateRead(xStream, uCount) || !IKTemplateRead(xStream, uFlags))
        return false;
    // The bone arrays are ended by -1 and read by the chains up to it: a count of 0, a count the
    // chunk cannot hold or a last entry other than -1 would let them read past the array.
    const u32 uArrays = (uFlags & FLAG_SECOND_BONES) ? 2u : 1u;
    const u32 uLeft = xStream.GetBytesLeft();
    // Dividing the bytes left, rather than multiplying the count, cannot overflow however large
    // the count is. With 40 bytes left and two arrays, 40 / 8 allows at most 5 entries in each.
    if (uCount == 0 || uCount > uLeft / (4u * uArrays))
    {
        KELTO_ASSERTF(false, "Bad bone array in IK chain template: %u bone IDs, %u bytes left", uCount, uLeft);
        return false;
    }
    // Frees the arrays of an earlier read. The second pointer must also be cleared, since it is
    // set again only when the flag asks for second bones, and the destructor would otherwise
    // delete it twice.
    delete[] m_piBoneIDs;
    delete[] m_piSecondBoneIDs;
    m_piSecondBoneIDs = nullptr;
    m_uBoneCount = uCount;
    m_uFlags = uFlags;
    m_piBoneIDs = new s32[uCount];
    // No check per entry is needed, as the count was compared with the bytes left for all the
    // arrays above.
    for (u32 u = 0; u < uCount; ++u)
        xStream >> m_piBoneIDs[u];
    if (uFlags & FLAG_SECOND_BONES)
    {
        m_piSecondBoneIDs = new s32[uCount];
        for (u32 u = 0; u < uCount; ++u)
            xStream >> m_piSecondBoneIDs[u];
    }
    if (m_piBoneIDs[uCount - 1] != -1)
    {
        KELTO_ASSERTF(false, "Bad bone array in IK chain template: the last of %u bone IDs is %d, not -1", uCount,
                      m_piBoneIDs[uCount - 1]);
        return false;
    }
    if (!IKTemplateRead(xStream, m_fPositionSmoothingSpeed) || !IKTemplateRead(xStream, m_fAngleSmoothingSpeed))
        return false;
    if (iVersion >= 1 && (!IKTemplateRead(xStream, m_fNearDistance) || !IKTemplateRead(xStream, m_fFarDistance)))
        return false;
    if (iVersion >= 5 && !IKTemplateRead(xStream, m_fReferenceFOV))
        return false;
    if (iVersion >= 3)
    {
        if (!IKTemplateRead(xStream, m_fReachMargin) || !IKTemplateRead(xStream, m_fMoveLimit))
            return false;
        // Version 3 files hold values that were never set by the tools.
        if (iVersion == 3)
        {
            // The two values still have to be read so that the stream stands at the key that
            // follows; only then are they replaced by the constructor's defaults.
            m_fReachMargin = 0.05f;
            m_fMoveLimit = 0.5f;
        }
    }
    if (iVersion >= 2 && !IKTemplateRead(xStream, m_uKey))
        return false;
    if (!IKTemplateSkipString(xStream))
        return false;
    // One string is skipped for each ID except the closing -1, after the single string before the
    // loop. With 4 IDs that makes 1 + 3 strings, or 1 + 3 + 3 when there are second bones. They
    // must be consumed because a derived class reads its own fields, and the template its next
    // chain, from where this stops.
    for (u32 u = 0; u + 1 < uCount; ++u)
        if (!IKTemplateSkipString(xStream))
            return false;
    if (uFlags & FLAG_SECOND_BONES)
        for (u32 u = 0; u + 1 < uCount; ++u)
            if (!IKTemplateSkipString(xStream))
                return false;
    return true;
}

// Copies the common tuning to a new chain; each CreateChain calls it after making its own kind of
// chain.
void Kelto_Animation_IK_Template_Chain::ApplySettings(Kelto_Animation_IK_Chain& rxChain) const
{
    rxChain.SetRootBoneShift((m_uFlags & FLAG_ROOT_BONE_SHIFT) != 0);
    // The sense is turned round here: the template's bit switches smoothing on, while the chain's
    // flag switches it off.
    rxChain.SetFlag(Kelto_Animation_IK_Chain::FLAG_NO_POSITION_SMOOTHING, (m_uFlags & FLAG_POSITION_SMOOTHING) == 0);
    rxChain.SetPositionSmoothingSpeed(m_fPositionSmoothingSpeed);
    rxChain.SetFlag(Kelto_Animation_IK_Chain::FLAG_NO_ANGLE_SMOOTHING, (m_uFlags & FLAG_ANGLE_SMOOTHING) == 0);
    rxChain.SetAngleSmoothingSpeed(m_fAngleSmoothingSpeed);
    rxChain.SetNearDistance(m_fNearDistance);
    rxChain.SetFarDistance(m_fFarDistance);
    // Stored in degrees but given to the chain in radians: the default 46.7 becomes about 0.815.
    rxChain.SetReferenceFOV(m_fReferenceFOV * Kelto_Maths::Pi / 180.0f);
    rxChain.SetReachMargin(m_fReachMargin);
    rxChain.SetMoveLimit(m_fMoveLimit);
}

Kelto_Animation_IK_Template_Chain_LOS::Kelto_Animation_IK_Template_Chain_LOS()
    : m_xDirection(0.0f, 1.0f, 0.0f), m_uFreezeMask(0)
{
    // Set in the body because a constructor cannot initialise a base class member in its own list.
    // A chunk read replaces the whole value, so these defaults count only for a template that was
    // not read.
    m_uFlags = FLAG_ROOT_BONE_SHIFT | FLAG_POSITION_SMOOTHING | FLAG_ANGLE_SMOOTHING;
}

// The data nests: this class's version, then the whole common block with a version of its own,
// then the fields of this class. The marker point and tail readers follow the same order.
bool Kelto_Animation_IK_Template_Chain_LOS::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!IKTemplateRead(xStream, uVersion))
        return false;
    if (uVersion > IK_LOS_TEMPLATE_NEWEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version (%d), max version recognised is %d", static_cast<int>(uVersion),
                      static_cast<int>(IK_LOS_TEMPLATE_NEWEST_VERSION));
        return false;
    }
    if (!Kelto_Animation_IK_Template_Chain::ReadFromChunkStream(xStream))
        return false;
    if (!IKTemplateRead(xStream, m_xDirection.x) || !IKTemplateRead(xStream, m_xDirection.y) ||
        !IKTemplateRead(xStream, m_xDirection.z))
        return false;
    // Version 0 data has no mask, so it is cleared first and stays 0 for that version, even when
    // the object is read a second time.
    m_uFreezeMask = 0;
    if (uVersion >= 1)
    {
        s32 iMask = 0;
        if (!IKTemplateRead(xStream, iMask))
            return false;
        m_uFreezeMask = static_cast<u32>(iMask);
    }
    return true;
}

Kelto_Animation_IK_Chain* Kelto_Animation_IK_Template_Chain_LOS::CreateChain(Kelto_Animation*)
{
    // Works on a copy, so the template keeps the direction as it was read and can build further
    // chains from it.
    Kelto_Vector_3 d = m_xDirection;
    if (d.MagnitudeSquared() != 0.0f)
        d.Normalise();
    else
        Kelto_DebugPrintf("LOS chain with hash 0x%08X has invalid direction\n", m_uKey);
    Kelto_Animation_IK_Chain_LOS* pxChain = new Kelto_Animation_IK_Chain_LOS(m_piBoneIDs, m_piSecondBoneIDs, d);
    pxChain->SetFreezeMask(m_uFreezeMask);
    ApplySettings(*pxChain);
    return pxChain;
}

Kelto_Animation_IK_Template_Chain_MarkerPoint::Kelto_Animation_IK_Template_Chain_MarkerPoint()
    : m_uMarkerHash(0), m_uOptions(0)
{
}

void Kelto_Animation_IK_Template_Chain_MarkerPoint::SetMarkerName(const char* szName)
{
    // Only the hash is kept. A chunk read fills the same field with a ready-made hash, so
    // whichever of the two runs last decides the marker.
    m_uMarkerHash = Kelto_GetHashID(szName);
}

bool Kelto_Animation_IK_Template_Chain_MarkerPoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    if (!IKTemplateRead(xStream, iVersion))
        return false;
    if (iVersion > 0)
    {
        KELTO_ASSERTF(false, "Unrecognised chunk version %d for Marker point IK chain template", iVersion);
        return false;
    }
    if (!Kelto_Animation_IK_Template_Chain::ReadFromChunkStream(xStream))
        return false;
    // The && operators run from left to right, which keeps the reads in the order of the data and
    // stops at the first that fails.
    return IKTemplateRead(xStream, m_uMarkerHash) && IKTemplateRead(xStream, m_uOptions) && IKTemplateSkipString(xStream);
}

Kelto_Animation_IK_Chain* Kelto_Animation_IK_Template_Chain_MarkerPoint::CreateChain(Kelto_Animation* pxAnimation)
{
    // Only the lowest bit of the options reaches the chain; the others are stored and can be read
    // through GetOptions.
    Kelto_Animation_IK_Chain_MarkerPoint* pxChain = new Kelto_Animation_IK_Chain_MarkerPoint(
        m_piBoneIDs, m_piSecondBoneIDs, m_uMarkerHash, pxAnimation, (m_uOptions & 1u) != 0);
    ApplySettings(*pxChain);
    return pxChain;
}

Kelto_Animation_IK_Template_Chain_Tail::Kelto_Animation_IK_Template_Chain_Tail()
    : m_fVelocityGain(0.5f), m_fDamping(0.65f), m_fGravityStep(0.01f), m_fStiffness(0.2f),
      m_fParentCounterRotation(0.5f), m_fCollisionRadius(0.05f), m_bEnvironmentCollision(false)
{
}

bool Kelto_Animation_IK_Template_Chain_Tail::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    if (!IKTemplateRead(xStream, iVersion))
        return false;
    if (iVersion > IK_TAIL_TEMPLATE_NEWEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unrecognised chunk version %d for tail IK chain template", iVersion);
        return false;
    }
    if (!Kelto_Animation_IK_Template_Chain::ReadFromChunkStream(xStream))
        return false;
    // Versions 0 to 2 carry one more word here. It is not used, but it has to be consumed or every
    // later field would be read four bytes too early.
    if (iVersion < 3)
    {
        u32 uDropped = 0;
        if (!IKTemplateRead(xStream, uDropped))
            return false;
    }
    // Each step adds fields at the end, so older data fills only the first ones. Version 1 sets
    // gain and damping and keeps the defaults of the rest, such as 0.2 for stiffness.
    if (iVersion >= 1 && (!IKTemplateRead(xStream, m_fVelocityGain) || !IKTemplateRead(xStream, m_fDamping)))
        return false;
    if (iVersion >= 2 && (!IKTemplateRead(xStream, m_fGravityStep) || !IKTemplateRead(xStream, m_fStiffness) ||
                          !IKTemplateRead(xStream, m_fParentCounterRotation)))
        return false;
    if (iVersion >= 4 && (!IKTemplateRead(xStream, m_fCollisionRadius) || !IKTemplateRead(xStream, m_bEnvironmentCollision)))
        return false;
    return true;
}

Kelto_Animation_IK_Chain* Kelto_Animation_IK_Template_Chain_Tail::CreateChain(Kelto_Animation*)
{
    Kelto_Animation_IK_Chain_Tail* pxChain = new Kelto_Animation_IK_Chain_Tail(m_piBoneIDs, m_piSecondBoneIDs);
    pxChain->SetVelocityGain(m_fVelocityGain);
    pxChain->SetDamping(m_fDamping);
    pxChain->SetGravityStep(m_fGravityStep);
    pxChain->SetStiffness(m_fStiffness);
    pxChain->SetParentCounterRotation(m_fParentCounterRotation);
    pxChain->SetCollisionRadius(m_fCollisionRadius);
    pxChain->SetEnvironmentCollision(m_bEnvironmentCollision);
    ApplySettings(*pxChain);
    return pxChain;
}

// ---------------------------------------------------------------------------
// Templates

Kelto_Animation_IK_Template::Kelto_Animation_IK_Template(const char* szName)
    : m_uHashID(Kelto_GetHashID(szName)), m_xName(szName), m_uChainCount(0), m_ppxChains(nullptr), m_uReserved(0)
{
    // Runs after the initialiser list, so the hash that serves as the key is already set.
    Kelto_Animation_IK_TemplateSystem::RegisterTemplate(this);
}

Kelto_Animation_IK_Template::~Kelto_Animation_IK_Template()
{
    DeleteChains();
    Kelto_Animation_IK_TemplateSystem::UnregisterTemplate(this);
}

// Leaves the template as an empty one, so it can be called before a new read and again from the
// destructor. Entries that were never filled are null, which delete accepts.
void Kelto_Animation_IK_Template::DeleteChains()
{
    for (u32 u = 0; u < m_uChainCount; ++u)
        delete m_ppxChains[u];
    delete[] m_ppxChains;
    m_ppxChains = nullptr;
    m_uChainCount = 0;
}

// Each chain in the body is a type word followed by a block that the matching class reads itself.
// Nothing marks where a block ends, so after one failure the next type word cannot be found and
// the loop stops.
bool Kelto_Animation_IK_Template::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    if (!IKTemplateRead(xStream, iVersion))
        return false;
    if (iVersion > 0)
    {
        KELTO_ASSERTF(false, "Unrecognised chunk version %d for IK template", iVersion);
        return false;
    }
    u32 uCount = 0;
    if (!IKTemplateRead(xStream, m_uReserved) || !IKTemplateRead(xStream, uCount))
        return false;
    // Every chain starts with its type word: a count the chunk cannot hold is refused before
    // anything is allocated for it.
    if (uCount > xStream.GetBytesLeft() / 4u)
    {
        KELTO_ASSERTF(false, "IK template %s has %u chains, more than its %u bytes can hold", m_xName.GetString(), uCount,
                      xStream.GetBytesLeft());
        return false;
    }
    DeleteChains();
    if (uCount == 0)
        return true;
    // The trailing () fills the array with nulls. DeleteChains and CreateChains rely on that for
    // entries the loop does not reach.
    m_ppxChains = new Kelto_Animation_IK_Template_Chain*[uCount]();
    // Set before the loop so that DeleteChains also frees the chains read before a failure.
    m_uChainCount = uCount;
    bool bOK = true;
    for (u32 u = 0; u < uCount && bOK; ++u)
    {
        s32 iType = -1;
        if (!IKTemplateRead(xStream, iType))
        {
            bOK = false;
            break;
        }
        Kelto_Animation_IK_Template_Chain* pxChain = nullptr;
        switch (iType)
        {
        case Kelto_Animation_IK_Template_Chain::TYPE_LOS:
            pxChain = new Kelto_Animation_IK_Template_Chain_LOS();
            break;
        case Kelto_Animation_IK_Template_Chain::TYPE_MARKER_POINT:
            pxChain = new Kelto_Animation_IK_Template_Chain_MarkerPoint();
            break;
        case Kelto_Animation_IK_Template_Chain::TYPE_TAIL:
            pxChain = new Kelto_Animation_IK_Template_Chain_Tail();
            break;
        default:
            KELTO_ASSERTF(false, "Unrecognised IK chain type %d", iType);
            bOK = false;
            // Ends the loop, since its condition tests bOK; the null pxChain is not used.
            continue;
        }
        if (pxChain->ReadFromChunkStream(xStream))
        {
            m_ppxChains[u] = pxChain;
        }
        else
        {
            delete pxChain;
            bOK = false;
        }
    }
    return bOK;
}

// Can be called for any number of solvers, as it only reads the template. Without an animation or
// a skin the bone check is left out and the bend axes are worked out with no rest pose.
void Kelto_Animation_IK_Template::CreateChains(Kelto_Animation_IK_Solver& rxSolver, Kelto_Animation* pxAnimation) const
{
    const Kelto_Hierarchy* pxSkin = pxAnimation ? pxAnimation->GetSkin(0) : nullptr;
    const s32 iSkinBones = pxSkin ? pxSkin->GetNumberOfBones() : 0;
    const Kelto_Hierarchy_RestPose* pxRestPose =
        pxSkin && !pxSkin->GetSkeleton().m_axRestPose.empty() ? pxSkin->GetSkeleton().m_axRestPose.data() : nullptr;
    for (u32 u = 0; u < m_uChainCount; ++u)
    {
        Kelto_Animation_IK_Template_Chain* pxChainTemplate = m_ppxChains[u];
        if (!pxChainTemplate)
            continue;
        // The bend axes and the pose are indexed by these IDs: a chain naming a bone the skin
        // does not have is left out.
        if (pxSkin)
        {
            bool bBonesOK = true;
            const s32* piBones = pxChainTemplate->GetBoneIDs();
            const s32* piSecond = pxChainTemplate->GetSecondBoneIDs();
            // Stops one short of the count, because the last entry is the closing -1 and not a
            // bone. For IDs 4, 5, 6, -1 it checks three.
            for (u32 b = 0; b + 1 < pxChainTemplate->GetBoneCount() && bBonesOK; ++b)
            {
                if (piBones[b] < 0 || piBones[b] >= iSkinBones)
                    bBonesOK = false;
                // In the second array -1 is accepted at any place, while in the first it would
                // rule the chain out.
                if (piSecond && piSecond[b] != -1 && (piSecond[b] < 0 || piSecond[b] >= iSkinBones))
                    bBonesOK = false;
            }
            if (!bBonesOK)
            {
                KELTO_ASSERTF(false, "IK template %s: chain %u names a bone outside skin %s (%d bones); chain skipped",
                              m_xName.GetString(), u, pxSkin->GetName().GetString(), iSkinBones);
                continue;
            }
        }
        Kelto_Animation_IK_Chain* pxChain = pxChainTemplate->CreateChain(pxAnimation);
        KELTO_ASSERT(pxChain, "pxChain");
        if (!pxChain)
            continue;
        // Ownership and bend axes are settled before the chain is added, so the solver receives it
        // complete.
        pxChain->SetOwnedBySolver();
        pxChain->CalculateBendAxes(pxRestPose);
        // The solver's keys are signed, so a key above 0x7FFFFFFF is filed under its negative
        // form: 0xFFFFFFFF is found as -1.
        rxSolver.AddChain(pxChain, static_cast<s32>(pxChainTemplate->GetKey()));
    }
}

// ---------------------------------------------------------------------------
// Template system

void Kelto_Animation_IK_TemplateSystem::Initialise()
{
}

void Kelto_Animation_IK_TemplateSystem::Shutdown()
{
    s_bIKTemplatesShuttingDown = true;
    // The pointers are gathered first and deleted after the walk, so no template is destroyed
    // while the tree is being visited.
    std::vector<Kelto_Animation_IK_Template*> apxTemplates;
    IKTemplates().VisitInOrderConst([&](u32, Kelto_Animation_IK_Template* pxTemplate) {
        apxTemplates.push_back(pxTemplate);
        return true;
    });
    for (Kelto_Animation_IK_Template* pxTemplate : apxTemplates)
        delete pxTemplate;
    // Until this call the index still holds pointers to deleted templates, so nothing may look one
    // up between the loop and here.
    IKTemplates().RemoveAll();
    s_bIKTemplatesShuttingDown = false;
}

// Pointers obtained from FindTemplate before this call must not be used after it, as all the
// registered templates are deleted.
void Kelto_Animation_IK_TemplateSystem::Reset()
{
    Shutdown();
    Initialise();
}

Kelto_Animation_IK_Template* Kelto_Animation_IK_TemplateSystem::FindTemplate(u32 uHash)
{
    // Find gives the address of the stored pointer, or null when the hash has no entry, hence the
    // second step.
    Kelto_Animation_IK_Template** ppxTemplate = IKTemplates().Find(uHash, false);
    return ppxTemplate ? *ppxTemplate : nullptr;
}

// The first template under a hash keeps the entry. A second one is refused but goes on existing,
// so the index does not lead to it and Shutdown does not delete it.
void Kelto_Animation_IK_TemplateSystem::RegisterTemplate(Kelto_Animation_IK_Template* pxTemplate)
{
    if (!pxTemplate)
        return;
    if (IKTemplates().Find(pxTemplate->GetHashID(), false))
    {
        KELTO_ASSERTF(false, "IK Template 0x%08x already exists in tree", pxTemplate->GetHashID());
        return;
    }
    IKTemplates().Add(pxTemplate->GetHashID(), pxTemplate);
}

void Kelto_Animation_IK_TemplateSystem::UnregisterTemplate(Kelto_Animation_IK_Template* pxTemplate)
{
    if (s_bIKTemplatesShuttingDown || !pxTemplate)
        return;
    Kelto_Animation_IK_Template** ppxEntry = IKTemplates().Find(pxTemplate->GetHashID(), false);
    // A template refused as a duplicate must not take the registered one's entry with it.
    if (ppxEntry && *ppxEntry != pxTemplate)
        return;
    const bool bOK = ppxEntry && IKTemplates().Remove(pxTemplate->GetHashID());
    KELTO_ASSERT(bOK, "failed to delete node from hash tree");
}

s32 Kelto_Animation_IK_TemplateSystem::GetTemplateCount()
{
    return IKTemplates().GetNumberOfNodes();
}

Kelto_Chunk_IK_Receiver& Kelto_Animation_IK_TemplateSystem::GetChunkReceiver()
{
    // One receiver serves the whole program: it has no data of its own and works on the shared
    // index.
    static IKTemplateChunkReceiver s_xReceiver;
    return s_xReceiver;
}
