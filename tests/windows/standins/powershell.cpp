// A stand-in for PowerShell in the Windows suite: Wine's is a stub that knows no performance
// counters. Asked for the GPU processes' memory counter, as the probe asks, it prints the
// megabytes in use as PowerShell rounds them and ends with 0; any other command prints nothing
// and ends with 1, as an unknown command does.
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strstr(argv[i], "\\GPU Process Memory(*)\\local usage")) {
            std::printf("1234.56\r\n");
            return 0;
        }
    }
    return 1;
}
