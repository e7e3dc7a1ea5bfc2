#pragma once
// A main window starts the update download when it is created, and a failure
// of its secure connection shows an error box: the test programs point it at
// a list of their own on 127.0.0.1.

#include "LocalHttpServer.h"

// Serves a list that names no news page and no higher version, so that the
// notice stays silent, and points the download at it.
class QuietUpdateList {
public:
    QuietUpdateList();

private:
    LocalHttpServer server_;
};
