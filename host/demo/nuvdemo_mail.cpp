// nuvdemo_mail.exe: the demo's second application, a mail program with two
// windows, so that the switcher has two executables to tell apart.
//
//   nuvdemo_mail.exe <ready event> <quit event>
//
// Sets the ready event once both windows are shown and painted, and runs
// until the quit event is set (or 120 seconds have passed).
#include "host/demo/samples.h"

static const SampleWindow MAIL_WINDOWS[] = {
    {SAMPLE_MAIL, "Mail - Inbox", 420, 300, 520, 300, RGB(25, 118, 210), 'M'},
    {SAMPLE_COMPOSE, "Mail - New message", 800, 640, 400, 240, RGB(0, 137, 123), 'W'},
};

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
  HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, argv[2]);
  if (!ready || !quit) return 3;
  if (!RegisterSampleClass()) return 4;
  for (const SampleWindow& sample : MAIL_WINDOWS) {
    if (!MakeSample(&sample)) return 5;
  }
  PumpFor(200);
  SetEvent(ready);

  DWORD start = GetTickCount();
  while (GetTickCount() - start < 120000) {
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (MsgWaitForMultipleObjects(1, &quit, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0) break;
  }
  return 0;
}
