// kelvo's network inspector: "inspect net" walks a network by hand from
// its start state. The user follows numbered arcs, returns to earlier
// levels or lists the arcs that accept a symbol on one side; answers come
// from standard input (also when the command came from a script) and end
// of input ends the walk. The network is left as it was: the visit marks
// that keep the path are restored and the label map in force before comes
// back.
#ifndef VANTLE_TOOLS_INTERACTIVE_NET_INSPECTOR_H
#define VANTLE_TOOLS_INTERACTIVE_NET_INSPECTOR_H

#include "core/network.h"

void inspect_net(NETWORK *net);

#endif
