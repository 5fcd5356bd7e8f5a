// The infantry squad fed arbitrary input: the first byte chooses what the rest is. 0: the
// squad's record (its own version, the squad record with its member and target records, of
// any version), read into a fresh squad that then runs a few frames, answers its properties
// and is written; what it wrote must read back into another squad that writes the same bytes
// again. 1 and 2: the payload of an add-or-remove-member or a role-limit message, sent to a
// squad (no actors exist here, so an add stops at the actor lookup).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_entity_support.h"
#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/entity/squad/talmor_squad_services.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// Drives a squad either from a saved record or from one message, then runs frames on the result.
// Both routes start with MakeSquad and pass through RunFrames, but only the record route goes on
// to write the squad and compare a rewrite. The member pools are set up once in the initialiser,
// ahead of any squad. Each pass ends by destroying all entities, so the fixed guid is free again.
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uGUID = 30201;

// Gives each squad the same allegiance and active state before anything is read, so the two squads
// of a round trip start alike apart from their guids.
Talmor_ServerEntity_Squad_Infantry* MakeSquad(u32 uGuid)
{
    Talmor_ServerEntity_Squad_Infantry* pxSquad =
        new Talmor_ServerEntity_Squad_Infantry(TALMOR_ENTITYCLASS_SQUAD_INFANTRY, uGuid);
    pxSquad->SetAllegiance(Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN);
    pxSquad->SetActive(true);
    return pxSquad;
}

void WriteSeeds()
{
    Talmor_ServerEntity_Squad_Infantry* pxSquad = MakeSquad(uGUID);
    // Adds the flag to those already set instead of replacing them.
    pxSquad->SetSquadFlags(pxSquad->GetSquadFlags() | Talmor_ServerEntity_Squad::SQUAD_FLAG_DEFAULT_SQUAD);
    Talmor_SquadMember* pxMember = pxSquad->AllocateMemberData();
    // The guids tie the seed together: the member's target 30401 is the entity in the knowledge
    // entry below, which is reported under this member's actor guid, 30301.
    pxMember->m_uActorGuid = 30301;
    pxMember->m_uTargetGuid = 30401;
    pxSquad->GetMembers().PushBack(pxMember);
    Talmor_SquadKnowledge xEntry;
    xEntry.m_uEntityGuid = 30401;
    xEntry.m_iState = Talmor_SquadKnowledge::STATE_CURRENT;
    xEntry.m_xSensedPoint = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    pxSquad->AddOrUpdateTargetFromKnowledge(&xEntry, 30301);
    pxSquad->SetRoleLimit(Talmor_ServerEntity_Squad::ROLE_CLOSER, 2);
    std::vector<u8> aucBytes = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxSquad->WriteToChunkStream(s); });
    aucBytes.insert(aucBytes.begin(), 0);
    kelto_fuzz::WriteSeed("infantry_v4", aucBytes);
    // The leading 1 or 2 selects the message in the target, and the eight bytes after it are the
    // payload.
    kelto_fuzz::WriteSeed("add_member", {1, 1, 0, 0, 0, 0x5D, 0x76, 0, 0});
    kelto_fuzz::WriteSeed("role_limit", {2, 0, 0, 0, 0, 2, 0, 0, 0});
    Kelto_Entity_System::DestroyAllEntities();
}

void RunFrames(Talmor_ServerEntity_Squad_Infantry* pxSquad)
{
    Kelto_Any_Type xValue;
    for (int i = 0; i < 3; ++i)
    {
        // The properties are asked after each update, so they see three successive states and not
        // just the last.
        pxSquad->Update();
        for (u32 uProperty : {Talmor_ServerEntity_Squad::uPROPERTY_POSITION,
                              Talmor_ServerEntity_Squad::uPROPERTY_CAN_THROW_GRENADE,
                              Talmor_ServerEntity_Squad::uPROPERTY_CAN_POINT})
            pxSquad->GetProperty(uProperty, xValue, Kelto_Any_Type());
    }
    Kelto_Vector_3 xPosition;
    s32 iValue = 0;
    // Walks the members left after the updates and asks by actor guid, not by index. The guids may
    // come straight from the input, so they can be repeated or name no entity. The values returned
    // are not used.
    for (u32 u = 0; u < pxSquad->GetMembers().GetSize(); ++u)
    {
        const u32 uMember = pxSquad->GetMembers()[u]->m_uActorGuid;
        pxSquad->GetMemberTargetPosition(uMember, xPosition);
        pxSquad->GetMemberAssignedPosition(uMember, xPosition);
        pxSquad->GetMemberTargetSense(uMember, iValue);
    }
}

void SendPayload(Talmor_ServerEntity_Squad_Infantry* pxSquad, u16 usID, const uint8_t* pucData, size_t uSize)
{
    // With no payload the pointer would be one past the input's end, so null is passed instead.
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(usID, static_cast<u32>(uSize), 0, uSize ? pucData : nullptr);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(pxSquad->GetGuid());
    // Hands the message straight to the squad without sending it over the network, so this
    // function still has to free it afterwards.
    pxSquad->HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServer(g_xClock, g_xPlatform);
    // Must precede WriteSeeds, which allocates member data.
    Talmor_ServerEntity_Squad_Infantry::InitialiseMempools();
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    // Any byte is valid: 5 % 3 is 2, a role limit.
    const u8 ucKind = pucData[0] % 3;
    Talmor_ServerEntity_Squad_Infantry* pxSquad = MakeSquad(uGUID);
    if (ucKind == 0)
    {
        kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) { pxSquad->ReadFromChunkStream(s); });
        // Runs before the write, so the record compared is the squad's state after three frames.
        // The second squad runs none, as its own updates could change what it writes.
        RunFrames(pxSquad);
        const std::vector<u8> aucWritten =
            kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxSquad->WriteToChunkStream(s); });
        Talmor_ServerEntity_Squad_Infantry* pxAgain = MakeSquad(uGUID + 1);
        kelto_fuzz::RequireEqualRewrite(
            aucWritten,
            [&](Kelto_Chunk_Stream& s) {
                pxAgain->ReadFromChunkStream(s);
                return true;
            },
            [&](Kelto_Chunk_Stream& s) { pxAgain->WriteToChunkStream(s); });
    }
    else
    {
        SendPayload(pxSquad, ucKind == 1 ? TALMOR_MSGID_ADD_OR_REMOVE_SQUAD_MEMBER : TALMOR_MSGID_SET_SQUADROLE_LIMIT,
                    pucData + 1, uSize - 1);
        // The squad is new and has no record behind it, so these frames show the message's effect
        // on an otherwise untouched squad.
        RunFrames(pxSquad);
    }
    Kelto_Entity_System::DestroyAllEntities();
    return 0;
}
