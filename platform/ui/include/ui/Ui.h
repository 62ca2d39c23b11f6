#pragma once
// Every facility of the headless desktop toolkit.

#include <ui/Bitmap.h>
#include <ui/Clipboard.h>
#include <ui/Controls.h>
#include <ui/CommonDialogs.h>
#include <ui/Dialog.h>
#include <ui/Errors.h>
#include <ui/Handles.h>
#include <ui/Keyboard.h>
#include <ui/Library.h>
#include <ui/Menu.h>
#include <ui/Module.h>
#include <ui/Messages.h>
#include <ui/RichText.h>
#include <ui/System.h>
#include <ui/Text.h>
#include <ui/Timers.h>
#include <ui/Window.h>
#include <ui/WindowOrder.h>
