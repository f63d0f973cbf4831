// What the activation Wine test and its helper program agree on.
#pragma once

#define HELPER_CLASS "NuvActivationHelper"
// Sent to a helper window: 1 when nuv.dll is loaded in the helper's process.
#define HELPER_QUERY_MODULE (WM_APP + 1)
