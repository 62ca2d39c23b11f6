#pragma once
// Opaque handle types of the desktop facilities. Every layer of the system
// names windows, menus and the like through these; they are defined here once.

struct HWND__;
typedef HWND__* HWND;

struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
