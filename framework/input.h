// Polled keyboard and mouse state, fed by every emitted event. Every query first drains the
// pending window messages (PollSystem), so input is handled at the points the program asks.
// Keys go by virtual-key number: letters by their capital codes, digits by theirs, and the
// KEY_ constants below.
#pragma once

enum KeyCode : int {
  KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_SPACE = 32,
  KEY_PAGEUP = 33, KEY_PAGEDOWN = 34, KEY_END = 35, KEY_HOME = 36,
  KEY_LEFT = 37, KEY_UP = 38, KEY_RIGHT = 39, KEY_DOWN = 40, KEY_INSERT = 45, KEY_DELETE = 46,
  KEY_NUM0 = 96, KEY_NUMMULTIPLY = 106, KEY_NUMADD = 107, KEY_NUMSUBTRACT = 109,
  KEY_NUMDECIMAL = 110, KEY_NUMDIVIDE = 111, KEY_F1 = 112, KEY_F4 = 115, KEY_F12 = 123,
  KEY_LSHIFT = 160, KEY_RSHIFT = 161, KEY_LCONTROL = 162, KEY_RCONTROL = 163, KEY_LALT = 164, KEY_RALT = 165,
};

enum MouseButton : int { MOUSE_LEFT = 1, MOUSE_RIGHT = 2, MOUSE_MIDDLE = 3 };

int KeyHitCount(int key);        // presses since the last query of this key (a press and
                                 // release between two queries still counts)
int IsKeyDown(int key);          // 1 while held
int MouseHitCount(int button);   // presses since the last query of this button
int IsMouseDown(int button);
int MouseX();
int MouseY();
int MouseZ();                    // wheel position
int MouseSpeedX();               // movement since the last query of the same axis
int MouseSpeedY();
int MouseSpeedZ();
void MoveMouseTo(int x, int y);  // in the current graphics; the position reads back at once
void FlushKeys();
void FlushMouse();
// True once for each terminate request (window close, Alt-F4, a quit from the system).
bool AppTerminateRequested();
