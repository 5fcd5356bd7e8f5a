#include <cstdio>

int main(int, char**)
{
    std::printf("----------------------------------------------------------------\n");
    std::printf("Logging to logfiles\n");
    return 0;
}
