/*
 * Adds this game's moves to those of the base registry, one descriptor for each row of a table. A
 * descriptor tells the size of a move's start block and passes saving, loading and filling on to
 * the move's parameters, if it needs them. The parameters with position and orientation are
 * fifteen values, each with its own source; they are stored in a versioned stream and resolved
 * against a behaviour when the block is filled. The order of ValueIndex ties together the
 * defaults, the stream and the table of first versions.
 */
#include "project/talmor/vesk/core/vesk_project_move_registry.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_movestart_posandori.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"

namespace
{
using PosAndOri = Talmor_Message_MoveStart_PosAndOri;

// Four moves were renamed after their data was authored: their IDs are kept as the data
// carries them, and the actor moves report the same.
const Vesk_Project_Move_Registry::MoveRow s_axMoves[Vesk_Project_Move_Registry::uNUM_MOVES] = {
    {"Move With Target Pos and Ori", "Talmor_GenericMove_With_Pos_And_Ori", 0x12FDFE6Du, true},
    {"Shot Reaction", "Talmor_Move_ShotReaction", 0, false},
    {"Look Around", "Talmor_Move_LookAround", 0x5E3C8F3Eu, false},
    {"Return To Passive", "Talmor_Move_ReturnToPassive", 0, false},
    {"Point Forward", "Talmor_Move_PointForward", 0, false},
    {"Enter Low Cover", "Talmor_Move_AICover_Enter", 0, true},
    {"In Low Cover", "Talmor_Move_AICover_In", 0x7DA488E7u, false},
    {"Return To Low Cover", "Talmor_Move_AICover_Return", 0, true},
    {"Enter High Cover", "Talmor_Move_AICover_EnterHigh", 0, true},
    {"In High Cover", "Talmor_Move_AICover_InHigh", 0x95089B09u, false},
    {"Return To High Cover", "Talmor_Move_AICover_ReturnHigh", 0, true},
};

// The first version holding each of the fifteen values.
const u32 s_auFirstVersion[Vesk_Project_MoveParams_PosAndOri::uNUM_VALUES] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 4};

// The order is also the order in the stream and the index into s_auFirstVersion. A new value
// belongs at the end, with its own first version and a raised uCHUNK_VERSION; put in the middle,
// it would shift every later value of data already stored.
enum ValueIndex : u32
{
    VALUE_POSITION,
    VALUE_ORIENTATION,
    VALUE_LEAVE_AT_END,
    VALUE_POSITION_MODE,
    VALUE_ORIENTATION_MODE,
    VALUE_TWEEN_IN,
    VALUE_TWEEN_OUT,
    VALUE_ANIMATED_TWEEN,
    VALUE_ANIM_HASH,
    VALUE_MOVE_FLAG,
    VALUE_MOVEMENT_STATE,
    VALUE_MOVEMENT_GROUP,
    VALUE_MOVEMENT_SPEED,
    VALUE_DURATION_FROM_MOVE,
    VALUE_DURATION,
};

} // namespace

// ---------------------------------------------------------------------------
// Parameters

Vesk_Project_MoveParams_PosAndOri::Vesk_Project_MoveParams_PosAndOri()
{
    // These defaults also serve older data: a value that the stream's version does not hold keeps
    // what is set here.
    const s32 iConstant = VESK_METAVALUE_SOURCE_CONSTANT;
    // Position and orientation have no constant to fall back on: they name the blackboard as their
    // source and start with an empty value.
    m_axValues[VALUE_POSITION] = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    m_axValues[VALUE_ORIENTATION] = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    m_axValues[VALUE_LEAVE_AT_END] = Vesk_MetaValue(iConstant, Kelto_Any_Type(false));
    // An enumeration carries the ID of its type beside the number, so each mode is given its own
    // type even though both start at the same stretch value.
    m_axValues[VALUE_POSITION_MODE] = Vesk_MetaValue(
        iConstant, Kelto_Any_Enumeration(PosAndOri::uOFFSET_MODE_STRETCH, PosAndOri::uPOS_MOVEMENT_TYPE_ENUM));
    m_axValues[VALUE_ORIENTATION_MODE] = Vesk_MetaValue(
        iConstant, Kelto_Any_Enumeration(PosAndOri::uOFFSET_MODE_STRETCH, PosAndOri::uORI_MOVEMENT_TYPE_ENUM));
    m_axValues[VALUE_TWEEN_IN] = Vesk_MetaValue(iConstant, Kelto_Any_Type(0.1f));
    m_axValues[VALUE_TWEEN_OUT] = Vesk_MetaValue(iConstant, Kelto_Any_Type(0.1f));
    m_axValues[VALUE_ANIMATED_TWEEN] = Vesk_MetaValue(iConstant, Kelto_Any_Type(false));
    // The only value here that starts with the blueprint as its source.
    m_axValues[VALUE_ANIM_HASH] = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLUEPRINT, Kelto_Any_Type());
    m_axValues[VALUE_MOVE_FLAG] = Vesk_MetaValue(iConstant, Kelto_Any_Type(false));
    m_axValues[VALUE_MOVEMENT_STATE] =
        Vesk_MetaValue(iConstant, Kelto_Any_Enumeration(0, PosAndOri::uMOVEMENT_STATE_ENUM));
    m_axValues[VALUE_MOVEMENT_GROUP] = Vesk_MetaValue(iConstant, Kelto_Any_Type(false));
    m_axValues[VALUE_MOVEMENT_SPEED] =
        Vesk_MetaValue(iConstant, Kelto_Any_Enumeration(0, PosAndOri::uMOVEMENT_SPEED_ENUM));
    m_axValues[VALUE_DURATION_FROM_MOVE] = Vesk_MetaValue(iConstant, Kelto_Any_Type(true));
    m_axValues[VALUE_DURATION] = Vesk_MetaValue(iConstant, Kelto_Any_Type(0.5f));
}

// Writes the version, then the base's part, then all the values in index order.
// ReadFromChunkStream takes them back in the same order, so the two must change together.
void Vesk_Project_MoveParams_PosAndOri::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_Project_MoveParams::WriteToChunkStream(xStream);
    for (const Vesk_MetaValue& xValue : m_axValues)
        xValue.WriteToChunkStream(xStream);
}

bool Vesk_Project_MoveParams_PosAndOri::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // The version has to be settled before anything else is read, because it decides how many
    // values follow.
    if (!Kelto_Chunk_CheckVersion(uVersion, true, uCHUNK_VERSION))
        return false;
    if (!Vesk_Project_MoveParams::ReadFromChunkStream(xStream))
        return false;
    // Version 0 holds the first ten values. Version 2 adds the movement state and the movement
    // group, so the speed and both duration values are not looked for in the stream. A failure
    // part way leaves the values read before it changed.
    for (u32 u = 0; u < uNUM_VALUES; ++u)
        if (uVersion >= s_auFirstVersion[u] && !m_axValues[u].ReadFromChunkStream(xStream))
            return false;
    return true;
}

// Resolves all values into locals before it touches the block, so a value that fails leaves the
// block without any of them. The block must have room for PosAndOri::uSIZE bytes, the size that
// the matching descriptor reports.
bool Vesk_Project_MoveParams_PosAndOri::FillMoveData(Vesk_Behaviour* pxBehaviour, u8* pucBlock) const
{
    if (!Vesk_Project_MoveParams::FillMoveData(pxBehaviour, pucBlock) || !pucBlock)
        return false;
    Kelto_Vector_3 xPosition;
    Kelto_Quat xOrientation;
    bool bLeaveAtEnd = false, bAnimatedTween = false, bMoveFlag = false, bMovementGroup = false;
    bool bDurationFromMove = true;
    Kelto_Any_Enumeration xPositionMode, xOrientationMode, xMovementState, xMovementSpeed;
    f32 fTweenIn = 0.0f, fTweenOut = 0.0f, fDuration = 0.0f;
    Kelto_Any_HashID xAnim;
    // Resolved in the values' order; the first that fails ends it.
    if (!m_axValues[VALUE_POSITION].GetValueAs(pxBehaviour, xPosition) ||
        !m_axValues[VALUE_ORIENTATION].GetValueAs(pxBehaviour, xOrientation) ||
        !m_axValues[VALUE_LEAVE_AT_END].GetValueAs(pxBehaviour, bLeaveAtEnd) ||
        !m_axValues[VALUE_POSITION_MODE].GetValueAs(pxBehaviour, xPositionMode) ||
        !m_axValues[VALUE_ORIENTATION_MODE].GetValueAs(pxBehaviour, xOrientationMode) ||
        !m_axValues[VALUE_TWEEN_IN].GetValueAs(pxBehaviour, fTweenIn) ||
        !m_axValues[VALUE_TWEEN_OUT].GetValueAs(pxBehaviour, fTweenOut) ||
        !m_axValues[VALUE_ANIMATED_TWEEN].GetValueAs(pxBehaviour, bAnimatedTween) ||
        !m_axValues[VALUE_ANIM_HASH].GetValueAs(pxBehaviour, xAnim) ||
        !m_axValues[VALUE_MOVE_FLAG].GetValueAs(pxBehaviour, bMoveFlag) ||
        !m_axValues[VALUE_MOVEMENT_STATE].GetValueAs(pxBehaviour, xMovementState) ||
        !m_axValues[VALUE_MOVEMENT_GROUP].GetValueAs(pxBehaviour, bMovementGroup) ||
        !m_axValues[VALUE_MOVEMENT_SPEED].GetValueAs(pxBehaviour, xMovementSpeed) ||
        !m_axValues[VALUE_DURATION_FROM_MOVE].GetValueAs(pxBehaviour, bDurationFromMove) ||
        !m_axValues[VALUE_DURATION].GetValueAs(pxBehaviour, fDuration))
        return false;

    // Write puts out the whole message, header included, so the header is first read from the
    // block into this copy. The call names the base's Read in order to take the header alone; the
    // fields after it are all set below.
    PosAndOri xBlock;
    // The header stays as the node set it.
    xBlock.Kelto_Message_MoveStart::Read(pucBlock, PosAndOri::uSIZE);
    xBlock.m_xTargetPosition = xPosition;
    // The value is a quaternion, the message holds a matrix.
    xOrientation.ToMatrix(xBlock.m_xTargetOrientation);
    xBlock.m_uPositionMode = static_cast<u32>(xPositionMode.m_iValue);
    xBlock.m_uOrientationMode = static_cast<u32>(xOrientationMode.m_iValue);
    xBlock.m_bLeaveAtEnd = bLeaveAtEnd;
    xBlock.m_fTweenIn = fTweenIn;
    xBlock.m_fTweenOut = fTweenOut;
    xBlock.m_bAnimatedTween = bAnimatedTween;
    // Only the number of the hash goes into the message.
    xBlock.m_uAnimHash = xAnim.m_uHashID;
    xBlock.m_bMoveFlag = bMoveFlag;
    xBlock.m_uMovementState = static_cast<u32>(xMovementState.m_iValue);
    xBlock.m_bPlayInMovementGroup = bMovementGroup;
    xBlock.m_uMovementSpeed = static_cast<u32>(xMovementSpeed.m_iValue);
    xBlock.m_bDurationFromMove = bDurationFromMove;
    xBlock.m_fDuration = fDuration;
    xBlock.Write(pucBlock);
    return true;
}

// ---------------------------------------------------------------------------
// Descriptors

void Vesk_Project_MoveDescNode::WriteMoveParams(const Vesk_Project_MoveParams* pxParams, Kelto_Chunk_Stream& xStream) const
{
    // Writes nothing for a move without parameters. ReadMoveParams makes the same test, which
    // keeps the stream in step: if one side skipped and the other did not, whatever follows would
    // be read from the wrong place.
    if (RequiresMoveParams() && pxParams)
        pxParams->WriteToChunkStream(xStream);
}

bool Vesk_Project_MoveDescNode::ReadMoveParams(Vesk_Project_MoveParams* pxParams, Kelto_Chunk_Stream& xStream) const
{
    if (RequiresMoveParams() && pxParams)
        return pxParams->ReadFromChunkStream(xStream);
    // Having nothing to read counts as success.
    return true;
}

bool Vesk_Project_MoveDescNode::FillMoveData(Vesk_Behaviour* pxBehaviour, u8* pucBlock,
                                             const Vesk_Project_MoveParams* pxParams) const
{
    // A move that needs no parameters succeeds with its block untouched. One that needs them fails
    // when given none, unlike in ReadMoveParams, where null passes.
    if (!RequiresMoveParams())
        return true;
    return pxParams && pxParams->FillMoveData(pxBehaviour, pucBlock);
}

// FillMoveData writes a whole PosAndOri into the block, so a smaller size here would let it run
// past the end.
u32 Vesk_Project_MoveDescNode_PosAndOri::GetDataSize() const { return PosAndOri::uSIZE; }

Vesk_Project_MoveParams* Vesk_Project_MoveDescNode_PosAndOri::CreateMoveParams() const
{
    // A new object at each call, so that two nodes with the same move do not share values.
    return KELTO_NEW Vesk_Project_MoveParams_PosAndOri();
}

// A plain move sends the common header and nothing more.
u32 Vesk_Project_MoveDescNode_Plain::GetDataSize() const { return Kelto_Message_MoveStart::uSIZE; }

// ---------------------------------------------------------------------------
// Registry

const Vesk_Project_Move_Registry::MoveRow& Vesk_Project_Move_Registry::GetMoveRow(u32 uIndex)
{
    // The result is a reference and cannot say "none", so an index out of range gives the first
    // row: with eleven moves, index 11 gives row 0.
    return s_axMoves[uIndex < uNUM_MOVES ? uIndex : 0];
}

u32 Vesk_Project_Move_Registry::GetMoveID(const MoveRow& xRow)
{
    // A zero in the table means that the ID comes from the class name: "Shot Reaction" is looked
    // up by name, while "Look Around" gives 0x5E3C8F3E as written. Renaming the class of a row
    // with zero can therefore change its ID, and data stored under the old one would no longer
    // match.
    return xRow.m_uMoveID ? xRow.m_uMoveID : Talmor_GetMoveID(xRow.m_szMoveClass);
}

void Vesk_Project_Move_Registry::RegisterMoves()
{
    // The base's moves go in first, so they keep their place if a row below has the same ID.
    Vesk_Move_Registry::RegisterMoves();
    for (const MoveRow& xRow : s_axMoves)
    {
        Vesk_MoveDescNode* pxMove = nullptr;
        // The flag picks the descriptor's type and with it the size of the start block. A row
        // marked wrongly would get a block that does not fit its move's message.
        if (xRow.m_bPosAndOri)
            pxMove = KELTO_NEW Vesk_Project_MoveDescNode_PosAndOri(xRow.m_szDisplayName);
        else
            pxMove = KELTO_NEW Vesk_Project_MoveDescNode_Plain(xRow.m_szDisplayName);
        // A second move under one ID leaves the first in place.
        if (!AddMove(GetMoveID(xRow), pxMove))
            delete pxMove;
    }
}
