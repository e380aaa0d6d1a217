#pragma once

#include <QString>

// Every setting of the program is an environment variable, read here and nowhere else,
// so that tests and the main job can point the program at a sandbox.
namespace settings {

// Where the logs go when the program's own folder cannot take them: on Linux the user's state
// folder ($XDG_STATE_HOME, else ~/.local/state), on Windows the user's local application data,
// below VexaBenchmark/logs; empty when the user has neither.
QString userLogDir();
// Whether the host is sampled during the render for the run conditions ("off" leaves it
// alone, to measure what the sampling costs).
bool runConditionsWatched();

// Service hosts ("host" or "host:port") for the environment words of the renderer's config.
QString apiHostTest();
QString apiHostPre();
QString apiHostCn();
QString apiHostUsa();
QString webHostTest();
QString webHostCn();
QString webHostUsa();
// An extra CA certificate (PEM) trusted for the benchmark service besides the system's roots.
QString serviceCaFile();
// Time after which a submission that got no reply counts as refused.
int serviceTimeoutMs();
// The proxy for the service's HTTPS address, as curl finds it: https_proxy, HTTPS_PROXY,
// all_proxy, ALL_PROXY, the first that is set and not empty. It may hold the proxy's user name and
// password, which are a secret: never logged.
QString serviceProxy();
// The hosts reached without the proxy: no_proxy, else NO_PROXY.
QString noProxy();
// Folder of the single-instance guard: instances that share it never run at the same time. Empty
// for the user's own guard, which needs no folder.
QString instanceDir();
// The name the program was started by, as the installed command passes it: the usage line and
// the program's own messages say it. Empty where nothing passed one; a name that is no plain
// file name is none.
QString commandName();

} // namespace settings
