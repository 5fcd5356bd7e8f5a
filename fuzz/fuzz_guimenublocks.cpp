// The GUI library's block readers on arbitrary bytes, as menu data carries them: the first byte
// modulo 13 chooses the reader (0 console command, 1 console variable, 2 condition, 3 condition
// manager, 4 modifier, 5 "UIAU" chunk, 6 command manager, 7 button settings manager, 8 and 9
// "UIAN" chunks of versions 0 and 1, whose sequences animators then play, 10 trigger block,
// 11 animator folder, 12 animator block; bit 4 gives the "UIAU" chunk's version), the rest is the
// block inside one chunk. What was read is
// then used as the menus use it: variables read and written, conditions evaluated, modifiers
// copied and their values fetched, command lists run (against a console that holds only this
// target's own commands and variables) and audio types played. No count or length read may
// make a reader pass its chunk or allocate beyond what the bytes can describe.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_console_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_guimenu.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator_sequence.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_commandmanager.h"
#include "kelto/independent/guimenu/kelto_guimenu_conditionvar.h"
#include "kelto/independent/guimenu/kelto_guimenu_consoleitem.h"
#include "kelto/independent/guimenu/kelto_guimenu_modifier.h"
#include "kelto/independent/guimenu/kelto_guimenu_trigger.h"
#include "kelto/independent/sound/kelto_soundevent.h"

namespace
{
// Even sound-event IDs are known events; playing only counts.
class FuzzAudioHooks : public Kelto_GUIMenu_AudioHooks
{
public:
    Kelto_SoundEvent* FindEvent(u32 uHashID) override { return (uHashID & 1) ? nullptr : &m_xEvent; }
    void PlayEvent(Kelto_SoundEvent*) override { ++m_uPlayed; }
    Kelto_SoundEvent m_xEvent{"fuzz", 2};
    u32 m_uPlayed = 0;
};
// The hooks are installed as plain pointers and stay owned here, so the exit handler uninstalls
// them before deleting them.
FuzzAudioHooks* g_pxAudio = nullptr;
kelto_fuzz::TimeSetup* g_pxTime = nullptr;

// Animators' sounds, music and dialogue only count.
class FuzzAnimatorHooks : public Kelto_GUIMenu_AnimatorHooks
{
public:
    void PlayTriggeredSound(u32, const void*) override { ++m_uCalls; }
    void StopTriggeredSounds(const void*) override { ++m_uCalls; }
    void ActivateMusicTrigger(u32) override { ++m_uCalls; }
    // Odd hashes are known here, the reverse of the sound events. The object itself serves as a
    // non-null handle, which PlayDialogueEvent ignores.
    const void* FindDialogueEvent(u32 uHash) override { return (uHash & 1) ? this : nullptr; }
    void PlayDialogueEvent(const void*) override { ++m_uCalls; }
    u32 m_uCalls = 0;
};
FuzzAnimatorHooks* g_pxAnimatorHooks = nullptr;

// Succeeds whatever it is given. The text may come from the input, so it is printed through "%s"
// and a percent sign in it is not taken as a format.
bool FzSay(const char* szText, bool, bool bHelp)
{
    if (!bHelp && *szText)
        Kelto_CommandConsole::Printf("%s", szText);
    return true;
}
// Gives command lists an entry that fails, so they also run with a failure among their commands.
bool FzFail(const char*, bool, bool) { return false; }

void StartConsole()
{
    Kelto_CommandConsole::SetIOFactory(&kelto_fuzz::CreateConsoleWindow);
    Kelto_CommandConsole::Initialise();
    // Only this target's commands: a command named by the input must not touch files or the process.
    Kelto_CommandConsole::RemoveAllCmds();
    Kelto_CommandConsole::AddCmd_String(u"Fz.Say", FzSay);
    Kelto_CommandConsole::AddCmd_String(u"Fz.Fail", FzFail);
    // Static because the console keeps these addresses and uses them long after this function has
    // returned.
    static bool s_bVar = false;
    static int s_iVar = 0;
    static unsigned s_uVar = 0;
    static float s_fVar = 0.0f;
    static Kelto_UnicodeChar s_awVar[32] = {};
    Kelto_CommandConsole::AddVar_Bool(u"Fz.Bool", &s_bVar);
    Kelto_CommandConsole::AddVar_Int(u"Fz.Int", &s_iVar, -100, 100);
    Kelto_CommandConsole::AddVar_UInt(u"Fz.UInt", &s_uVar, 0, 1000);
    Kelto_CommandConsole::AddVar_Float(u"Fz.Float", &s_fVar, -1.0f, 1.0f);
    Kelto_CommandConsole::AddVar_String(u"Fz.String", s_awVar, 32);
}

// Writers of the blocks, for the seeds.
void String(Kelto_Chunk_Stream& s, const char* sz) { s.WriteChunkString(sz, (u32)std::strlen(sz)); }
void Command(Kelto_Chunk_Stream& s, const char* szName, const char* szArguments)
{
    s << 0u;
    String(s, szName);
    String(s, szArguments);
}
// The command is a whole nested block with its own leading zero word, placed between the
// variable's name and the test text.
void Condition(Kelto_Chunk_Stream& s, const char* szVar, const char* szCommand, const char* szArguments,
               const char* szTest, u32 eComparison)
{
    s << 1u << 0u;
    String(s, szVar);
    Command(s, szCommand, szArguments);
    String(s, szTest);
    s << eComparison;
}
void Manager(Kelto_Chunk_Stream& s)
{
    // The last of these words is the number of conditions, so it must change if a condition is
    // added or removed below.
    s << 1u << 1u << 3u;
    Condition(s, "Fz.Int", "", "", "5", 4);
    Condition(s, "", "Fz.Say", "true", "1", 1);
    Condition(s, "Fz.Float", "", "", "0.5", 3);
}
// The choice byte goes in front of the block, just as LLVMFuzzerTestOneInput splits them again.
// The choices given below must keep step with the cases in Read.
void Seed(const char* szName, u8 ucChoice, void (*pfnWrite)(Kelto_Chunk_Stream&))
{
    Kelto_Chunk_Memory_Stream xStream(64, true);
    xStream << ucChoice;
    pfnWrite(xStream);
    // Copies up to the write position, not the whole buffer, so no unused space ends up in the
    // seed.
    kelto_fuzz::WriteSeed(szName, std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition()));
}

void WriteSeeds()
{
    Seed("command", 0, [](Kelto_Chunk_Stream& s) { Command(s, "Fz.Say", "hello"); });
    Seed("variable", 1, [](Kelto_Chunk_Stream& s) {
        s << 0u;
        String(s, "Fz.String");
    });
    Seed("condition", 2, [](Kelto_Chunk_Stream& s) { Condition(s, "", "Fz.Say", "12", "13", 4); });
    Seed("manager", 3, &Manager);
    Seed("modifier_text", 4, [](Kelto_Chunk_Stream& s) {
        s << 3u;
        Manager(s);
        s << 2u << 6u << 6u << 3u << (u16)'a' << (u16)'b' << (u16)'c';
    });
    // The three modifier seeds begin with different words, 3, 0 and 2, so the fuzzer starts from
    // more than one layout of the block.
    Seed("modifier_old_vector", 4, [](Kelto_Chunk_Stream& s) { s << 0u << 2u << 1u << 5u << 1.0f << 2.0f << 3.0f; });
    Seed("modifier_old_text_id", 4, [](Kelto_Chunk_Stream& s) {
        s << 2u << 0u << 0u << 0u << 2u << 10u << 2u << 57u;
    });
    // A count of eight, then eight event IDs. FuzzAudioHooks finds no event for the odd ones, 1
    // and 3, so both outcomes occur.
    Seed("audio_8", 5, [](Kelto_Chunk_Stream& s) { s << 8u << 2u << 4u << 6u << 8u << 1u << 3u << 10u << 12u; });
    Seed("audio_2", 5, [](Kelto_Chunk_Stream& s) { s << 2u << 2u << 4u; });
    Seed("command_manager", 6, [](Kelto_Chunk_Stream& s) {
        s << 2u << 2u;
        Command(s, "Fz.Say", "1");
        Command(s, "Fz.Fail", "");
    });
    Seed("button_settings", 7, [](Kelto_Chunk_Stream& s) {
        s << 2u << 2u << 0x1234u << 16u << 0u << 1u;
        Command(s, "Fz.Say", "a");
        s << 0u << 32u << 1u << 0u;
    });
    // The names "a" and "b" matter: they are the two that Read looks up and plays after loading
    // the chunk. Choice 9 makes this chunk version 1.
    Seed("sequences_v1", 9, [](Kelto_Chunk_Stream& s) {
        s << 2u;
        String(s, "a");
        s << 5u << 2u << 15u << 1 << 2u << 0.0f << 0.5f << 1.0f << 3.0f << 2.0f << 1u;
        s << 0u;
        String(s, "Fz.Float");
        s << (u8)1 << (u8)1 << 0.5f << 2u;
        s << 6u << 1u << 25u << 1u << 0u << 0u << 0u << (u8)1;
        Manager(s);
        s << (u8)0;
        String(s, "b");
        s << 0u << 2u << 2u << 5 << 1u << 0.0f << 1.0f << 0.0f << 0.0f << 1.0f << 1.0f << 9u;
        s << 0u;
        String(s, "folder");
        s << 1u << 1u << 7u << 0u;
        String(s, "sub");
        s << 0u << 0u;
    });
    // The single byte that ends each of the two actions tells whether a condition follows: 1 for
    // the first, 0 for the second.
    Seed("trigger_v4", 10, [](Kelto_Chunk_Stream& s) {
        s << 4u << 2u << 25u << 0u << 0u << 0u << (u8)1;
        Condition(s, "Fz.Bool", "", "", "1", 1);
        s << 26u << 1u << 0u << 0u << (u8)0;
    });
    // The animator names sequence "a", but none is loaded when it runs, since every input ends by
    // deleting all sequences. This covers an animator whose sequence is missing.
    Seed("animator_v4", 12, [](Kelto_Chunk_Stream& s) {
        s << 4u;
        String(s, "a");
        Manager(s);
        s << (u8)1 << 2.0f << 0u << 0.25f << (u8)1;
    });
    Seed("button_settings_old", 7, [](Kelto_Chunk_Stream& s) {
        s << 1u << 3u;
        // The mask 16 comes twice, so the reader and the later lookups meet a duplicate.
        for (u32 uMask : {16u, 16u, 32u})
        {
            s << uMask << 0u;
            Command(s, "Fz.Say", "b");
        }
    });
}

void UseModifier(Kelto_GUIMenu_Modifier& rxModifier)
{
    // Every getter: one answers the stored value, the others their kind's neutral value.
    (void)rxModifier.GetUIntData();
    (void)rxModifier.GetIntData();
    (void)rxModifier.GetFloatData();
    (void)rxModifier.GetColourData();
    (void)rxModifier.GetVector2Data();
    // Measuring the string walks it to its terminator, so a missing one shows up as a read past
    // the buffer. The narrow string below is walked for the same reason.
    if (const Kelto_UnicodeChar* pwc = rxModifier.GetUnicodeCharStringData())
        (void)Kelto_StringUtil::Length_Wide(pwc);
    if (const char* pc = rxModifier.GetCharStringData())
        (void)std::strlen(pc);
    (void)rxModifier.GetUVSetData();
    (void)rxModifier.GetTextureIndexData();
    (void)rxModifier.GetTextPageAndIDData();
    // Copied once into a new object and once over an object that already holds data. Storage
    // wrongly shared between the two would show when both are destroyed.
    Kelto_GUIMenu_Modifier xCopy(rxModifier);
    xCopy.CopyFrom(&rxModifier);
    (void)xCopy.IsAppliedInState(0xFFFFFFFFu);
    (void)Kelto_GUIMenu_Modifier::GetModifyTypeName(rxModifier.GetModifyType());
    (void)Kelto_GUIMenu_Modifier::GetDataTypeForModifyType(rxModifier.GetModifyType());
}

// An animator plays the sequence for a few frames, every kind of value read, every event fired.
void PlaySequence(const char* szName, u8 ucChoice)
{
    Kelto_GUIMenu_Animator xAnimator;
    xAnimator.SetSequence(szName);
    // The high four bits give speeds from -4 to 11, so play runs backwards, stands still or runs
    // forwards: choice 9 gives -4 and choice 74 gives 0.
    xAnimator.SetSpeed((f32)(ucChoice >> 4) - 4.0f);
    xAnimator.SetStartDelay(0.1f);
    for (u32 uFrame = 0; uFrame < 4; ++uFrame)
    {
        // Moves the shared clock on before the values are read; without it all four frames would
        // see the same time.
        g_pxTime->Tick();
        (void)xAnimator.GetFloatValue();
        (void)xAnimator.GetIntValue();
        (void)xAnimator.GetVector2Value();
        (void)xAnimator.GetRGBAValue();
        Kelto_GUIMenu_UV_Set xUVs;
        Kelto_GUIMenu_UV_Set xNext;
        f32 fFraction = 0.0f;
        (void)xAnimator.GetUVSetValue(xUVs, &xNext, &fFraction);
        xAnimator.UpdateConditionTriggers();
    }
    // The bound is inclusive, so the value KELTO_GUIMENU_TRIGGER_EVENT_MAX itself is fired as
    // well.
    for (u32 e = 0; e <= KELTO_GUIMENU_TRIGGER_EVENT_MAX; ++e)
        xAnimator.FireEvent(e);
    xAnimator.Reset(true);
    (void)xAnimator.IsAtEnd();
    (void)xAnimator.IsActive(0xFFFFFFFFu);
}

// Lets a command list ask for the modifier that was just read. It answers only for that modifier's
// own type, and the pointer it returns still belongs to this object.
class FuzzOwner : public Kelto_GUIMenu_ModifierOwner
{
public:
    Kelto_GUIMenu_Modifier* FindModifier(u32 eModifyType) override
    {
        return m_xModifier.GetModifyType() == eModifyType ? &m_xModifier : nullptr;
    }
    Kelto_GUIMenu_Modifier m_xModifier;
};

// Each case builds its object locally and, where the reader reports success, uses it only then.
// The object is destroyed either way, so a half-read one must also be fit to destroy.
void Read(u8 ucChoice, Kelto_Chunk_Stream& rxStream)
{
    // Only the remainder picks the reader, so 9 and 22 both reach case 9. The whole byte is passed
    // in because some cases also use its high bits.
    switch (ucChoice % 13)
    {
    case 0: {
        Kelto_GUIMenu_ConsoleCmd xCommand;
        if (xCommand.ReadFromChunkStream(rxStream))
            xCommand.Execute();
        break;
    }
    case 1: {
        Kelto_GUIMenu_ConsoleVar xVar;
        if (!xVar.ReadFromChunkStream(rxStream))
            break;
        // These start with set values, so the writes further down use defined numbers even if a
        // getter stores nothing.
        bool b = false;
        s32 i = 0;
        f32 f = 0.0f;
        // One unit longer than the length passed to GetString and filled with zeros, which leaves
        // room for a terminator after 8 characters.
        Kelto_UnicodeChar awc[9] = {};
        xVar.GetBool(b);
        xVar.GetInt(i);
        xVar.GetFloat(f);
        xVar.GetString(awc, 8);
        (void)xVar.GetMaxStringLength();
        Kelto_String xText;
        xVar.GetText(xText);
        xVar.SetInt(i + 1);
        Kelto_GUIMenu_ConsoleVar xCopy(xVar);
        xCopy.SetBool(!b);
        break;
    }
    case 2: {
        Kelto_GUIMenu_ConditionVar xCondition;
        // Asked twice, so the second answer works from whatever state the first one left in the
        // object.
        if (xCondition.ReadFromChunkStream(rxStream))
        {
            (void)xCondition.IsConditionMet();
            (void)xCondition.IsConditionMet();
        }
        break;
    }
    case 3: {
        Kelto_GUIMenu_ConditionVar_Manager xManager;
        if (xManager.ReadFromChunkStream(rxStream))
        {
            (void)xManager.IsConditionMet();
            // The copy is evaluated while the original is still alive, and then both are
            // destroyed, so each must stand on its own.
            Kelto_GUIMenu_ConditionVar_Manager xCopy(xManager);
            (void)xCopy.IsConditionMet();
        }
        break;
    }
    case 4: {
        FuzzOwner xOwner;
        if (xOwner.m_xModifier.ReadFromChunkStream(rxStream))
        {
            UseModifier(xOwner.m_xModifier);
            Kelto_GUIMenu_CommandManager xCommands;
            // The slot has to be made first: the result of GetActionButtonCommandData(0) is used
            // below without a null check.
            xCommands.AllocateCommands(1);
            xCommands.SetActionButtonCount(1);
            xCommands.GetActionButtonCommandData(0)->SetName(Kelto_String("Fz.Say"));
            // The owner is passed so that the command can find the modifier that came from the
            // input.
            xCommands.ExecuteCommands(true, &xOwner);
        }
        break;
    }
    case 5: {
        Kelto_Chunk_GUIMenu_Audio xRecord;
        xRecord.m_xHeader.m_uType = KELTO_CHUNK_ID('U', 'I', 'A', 'U');
        // Bit 4 sets the version independently of the reader: choice 5 gives version 0, while 18,
        // which also leaves 5 modulo 13, gives version 1.
        xRecord.m_xHeader.m_uVersion = (ucChoice >> 4) & 1;
        xRecord.Process(rxStream);
        // Runs from -1 up to and including the end marker, so values just outside the list of
        // types are tried too. Process returns nothing that is checked, so this happens however
        // much was read.
        for (s32 e = -1; e <= KELTO_GUIMENU_AUDIO_TYPE_END_OF_LIST; ++e)
            Kelto_GUIMenu_Audio::PlayAudioType(e);
        break;
    }
    case 6: {
        Kelto_GUIMenu_CommandManager xCommands;
        if (xCommands.ReadFromChunkStream(rxStream))
        {
            xCommands.ExecuteCommands(true, nullptr);
            xCommands.ExecuteCommandsWithValue(-7, true);
            Kelto_GUIMenu_CommandManager xCopy(xCommands);
            // Changing the count on the copy makes it resize its own list, which must leave the
            // original's list alone.
            xCopy.SetActionButtonCount(4);
            xCopy.ExecuteCommands(false, nullptr);
        }
        break;
    }
    case 8:
    case 9: {
        Kelto_Chunk_GUIMenu_AnimatorSequences xRecord;
        xRecord.m_xHeader.m_uType = KELTO_CHUNK_ID('U', 'I', 'A', 'N');
        // Turns case 8 into version 0 and case 9 into version 1.
        xRecord.m_xHeader.m_uVersion = (ucChoice % 13) - 8;
        xRecord.Process(rxStream);
        // Every sequence read is used as the animators use it.
        for (u32 uHash : {Kelto_GetHashID("a"), Kelto_GetHashID("b")})
            if (Kelto_GUIMenu_Animator_Sequence* px = Kelto_GUIMenu_Animator_Sequence::FindSequence(uHash))
            {
                // Goes one past the last frame on purpose, so the getters must cope with an index
                // equal to the count.
                for (u32 u = 0; u <= px->GetNumberOfFrames(); ++u)
                {
                    (void)px->GetFrameKey(u);
                    (void)px->GetFrameValue(u);
                }
                (void)px->GetTriggers().GetConditionBits();
                PlaySequence(uHash == Kelto_GetHashID("a") ? "a" : "b", ucChoice);
            }
        break;
    }
    case 12: {
        Kelto_GUIMenu_Animator xAnimator;
        if (xAnimator.ReadFromChunkStream(rxStream))
        {
            (void)xAnimator.GetFloatValue();
            // The copy is taken after the original has been asked for a value, so it starts from
            // an animator already in use.
            Kelto_GUIMenu_Animator xCopy(xAnimator);
            xCopy.UpdateConditions();
            xCopy.FireEvent(KELTO_GUIMENU_TRIGGER_EVENT_ENTER_ALL_STATES);
        }
        break;
    }
    case 10: {
        Kelto_GUIMenu_Trigger xTrigger;
        if (xTrigger.ReadFromChunkStream(rxStream))
        {
            (void)xTrigger.GetConditionBits();
            for (u32 e = 0; e <= KELTO_GUIMENU_TRIGGER_EVENT_MAX; ++e)
                (void)xTrigger.GetActions(e);
            Kelto_GUIMenu_Trigger xCopy(xTrigger);
            (void)xCopy.IsEmpty();
        }
        break;
    }
    case 11:
        // There is no local object here: whatever sequences this makes are held by the class and
        // are removed by DeleteAllSequences after the input.
        Kelto_GUIMenu_Animator_Sequence::ReadAnimatorFolder(rxStream);
        break;
    // Only remainder 7 arrives here, since the cases above cover the other twelve.
    default: {
        Kelto_GUIMenu_ButtonSettings_Manager xSettings;
        if (xSettings.ReadFromChunkStream(rxStream))
        {
            xSettings.ExecuteCommands(0xFFFFFFFFu, true, nullptr);
            // The seeds use 16 as a button mask, so this call and the lookup on the copy start
            // with a match.
            xSettings.RunCommands(16, 3, true);
            Kelto_GUIMenu_ButtonSettings_Manager xCopy(xSettings);
            // The count is set before another entry is added, so the copy has to grow beyond four.
            xCopy.SetButtonSettingsCount(4);
            (void)xCopy.AddButtonSettings(64);
            (void)xCopy.FindButtonSettings(16);
            xCopy.Execute(0xFFFFFFFFu, false, nullptr);
        }
        break;
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Can run before the console and hooks exist, because WriteSeeds only writes bytes to streams
    // and calls no reader.
    kelto_fuzz::StartTarget(&WriteSeeds);
    StartConsole();
    g_pxAudio = new FuzzAudioHooks;
    Kelto_GUIMenu_AudioHooks::Install(g_pxAudio);
    g_pxAnimatorHooks = new FuzzAnimatorHooks;
    Kelto_GUIMenu_AnimatorHooks::Install(g_pxAnimatorHooks);
    g_pxTime = new kelto_fuzz::TimeSetup;
    std::atexit([] {
        // Both hooks are taken out before their objects are deleted, so the GUI library is never
        // left with a dangling pointer.
        Kelto_GUIMenu_AudioHooks::Install(nullptr);
        Kelto_GUIMenu_AnimatorHooks::Install(nullptr);
        delete g_pxAudio;
        delete g_pxAnimatorHooks;
        delete g_pxTime;
        Kelto_CommandConsole::Shutdown();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    // At least one byte is needed for the choice; a lone choice byte is allowed and gives the
    // reader an empty chunk.
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u8 ucChoice = pucData[0];
    kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& rxStream) { Read(ucChoice, rxStream); });
    // Audio types and sequences are held outside the objects in Read, so they are cleared here to
    // keep one input from affecting the next.
    Kelto_GUIMenu_Audio::Reset();
    Kelto_GUIMenu_Animator_Sequence::DeleteAllSequences();
    return 0;
}
