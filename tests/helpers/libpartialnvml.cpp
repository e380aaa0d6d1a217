// A management library that starts but lacks the calls that describe a device.
extern "C" {

int nvmlInit_v2()
{
    return 0;
}

int nvmlShutdown()
{
    return 0;
}

} // extern "C"
