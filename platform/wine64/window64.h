// What the 64-bit helper program window64.exe and the Wine tests that start
// it agree on.
#pragma once

#define WINDOW64_CLASS "NuvWindow64"
// Sent to a helper window: the size of a pointer in the helper's process, 8.
#define WINDOW64_QUERY_POINTER_SIZE (WM_APP + 2)
