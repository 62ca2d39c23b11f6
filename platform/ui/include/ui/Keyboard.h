#pragma once
// Virtual-key codes and the key state. Nothing reads a real keyboard: tests
// press keys (TestControl.h) and set the state of the modifier keys.

#include <ui/Handles.h>

constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_LEFT = 0x25;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F1 = 0x70;

// High bit set (negative) while the key is down.
short GetKeyState(int virtualKey);
