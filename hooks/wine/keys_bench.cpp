// The time an injected key takes to pass the plug-in's hooks on the real
// window system, with the host's thread idle and with it busy (sleeping
// inside a message it handles, as a host busy with another plug-in's work
// does), as a ratio busy / idle of the same run. Not a test: it prints
// figures and fails only when the desktop cannot be set up.
//
// The key is timed from its SendInput until a hook installed before the
// plug-in's (so called after them) sees it.
//
//   keys_bench.exe [samples]
#include <stdlib.h>

#include "hooks/wine/desktop.h"
#include "hooks/wine/test_hooks.h"

static double Mean(const double* values, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += values[i];
  return n ? sum / n : 0;
}

int main(int argc, char** argv) {
  int samples = argc > 1 ? atoi(argv[1]) : 200;
  if (samples < 5) samples = 5;
  if (samples > 2000) samples = 2000;
  static double idle[2000], busy[2000];
  if (!StartTestHook(&tail, TailHook)) return 1;
  PluginHost host;
  if (!StartPluginHost("nuv.dll", &host)) {
    printf("the plug-in did not start\n");
    StopTestHook(&tail);
    return 1;
  }
  PointerAside();
  // The first event after a hook thread's start can be lost under Wine 8.
  TestInjectKey(PASSED_KEY, 0);
  TestInjectKey(PASSED_KEY, 1);
  Sleep(50);

  int lost = 0;
  for (int i = 0; i < samples; ++i) {
    idle[i] = KeyLatency();
    if (idle[i] < 0) lost++;
  }
  // Busy in rounds of 2 s, each sampled for at most 1.5 s of it.
  int taken = 0;
  while (taken < samples) {
    MakeHostBusy(&host, 2000);
    DWORD since = GetTickCount();
    while (taken < samples && GetTickCount() - since < 1500) {
      busy[taken] = KeyLatency();
      if (busy[taken] < 0) lost++;
      taken++;
    }
    Sleep(2100 - (GetTickCount() - since < 2100 ? GetTickCount() - since : 2100));
  }
  double idleMean = Mean(idle, samples), busyMean = Mean(busy, samples);
  double idleMedian = Median(idle, samples), busyMedian = Median(busy, samples);
  printf("key through the hooks, %d samples each, %d lost\n", samples, lost);
  printf("  idle host   mean %7.3f ms  median %7.3f ms  max %7.3f ms\n", idleMean, idleMedian,
         idle[samples - 1]);
  printf("  busy host   mean %7.3f ms  median %7.3f ms  max %7.3f ms\n", busyMean, busyMedian,
         busy[samples - 1]);
  printf("  busy / idle mean %.2f  median %.2f\n", idleMean > 0 ? busyMean / idleMean : 0.0,
         idleMedian > 0 ? busyMedian / idleMedian : 0.0);
  StopPluginHost(&host);
  StopTestHook(&tail);
  return lost ? 1 : 0;
}
