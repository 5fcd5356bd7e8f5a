/*
 * Writes weather chunks of chosen versions to a file, loads the file and checks what reaches the
 * weather target. The target is a double that installs itself, logs the calls in order and keeps
 * the globals and presets it is given. WriteWeather lays the bytes out as each version has them,
 * so a row that is wrongly read or skipped shows up as wrong globals or presets. A loaded table
 * arrives as Reset, SetGlobals, Clear and TakePresets, in that order. Captured asserts show which
 * problems were reported.
 */
#include "kelto/independent/chunksystem/kelto_chunk_weather.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"

namespace
{

// The weather system: records each call; textures of the map are found.
class WeatherTargetDouble : public Kelto_Chunk_WeatherTarget
{
public:
    WeatherTargetDouble() { Install(this); }
    // Uninstalls itself so that no later load calls into a destroyed object.
    ~WeatherTargetDouble() override { Install(nullptr); }
    void Reset() override
    {
        m_asCalls.push_back("Reset");
        // Emptying the table here means that presets seen after a load came from that load's last
        // chunk.
        m_axPresets.clear();
    }
    void Clear() override
    {
        m_asCalls.push_back("Clear");
        m_axPresets.clear();
    }
    void SetGlobals(const Kelto_Weather_Globals& rxGlobals) override
    {
        m_asCalls.push_back("SetGlobals");
        m_xGlobals = rxGlobals;
    }
    void TakePresets(std::vector<Kelto_Weather_Properties>& raxPresets) override
    {
        m_asCalls.push_back("TakePresets");
        // The swap takes the records over without copying them and hands the caller whatever this
        // table held before.
        m_axPresets.swap(raxPresets);
    }
    s32 FindTextureByName(const char* szName) override
    {
        // Logged before the search, so misses appear in the list as well as hits.
        m_asLookups.push_back(szName);
        const auto it = m_xTextures.find(szName);
        return it == m_xTextures.end() ? KELTO_TEXTURE_NONE : it->second;
    }

    std::vector<std::string> m_asCalls;
    std::vector<std::string> m_asLookups;
    std::map<std::string, s32> m_xTextures = {{"rain.tga", 7}};
    Kelto_Weather_Globals m_xGlobals;
    std::vector<Kelto_Weather_Properties> m_axPresets;
};

const u32 WTHR = KELTO_CHUNK_ID('W', 'T', 'H', 'R');

// The preset fields that differ between tests. WritePreset fills the others with fixed values that
// differ from each other, so two mixed-up fields are noticed.
struct Preset
{
    const char* szName;
    float fIntensity;
    u32 uEffect;
    const char* szTexture;
};

void WritePreset(Kelto_Chunk_Stream& s, const Preset& xPreset)
{
    // The stored key is the hash of the name, which is what the tests compare m_uKey with.
    s << Kelto_String(xPreset.szName) << Kelto_GetHashID(xPreset.szName);
    // Values 1 to 4, count value 1, value 5, scroll speed, count value 2, value 6.
    s << 11.0f << 12.0f << 13.0f << 14.0f << (u32)21 << 15.0f << 3.5f << (u32)22 << 16.0f;
    s << xPreset.fIntensity << 17.0f << xPreset.uEffect << 4.5f << Kelto_String(xPreset.szTexture);
}

// A chunk of version v laid out as the version has it: the old record with c records, the
// global values (setting 5, vector (1, 2, 3), values 0.5 to 2.5), the dropped arrays and the
// presets. Rows a version does not have are left out, so a reader that reads one of them
// misplaces every value after it.
void WriteWeather(Kelto_Chunk_Stream& s, u32 v, u32 uOldRecords, const std::vector<Preset>& axPresets)
{
    s.BeginChunk(WTHR, v, 0);
    // The old record is a count and 20 fixed bytes, followed from version 4 on by 36 bytes per
    // record. Version 9 with 2 records therefore has 4 + 20 + 72 = 96 bytes in front of the
    // globals.
    if (v < 10)
    {
        s << uOldRecords;
        for (u32 u = 0; u < 5; ++u)
            s << (u32)0xEEEEEEEEu;
        if (v >= 4)
            for (u32 u = 0; u < uOldRecords * 9; ++u)
                s << (u32)0xDDDDDDDDu;
    }
    s << (u32)5 << Kelto_Vector_3(1.0f, 2.0f, 3.0f) << 0.5f << 1.0f << 1.5f;
    // These 8 bytes lie between the third and the fourth global value, so a reader that misses
    // them gets values 4 and 5 wrong while the earlier ones still look right.
    if (v >= 8 && v < 17)
        s << (u32)0xCCCCCCCCu << (u32)0xCCCCCCCCu;
    s << 2.0f << 2.5f;
    if (v >= 11 && v < 14)
        s << (u32)0xBBBBBBBBu << (u32)0xBBBBBBBBu << (u32)0xBBBBBBBBu;
    // The first dropped array: a count of 2 and that many floats. It arrives one version later
    // than the second array below, although it comes earlier in the chunk.
    if (v >= 13 && v < 17)
        s << (u32)2 << 9.0f << 9.0f;
    // A single byte, so every value after it in the chunk is no longer aligned to 4 bytes from the
    // start of the body.
    if (v >= 11 && v < 14)
        s << (u8)0xAA;
    if (v >= 12 && v < 17)
        s << (u32)3 << 8.0f << 8.0f << 8.0f;
    // In version 16 the table follows both dropped arrays; from 17 on it directly follows the
    // globals.
    if (v >= 16)
    {
        s << (u32)axPresets.size();
        for (const Preset& xPreset : axPresets)
            WritePreset(s, xPreset);
    }
    s.EndChunk();
}

class WeatherChunkTest : public ::testing::Test
{
protected:
    // File access has to be running before Load writes and reads the chunk file, so it is started
    // and shut down around each test.
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }
    bool Load(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite) { return LoadWrittenChunkFile(m_xFolder, fnWrite); }
    // Checks the fixed values that WriteWeather stores in every version. A test that loads
    // repeatedly resets m_xGlobals before each load, or the previous values could satisfy these
    // checks.
    void ExpectGlobals()
    {
        const Kelto_Weather_Globals& g = m_xWeather.m_xGlobals;
        EXPECT_EQ(g.m_uSetting, 5u);
        EXPECT_EQ(g.m_xVector, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(g.m_fValue1, 0.5f);
        EXPECT_EQ(g.m_fValue2, 1.0f);
        EXPECT_EQ(g.m_fValue3, 1.5f);
        EXPECT_EQ(g.m_fValue4, 2.0f);
        EXPECT_EQ(g.m_fValue5, 2.5f);
    }

    ScratchFolder m_xFolder;
    WeatherTargetDouble m_xWeather;
    Kelto_TestAssertCapture m_xAsserts;
};

} // namespace

TEST_F(WeatherChunkTest, AnEmptyTableBecomesTheOneDefaultPreset)
{
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) { WriteWeather(s, 17, 0, {}); }));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    ExpectGlobals();
    // Clear comes after SetGlobals and before the new table is handed over, even when the file's
    // table is empty.
    EXPECT_EQ(m_xWeather.m_asCalls, (std::vector<std::string>{"Reset", "SetGlobals", "Clear", "TakePresets"}));
    ASSERT_EQ(m_xWeather.m_axPresets.size(), 1u);
    const Kelto_Weather_Properties& p = m_xWeather.m_axPresets[0];
    EXPECT_STREQ(p.m_xName.GetString(), "Default");
    EXPECT_EQ(p.m_uKey, Kelto_GetHashID("Default"));
    EXPECT_EQ(p.m_fIntensity, 0.0f);
    EXPECT_EQ(p.m_uEffectTemplateHash, 0u);
    EXPECT_EQ(p.m_iTextureID, KELTO_TEXTURE_NONE);
    // The chunk holds no record here, so this and the other nonzero values come from the defaults
    // of a preset, not from the file.
    EXPECT_EQ(p.m_fTextureScrollSpeed, 2.0f);
    EXPECT_EQ(p.m_uCountValue1, 16u);
    EXPECT_EQ(p.m_fEffectHeightOffset, 2.0f);
    EXPECT_TRUE(m_xWeather.m_asLookups.empty());
}

TEST_F(WeatherChunkTest, EachVersionReadsOnlyItsOwnRows)
{
    // Version 9 skips the old record and 2 x 36 bytes, then row 8's 8 bytes; 13 reads the
    // 12 bytes, both arrays and the byte of rows 11 to 14 and has no table; 16 the table
    // after both arrays; 18 is read as 17.
    const Preset xRain = {"Rain", 0.75f, 0x1234u, "rain.tga"};
    // The list covers the layout changes: 9 still has the old record, 11 adds the 12 bytes and the
    // single byte, 12 the second array, 13 the first array, 16 the table, and 17 drops the arrays
    // and the 8 bytes.
    for (const u32 v : {9u, 11u, 12u, 13u, 16u, 17u, 18u})
    {
        SCOPED_TRACE(v);
        // A capture for each version keeps one pass's reports out of the next pass's count.
        Kelto_TestAssertCapture xAsserts;
        m_xWeather.m_asCalls.clear();
        m_xWeather.m_xGlobals = Kelto_Weather_Globals();
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteWeather(s, v, 2, {xRain, {"Snow", 0.0f, 0, ""}}); }));
        ExpectGlobals();
        if (v < 16)
        {
            EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
            // Without a table in the file the load stops after the globals; unlike an empty table,
            // this creates no default preset.
            EXPECT_EQ(m_xWeather.m_asCalls, (std::vector<std::string>{"Reset", "SetGlobals"}));
            EXPECT_TRUE(m_xWeather.m_axPresets.empty());
            continue;
        }
        // A version above 17 costs one report, but the load still succeeds and the presets below
        // are read in full.
        EXPECT_EQ(xAsserts.Count(), v > 17 ? 1u : 0u) << xAsserts.Text();
        if (v > 17)
        {
            EXPECT_TRUE(xAsserts.Has("Unknown chunk version (18), max version recognised is 17"));
        }
        ASSERT_EQ(m_xWeather.m_axPresets.size(), 2u);
        const Kelto_Weather_Properties& p = m_xWeather.m_axPresets[0];
        EXPECT_STREQ(p.m_xName.GetString(), "Rain");
        EXPECT_EQ(p.m_uKey, Kelto_GetHashID("Rain"));
        EXPECT_EQ(p.m_fValue1, 11.0f);
        EXPECT_EQ(p.m_fValue4, 14.0f);
        EXPECT_EQ(p.m_uCountValue1, 21u);
        EXPECT_EQ(p.m_fTextureScrollSpeed, 3.5f);
        EXPECT_EQ(p.m_uCountValue2, 22u);
        EXPECT_EQ(p.m_fIntensity, 0.75f);
        EXPECT_EQ(p.m_fValue7, 17.0f);
        EXPECT_EQ(p.m_uEffectTemplateHash, 0x1234u);
        EXPECT_EQ(p.m_fEffectHeightOffset, 4.5f);
        EXPECT_EQ(p.m_iTextureID, 7);
        // The second name is right only if the first record, including the text at its end, was
        // consumed to its exact length.
        EXPECT_STREQ(m_xWeather.m_axPresets[1].m_xName.GetString(), "Snow");
        // An empty cylinder texture name is not looked up.
        EXPECT_EQ(m_xWeather.m_axPresets[1].m_iTextureID, KELTO_TEXTURE_NONE);
    }
}

TEST_F(WeatherChunkTest, OldAndMissingVersionsAreReportedAndReadOn)
{
    struct Case
    {
        u32 uVersion;
        std::vector<const char*> aszReports;
    };
    // Version 0 gives two reports and version 5 one; the exact count below also rules out further
    // ones.
    const Case axCases[] = {
        {0, {"Unsupported Chunk version!", "This chunk version (0) is no longer supported outside tools"}},
        {5, {"This chunk version (5) is no longer supported outside tools"}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        Kelto_TestAssertCapture xAsserts;
        m_xWeather.m_xGlobals = Kelto_Weather_Globals();
        // One old record is asked for: version 5 stores its 36 bytes, while version 0 stores the
        // count and the fixed words alone. The globals come out right only if the reader makes the
        // same distinction.
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteWeather(s, c.uVersion, 1, {}); }));
        EXPECT_EQ(xAsserts.Count(), c.aszReports.size()) << xAsserts.Text();
        for (const char* sz : c.aszReports)
            EXPECT_TRUE(xAsserts.Has(sz)) << sz;
        ExpectGlobals();
    }
}

TEST_F(WeatherChunkTest, AMissingCylinderTextureIsReportedAndTheSecondChunkReplacesTheFirst)
{
    // Both chunks go into one file, so a single load processes them one after the other.
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) {
        WriteWeather(s, 17, 0, {{"Fog", 1.0f, 0, "rain.tga"}, {"Hail", 1.0f, 0, "hail.tga"}});
        WriteWeather(s, 17, 0, {{"Rain", 0.5f, 0, "hail.tga"}});
    }));
    // The site reports once; both misses were looked up.
    EXPECT_EQ(m_xAsserts.Count(), 1u) << m_xAsserts.Text();
    EXPECT_TRUE(m_xAsserts.Has("Could not find weather cylinder texture: hail.tga"));
    EXPECT_EQ(m_xWeather.m_asLookups, (std::vector<std::string>{"rain.tga", "hail.tga", "hail.tga"}));
    // One preset is left, not three: the second table replaces the first instead of being added to
    // it.
    ASSERT_EQ(m_xWeather.m_axPresets.size(), 1u);
    EXPECT_STREQ(m_xWeather.m_axPresets[0].m_xName.GetString(), "Rain");
    EXPECT_EQ(m_xWeather.m_axPresets[0].m_iTextureID, KELTO_TEXTURE_NONE);
    // The second chunk reset the weather (effects released, table freed) before it read.
    EXPECT_EQ(std::count(m_xWeather.m_asCalls.begin(), m_xWeather.m_asCalls.end(), "Reset"), 2);
}

TEST_F(WeatherChunkTest, CountsBeyondTheChunkAreRefusedBeforeAnyAllocation)
{
    // Each case writes a huge count where a version keeps one; the chunk after it is read.
    struct Case
    {
        // Also the middle part of the expected report, so it has to match the reader's wording.
        const char* szWhat;
        u32 uVersion;
        std::function<void(Kelto_Chunk_Stream&)> fnBody;
        // Whether the globals come before the bad count and so still reach the target.
        bool bGlobals;
    };
    const auto Globals = [](Kelto_Chunk_Stream& s, u32 v) {
        s << (u32)5 << Kelto_Vector_3(1.0f, 2.0f, 3.0f) << 0.5f << 1.0f << 1.5f;
        // Versions 8 to 16 carry two extra words here; the cases use this helper with 16 and 17,
        // so testing the upper bound is enough.
        if (v < 17)
            s << (u32)0 << (u32)0;
        s << 2.0f << 2.5f;
    };
    // The counts are far larger than the few bytes behind them. 0x40000000 values of 4 bytes make
    // 2 to the power of 32, which wraps to 0 in 32 bits, so a size check done in u32 would let
    // that count through.
    const Case axCases[] = {
        {"old records", 9, [](Kelto_Chunk_Stream& s) { s << 0x10000000u << 0u << 0u << 0u << 0u << 0u; }, false},
        {"values of the first dropped array", 16, [&](Kelto_Chunk_Stream& s) { Globals(s, 16); s << 0x40000000u; }, true},
        {"values of the second dropped array", 16,
         [&](Kelto_Chunk_Stream& s) { Globals(s, 16); s << 0u << 0xFFFFFFFFu; }, true},
        {"presets", 17, [&](Kelto_Chunk_Stream& s) { Globals(s, 17); s << 0x04000000u; }, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        Kelto_TestAssertCapture xAsserts;
        m_xWeather.m_asCalls.clear();
        m_xWeather.m_axPresets.clear();
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
            s.BeginChunk(WTHR, c.uVersion, 0);
            c.fnBody(s);
            s.EndChunk();
            WriteWeather(s, 17, 0, {{"After", 0.0f, 0, ""}});
        }));
        // One report in total: the refused count gives it, and the intact chunk behind it adds
        // none.
        EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
        EXPECT_TRUE(xAsserts.Has((std::string(" ") + c.szWhat + " do not fit the").c_str())) << xAsserts.Text();
        // Entry 0 is the bad chunk's Reset. Entry 1 is its SetGlobals if the globals were read,
        // otherwise already the Reset of the chunk that follows.
        EXPECT_EQ(m_xWeather.m_asCalls[1], c.bGlobals ? "SetGlobals" : "Reset");
        ASSERT_EQ(m_xWeather.m_axPresets.size(), 1u);
        EXPECT_STREQ(m_xWeather.m_axPresets[0].m_xName.GetString(), "After");
    }
}

TEST_F(WeatherChunkTest, WithoutAWeatherSystemTheChunkIsReadSilently)
{
    Kelto_Chunk_WeatherTarget::Install(nullptr);
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) { WriteWeather(s, 17, 0, {{"Hail", 1.0f, 0, "hail.tga"}}); }));
    // The same missing texture is reported when a target is installed; with none there is no
    // lookup and no report.
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    EXPECT_TRUE(m_xWeather.m_asCalls.empty());
    // Puts the double back, so the fixture ends in the state its constructor set up.
    Kelto_Chunk_WeatherTarget::Install(&m_xWeather);
}
