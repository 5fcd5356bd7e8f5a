/*
 * Checks the camera volume record by itself, then the server and client entities that carry it.
 * Fields and RecordCameravolume lay out records by hand, ReadCameravolume loads one and returns
 * the bytes left unread, and WrittenCameravolume turns data back into bytes, which also serves as
 * the way to compare two data objects. In the entity test a server volume has no record of its own
 * to write: it writes that of the client volume with the same guid, or the defaults if there is
 * none. That test needs the running server and the class registry which its fixture sets up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "project/talmor/game/independent/entity/cameravolume/talmor_cameravolumedata.h"
#include "project/talmor/game/independent/entity/cameravolume/talmor_cliententity_cameravolume.h"
#include "project/talmor/game/independent/entity/cameravolume/talmor_serverentity_cameravolume.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace
{
typedef Talmor_CameraVolumeData Data;

const float fPI = 3.14159265358979323846f;

// The record's fields after the version word, as the writer lays them out.
struct Fields
{
    u32 uType = 0;
    s32 iFlags = 0;
    // 7, 8 and 4242 differ from the defaults 1, pi/3 and 999, so a shared value that was not read
    // is noticed.
    float fSharedA = 7.0f;
    float fSharedB = 8.0f;
    s32 iSharedGuid = 4242;
    // Goes into version 2 records only; version 1 has neither the guids nor their count.
    std::vector<s32> aiGuids;
    u32 uSubVersion = 0;
    // The type's values: 3 floats (type 0), 3 (type 1) or 12 and up to two more (types 2, 3).
    std::vector<float> afValues;
};

std::vector<u8> RecordCameravolume(u32 uVersion, const Fields& x)
{
    Kelto_TestBytes b;
    b.U32(uVersion);
    // Versions outside 1 and 2 get the version word and nothing more.
    if (uVersion == 0 || uVersion > 2)
        return b.Get();
    b.U32(x.uType).S32(x.iFlags).F32(x.fSharedA).F32(x.fSharedB).S32(x.iSharedGuid);
    if (uVersion == 2)
    {
        b.U32((u32)x.aiGuids.size());
        for (s32 i : x.aiGuids)
            b.S32(i);
    }
    // For type 2 the sub-version decides how many floats follow: 12 for 0, 13 for 1 and 14 for 2.
    // The caller has to keep afValues in step with it.
    b.U32(x.uSubVersion);
    for (float f : x.afValues)
        b.F32(f);
    return b.Get();
}

// Gives consecutive numbers, so a value tells its place: in Count(14, 1.0f) the thirteenth is 13
// and the fourteenth is 14.
std::vector<float> Count(u32 uCount, float fFirst)
{
    std::vector<float> af;
    for (u32 u = 0; u < uCount; ++u)
        af.push_back(fFirst + (float)u);
    return af;
}

// Reads the record; the bytes left unread come back.
u32 ReadCameravolume(Data& rxData, const std::vector<u8>& au)
{
    Kelto_Chunk_Memory_Stream xStream((u32)au.size(), (const void*)au.data());
    rxData.ReadFromChunkStream(xStream);
    // Zero means the record was read exactly to its end.
    return (u32)au.size() - xStream.GetPosition();
}

std::vector<u8> WrittenCameravolume(const Data& rxData)
{
    return Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { rxData.WriteToChunkStream(x); });
}

// Tells whether data is in its default state. The case name is passed on because a failure inside
// this helper would otherwise not say which record caused it.
void ExpectDefaults(const Data& rxData, const char* szCase)
{
    const Data::Shared& x = rxData.m_xShared;
    EXPECT_EQ(x.m_uType, 0u) << szCase;
    EXPECT_EQ(x.m_iFlags, 0) << szCase;
    EXPECT_FLOAT_EQ(x.m_fSharedA, 1.0f) << szCase;
    EXPECT_FLOAT_EQ(x.m_fSharedB, fPI / 3.0f) << szCase;
    EXPECT_EQ(x.m_iSharedGuid, 999) << szCase;
    EXPECT_EQ(x.m_iNumInterpolateFrom, 0) << szCase;
    EXPECT_FLOAT_EQ(x.m_afType0Values[1], fPI / 6.0f) << szCase;
    EXPECT_FLOAT_EQ(x.m_afType0Values[2], 6.0f) << szCase;
    EXPECT_FLOAT_EQ(x.m_fType2ValueA, 2.0f) << szCase;
    EXPECT_FLOAT_EQ(x.m_fType2ValueB, 0.0f) << szCase;
    // Unused guid slots hold 999 too, not just those within the count.
    for (s32 i : x.m_aiInterpolateFromGuids)
        EXPECT_EQ(i, 999) << szCase;
}

TEST(CameraVolumeData, RecordsOfEveryVersionAndTypeLoad)
{
    struct Case
    {
        const char* szName;
        u32 uVersion;
        Fields xFields;
        // Expected.
        u32 uType;
        s32 iFlags;
        float fSharedA;
        std::vector<s32> aiGuids;
        float fValueA, fValueB;
        const char* szReport;
    };
    Fields xType0;
    xType0.afValues = {1.0f, 2.0f, 3.0f};
    Fields xSix = xType0;
    // Two guids more than the data keeps. The reader must still step over 15 and 16, or they would
    // be taken for the sub-version and the first value.
    xSix.aiGuids = {11, 12, 13, 14, 15, 16};
    Fields xLegacy;
    xLegacy.uType = 2;
    // On reading, this record becomes type 3 and its flags go from 0x11 to 0x01, so the 0x10 bit
    // is used up by the conversion.
    xLegacy.iFlags = 0x11;
    xLegacy.uSubVersion = 2;
    xLegacy.afValues = Count(14, 1.0f);
    Fields xSub0 = xLegacy, xSub1 = xLegacy;
    // Without flags these two stay type 2. With 12 floats both extra values keep their defaults 2
    // and 0; with 13 the first becomes 13 and the second stays 0.
    xSub0.iFlags = xSub1.iFlags = 0;
    xSub0.uSubVersion = 0;
    xSub0.afValues = Count(12, 1.0f);
    xSub1.uSubVersion = 1;
    xSub1.afValues = Count(13, 1.0f);
    Fields xType5 = xType0;
    xType5.uType = 5;
    Fields xType1BadSub = xType0;
    xType1BadSub.uType = 1;
    // Type 1 is known, but not with sub-version 1, so the reader reports it just like an unknown
    // type.
    xType1BadSub.uSubVersion = 1;
    const Case axCases[] = {
        {"v1 takes 2.0 for the first shared value and no guids", 1, xType0, 0, 0, 2.0f, {}, 2.0f, 0.0f, nullptr},
        {"v2 keeps the file's value", 2, xType0, 0, 0, 7.0f, {}, 2.0f, 0.0f, nullptr},
        {"six guids keep the first four", 2, xSix, 0, 0, 7.0f, {11, 12, 13, 14}, 2.0f, 0.0f,
         "Warning: truncating list of interpolation guids for camera volume"},
        {"legacy type 2 becomes type 3", 2, xLegacy, 3, 0x01, 7.0f, {}, 13.0f, 14.0f, nullptr},
        {"type 2 sub-version 0", 2, xSub0, 2, 0, 7.0f, {}, 2.0f, 0.0f, nullptr},
        {"type 2 sub-version 1", 2, xSub1, 2, 0, 7.0f, {}, 13.0f, 0.0f, nullptr},
    };
    for (const Case& c : axCases)
    {
        // A new capture for each case, so a report from one record cannot satisfy or spoil the
        // check of the next.
        Kelto_TestAssertCapture xCapture;
        Data xData;
        EXPECT_EQ(ReadCameravolume(xData, RecordCameravolume(c.uVersion, c.xFields)), 0u) << c.szName;
        const Data::Shared& x = xData.m_xShared;
        EXPECT_EQ(x.m_uType, c.uType) << c.szName;
        EXPECT_EQ(x.m_iFlags, c.iFlags) << c.szName;
        EXPECT_FLOAT_EQ(x.m_fSharedA, c.fSharedA) << c.szName;
        EXPECT_FLOAT_EQ(x.m_fSharedB, 8.0f) << c.szName;
        EXPECT_EQ(x.m_iSharedGuid, 4242) << c.szName;
        // A wrong count ends the whole test here, before guid slots are compared that the reader
        // may not have filled.
        ASSERT_EQ(x.m_iNumInterpolateFrom, (s32)c.aiGuids.size()) << c.szName;
        for (u32 u = 0; u < c.aiGuids.size(); ++u)
            EXPECT_EQ(x.m_aiInterpolateFromGuids[u], c.aiGuids[u]) << c.szName;
        if (c.uType == 0)
        {
            // The type's values come after the dropped guids, in place.
            EXPECT_FLOAT_EQ(x.m_afType0Values[0], 1.0f) << c.szName;
            EXPECT_FLOAT_EQ(x.m_afType0Values[2], 3.0f) << c.szName;
        }
        else
        {
            // Types 2 and 3 share the four vectors. They hold 1 to 12 in order, so the last one is
            // (10, 11, 12).
            EXPECT_EQ(x.m_axType2Vectors[0], Kelto_Vector_3(1.0f, 2.0f, 3.0f)) << c.szName;
            EXPECT_EQ(x.m_axType2Vectors[3], Kelto_Vector_3(10.0f, 11.0f, 12.0f)) << c.szName;
        }
        EXPECT_FLOAT_EQ(x.m_fType2ValueA, c.fValueA) << c.szName;
        EXPECT_FLOAT_EQ(x.m_fType2ValueB, c.fValueB) << c.szName;
        if (c.szReport)
            EXPECT_TRUE(xCapture.Has(c.szReport)) << c.szName;
        else
            EXPECT_EQ(xCapture.Count(), 0u) << c.szName << ": " << xCapture.Text();
    }

    // Records the reader cannot take leave the defaults.
    Fields xTooMany = xType0;
    xTooMany.aiGuids = {1};
    // The count starts at byte 24, after the version word and five shared words: 4 + 20. Raised to
    // 255 it asks for 1020 bytes of guids where 20 bytes remain.
    std::vector<u8> aucTooMany = RecordCameravolume(2, xTooMany);
    aucTooMany[24] = 0xFF; // the guid count's low byte: 255 guids where 1 stands
    const struct
    {
        const char* szName;
        std::vector<u8> auc;
        const char* szReport;
    } axBad[] = {
        {"v0", RecordCameravolume(0, xType0), nullptr},
        {"v3", RecordCameravolume(3, xType0), "Talmor_CameraVolumeData: Unrecognised chunk version"},
        {"type 5", RecordCameravolume(2, xType5), "Error: Invalid camera volume type."},
        {"type 1 sub-version 1", RecordCameravolume(2, xType1BadSub), "Error: Invalid camera volume type."},
        {"a guid count past the data", aucTooMany, "do not fit"},
    };
    for (const auto& c : axBad)
    {
        Kelto_TestAssertCapture xCapture;
        Data xData;
        // Moves the data off its defaults first, so the reader has to reset it; data left
        // untouched would fail the check.
        xData.m_xShared.m_uType = 3;
        // The unread bytes are not compared here, as a refused record need not be read to its end.
        ReadCameravolume(xData, c.auc);
        ExpectDefaults(xData, c.szName);
        // Version 0 also gives the defaults but must do so without a report.
        if (c.szReport)
            EXPECT_TRUE(xCapture.Has(c.szReport)) << c.szName << ": " << xCapture.Text();
        else
            EXPECT_EQ(xCapture.Count(), 0u) << c.szName;
    }
}

TEST(CameraVolumeData, EveryTypeWritesWhatItReads)
{
    for (u32 uType = 0; uType < 4; ++uType)
    {
        Data xData;
        Data::Shared& x = xData.m_xShared;
        x.m_uType = uType;
        // 0x21 leaves out 0x10, the bit that the legacy type 2 record loses on reading; with it
        // the type 2 round trip would not give the same bytes.
        x.m_iFlags = 0x21;
        x.m_fSharedA = 3.5f;
        x.m_iSharedGuid = 77;
        x.m_iNumInterpolateFrom = 2;
        x.m_aiInterpolateFromGuids[0] = 5;
        x.m_aiInterpolateFromGuids[1] = 6;
        // The values of the other types are set as well, whatever uType is. Those the record does
        // not carry are lost in the copy, which is why bytes are compared and not members.
        x.m_afType0Values[0] = 0.25f;
        x.m_xType1Vector = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
        x.m_axType2Vectors[2] = Kelto_Vector_3(4.0f, 5.0f, 6.0f);
        x.m_fType2ValueA = 9.0f;
        x.m_fType2ValueB = -1.0f;
        const std::vector<u8> auc = WrittenCameravolume(xData);
        Kelto_TestAssertCapture xCapture;
        Data xCopy;
        EXPECT_EQ(ReadCameravolume(xCopy, auc), 0u) << uType;
        EXPECT_EQ(xCapture.Count(), 0u) << uType << ": " << xCapture.Text();
        EXPECT_EQ(WrittenCameravolume(xCopy), auc) << uType;
        EXPECT_EQ(xCopy.m_xShared.m_iNumInterpolateFrom, 2) << uType;
        EXPECT_EQ(xCopy.m_xShared.m_aiInterpolateFromGuids[1], 6) << uType;
    }

    // An unknown type writes the shared part only; too many guids are cut to what the reader keeps.
    Kelto_TestAssertCapture xCapture;
    Data xBad;
    xBad.m_xShared.m_uType = 7;
    xBad.m_xShared.m_iNumInterpolateFrom = 9;
    const std::vector<u8> auc = WrittenCameravolume(xBad);
    EXPECT_TRUE(xCapture.Has("Error: Invalid camera volume type"));
    EXPECT_TRUE(xCapture.Has("Error: too many interpolation guids in camera volume"));
    // Eleven words, 44 bytes: the version, five shared values, the guid count and four guids. The
    // nine guids asked for are cut to four, and neither sub-version nor type values follow.
    EXPECT_EQ(auc.size(), 4u * (1 + 5 + 1 + 4));
}

// Gives the entity test a started server and registered entity classes, and undoes both
// afterwards.
class TalmorCameraVolumeTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // A failed start is fatal in SetUp, so gtest does not run the test body without a server.
        ASSERT_TRUE(StartServer(false, 1));
        // The test makes its volumes by class through the registry, which has to know the classes
        // by then.
        Kelto_EntityClass_Registry::RegisterAll();
    }
    void TearDown() override
    {
        // Undone in reverse order: the network goes first, the registry after it.
        NetworkFixture::TearDown();
        Kelto_EntityClass_Registry::Shutdown();
    }
};

// The engine camera volume's data of a server volume, without the game's record.
std::vector<u8> EngineData(Talmor_ServerEntity_CameraVolume& rxVolume)
{
    Kelto_TestAssertCapture xQuiet;
    // The qualified name bypasses the virtual call, so the engine class writes its part alone; a
    // plain call would run the game's override and add the record.
    return Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { rxVolume.Kelto_ServerEntity_CameraVolume::WriteToChunkStream(x); });
}

// Takes the first part by value and appends to that copy, so the caller's bytes stay as they were.
std::vector<u8> JoinedCameravolume(std::vector<u8> au, const std::vector<u8>& auMore)
{
    au.insert(au.end(), auMore.begin(), auMore.end());
    return au;
}

TEST_F(TalmorCameraVolumeTest, TheServerDropsTheRecordItReadsAndWritesItsClientTwins)
{
    const u32 TWINNED = 7420, ALONE = 7421;
    // The client volume has to exist before the server volume with its guid is written, since its
    // record is what goes into those bytes.
    Talmor_ClientEntity_CameraVolume* pxClient = new Talmor_ClientEntity_CameraVolume(TWINNED);
    Kelto_Bounding_Box xBox;
    xBox.MinX = xBox.MinY = xBox.MinZ = -1.0f;
    xBox.MaxX = xBox.MaxY = xBox.MaxZ = 1.0f;
    pxClient->GetVolumeGroup().AddVolume(new Kelto_Volume_Cuboid(xBox, Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f)));
    pxClient->SetPriority(65);
    pxClient->GetCameraVolumeData().m_xShared.m_uType = 1;
    pxClient->GetCameraVolumeData().m_xShared.m_xType1Vector = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    Talmor_ServerEntity_CameraVolume* pxTwinned =
        static_cast<Talmor_ServerEntity_CameraVolume*>(Talmor_ServerEntity_CameraVolume::Create(TWINNED));
    Talmor_ServerEntity_CameraVolume* pxAlone =
        static_cast<Talmor_ServerEntity_CameraVolume*>(Talmor_ServerEntity_CameraVolume::Create(ALONE));
    EXPECT_EQ(pxTwinned->GetClassification(), KeltoEntityClass_CameraVolume);

    const Data xDefaults;
    const std::vector<u8> aucTwinned = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxTwinned->WriteToChunkStream(x); });
    // The engine part comes first and the client's record follows with nothing between them, so
    // the expected bytes can be joined from two separate writes.
    EXPECT_EQ(aucTwinned, JoinedCameravolume(EngineData(*pxTwinned), WrittenCameravolume(pxClient->GetCameraVolumeData())));
    Kelto_TestAssertCapture xAloneCapture;
    const std::vector<u8> aucAlone = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxAlone->WriteToChunkStream(x); });
    // No client volume has the guid 7421, so the record of freshly made data is expected instead.
    EXPECT_EQ(aucAlone, JoinedCameravolume(EngineData(*pxAlone), WrittenCameravolume(xDefaults)));

    // ReadCameravolume back with and without the game's version word: the whole chunk, and the client
    // copy takes its region and keeps the record's defaults.
    const struct
    {
        const char* szName;
        std::vector<u8> auc;
        // Set for the game version that is reported. The words are stored low byte first: E8 03 is
        // 0x3E8, 1000, and E9 03 is 1001.
        bool bReports;
    } axCases[] = {
        {"engine record", aucTwinned, false},
        {"game version 1000", JoinedCameravolume({0xE8, 0x03, 0, 0}, aucTwinned), false},
        {"game version 1001", JoinedCameravolume({0xE9, 0x03, 0, 0}, aucTwinned), true},
    };
    u32 uGuid = 7430;
    for (const auto& c : axCases)
    {
        Kelto_TestAssertCapture xCapture;
        Kelto_Entity_Server* pxServer =
            Kelto_EntityClass_Registry::CreateServerEntity(KeltoEntityClass_CameraVolume, uGuid);
        // The registry returns the base type; the cast shows that the game's class was made and
        // not the engine's, and that the pointer may be used below.
        ASSERT_NE(dynamic_cast<Talmor_ServerEntity_CameraVolume*>(pxServer), nullptr) << c.szName;
        Kelto_Chunk_Memory_Stream xStream((u32)c.auc.size(), (const void*)c.auc.data());
        pxServer->ReadFromChunkStream(xStream);
        // The server keeps no record but must still step over it. The reported version 1001 is
        // read to the end as well.
        EXPECT_EQ(xStream.GetPosition(), (u32)c.auc.size()) << c.szName;
        EXPECT_EQ(xCapture.Has("Unsupported chunk version"), c.bReports) << c.szName << ": " << xCapture.Text();

        // The first stream stands at its end, so the client reads the same bytes through a second
        // one.
        Kelto_Chunk_Memory_Stream xClientStream((u32)c.auc.size(), (const void*)c.auc.data());
        Kelto_Entity_Client* pxEntity =
            Kelto_EntityClass_Registry::CreateClientEntityFromChunk(KeltoEntityClass_CameraVolume, uGuid, xClientStream);
        Talmor_ClientEntity_CameraVolume* pxCopy = dynamic_cast<Talmor_ClientEntity_CameraVolume*>(pxEntity);
        ASSERT_NE(pxCopy, nullptr) << c.szName;
        // Priority 65 and the one box were set on the first client volume. They got here through
        // the engine part that the server volume wrote.
        EXPECT_EQ(pxCopy->GetPriority(), 65) << c.szName;
        EXPECT_EQ(pxCopy->GetVolumeGroup().GetNumberOfVolumes(), 1u) << c.szName;
        // The chunk carries the type 1 record with (1, 2, 3), yet the copy's data matches the
        // defaults, so the client does not take the record either.
        EXPECT_EQ(WrittenCameravolume(pxCopy->GetCameraVolumeData()), WrittenCameravolume(xDefaults)) << c.szName;
        EXPECT_EQ(Talmor_ClientEntity_CameraVolume::FindByGUID(uGuid), pxCopy) << c.szName;
        // The next case gets its own guid, so FindByGUID cannot meet a copy from an earlier case.
        ++uGuid;
    }
}
} // namespace
