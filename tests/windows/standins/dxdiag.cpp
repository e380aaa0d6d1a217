// A stand-in for the DirectX diagnostic tool in the Windows suite: Wine's own writes a report
// without a "Display Devices" section. Called as the probe calls the tool,
//   dxdiag.exe /whql:off [/t] <report file>
// it writes a text report with one display device and ends with 0; anything else ends with 2.
#include <cstdio>
#include <cstring>

namespace {

const char report[] = "------------------\r\n"
                      "System Information\r\n"
                      "------------------\r\n"
                      "      Time of this report: 1/3/2027, 12:00:00\r\n"
                      "         Operating System: Windows 10 Pro 64-bit (10.0, Build 19045)\r\n"
                      "\r\n"
                      "---------------\r\n"
                      "Display Devices\r\n"
                      "---------------\r\n"
                      "           Card name: NVIDIA GeForce RTX 3080\r\n"
                      "        Manufacturer: NVIDIA\r\n"
                      "           Chip type: NVIDIA GeForce RTX 3080\r\n"
                      "     Dedicated Memory: 10053 MB\r\n"
                      "      Driver Version: 31.0.15.3141\r\n"
                      "\r\n"
                      "-------------\r\n"
                      "Sound Devices\r\n"
                      "-------------\r\n";

} // namespace

int main(int argc, char **argv)
{
    const char *path = nullptr;
    bool whqlOff = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "/whql:off") == 0)
            whqlOff = true;
        else if (std::strcmp(argv[i], "/t") == 0)
            continue;
        else if (!path)
            path = argv[i];
        else
            return 2;
    }
    if (!whqlOff || !path)
        return 2;
    std::FILE *file = std::fopen(path, "wb");
    if (!file)
        return 1;
    const bool written = std::fwrite(report, 1, sizeof report - 1, file) == sizeof report - 1;
    return std::fclose(file) == 0 && written ? 0 : 1;
}
