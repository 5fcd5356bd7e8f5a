#include "kelto/pc-cli/main/kelto_pc-cli_main.h"

int main(int iArgc, char** pszArgv)
{
    return Kelto_PCCLI_Entry(iArgc, pszArgv);
}
