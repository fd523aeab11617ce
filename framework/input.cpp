// The polled input state: hit counts and held keys and buttons, mouse position and speeds,
// and terminate requests, all kept from emitted events.
#include "framework/input.h"

#include <array>

#include "framework/event.h"
#include "framework/platform/system_driver.h"
#include "framework/platform/video.h"

namespace {

// Arrays indexed directly by key code 1..255 and by button 1..3, so index 0 stays unused. x and y
// follow the last mouse event, and z is the running sum of wheel steps.
struct InputState {
  std::array<int, 256> key_hits{}, key_down{};
  std::array<int, 4> mouse_hits{}, mouse_down{};
  int x = 0, y = 0, z = 0;
  int speed_x = 0, speed_y = 0, speed_z = 0;  // positions at the last speed query
  bool terminate = false;
};

InputState& State() {
  static auto* s = new InputState;
  return *s;
}

// Key 0, codes of 256 and above, and buttons outside 1..3 are ignored by every update and query.
bool ValidKey(int key) { return key > 0 && key < 256; }
bool ValidButton(int b) { return b >= 1 && b <= 3; }

}  // namespace

// Each KEYDOWN or MOUSEDOWN adds one hit and marks the key or button as held; the matching up
// event clears only the held mark.
void UpdateInputState(const TEvent& e) {
  InputState& s = State();
  switch (e.id) {
    case EVENT_KEYDOWN:
      if (ValidKey(e.data)) ++s.key_hits[e.data], s.key_down[e.data] = 1;
      break;
    case EVENT_KEYUP:
      if (ValidKey(e.data)) s.key_down[e.data] = 0;
      break;
    case EVENT_MOUSEDOWN:
      if (ValidButton(e.data)) ++s.mouse_hits[e.data], s.mouse_down[e.data] = 1;
      // Mouse button events update the position even for a button outside 1..3.
      s.x = e.x, s.y = e.y;
      break;
    case EVENT_MOUSEUP:
      if (ValidButton(e.data)) s.mouse_down[e.data] = 0;
      s.x = e.x, s.y = e.y;
      break;
    case EVENT_MOUSEMOVE:
      s.x = e.x, s.y = e.y;
      break;
    case EVENT_MOUSEWHEEL:
      // Wheel data is added as a step count: steps +1, +1 and -1 leave z at 1.
      s.z += e.data;
      break;
    case EVENT_APPTERMINATE:
    // A window close counts as a terminate request too; the flag stays set until
    // AppTerminateRequested reads it.
    case EVENT_WINDOWCLOSE:
      s.terminate = true;
      break;
    case EVENT_WINDOWACTIVATE:
      break;
    default:
      break;
  }
}

// Reading clears the count, so two callers asking about the same key split its presses between
// them.
int KeyHitCount(int key) {
  PollSystem();
  if (!ValidKey(key)) return 0;
  const int n = State().key_hits[key];
  State().key_hits[key] = 0;
  return n;
}

int IsKeyDown(int key) {
  PollSystem();
  return ValidKey(key) ? State().key_down[key] : 0;
}

int MouseHitCount(int button) {
  PollSystem();
  if (!ValidButton(button)) return 0;
  const int n = State().mouse_hits[button];
  State().mouse_hits[button] = 0;
  return n;
}

int IsMouseDown(int button) {
  PollSystem();
  return ValidButton(button) ? State().mouse_down[button] : 0;
}

int MouseX() { PollSystem(); return State().x; }
int MouseY() { PollSystem(); return State().y; }
int MouseZ() { PollSystem(); return State().z; }

namespace {

// Movement on one axis since the last query of that axis.
int Speed(int InputState::*position, int InputState::*last) {
  PollSystem();
  InputState& s = State();
  const int d = s.*position - s.*last;
  s.*last = s.*position;
  return d;
}

}  // namespace

int MouseSpeedX() { return Speed(&InputState::x, &InputState::speed_x); }
int MouseSpeedY() { return Speed(&InputState::y, &InputState::speed_y); }
int MouseSpeedZ() { return Speed(&InputState::z, &InputState::speed_z); }

// The stored position is set at once, so MouseX and MouseY return the new values without waiting
// for a move event.
void MoveMouseTo(int x, int y) {
  PollSystem();
  WarpPointer(x, y);
  State().x = x, State().y = y;
}

// Held state is cleared too, so a key still physically held reads as up until its next KEYDOWN.
void FlushKeys() {
  PollSystem();
  State().key_hits.fill(0);
  State().key_down.fill(0);
}

void FlushMouse() {
  PollSystem();
  State().mouse_hits.fill(0);
  State().mouse_down.fill(0);
  // The speed bases move to the current position, so the next speed queries start from 0.
  State().speed_x = State().x, State().speed_y = State().y, State().speed_z = State().z;
}

bool AppTerminateRequested() {
  PollSystem();
  const bool t = State().terminate;
  State().terminate = false;
  return t;
}
