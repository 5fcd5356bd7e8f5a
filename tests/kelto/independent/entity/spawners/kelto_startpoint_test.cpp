/*
 * Loads start points and teleport destinations from byte chunks built by hand and checks what each
 * chunk version leaves in the entity, what is reported and what is written back. The start point
 * chunk builder feeds both the server and the client entity, so the two are compared on the same
 * bytes. The client cases need a loaded server entity with the same GUID alive while the client is
 * created. Unread bytes after a load are part of the checks, since they show where reading
 * stopped.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/entity/spawners/kelto_cliententity_startpoint.h"
#include "kelto/independent/entity/spawners/kelto_serverentity_startpoint.h"
#include "kelto/independent/entity/spawners/kelto_serverentity_teleportdestination.h"
#include "tests/kelto/independent/entity/locations/kelto_node_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_node_test;

namespace
{
// The test macro uses the fixture's name as the suite name, so two names for one fixture give two
// separately reported suites with the same set-up and tear-down.
typedef NodeFixture StartPointTest;
typedef NodeFixture TeleportDestinationTest;

const u32 uBLUEPRINT = 0x1234ABCDu;
const u32 uBLUEPRINT_TYPE = 0xA328FE6Eu;

struct Place
{
    Vec xPosition;
    // Nine floats row by row: index 0 is e11, 2 is e13, 4 is e22 and 8 is e33, which is the order
    // the chunk stores them in.
    float afRows[9];
};

// The rows form a quarter turn that is not symmetric (e13 is 1, e31 is -1), so a load that swapped
// rows and columns would fail the comparison with Rows.
const Place xPLACE = {{1.5f, -2.0f, 30.0f}, {0, 0, 1, 0, 1, 0, -1, 0, 0}};

// A start point chunk of a version: the server part (with a blueprint) above 0, the
// place, and the active flag up to version 1.
std::vector<u8> StartPointChunk(s32 iVersion, const Place& x = xPLACE, u32 uActive = 1)
{
    Kelto_TestBytes b;
    b.S32(iVersion);
    if (iVersion > 0)
        b.S32(6).U32(uBLUEPRINT).U32(uBLUEPRINT_TYPE).U8(1).U8(1).U8(1).S32(0);
    // An unknown version ends here, so version 3 is a version and a server part, while version -1
    // is four bytes and nothing more. What a test appends then sits exactly where the place would
    // be.
    if (iVersion < 0 || iVersion > 2)
        return b.Get();
    b.F32(x.xPosition.x).F32(x.xPosition.y).F32(x.xPosition.z);
    for (float f : x.afRows)
        b.F32(f);
    if (iVersion <= 1)
        b.U32(uActive);
    return b.Get();
}

Kelto_Matrix_3x3 Rows(const Place& x)
{
    Kelto_Matrix_3x3 m;
    m.e11 = x.afRows[0], m.e12 = x.afRows[1], m.e13 = x.afRows[2];
    m.e21 = x.afRows[3], m.e22 = x.afRows[4], m.e23 = x.afRows[5];
    m.e31 = x.afRows[6], m.e32 = x.afRows[7], m.e33 = x.afRows[8];
    return m;
}

Kelto_Vector_3 Position(const Place& x)
{
    return Kelto_Vector_3(x.xPosition.x, x.xPosition.y, x.xPosition.z);
}

TEST_F(StartPointTest, ServerChunkVersions)
{
    // In versions 0 and 1 the trailing flag decides the active state, and any non-zero value such
    // as 7 counts as active. Version 2 has no such flag: its uActive of 1 is never written to the
    // chunk, and the inactive state from the server part stands.
    struct Case
    {
        s32 iVersion;
        u32 uActive;
        bool bActiveAfterLoad;
        u32 uBlueprint;
    } axCases[] = {
        {0, 1, true, 0}, {0, 0, false, 0}, {1, 7, true, uBLUEPRINT}, {1, 0, false, uBLUEPRINT}, {2, 1, false, uBLUEPRINT},
    };
    u32 uGuid = 4101;
    for (const Case& c : axCases)
    {
        Kelto_ServerEntity_StartPoint xStart(uGuid++);
        EXPECT_TRUE(xStart.GetOrientation() == Kelto_Maths::IdentityMatrix3x3);
        std::vector<u8> au = StartPointChunk(c.iVersion, xPLACE, c.uActive);
        // Start from the inactive state, so that an active result can come from nowhere but the
        // trailing flag. Byte 16 follows four 4-byte values (version, 6, blueprint, blueprint
        // type). Version 0 has no server part to patch, so the entity itself is switched off
        // before the load.
        if (c.iVersion == 1 || c.iVersion == 2)
            au[16] = 0; // the server part stores the entity inactive
        else
            xStart.SetActiveValue(0);
        // Whatever follows the chunk is not the start point's.
        au.insert(au.end(), {0xAB, 0xAB, 0xAB, 0xAB});
        // The four stray bytes must still be unread. Had the reader looked for the flag in a
        // version 2 chunk, it would have taken them and left 0.
        EXPECT_EQ(ReadInto(xStart, au), 4u) << c.iVersion;
        EXPECT_TRUE(xStart.GetPosition() == Position(xPLACE));
        EXPECT_TRUE(xStart.GetOrientation() == Rows(xPLACE));
        EXPECT_EQ(xStart.GetBlueprintHash(), c.uBlueprint);
        xStart.PostLoadInitialise();
        EXPECT_EQ(xStart.IsActive(), c.bActiveAfterLoad) << c.iVersion << " flag " << c.uActive;
    }

    Kelto_ServerEntity_StartPoint xStart(uGuid++);
    ASSERT_EQ(ReadInto(xStart, StartPointChunk(1)), 0u);
    // Writing uses version 2 whatever was read: the version 1 chunk comes back without its
    // trailing flag, and the active state travels in the server part.
    EXPECT_EQ(Written(xStart), StartPointChunk(2));
    EXPECT_TRUE(xStart.IsWrittenToEntityChunk());
    EXPECT_FALSE(xStart.IsInUpdatableList());
    EXPECT_FALSE(xStart.IsInClientUpdateLists());
}

TEST_F(StartPointTest, UnknownVersionsAreReportedAfterTheServerPart)
{
    for (s32 iVersion : {3, -1})
    {
        Kelto_TestAssertCapture xCapture;
        std::vector<u8> au = StartPointChunk(iVersion);
        // 48 bytes is the size of a place, 12 for the position and 36 for the rows. A reader that
        // went on after the unknown version would use them all up and leave 0 instead of 48.
        au.insert(au.end(), 48, 0x11);
        Kelto_ServerEntity_StartPoint xStart(4120);
        EXPECT_EQ(ReadInto(xStart, au), 48u) << iVersion;
        EXPECT_TRUE(xCapture.Has("Unknown chunk buffer version for start point.\n")) << iVersion;
        EXPECT_TRUE(xStart.GetPosition() == Kelto_Vector_3(0, 0, 0));
        // The server part is read before the version is refused, so version 3 keeps its blueprint
        // hash although its position stays at zero. Version -1 has no server part and therefore no
        // hash.
        EXPECT_EQ(xStart.GetBlueprintHash(), iVersion > 0 ? uBLUEPRINT : 0u);
    }
}

TEST_F(StartPointTest, ClientStartPointChecksItselfAgainstItsServerTwin)
{
    Kelto_ServerEntity_StartPoint xServer(4130);
    ASSERT_EQ(ReadInto(xServer, StartPointChunk(2)), 0u);

    struct Case
    {
        const char* szName;
        int iPositionComponent; // -1: none
        int iRowComponent;      // -1: none
    } axCases[] = {
        {"same", -1, -1}, {"x", 0, -1}, {"z", 2, -1}, {"e11", -1, 0}, {"e22", -1, 4}, {"e33", -1, 8},
    };
    for (const Case& c : axCases)
    {
        Place x = xPLACE;
        // The server entity holds the unshifted place, so a shift of 0.001 in one component must
        // be enough to count as a mismatch.
        if (c.iPositionComponent >= 0)
            (&x.xPosition.x)[c.iPositionComponent] += 0.001f;
        if (c.iRowComponent >= 0)
            x.afRows[c.iRowComponent] += 0.001f;
        const std::vector<u8> au = StartPointChunk(2, x);
        Kelto_TestAssertCapture xCapture;
        Kelto_Chunk_Memory_Stream xStream((u32)au.size(), (const void*)au.data());
        Kelto_Entity_Client* pxEntity = Kelto_ClientEntity_StartPoint::CreateFromChunk(4130, xStream);
        Kelto_ClientEntity_StartPoint* pxClient = dynamic_cast<Kelto_ClientEntity_StartPoint*>(pxEntity);
        ASSERT_NE(pxClient, nullptr);
        EXPECT_EQ(xStream.GetPosition(), au.size());
        const bool bSame = c.iPositionComponent < 0 && c.iRowComponent < 0;
        EXPECT_EQ(xCapture.Has("client and server start point entities don't match"), !bSame) << c.szName;
        // A mismatch is reported but not corrected: the client keeps the place from its own chunk,
        // not the server's.
        EXPECT_TRUE(pxClient->GetPosition() == Position(x)) << c.szName;
        EXPECT_TRUE(pxClient->GetOrientation() == Rows(x)) << c.szName;
        EXPECT_EQ(pxClient->GetBlueprintHash(), uBLUEPRINT);
        EXPECT_EQ(pxClient->GetBlueprintTypeHash(), uBLUEPRINT_TYPE);
        EXPECT_EQ(Kelto_ClientEntity_StartPoint::FindByGUID(4130), pxClient);
        delete pxEntity;
    }
    // Deleting each client through its base pointer must also have taken it off the list.
    EXPECT_EQ(Kelto_ClientEntity_StartPoint::GetList().GetNumEntries(), 0u);

    // Without its server twin.
    Kelto_TestAssertCapture xCapture;
    // No server entity has GUID 4131. The absence is reported, yet the client is still created and
    // reads its whole chunk, including the flag that ends version 0.
    const std::vector<u8> au = StartPointChunk(0);
    Kelto_Chunk_Memory_Stream xStream((u32)au.size(), (const void*)au.data());
    Kelto_Entity_Client* pxLone = Kelto_ClientEntity_StartPoint::CreateFromChunk(4131, xStream);
    EXPECT_TRUE(xCapture.Has("failed to find corresponding server entity start point"));
    EXPECT_EQ(xStream.GetPosition(), au.size());
    delete pxLone;
}

std::vector<u8> TeleportChunk(u32 uVersion, Vec xPosition, float x, float y, float z, float w)
{
    Kelto_TestBytes b;
    b.U32(uVersion);
    // The version is unsigned, so 0x80000000 counts as above 0 and gets a server part. A signed
    // comparison would take it for a negative number and leave the part out.
    if (uVersion > 0)
        ServerPart(b);
    b.F32(xPosition.x).F32(xPosition.y).F32(xPosition.z).F32(x).F32(y).F32(z).F32(w);
    return b.Get();
}

TEST_F(TeleportDestinationTest, ChunkVersionsAndLookup)
{
    struct Case
    {
        u32 uVersion;
        bool bReported;
    } axCases[] = {{0, false}, {1, false}, {2, true}, {0x80000000u, true}};
    u32 uGuid = 6901;
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xCapture;
        Kelto_ServerEntity_TeleportDestination xDestination(uGuid++);
        EXPECT_TRUE(xDestination.IsInUpdatableList());
        EXPECT_FALSE(xDestination.IsInClientUpdateLists());
        // Unlike a start point, a teleport destination reports an unknown version and still reads
        // the rest as version 1, hence 0 bytes left in all four cases.
        EXPECT_EQ(ReadInto(xDestination, TeleportChunk(c.uVersion, {7, 8, 9}, 0, 0.6f, 0, 0.8f)), 0u) << c.uVersion;
        EXPECT_EQ(xCapture.Has("Unexpected chunk version found for teleport destination."), c.bReported);
        EXPECT_TRUE(xDestination.GetPosition() == Kelto_Vector_3(7, 8, 9));
        EXPECT_EQ(xDestination.GetOrientation().y, 0.6f);
        EXPECT_EQ(xDestination.GetOrientation().w, 0.8f);
        EXPECT_FALSE(xDestination.IsInUpdatableList()) << "reading takes it off the per-frame list";
        // Writing gives version 1 for each version read. After a version 0 chunk, which brings no
        // server part, the entity's own values must match what ServerPart writes.
        EXPECT_EQ(Written(xDestination), TeleportChunk(1, {7, 8, 9}, 0, 0.6f, 0, 0.8f));
    }

    Kelto_Entity_Server* pxDestination = Kelto_ServerEntity_TeleportDestination::Create(6910);
    EXPECT_EQ(pxDestination->GetClassification(), KeltoEntityClass_TeleportDestination);
    EXPECT_FALSE(pxDestination->SendsActivationToClients());
    EXPECT_TRUE(pxDestination->IsWrittenToEntityChunk());
    EXPECT_EQ(Kelto_ServerEntity_TeleportDestination::FindByGUID(6910), pxDestination);
    // Marking for destruction already hides the entity from lookup by GUID, before it is deleted.
    pxDestination->MarkForDestruction();
    EXPECT_EQ(Kelto_ServerEntity_TeleportDestination::FindByGUID(6910), nullptr);
    delete pxDestination;
    EXPECT_EQ(Kelto_ServerEntity_TeleportDestination::GetList().GetNumEntries(), 0u);
}
} // namespace
