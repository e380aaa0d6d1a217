/* Watches an X display for the moments a start-up measurement needs, without a request of its
 * own reaching the server meanwhile: each top-level window mapped, and each drawing into the
 * screen after it (through the X DAMAGE extension on the root window, which sees what every
 * window draws). One line per event on standard output, flushed at once, each with the wall-clock
 * time in seconds as bash's EPOCHREALTIME gives it:
 *   map <time> <window>
 *   damage <time> <x> <y> <width> <height>
 *
 *   vexa_bench_firstframe          (the display from DISPLAY)
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(void)
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(NULL, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "vexa_bench_firstframe: no display\n");
        return 1;
    }
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!damage || !damage->present) {
        fprintf(stderr, "vexa_bench_firstframe: the display has no DAMAGE extension\n");
        return 1;
    }
    xcb_damage_query_version_reply_t *version = xcb_damage_query_version_reply(connection,
        xcb_damage_query_version(connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        NULL);
    free(version);

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &events);
    xcb_damage_create(connection, xcb_generate_id(connection), root,
        XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(connection);
    printf("ready %.6f\n", now());
    fflush(stdout);

    xcb_generic_event_t *event;
    while ((event = xcb_wait_for_event(connection))) {
        const double at = now();
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            const xcb_map_notify_event_t *map = (const xcb_map_notify_event_t *)event;
            printf("map %.6f %u\n", at, map->window);
        } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
            const xcb_damage_notify_event_t *drawn = (const xcb_damage_notify_event_t *)event;
            printf("damage %.6f %d %d %u %u\n", at, drawn->area.x, drawn->area.y,
                drawn->area.width, drawn->area.height);
        }
        fflush(stdout);
        free(event);
    }
    return 0;
}
