#include "kelto/independent/network/online/kelto_lan_netutilities.h"
#include "kelto/pc-cli/main/kelto_pc-cli_main.h"

int main(int iArgc, char** pszArgv)
{
    // The server is no player: the user's kept player IDs stay its game clients' own.
    Kelto_LAN_NetUtilities::UseMachineIdentity();
    return Kelto_PCCLI_Entry(iArgc, pszArgv);
}
