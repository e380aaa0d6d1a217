#pragma once

#include <functional>

namespace platform {

// The system's requests to end the program (on this system SIGTERM from a user's kill or a
// session's logout, SIGINT from the terminal, SIGHUP from a terminal that closed) are taken up by
// the application's event loop: onRequest runs there, at the first request, with the request's
// signal number, and may do anything the close button does. Later requests are passed over while
// the program ends. Needs the application object; call it once.
void handleTerminationRequests(std::function<void(int signal)> onRequest);

} // namespace platform
