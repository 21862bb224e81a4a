// Named points of the passes for crash tests.
//
// With $TOVE_INSTALL_STEP_LOG naming a file, every point reached is
// appended to it as "name:n" (n counts the visits of that name from 1), so a
// test learns every point of a run. With $TOVE_INSTALL_KILL_AT set to one
// such "name:n", the program kills itself with SIGKILL on that visit: no
// handler, no flush, as a power cut or kill -9 would stop it. Without the
// two variables a point costs one look-up of the environment per run.
#pragma once

void StepPoint(const char* name);
