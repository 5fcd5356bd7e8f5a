#ifndef KELTO_GUIMENU_TESTSUPPORT_H
#define KELTO_GUIMENU_TESTSUPPORT_H

// What the GUI library's tests share: the console brought up around each test with a few
// commands of its own, a recording double of the sound-event system, and writers of the GUI
// data blocks.

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

// The sound-event system as the GUI audio table sees it: the events it knows and every event
// played, in order.
class Kelto_TestGUIAudioHooks : public Kelto_GUIMenu_AudioHooks
{
public:
    Kelto_TestGUIAudioHooks() { Install(this); }
    ~Kelto_TestGUIAudioHooks() override { Install(nullptr); }

    void AddEvent(u32 uHashID) { m_apxEvents.push_back(std::make_unique<Kelto_SoundEvent>("GUITest", uHashID)); }
    Kelto_SoundEvent* FindEvent(u32 uHashID) override
    {
        for (const std::unique_ptr<Kelto_SoundEvent>& rpxEvent : m_apxEvents)
            if (rpxEvent->GetHashID() == uHashID)
                return rpxEvent.get();
        return nullptr;
    }
    void PlayEvent(Kelto_SoundEvent* pxEvent) override { m_auPlayed.push_back(pxEvent->GetHashID()); }
    std::vector<u32> TakePlayed()
    {
        std::vector<u32> au;
        au.swap(m_auPlayed);
        return au;
    }

    std::vector<std::unique_ptr<Kelto_SoundEvent>> m_apxEvents;
    std::vector<u32> m_auPlayed;
};

// The console up, with commands that record the argument texts they are run with:
// "GUITest.Record" succeeds, "GUITest.Fail" fails, "GUITest.Say" prints its argument (nothing
// for none) and succeeds.
class GUIMenuConsoleTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        Calls().clear();
        Kelto_CommandConsole::AddCmd_String(u"GUITest.Record", &Record);
        Kelto_CommandConsole::AddCmd_String(u"GUITest.Fail", &Fail);
        Kelto_CommandConsole::AddCmd_String(u"GUITest.Say", &Say);
        Kelto_GUIMenu_Audio::Reset();
    }
    void TearDown() override
    {
        Kelto_GUIMenu_Audio::Reset();
        ConsoleTest::TearDown();
    }

    // "<command> <argument>" for each run, in order.
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> s_asCalls;
        return s_asCalls;
    }
    static std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> as;
        as.swap(Calls());
        return as;
    }

private:
    static bool Record(const char* szText, bool, bool bHelp)
    {
        if (!bHelp)
            Calls().push_back(std::string("Record ") + szText);
        return true;
    }
    static bool Fail(const char* szText, bool, bool bHelp)
    {
        if (!bHelp)
            Calls().push_back(std::string("Fail ") + szText);
        return false;
    }
    static bool Say(const char* szText, bool, bool bHelp)
    {
        if (bHelp)
            return true;
        Calls().push_back(std::string("Say ") + szText);
        if (*szText)
            Kelto_CommandConsole::Printf("%s", szText);
        return true;
    }
};

// Writers of the GUI blocks as the editing tool stores them.
inline Kelto_TestBytes Kelto_TestGUIVarBlock(const char* szName, u32 uVersion = 0)
{
    return Kelto_TestBytes().U32(uVersion).String(szName);
}
inline Kelto_TestBytes Kelto_TestGUICommandBlock(const char* szName, const char* szArguments, u32 uVersion = 0)
{
    return Kelto_TestBytes().U32(uVersion).String(szName).String(szArguments);
}
// A condition of version 1: variable, command and its arguments, test value, comparison.
inline Kelto_TestBytes Kelto_TestGUIConditionBlock(const char* szVariable, const char* szCommand,
                                                   const char* szArguments, const char* szTestValue, u32 eComparison)
{
    return Kelto_TestBytes()
        .U32(1)
        .Bytes(Kelto_TestGUIVarBlock(szVariable).Get())
        .Bytes(Kelto_TestGUICommandBlock(szCommand, szArguments).Get())
        .String(szTestValue)
        .U32(eComparison);
}
// A condition manager of version 1 over the condition blocks.
inline Kelto_TestBytes Kelto_TestGUIManagerBlock(u32 eLogic, const std::vector<Kelto_TestBytes>& axConditions,
                                                 u32 uVersion = 1)
{
    Kelto_TestBytes x;
    x.U32(uVersion).U32(eLogic).U32((u32)axConditions.size());
    for (const Kelto_TestBytes& rxCondition : axConditions)
        x.Bytes(rxCondition.Get());
    return x;
}

// Reads the bytes as one chunk's data with the reader; answers its result, and the bytes it
// left unread in puLeft.
template <class F> bool Kelto_TestGUIRead(const Kelto_TestBytes& xBytes, F&& xRead, u32* puLeft = nullptr)
{
    bool bResult = false;
    const u32 uLeft = Kelto_TestReadChunk(xBytes.AsChunk(KELTO_CHUNK_ID('G', 'U', 'I', 'T'), 0, 0),
                                          [&](Kelto_Chunk_Stream& rxStream, const u32*) { bResult = xRead(rxStream); });
    if (puLeft)
        *puLeft = uLeft;
    return bResult;
}

#endif
