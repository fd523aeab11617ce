// The demo program: installs the crash handler, makes the executable's folder the current
// directory (the data tree lies beside it) and runs the game.
#include "framework/runtime.h"
#include "game/launcher.h"

int main() {
  InstallCrashHandler();
  ChangeToAppDir();
  return GameEntry();
}
