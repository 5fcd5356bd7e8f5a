#ifndef KELTO_COMMANDCONSOLE_VARREPOSITORY_H
#define KELTO_COMMANDCONSOLE_VARREPOSITORY_H

// Console variables: a typed value that lives in the registering code's own
// storage. The console never copies a value; it reads and writes that storage,
// so the code sees every change at once and the console sees the code's.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/interface/kelto_commandconsole_iteminfo.h"

class Kelto_CommandConsole_VarRepository
{
public:
    enum Type : int
    {
        TYPE_INVALID = -1,
        TYPE_BOOLEAN = 0,
        TYPE_INT = 1, // unsigned variables too
        TYPE_FLOAT = 2,
        TYPE_STRING = 3,
    };

    // The storage and its limits: int or float limits, inclusive; for a string
    // the upper limit is the buffer size in characters, terminator included.
    struct Data
    {
        union {
            void* pv;
            bool* pb;
            int* pi;
            float* pf;
            Kelto_UnicodeChar* pw;
        } uPtrVal;
        union Limit {
            int i;
            float f;
        } xLowerLimit, xUpperLimit;
    };

    class Var
    {
    public:
        // The types under the names the variable's readers use.
        static constexpr int TYPE_INVALID = Kelto_CommandConsole_VarRepository::TYPE_INVALID;
        static constexpr int TYPE_BOOLEAN = Kelto_CommandConsole_VarRepository::TYPE_BOOLEAN;
        static constexpr int TYPE_INT = Kelto_CommandConsole_VarRepository::TYPE_INT;
        static constexpr int TYPE_FLOAT = Kelto_CommandConsole_VarRepository::TYPE_FLOAT;
        static constexpr int TYPE_STRING = Kelto_CommandConsole_VarRepository::TYPE_STRING;

        Var(const Kelto_UnicodeChar* wszName, int eType, const Data& rxData, u32 uLifetime, u32 uAccessFlags);
        ~Var();

        void SetReadOnly();
        void SetModifiedFlag(bool* pbModified);
        void SetModified();
        void SetHelpText(const char* szHelp);
        const char* GetHelpText() const { return m_szDesc; }
        bool IsReadOnly() const { return m_bReadOnly; }
        int GetType() const { return m_eType; }
        const Kelto_UnicodeChar* GetName() const { return m_wszName; }
        void SetLifetime(u32 uLifetime) { m_uLifetime = uLifetime; }
        u32 GetLifetime() const { return m_uLifetime; }
        void SetAccessFlags(u32 uAccessFlags) { m_uAccessFlags = uAccessFlags; }
        u32 GetAccessFlags() const { return m_uAccessFlags; }
        void SetCategory(u32 uCategory) { m_uCategory = uCategory; }
        u32 GetCategory() const { return m_uCategory; }
        // A value this program never uses when the operator types it (another setting decides):
        // a typed line that gives one is answered with the reason and changes nothing. Files run
        // with "Exec" and menu bindings set it as before. The text is kept, not copied.
        void SetTypedRefusal(const char* szReason) { m_szTypedRefusal = szReason; }
        const char* GetTypedRefusal() const { return m_szTypedRefusal; }

        // Rebinds the storage when the type matches (unsigned binds to an int variable).
        void SetDataPointer(bool* pbData);
        void SetDataPointer(int* piData);
        void SetDataPointer(unsigned* puData);
        void SetDataPointer(float* pfData);
        void SetDataPointer(Kelto_UnicodeChar* pwData);

        bool* m_pbModified;
        bool m_bReadOnly;
        char* m_szDesc;
        u32 m_uLifetime;
        u32 m_uAccessFlags;
        u32 m_uCategory = 0;
        const char* m_szTypedRefusal = nullptr;
        Data m_xData;
        Kelto_UnicodeChar* m_wszName;
        int m_eType;
        Var* m_pxNext;

    private:
        friend class Kelto_CommandConsole_VarRepository;
        Var(); // the null variable
        Var(const Var&) = delete;
        Var& operator=(const Var&) = delete;
        void Rebind(int eType, void* pvData);
    };

    // Absorbs the chained calls made on a failed registration's result.
    static Var& GetNullVar();

    // A counter the console's registry raises whenever a variable is added or removed (a
    // clearing removes each): whoever keeps a variable's record trusts it only while the
    // counter is unchanged. Only the registry raises it. Main thread only.
    static u32 GetChangeCount();
    static void RaiseChangeCount();
};

#endif
