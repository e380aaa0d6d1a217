// A pointer for a headless Wayland compositor, which has no input devices of its own: a virtual
// pointer (the wlroots virtual-pointer protocol, version 1) that moves and presses as standard
// input says, one command a line, and answers "ok" once the compositor has each:
//   to X Y W H   the pointer to X, Y of a layout W × H logical pixels large
//   by DX DY     the pointer moved by DX, DY
//   press        the left button pressed
//   release      the left button released
// It says "ready" once the compositor has the pointer, and ends when standard input closes.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The protocol's two interfaces as its public description gives them; only the requests this
// program makes need their signatures.
const wl_interface *noTypes[] = { nullptr, nullptr, nullptr, nullptr, nullptr };
extern const wl_interface virtualPointerInterface;
const wl_interface *createTypes[] = { &wl_seat_interface, &virtualPointerInterface };
const wl_message managerRequests[]
    = { { "create_virtual_pointer", "?on", createTypes }, { "destroy", "", noTypes } };
const wl_interface managerInterface
    = { "zwlr_virtual_pointer_manager_v1", 1, 2, managerRequests, 0, nullptr };
const wl_message pointerRequests[]
    = { { "motion", "uff", noTypes }, { "motion_absolute", "uuuuu", noTypes },
          { "button", "uuu", noTypes }, { "axis", "uuf", noTypes }, { "frame", "", noTypes },
          { "axis_source", "u", noTypes }, { "axis_stop", "uu", noTypes },
          { "axis_discrete", "uufi", noTypes }, { "destroy", "", noTypes } };
const wl_interface virtualPointerInterface
    = { "zwlr_virtual_pointer_v1", 1, 9, pointerRequests, 0, nullptr };

enum Request : uint32_t { Motion = 0, MotionAbsolute = 1, Button = 2, Frame = 4 };
constexpr uint32_t leftButton = 0x110; // BTN_LEFT of the kernel's input codes

struct Globals
{
    wl_seat *seat = nullptr;
    wl_proxy *manager = nullptr;
};

void announced(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, "wl_seat") == 0 && !globals->seat)
        globals->seat
            = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, managerInterface.name) == 0 && !globals->manager)
        globals->manager
            = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &managerInterface, 1));
}

void removed(void *, wl_registry *, uint32_t) { }

const wl_registry_listener registryListener = { announced, removed };

uint32_t now()
{
    timespec time {};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return uint32_t(time.tv_sec * 1000 + time.tv_nsec / 1000000);
}

} // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("virtualpointer: no Wayland display\n", stderr);
        return 1;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.seat || !globals.manager) {
        std::fputs("virtualpointer: the compositor offers no virtual pointer\n", stderr);
        return 1;
    }
    wl_proxy *pointer = wl_proxy_marshal_constructor(
        globals.manager, 0, &virtualPointerInterface, globals.seat, nullptr);
    if (!pointer || wl_display_roundtrip(display) < 0)
        return 1;
    std::puts("ready");
    std::fflush(stdout);

    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        int x = 0, y = 0, width = 0, height = 0;
        if (std::sscanf(line, "to %d %d %d %d", &x, &y, &width, &height) == 4 && width > 0
            && height > 0) {
            wl_proxy_marshal(pointer, MotionAbsolute, now(), uint32_t(x), uint32_t(y),
                uint32_t(width), uint32_t(height));
        } else if (std::sscanf(line, "by %d %d", &x, &y) == 2) {
            wl_proxy_marshal(pointer, Motion, now(), wl_fixed_from_int(x), wl_fixed_from_int(y));
        } else if (std::strncmp(line, "press", 5) == 0 || std::strncmp(line, "release", 7) == 0) {
            wl_proxy_marshal(pointer, Button, now(), leftButton, line[0] == 'p' ? 1u : 0u);
        } else {
            std::puts("unknown");
            std::fflush(stdout);
            continue;
        }
        wl_proxy_marshal(pointer, Frame);
        if (wl_display_roundtrip(display) < 0)
            return 1;
        std::puts("ok");
        std::fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
