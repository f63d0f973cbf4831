// Runs the conformance cases against the real window system and reports
// "N passed, N failed"; the exit code is the number of failed checks.
#include <stdio.h>

#include "platform/conformance/check.h"

int main() {
  int failed = RunConformanceCases();
  printf("%d passed, %d failed\n", ConformanceCheckCount() - failed, failed);
  fflush(stdout);
  return failed;
}
