#ifndef KELTO_DEBUGVARIABLESYSTEM_H
#define KELTO_DEBUGVARIABLESYSTEM_H

// The debug-variable system: the console's variables and its Void and Bool
// commands as a tree of their dotted names, browsed and tweaked with the ten
// mappings of its own control map (enter a group, go up, previous and next
// sibling, raise, lower or toggle a value, run a command, change the step).
// Only items that caller kind 2 may use are selectable. The display that draws
// the columns belongs to the console display. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/interface/kelto_commandconsole_varrepository.h"

class Kelto_CommandConsole_Cmd;
class Kelto_ControlMap;

class Kelto_DebugVariableSystem_Item
{
public:
    Kelto_DebugVariableSystem_Item(const Kelto_UnicodeChar* wszPath, Kelto_CommandConsole_VarRepository::Var* pxVariable,
                                   Kelto_CommandConsole_Cmd* pxCommand);
    ~Kelto_DebugVariableSystem_Item();

    bool IsAllowed() const;
    const Kelto_UnicodeChar* GetPath() const { return m_wszPath; }

    Kelto_UnicodeChar* m_wszPath;
    Kelto_CommandConsole_VarRepository::Var* m_pxVariable;
    Kelto_CommandConsole_Cmd* m_pxCommand;
    Kelto_DebugVariableSystem_Item* m_pxNext;

private:
    Kelto_DebugVariableSystem_Item(const Kelto_DebugVariableSystem_Item&) = delete;
    Kelto_DebugVariableSystem_Item& operator=(const Kelto_DebugVariableSystem_Item&) = delete;
};

class Kelto_DebugVariableSystem
{
public:
    typedef Kelto_DebugVariableSystem_Item Item;
    typedef Kelto_CommandConsole_VarRepository::Var Var;

    enum Mapping : u32
    {
        KEYMAP_SELECT_CHILD = 0,
        KEYMAP_SELECT_PARENT = 1,
        KEYMAP_SELECT_PREVIOUS = 2,
        KEYMAP_SELECT_NEXT = 3,
        KEYMAP_INCREASE = 4,
        KEYMAP_DECREASE = 5,
        KEYMAP_INCREASE_STEP = 6,
        KEYMAP_DECREASE_STEP = 7,
        KEYMAP_EXIT = 8,
        KEYMAP_POINTER = 9,
        KEYMAP_NUMMAPPINGS = 10,
    };

    // Requests raised by the display's buttons, applied in this order.
    enum PointerRequest : u32
    {
        POINTER_INCREASE = 0,
        POINTER_DECREASE = 1,
        POINTER_INCREASE_STEP = 2,
        POINTER_DECREASE_STEP = 3,
        POINTER_PREVIOUS = 4,
        POINTER_NEXT = 5,
        NUM_POINTER_REQUESTS = 6,
    };

    static const u32 SELECTED_PATH_LENGTH = 1024;

    // Kept in step with the console's registry.
    static void AddVariable(const Kelto_UnicodeChar* wszName, Var* pxVariable);
    static void AddCommand(const Kelto_UnicodeChar* wszName, Kelto_CommandConsole_Cmd* pxCommand);
    static void RemoveVariable(const Kelto_UnicodeChar* wszName);
    static void RemoveCommand(const Kelto_UnicodeChar* wszName);

    static void RegisterCommand();
    static void RegisterConsoleItems();
    static void Shutdown();
    static void Activate();
    static void Deactivate();
    static bool IsActive();
    // "DVS.CollapseEnabled": the display shows only the selected row of the columns before the last.
    static bool IsCollapseEnabled();
    static const Kelto_UnicodeChar* GetSelectedPath();
    static Item* GetFirstItem();
    static void Update();
    // Project hook, asked each frame while the browser is closed: true opens it.
    static bool Project_ShouldOpen();
    static void HandlePointerRequests();
    static Item* FindItem(const Kelto_UnicodeChar* wszPath);
    static Item* FindItemByHash(u32 uHashID);
    static void SelectItem(const Item& xItem, u32 uLevel);
    static void FormatValue(const Var* pxVariable, Kelto_UnicodeChar* wszDest, u32 uDestLength);

    // The keys: a platform with keys fills its ten mappings.
    static Kelto_ControlMap& GetControlMap();
    static void RaisePointerRequest(u32 uRequest);
    static u32 GetLastAction();
    static int GetIntegerStep();
    static float GetFloatStep();

private:
    static u32 ReadAction();
    static void Act(u32 uAction);
    static void SelectChild();
    static void SelectParent();
    static void SelectPrevious();
    static void SelectNext();
    static void Change(bool bIncrease);
    static void ChangeStep(bool bIncrease);
    static void SetSelectedPath(const Kelto_UnicodeChar* wszPath, u32 uLength);
};

#endif
