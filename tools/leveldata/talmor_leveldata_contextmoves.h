#ifndef TALMOR_LEVELDATA_CONTEXTMOVES_H
#define TALMOR_LEVELDATA_CONTEXTMOVES_H

// The context-move parameters ("ContextMoves_Param", type 0x43563E73) every level with the actors'
// collision proxies carries: the values the game would otherwise fall back on, angles in degrees, so that
// the level says what the game assumes and nothing about a missing blueprint is reported.
// A type's blueprints all come in one record: the body-carry level's grab point joins them here.
// The two places beside a soldier lying hurt from which a squad mate rescues it (a metre to its
// left and to its right, in its own frame) are blueprints of the type as well, which the
// parameters name.
static const u32 TALMOR_LEVELDATA_RESCUE_OFFSET_BLUEPRINTS[2] = {0x51A7D030u, 0x51A7D031u};
static const f32 TALMOR_LEVELDATA_RESCUE_OFFSET_SIDE = 1.0f;
inline void Talmor_LevelData_WriteContextMoveParameters(Kelto_Chunk_Stream& rxStream, bool bGrabPoint = false)
{
    struct Parameter
    {
        u32 uKey;
        f32 fValue;
    };
    static const u32 s_uType = 0x43563E73u, s_uBlueprint = 0x090A20D2u, s_uCoverSearchRays = 0xDE718751u;
    // AIOffsetA and AIOffsetB name the rescue places; each holds its x and z.
    static const u32 s_auRescueKeys[2] = {0x8318E217u, 0xE059C20Cu};
    static const u32 s_uOffsetX = 0x4488FEC4u, s_uOffsetZ = 0x4488FEC6u;
    static const Parameter s_axParameters[] = {
        {0x0832DE77u, 0.5f}, // ObstacleMinWidth
        {0xC7DA1927u, 0.1f}, // ObstacleSideBoxWidth
        {0xC6CCB624u, 0.25f}, // ObstacleFaceDepth
        {0x0A76A653u, 0.75f}, // ObstacleReach
        {0x2F215C99u, 2.0f}, // ClimbUpHeight
        {0xD1FDCED0u, 2.5f}, // ClimbUpHighHeight
        {0xDCB95A46u, 1.0f}, // VaultHeight
        {0xF2D41E7Au, 0.3f}, // VaultMinDepth
        {0x8635EF0Cu, 0.5f}, // VaultMaxDepth
        {0xC12D28FDu, 0.75f}, // LowObstacleDepth
        {0x30E87953u, 0.25f}, // LowObstacleOffset
        {0xFC9E45ADu, 1.0f}, // MantleDepth
        {0xFB90E2AAu, 1.0f}, // MantleWidth
        {0x7BCD6395u, 0.1f}, // TestMargin
        {0x0A1461D0u, 1.5f}, // CoverSearchDistance
        {0x6E61FE9Bu, 1.0f}, // CoverSearchDistanceSide
        {0xDF3109C6u, 0.5f}, // CoverExitPushTime
        {0xB37DC800u, 1.0f}, // CoverHeight
        {0x71FA37CDu, 1.0f}, // CoverSideDistance
        {0x2B1C0125u, 0.34f}, // CoverEmergeDistance
        {0x8B8138BEu, 0.3f}, // CoverEmergeSideOffsetLeft
        {0x2709662Du, 0.3f}, // CoverEmergeSideOffsetRight
        {0x4009FF57u, 2.5f}, // SprintTestDistance
        {0x81833C4Du, 1.4f}, // CrouchingHeight
        {0x80B9BB2Bu, 1.0f}, // ProneGroundProbeLength
        {0x4ACCEFCAu, 0.9f}, // ProneHeadOffset
        {0xE1C24536u, 1.0f}, // ProneFeetOffset
        {0xAB86DE0Eu, 1.5f}, // StealthKillDistance
        {0x2A0EFA7Bu, 45.0f}, // StealthKillFacingAngle
        {0xCC445FDBu, 45.0f}, // StealthKillApproachAngle
        {0xFE9D1BB6u, 2.1f}, // ProneDiveDistance
        {0x82CF1CD6u, 10.0f}, // SecondDirectionAngle
        {0x857488BBu, 45.0f}, // MaxSlopeAngle
        {0x1E705D08u, 5.0f}, // WallNormalMinAngle
        {0x456F0463u, 135.034f}, // CornerLargestAngle
        {0x456F0375u, 178.0f}, // CornerSmallestAngle
        {0x980F1CB4u, 75.0f}, // CornerTurnMaxAngle
        {0x7E076694u, 105.0f}, // CoverWallMinAngle
        {0xFE4693A8u, 180.0f}, // CoverSearchAngle
        {0x5BC7C4E7u, 30.0f}, // CoverForwardInputAngle
        {0xAE93778Eu, 30.0f}, // CoverEmergeAngleLeft
        {0x2431DB75u, 30.0f}, // CoverEmergeAngleRight
        {0x5F54A7E9u, 30.0f}, // CoverEmergeSideAngleLeft
        {0x8B96B67Au, 30.0f}, // CoverEmergeSideAngleRight
        {0x570F6C6Du, 10.0f}, // CoverSideChangeAngle
        {0xB63C5BC6u, 2.5f}, // TurretMountDistance
        {0xE856E5C3u, 30.0f}, // TurretFacingAngle
        {0x8A8C4B23u, 22.5f}, // TurretApproachAngle
    };
    auto Float = [](f32 f) {
        u32 u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    const s32 iCount = (s32)(sizeof(s_axParameters) / sizeof(s_axParameters[0]));
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << s_uType << (s32)(bGrabPoint ? 4 : 3);
    rxStream << s_uBlueprint << (u32)10 << s_uBlueprint << (u32)0 << (s32)(iCount + 3);
    for (const Parameter& rxParameter : s_axParameters)
        rxStream << rxParameter.uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(rxParameter.fValue);
    rxStream << s_uCoverSearchRays << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)8;
    for (u32 u = 0; u < 2; ++u)
        rxStream << s_auRescueKeys[u] << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
                 << TALMOR_LEVELDATA_RESCUE_OFFSET_BLUEPRINTS[u];
    for (u32 u = 0; u < 2; ++u)
    {
        const u32 uHash = TALMOR_LEVELDATA_RESCUE_OFFSET_BLUEPRINTS[u];
        rxStream << uHash << (u32)10 << uHash << (u32)0 << (s32)2;
        rxStream << s_uOffsetX << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1
                 << Float(u == 0 ? TALMOR_LEVELDATA_RESCUE_OFFSET_SIDE : -TALMOR_LEVELDATA_RESCUE_OFFSET_SIDE);
        rxStream << s_uOffsetZ << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(0.0f);
    }
    if (bGrabPoint)
        Talmor_LevelData_WritePairedGrabPoint(rxStream);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

#endif
