// The monitor and DPI conformance cases alone, for the Wine tier's runs on
// other desktops (two monitors, a screen scaled to 150 %); RunConformanceCases
// runs them too. Reports "N passed, N failed"; the exit code is the number
// of failed checks.
#include <stdio.h>

#include "platform/conformance/check.h"

int main() {
  RunMonitorConformanceCases();
  int failed = ConformanceFailureCount();
  printf("%d monitor(s); %d passed, %d failed\n", GetSystemMetrics(SM_CMONITORS),
         ConformanceCheckCount() - failed, failed);
  fflush(stdout);
  return failed;
}
