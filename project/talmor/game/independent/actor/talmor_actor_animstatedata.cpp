/*
 * Keeps, for each weapon hash, a table of animation entries indexed by aiming state, move state
 * and move speed, and reads and writes such entries as versioned chunk data. Registrars tie a
 * class hash to each type the factory can create, CreateFromChunkStream lets the factory build and
 * fill an entry, and a weapon's table destroys whatever entries its cells hold. Derived entries
 * put their own version first, then their base class's data, then their own fields, so a reader
 * and its writer have to change together. A blend-regions entry owns its regions and they own
 * their animations, while pointers back up to the owner give an animation the values its region
 * shares.
 */
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// The three name tables are indexed directly by state value, so the order of the strings must
// follow the enumerators. A new state without a string here would leave a null pointer at the end
// of its table.
const char* const apszAIMING_STATE_NAMES[TALMOR_AIMINGSTATE_END] = {"Aim", "Cook", "AimLow", "Neutral"};
const char* const apszMOVE_SPEED_NAMES[TALMOR_MOVESPEED_END] = {"Idle", "Slow", "Medium", "Fast"};
const char* const apszMOVE_STATE_NAMES[TALMOR_MOVESTATE_END] = {
    "Stand",  "Crouch",       "Prone",        "Cover",        "Cover.FaceLeft", "Cover.FaceRight",
    "Incapacitated", "Patrol", "CarryingBody", "BeingCarried", "CrouchHigh"};
const char* const szINVALID_STATE = "Invalid State";
const u32 uANY_VERSION_BITS = 0xFFFFFFFFu;

// One weapon's node of the store: it owns its entries.
struct AnimStateWeaponNode
{
    // The cells are raw pointers and have to be nulled before anything else can happen to the
    // node, because the destructor hands every cell to the factory for destruction, filled or not.
    AnimStateWeaponNode() { Talmor_Actor_AnimStateData::ClearWeaponCells(m_apxCells); }
    ~AnimStateWeaponNode() { Talmor_Actor_AnimStateData::DestroyWeaponCells(m_apxCells); }
    // A copied node would hold the same entry pointers, and both destructors would then destroy
    // them.
    AnimStateWeaponNode(const AnimStateWeaponNode&) = delete;
    AnimStateWeaponNode& operator=(const AnimStateWeaponNode&) = delete;
    Talmor_Actor_AnimStateData::WeaponCells m_apxCells;
};

// The store is a function static, so it is built on first use and can be reached from other static
// initialisers whatever order they run in.
Kelto_TemplateTree<u32, AnimStateWeaponNode>& AnimStateWeaponStore()
{
    static Kelto_TemplateTree<u32, AnimStateWeaponNode> s_xStore;
    return s_xStore;
}

// These objects register their types while static initialisation runs. Regions and region
// animations need no registration, since their owners create them directly and their class is
// never looked up by hash.
const Kelto_ClassFactory_Registrar<Talmor_Actor_AnimStateData, Talmor_Actor_AnimStateData_Single>
    s_xSingleCreator(Talmor_Actor_AnimStateData_Single::uCLASS_HASH, &Talmor_Actor_AnimStateData::GetClassFactory);
const Kelto_ClassFactory_Registrar<Talmor_Actor_AnimStateData, Talmor_Actor_AnimStateData_SingleRig>
    s_xSingleRigCreator(Talmor_Actor_AnimStateData_SingleRig::uCLASS_HASH,
                        &Talmor_Actor_AnimStateData::GetClassFactory);
const Kelto_ClassFactory_Registrar<Talmor_Actor_AnimStateData, Talmor_Actor_AnimStateData_BlendRegions>
    s_xBlendRegionsCreator(Talmor_Actor_AnimStateData_BlendRegions::uCLASS_HASH,
                           &Talmor_Actor_AnimStateData::GetClassFactory);

// Whether uCount items of at least uMinimumBytes each can still be in the stream.
bool AnimStateCountFits(u32 uCount, u32 uMinimumBytes, const Kelto_Chunk_Stream& rxStream)
{
    // The product is taken in 64 bits so that a huge count cannot wrap and pass. With a count of
    // 0x40000000 and 16 bytes each, a 32-bit product would be 0, while here it is 0x400000000 and
    // is compared as such. The minimum is only a lower bound, so passing the check does not
    // promise that all items read in full.
    return static_cast<u64>(uCount) * uMinimumBytes <= rxStream.GetBytesLeft();
}

// Appends szText when it fits with its terminator; otherwise empties the buffer.
bool AnimStateAppend(char* szBuffer, u32 uBufferSize, const char* szText)
{
    // The length is taken from the text already there, so the buffer must be terminated before the
    // first call; BuildAnimStateName does this by writing an empty string.
    const size_t uLength = std::strlen(szBuffer);
    const size_t uAdd = std::strlen(szText);
    // The 1 is for the terminator. With an 8-byte buffer, "Prone" needs 6 and the "." after it 7,
    // but adding "Move" needs 6 + 4 + 1 = 11, so the whole text is cleared and a caller never sees
    // a name cut short.
    if (uLength + uAdd + 1 > uBufferSize)
    {
        szBuffer[0] = '\0';
        return false;
    }
    std::memcpy(szBuffer + uLength, szText, uAdd + 1);
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// The family's base

Kelto_ClassFactory<Talmor_Actor_AnimStateData>& Talmor_Actor_AnimStateData::GetClassFactory()
{
    // Being a function static, the factory exists as soon as the first registrar asks for it, even
    // during static initialisation.
    static Kelto_ClassFactory<Talmor_Actor_AnimStateData> s_xFactory;
    return s_xFactory;
}

Talmor_Actor_AnimStateData* Talmor_Actor_AnimStateData::Clone() const
{
    Talmor_Actor_AnimStateData* pxCopy = nullptr;
    if (!GetClassFactory().CloneClass(*this, pxCopy, true))
        return nullptr;
    return pxCopy;
}

// The base has no fields, only a version number of its own. It still takes up space in the data,
// so derived readers must call this even though nothing is stored.
bool Talmor_Actor_AnimStateData::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_Chunk_VersionedReader<> xReader(rxStream);
    return xReader.ReadVersion(0, uANY_VERSION_BITS);
}

bool Talmor_Actor_AnimStateData::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << 0u;
    return true;
}

Talmor_Actor_AnimStateData* Talmor_Actor_AnimStateData::CreateFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    // Starting from null means that a read which creates no object returns null, so callers have
    // to check the result.
    Talmor_Actor_AnimStateData* pxEntry = nullptr;
    // An entry whose body read short keeps what it read and its defaults.
    GetClassFactory().ReadObject(rxStream, pxEntry, true);
    return pxEntry;
}

// ---------------------------------------------------------------------------
// The store

Talmor_Actor_AnimStateData* Talmor_Actor_AnimStateData::GetAnimStateData(u32 uWeaponHash, u32 uAimingState,
                                                                         u32 uMoveState, u32 uMoveSpeed)
{
    // Each out-of-range state is reported and then clamped to the last valid value, so that the
    // cell index worked out below stays inside the table even when execution carries on after the
    // assert.
    if (uMoveState >= TALMOR_MOVESTATE_END)
    {
        KELTO_ASSERT(uMoveState < TALMOR_MOVESTATE_END, "Invalid player anim state.");
        uMoveState = TALMOR_MOVESTATE_END - 1;
    }
    if (uMoveSpeed >= TALMOR_MOVESPEED_END)
    {
        KELTO_ASSERT(uMoveSpeed < TALMOR_MOVESPEED_END, "Invalid player anim speed.");
        uMoveSpeed = TALMOR_MOVESPEED_END - 1;
    }
    if (uAimingState >= TALMOR_AIMINGSTATE_END)
    {
        KELTO_ASSERT(uAimingState < TALMOR_AIMINGSTATE_END, "Invalid player anim aiming state.");
        uAimingState = TALMOR_AIMINGSTATE_END - 1;
    }
    Talmor_Actor_AnimStateData** ppxWeaponData = FindWeaponData(uWeaponHash);
    if (!ppxWeaponData)
    {
        // This message is meant for real weapon hashes: its condition holds for the unset hash,
        // which therefore triggers only the general message that follows. Both cases return null.
        KELTO_ASSERTF(uWeaponHash == KELTO_HASH_ID_UNSET,
                      "Unable to get weapon state data for weapon 0x%08x, does common need re-exporting?", uWeaponHash);
        KELTO_ASSERTF(false, "GetAnimStateData - failed to find weapon data for weapon 0x%08x", uWeaponHash);
        return nullptr;
    }
    // Speed varies fastest, then move state, then aiming state. With the 11 move states and 4
    // speeds named above, aiming 1, move 2 and speed 3 give 1 * 44 + 2 * 4 + 3 = 55, and the last
    // cell is 3 * 44 + 10 * 4 + 3 = 175. Code that fills the cells must use the same formula.
    Talmor_Actor_AnimStateData* pxData =
        ppxWeaponData[uAimingState * (static_cast<u32>(TALMOR_MOVESTATE_END) * static_cast<u32>(TALMOR_MOVESPEED_END)) +
                      uMoveState * static_cast<u32>(TALMOR_MOVESPEED_END) + uMoveSpeed];
    // A weapon may have a table and still have an empty cell. That is reported, and null is
    // returned, so finding the weapon does not guarantee an entry.
    KELTO_ASSERTF(pxData, "no anim state data for weapon 0x%08x and states: %u, %u, %u", uWeaponHash, uAimingState,
                  uMoveState, uMoveSpeed);
    return pxData;
}

Talmor_Actor_AnimStateData** Talmor_Actor_AnimStateData::FindWeaponData(u32 uWeaponHash)
{
    // This is a lookup only; a weapon without a node gives null. The returned array belongs to the
    // node, and callers must not free it.
    AnimStateWeaponNode* pxNode = AnimStateWeaponStore().Find(uWeaponHash, false);
    return pxNode ? pxNode->m_apxCells : nullptr;
}

Talmor_Actor_AnimStateData** Talmor_Actor_AnimStateData::AddWeaponData(u32 uWeaponHash)
{
    // Entries stored in the returned cells become the node's property and are released through the
    // class factory, so they should be objects the factory created. Overwriting a filled cell does
    // not destroy the entry it held.
    AnimStateWeaponNode* pxNode = AnimStateWeaponStore().Add(uWeaponHash);
    return pxNode ? pxNode->m_apxCells : nullptr;
}

void Talmor_Actor_AnimStateData::ClearWeaponCells(Talmor_Actor_AnimStateData** ppxCells)
{
    for (u32 u = 0; u < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++u)
        ppxCells[u] = nullptr;
}

void Talmor_Actor_AnimStateData::DestroyWeaponCells(Talmor_Actor_AnimStateData** ppxCells)
{
    for (u32 u = 0; u < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++u)
        Kelto_ClassFactory<Talmor_Actor_AnimStateData>::DestroyClass(ppxCells[u]);
}

// Removing the nodes destroys their entries too, so no pointer from GetAnimStateData,
// FindWeaponData or AddWeaponData may be kept across this call.
void Talmor_Actor_AnimStateData::ClearAllWeaponData() { AnimStateWeaponStore().RemoveAll(); }

u32 Talmor_Actor_AnimStateData::GetNumWeapons()
{
    return static_cast<u32>(AnimStateWeaponStore().GetNumberOfNodes());
}

// ---------------------------------------------------------------------------
// Names

const char* Talmor_Actor_AnimStateData::GetMoveStateName(u32 uMoveState, bool bCollapseCoverFacing)
{
    if (uMoveState >= TALMOR_MOVESTATE_END)
        return szINVALID_STATE;
    // Both facing variants can be folded into plain cover: with the flag set, the left-facing
    // state gives "Cover" rather than "Cover.FaceLeft". The range check has to come first, as the
    // value is used as an index straight afterwards.
    if (bCollapseCoverFacing &&
        (uMoveState == TALMOR_MOVESTATE_COVER_FACELEFT || uMoveState == TALMOR_MOVESTATE_COVER_FACERIGHT))
        uMoveState = TALMOR_MOVESTATE_COVER;
    return apszMOVE_STATE_NAMES[uMoveState];
}

const char* Talmor_Actor_AnimStateData::GetMoveSpeedName(u32 uMoveSpeed)
{
    return uMoveSpeed < TALMOR_MOVESPEED_END ? apszMOVE_SPEED_NAMES[uMoveSpeed] : szINVALID_STATE;
}

const char* Talmor_Actor_AnimStateData::GetAimingStateName(u32 uAimingState)
{
    return uAimingState < TALMOR_AIMINGSTATE_END ? apszAIMING_STATE_NAMES[uAimingState] : szINVALID_STATE;
}

// Joins move state, speed and aiming state with dots, leaving out the default of each: standing,
// idle and aim-low. Crouch, slow and aim give "Crouch.Move.Slow.Aim"; standing, medium and aim-low
// give just "Move". When a part does not fit, the result is false and an empty string.
bool Talmor_Actor_AnimStateData::BuildAnimStateName(char* szBuffer, u32 uBufferSize, u32 uAimingState, u32 uMoveState,
                                                    u32 uMoveSpeed)
{
    if (!szBuffer || uBufferSize == 0)
        return false;
    szBuffer[0] = '\0';
    if (uMoveState >= TALMOR_MOVESTATE_END)
    {
        KELTO_ASSERT(uMoveState < TALMOR_MOVESTATE_END, "Invalid player anim state.");
        uMoveState = TALMOR_MOVESTATE_END - 1;
    }
    // Cover facings are not collapsed here, so the left and right variants get different names.
    if (uMoveState != TALMOR_MOVESTATE_STAND && !AnimStateAppend(szBuffer, uBufferSize, GetMoveStateName(uMoveState, false)))
        return false;
    if (uMoveSpeed >= TALMOR_MOVESPEED_END)
    {
        KELTO_ASSERT(uMoveSpeed < TALMOR_MOVESPEED_END, "Invalid player anim speed.");
        uMoveSpeed = TALMOR_MOVESPEED_END - 1;
    }
    if (uMoveSpeed != TALMOR_MOVESPEED_IDLE)
    {
        // The dot is written only after existing text; a standing actor's name starts directly
        // with "Move".
        if (szBuffer[0] != '\0' && !AnimStateAppend(szBuffer, uBufferSize, "."))
            return false;
        if (!AnimStateAppend(szBuffer, uBufferSize, "Move"))
            return false;
        // Medium is the default moving speed and adds no suffix, so "Move" alone means medium,
        // while slow and fast become "Move.Slow" and "Move.Fast".
        if (uMoveSpeed != TALMOR_MOVESPEED_MEDIUM &&
            (!AnimStateAppend(szBuffer, uBufferSize, ".") ||
             !AnimStateAppend(szBuffer, uBufferSize, GetMoveSpeedName(uMoveSpeed))))
            return false;
    }
    if (uAimingState >= TALMOR_AIMINGSTATE_END)
    {
        KELTO_ASSERT(uAimingState < TALMOR_AIMINGSTATE_END, "Invalid player anim aiming state.");
        uAimingState = TALMOR_AIMINGSTATE_END - 1;
    }
    if (uAimingState != TALMOR_AIMINGSTATE_AIMLOW)
    {
        if (szBuffer[0] != '\0' && !AnimStateAppend(szBuffer, uBufferSize, "."))
            return false;
        if (!AnimStateAppend(szBuffer, uBufferSize, GetAimingStateName(uAimingState)))
            return false;
    }
    // Only standing, idle and aim-low together get this far with nothing written, and that
    // combination needs a name of its own.
    if (szBuffer[0] == '\0')
        return AnimStateAppend(szBuffer, uBufferSize, "Idle");
    return true;
}

// ---------------------------------------------------------------------------
// Single-animation entries

bool Talmor_Actor_AnimStateData_Anim::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_Chunk_VersionedReader<> xReader(rxStream);
    // The base data is read before this version's result is tested, matching the written order of
    // own version, base data, own fields.
    const bool bOwnVersion = xReader.ReadVersion(VERSION, uANY_VERSION_BITS);
    const bool bBase = Talmor_Actor_AnimStateData::ReadFromChunkStream(rxStream);
    if (!bOwnVersion)
        return false;
    xReader.ReadU32IfVersion(0, m_uAnimationHash);
    xReader.ReadFloatIfVersion(0, m_fDurationScale);
    xReader.ReadU32IfVersion(0, m_uFirstValue);
    xReader.ReadU32IfVersion(0, m_uSecondValue);
    // The first argument is the version that introduced the field. Version 0 data has no flinch
    // hash and no rig angles, and version 1 data has no rig angles; skipping those reads leaves
    // the members as they were and keeps the stream in step.
    xReader.ReadU32IfVersion(1, m_uFlinchBlueprintHash);
    xReader.ReadFloatIfVersion(2, m_fFirstRigAngle);
    xReader.ReadFloatIfVersion(2, m_fSecondRigAngle);
    return bBase;
}

bool Talmor_Actor_AnimStateData_Anim::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    // The current version and all fields are written without conditions, in the order the reader
    // takes them. A new field goes at the end with a higher VERSION, and its read must be tied to
    // that version, or older data will be read out of step.
    rxStream << VERSION;
    const bool bBase = Talmor_Actor_AnimStateData::WriteToChunkStream(rxStream);
    rxStream << m_uAnimationHash << m_fDurationScale << m_uFirstValue << m_uSecondValue << m_uFlinchBlueprintHash
             << m_fFirstRigAngle << m_fSecondRigAngle;
    return bBase;
}

bool Talmor_Actor_AnimStateData_Single::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_Chunk_VersionedReader<> xReader(rxStream);
    // Versions nest from the outside in: the data holds this class's version, the animation
    // class's version, the base's version, then the animation fields, and only then the fields
    // below.
    const bool bOwnVersion = xReader.ReadVersion(VERSION, uANY_VERSION_BITS);
    const bool bBase = Talmor_Actor_AnimStateData_Anim::ReadFromChunkStream(rxStream);
    if (!bOwnVersion)
        return false;
    xReader.ReadU32IfVersion(0, m_uPoseAnimation1Hash);
    xReader.ReadU32IfVersion(0, m_uPoseAnimation2Hash);
    xReader.ReadFloatIfVersion(0, m_fPoseAnimation2MinTime);
    xReader.ReadFloatIfVersion(0, m_fPoseAnimation2MaxTime);
    // The length of this array is part of the stored format. Changing it would move every later
    // value, so it would need a new version.
    for (u32& ruHash : m_auRigAnimationHashes)
        xReader.ReadU32IfVersion(0, ruHash);
    xReader.ReadU32IfVersion(1, m_uFidgetTemplate);
    return bBase;
}

bool Talmor_Actor_AnimStateData_Single::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << VERSION;
    const bool bBase = Talmor_Actor_AnimStateData_Anim::WriteToChunkStream(rxStream);
    rxStream << m_uPoseAnimation1Hash << m_uPoseAnimation2Hash << m_fPoseAnimation2MinTime << m_fPoseAnimation2MaxTime;
    for (u32 uHash : m_auRigAnimationHashes)
        rxStream << uHash;
    rxStream << m_uFidgetTemplate;
    return bBase;
}

bool Talmor_Actor_AnimStateData_SingleRig::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_Chunk_VersionedReader<> xReader(rxStream);
    const bool bOwnVersion = xReader.ReadVersion(VERSION, uANY_VERSION_BITS);
    const bool bBase = Talmor_Actor_AnimStateData_Single::ReadFromChunkStream(rxStream);
    if (!bOwnVersion)
        return false;
    for (u32& ruHash : m_auMoreRigAnimationHashes)
        xReader.ReadU32IfVersion(0, ruHash);
    // Version 0 stored a seventh hash that nothing uses.
    u32 uDropped = 0;
    // The upper bound is exclusive, so only version 0 data takes this read. The value has to be
    // consumed there to leave the stream at the end of the entry, whereas in later data the same
    // read would swallow four bytes of whatever comes next.
    xReader.ReadU32IfVersionInRange(0, 1, uDropped);
    return bBase;
}

bool Talmor_Actor_AnimStateData_SingleRig::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << VERSION;
    const bool bBase = Talmor_Actor_AnimStateData_Single::WriteToChunkStream(rxStream);
    for (u32 uHash : m_auMoreRigAnimationHashes)
        rxStream << uHash;
    return bBase;
}

// ---------------------------------------------------------------------------
// Blend regions

u32 Talmor_Actor_AnimStateData_RegionAnim::GetPoseAnimation1Hash() const
{
    // Pose, rig and overlay hashes are held once per region and shared by its animations, so these
    // getters go through the back pointer. An animation without a region reports zero hashes.
    return m_pxRegion ? m_pxRegion->m_uPoseAnimation1Hash : 0;
}
u32 Talmor_Actor_AnimStateData_RegionAnim::GetPoseAnimation2Hash() const
{
    return m_pxRegion ? m_pxRegion->m_uPoseAnimation2Hash : 0;
}
f32 Talmor_Actor_AnimStateData_RegionAnim::GetPoseAnimation2MinTime() const
{
    return m_pxRegion ? m_pxRegion->m_fPoseAnimation2MinTime : 0.0f;
}
f32 Talmor_Actor_AnimStateData_RegionAnim::GetPoseAnimation2MaxTime() const
{
    // The fallback is 1 and not 0, so without a region the minimum and maximum still span 0 to 1
    // instead of an empty range.
    return m_pxRegion ? m_pxRegion->m_fPoseAnimation2MaxTime : 1.0f;
}
u32 Talmor_Actor_AnimStateData_RegionAnim::GetRigAnimation1Hash() const
{
    return m_pxRegion ? m_pxRegion->m_auRigAnimationHashes[0] : 0;
}
u32 Talmor_Actor_AnimStateData_RegionAnim::GetRigAnimation2Hash() const
{
    return m_pxRegion ? m_pxRegion->m_auRigAnimationHashes[1] : 0;
}
u32 Talmor_Actor_AnimStateData_RegionAnim::GetRigAnimation3Hash() const
{
    return m_pxRegion ? m_pxRegion->m_auRigAnimationHashes[2] : 0;
}
u32 Talmor_Actor_AnimStateData_RegionAnim::GetOverlayAnimation1Hash() const
{
    return m_pxRegion ? m_pxRegion->m_auOverlayAnimationHashes[0] : 0;
}
u32 Talmor_Actor_AnimStateData_RegionAnim::GetOverlayAnimation2Hash() const
{
    return m_pxRegion ? m_pxRegion->m_auOverlayAnimationHashes[1] : 0;
}
u32 Talmor_Actor_AnimStateData_RegionAnim::GetFidgetTemplate() const
{
    // The template is kept two levels up, on the entry that owns the region. Either link may be
    // null, and then the "no template" constant is returned, not zero.
    const Talmor_Actor_AnimStateData_BlendRegions* pxEntry = m_pxRegion ? m_pxRegion->GetOwner() : nullptr;
    return pxEntry ? pxEntry->GetFidgetTemplate() : uNO_FIDGET_TEMPLATE;
}

bool Talmor_Actor_AnimStateData_RegionAnim::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_Chunk_VersionedReader<> xReader(rxStream);
    const bool bOwnVersion = xReader.ReadVersion(VERSION, uANY_VERSION_BITS);
    const bool bBase = Talmor_Actor_AnimStateData_Anim::ReadFromChunkStream(rxStream);
    // A region animation adds a version number but no fields, so success depends only on the two
    // versioned reads above.
    return bOwnVersion && bBase;
}

bool Talmor_Actor_AnimStateData_RegionAnim::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << VERSION;
    return Talmor_Actor_AnimStateData_Anim::WriteToChunkStream(rxStream);
}

Talmor_Actor_AnimStateData_BlendRegion::~Talmor_Actor_AnimStateData_BlendRegion()
{
    // The whole array is walked rather than just the counted slots; empty slots are null, which
    // delete accepts.
    for (Talmor_Actor_AnimStateData_RegionAnim*& rpxAnim : m_apxAnims)
    {
        delete rpxAnim;
        rpxAnim = nullptr;
    }
}

// Regions and their animations point back at their owners, so a plain member copy would leave the
// new region tied to the source entry. The copy is built for the given owner instead, and that
// owner must outlive it.
Talmor_Actor_AnimStateData_BlendRegion* Talmor_Actor_AnimStateData_BlendRegion::CloneFor(
    const Talmor_Actor_AnimStateData_BlendRegions* pxOwner) const
{
    Talmor_Actor_AnimStateData_BlendRegion* pxCopy = KELTO_NEW Talmor_Actor_AnimStateData_BlendRegion(pxOwner);
    if (!pxCopy)
        return nullptr;
    pxCopy->m_fTweenStartAngle = m_fTweenStartAngle;
    pxCopy->m_fTweenEndAngle = m_fTweenEndAngle;
    pxCopy->m_uNumAnims = m_uNumAnims;
    for (u32 u = 0; u < TALMOR_ACTOR_ANIMSTATEDATA_MAX_ANIMS_PER_REGION; ++u)
    {
        pxCopy->m_afAnimAngles[u] = m_afAnimAngles[u];
        pxCopy->m_auAnimValues[u] = m_auAnimValues[u];
        if (m_apxAnims[u])
        {
            pxCopy->m_apxAnims[u] = KELTO_NEW Talmor_Actor_AnimStateData_RegionAnim(pxCopy);
            // Assigning through the animation base class copies the stored values but leaves the
            // back pointer alone, so the new animation keeps pointing at pxCopy. Assigning the
            // full type would redirect it to the source region.
            if (pxCopy->m_apxAnims[u])
                static_cast<Talmor_Actor_AnimStateData_Anim&>(*pxCopy->m_apxAnims[u]) =
                    static_cast<const Talmor_Actor_AnimStateData_Anim&>(*m_apxAnims[u]);
        }
    }
    pxCopy->m_uPoseAnimation1Hash = m_uPoseAnimation1Hash;
    pxCopy->m_uPoseAnimation2Hash = m_uPoseAnimation2Hash;
    pxCopy->m_fPoseAnimation2MinTime = m_fPoseAnimation2MinTime;
    pxCopy->m_fPoseAnimation2MaxTime = m_fPoseAnimation2MaxTime;
    std::memcpy(pxCopy->m_auRigAnimationHashes, m_auRigAnimationHashes, sizeof(m_auRigAnimationHashes));
    std::memcpy(pxCopy->m_auOverlayAnimationHashes, m_auOverlayAnimationHashes, sizeof(m_auOverlayAnimationHashes));
    return pxCopy;
}

bool Talmor_Actor_AnimStateData_BlendRegion::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_Chunk_VersionedReader<> xReader(rxStream);
    if (!xReader.ReadVersion(VERSION, uANY_VERSION_BITS))
        return false;
    // The stored count goes into a local because it may exceed the slots available; the member
    // count is raised only as slots are filled.
    u32 uNumAnims = 0;
    rxStream >> m_fTweenStartAngle >> m_fTweenEndAngle >> uNumAnims >> m_uPoseAnimation1Hash >> m_uPoseAnimation2Hash >>
        m_fPoseAnimation2MinTime >> m_fPoseAnimation2MaxTime;
    for (u32& ruHash : m_auRigAnimationHashes)
        rxStream >> ruHash;
    for (u32& ruHash : m_auOverlayAnimationHashes)
        rxStream >> ruHash;
    // A count the data cannot hold would run the surplus loop over the rest of the file.
    if (!AnimStateCountFits(uNumAnims, uMIN_ANIM_BYTES, rxStream))
    {
        KELTO_ASSERTF(false, "Blend region anim count %u runs past the chunk data", uNumAnims);
        return false;
    }
    KELTO_ASSERT(uNumAnims <= TALMOR_ACTOR_ANIMSTATEDATA_MAX_ANIMS_PER_REGION,
                 "Too many anims in blend region in chunk data, who's been messing with my code!");
    for (u32 u = 0; u < uNumAnims; ++u)
    {
        f32 fAngle = 0.0f;
        u32 uValue = 0;
        rxStream >> fAngle >> uValue;
        // Animations beyond the capacity are still read in full and then thrown away. Skipping
        // them would leave the stream in the middle of this region, and the next region would
        // start from the wrong bytes.
        if (u < TALMOR_ACTOR_ANIMSTATEDATA_MAX_ANIMS_PER_REGION)
        {
            m_afAnimAngles[u] = fAngle;
            m_auAnimValues[u] = uValue;
            // The slot may still hold an animation from an earlier read into the same region.
            delete m_apxAnims[u];
            m_apxAnims[u] = KELTO_NEW Talmor_Actor_AnimStateData_RegionAnim(this);
            // The count is raised before the body is read, so an animation that reads short still
            // belongs to the region with the values it got. If the allocation fails, the slot is
            // counted but null.
            m_uNumAnims = u + 1;
            if (!m_apxAnims[u] || !m_apxAnims[u]->ReadFromChunkStream(rxStream))
                return false;
        }
        else
        {
            Talmor_Actor_AnimStateData_RegionAnim xDropped(this);
            if (!xDropped.ReadFromChunkStream(rxStream))
                return false;
        }
    }
    return true;
}

bool Talmor_Actor_AnimStateData_BlendRegion::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << VERSION << m_fTweenStartAngle << m_fTweenEndAngle << m_uNumAnims << m_uPoseAnimation1Hash
             << m_uPoseAnimation2Hash << m_fPoseAnimation2MinTime << m_fPoseAnimation2MaxTime;
    for (u32 uHash : m_auRigAnimationHashes)
        rxStream << uHash;
    for (u32 uHash : m_auOverlayAnimationHashes)
        rxStream << uHash;
    bool bOK = true;
    for (u32 u = 0; u < m_uNumAnims; ++u)
    {
        rxStream << m_afAnimAngles[u] << m_auAnimValues[u];
        // An empty slot is written as a default animation so that the number of bodies matches the
        // count written above. The write stands to the left of && so that it still runs after an
        // earlier failure; the other way round, later bodies would be left out.
        if (m_apxAnims[u])
            bOK = m_apxAnims[u]->WriteToChunkStream(rxStream) && bOK;
        else
            bOK = Talmor_Actor_AnimStateData_RegionAnim(this).WriteToChunkStream(rxStream) && bOK;
    }
    return bOK;
}

f32 Talmor_Actor_AnimStateData_BlendRegion::GetAnimAngle(u32 uAnimItr) const
{
    // The index is checked against the filled count, not the array's capacity, so unused slots are
    // never reported as zero-valued animations without an assert.
    if (uAnimItr >= m_uNumAnims)
    {
        KELTO_ASSERT(uAnimItr < m_uNumAnims, "Invalid index for region angle.");
        return 0.0f;
    }
    return m_afAnimAngles[uAnimItr];
}

u32 Talmor_Actor_AnimStateData_BlendRegion::GetAnimValue(u32 uAnimItr) const
{
    if (uAnimItr >= m_uNumAnims)
    {
        KELTO_ASSERT(uAnimItr < m_uNumAnims, "Invalid index for region angle.");
        return 0;
    }
    return m_auAnimValues[uAnimItr];
}

const Talmor_Actor_AnimStateData_RegionAnim* Talmor_Actor_AnimStateData_BlendRegion::GetAnim(u32 uAnimItr) const
{
    if (uAnimItr >= m_uNumAnims)
    {
        KELTO_ASSERT(uAnimItr < m_uNumAnims, "Invalid index for region angle.");
        return nullptr;
    }
    // A valid index can still give null when the slot's allocation failed, so callers should check
    // the result.
    return m_apxAnims[uAnimItr];
}

Talmor_Actor_AnimStateData_BlendRegions::Talmor_Actor_AnimStateData_BlendRegions(
    const Talmor_Actor_AnimStateData_BlendRegions& xSource)
    : Talmor_Actor_AnimStateData(xSource), m_uRegionsValue(xSource.m_uRegionsValue),
      m_uNumBlendRegions(xSource.m_uNumBlendRegions), m_uFidgetTemplate(xSource.m_uFidgetTemplate)
{
    // Every region is cloned with this entry as its owner, which lets source and copy be destroyed
    // independently. Copying the pointers would make both destructors delete the same regions. The
    // count is copied as it stands, so a failed clone leaves a null region within it.
    for (u32 u = 0; u < TALMOR_ACTOR_ANIMSTATEDATA_MAX_BLEND_REGIONS; ++u)
        m_apxRegions[u] = xSource.m_apxRegions[u] ? xSource.m_apxRegions[u]->CloneFor(this) : nullptr;
}

Talmor_Actor_AnimStateData_BlendRegions::~Talmor_Actor_AnimStateData_BlendRegions() { DeleteRegions(); }

void Talmor_Actor_AnimStateData_BlendRegions::DeleteRegions()
{
    // Pointers and count are reset as well as freed, because the reader calls this on a live entry
    // before filling it again.
    for (Talmor_Actor_AnimStateData_BlendRegion*& rpxRegion : m_apxRegions)
    {
        delete rpxRegion;
        rpxRegion = nullptr;
    }
    m_uNumBlendRegions = 0;
}

const Talmor_Actor_AnimStateData_BlendRegion* Talmor_Actor_AnimStateData_BlendRegions::GetBlendRegion(
    u32 uBlendRegion) const
{
    if (uBlendRegion >= m_uNumBlendRegions)
    {
        KELTO_ASSERT(uBlendRegion < m_uNumBlendRegions, "Invalid index for region.");
        return nullptr;
    }
    return m_apxRegions[uBlendRegion];
}

bool Talmor_Actor_AnimStateData_BlendRegions::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_Chunk_VersionedReader<> xReader(rxStream);
    const bool bOwnVersion = xReader.ReadVersion(VERSION, uANY_VERSION_BITS);
    const bool bBase = Talmor_Actor_AnimStateData::ReadFromChunkStream(rxStream);
    if (!bOwnVersion)
        return false;
    u32 uNumRegions = 0;
    xReader.ReadU32IfVersion(0, m_uRegionsValue);
    xReader.ReadU32IfVersion(0, uNumRegions);
    // The old regions go before the new count is checked, so a rejected count leaves the entry
    // with no regions instead of stale ones. The count is compared with the smallest possible
    // region body, which bounds the loop below by the data that is left.
    DeleteRegions();
    if (!AnimStateCountFits(uNumRegions, Talmor_Actor_AnimStateData_BlendRegion::uMIN_BODY_BYTES, rxStream))
    {
        KELTO_ASSERTF(false, "Blend region count %u runs past the chunk data", uNumRegions);
        return false;
    }
    KELTO_ASSERT(uNumRegions <= TALMOR_ACTOR_ANIMSTATEDATA_MAX_BLEND_REGIONS,
                 "Too many blend regions in chunk data, who's been messing with my code!");
    for (u32 u = 0; u < uNumRegions; ++u)
    {
        if (u < TALMOR_ACTOR_ANIMSTATEDATA_MAX_BLEND_REGIONS)
        {
            m_apxRegions[u] = KELTO_NEW Talmor_Actor_AnimStateData_BlendRegion(this);
            // As with animations, the region is counted before its body is read, so a region that
            // fails part way stays owned and reachable.
            m_uNumBlendRegions = u + 1;
            if (!m_apxRegions[u] || !m_apxRegions[u]->ReadFromChunkStream(rxStream))
                return false;
        }
        else
        {
            Talmor_Actor_AnimStateData_BlendRegion xDropped(this);
            // After a region read wrong, nothing later in the body is where it should be.
            if (!xDropped.ReadFromChunkStream(rxStream))
                return false;
        }
    }
    // The template follows the last region in the data, which is why surplus regions have to be
    // read through first. Version 0 data lacks it, and an early return above also leaves the
    // member unchanged.
    xReader.ReadU32IfVersion(1, m_uFidgetTemplate);
    return bBase;
}

bool Talmor_Actor_AnimStateData_BlendRegions::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << VERSION;
    bool bOK = Talmor_Actor_AnimStateData::WriteToChunkStream(rxStream);
    rxStream << m_uRegionsValue << m_uNumBlendRegions;
    for (u32 u = 0; u < m_uNumBlendRegions; ++u)
    {
        // A null region is replaced by a default one, so the reader finds as many bodies as the
        // count promises and the fidget template stays where it is expected.
        if (m_apxRegions[u])
            bOK = m_apxRegions[u]->WriteToChunkStream(rxStream) && bOK;
        else
            bOK = Talmor_Actor_AnimStateData_BlendRegion(this).WriteToChunkStream(rxStream) && bOK;
    }
    rxStream << m_uFidgetTemplate;
    return bOK;
}
