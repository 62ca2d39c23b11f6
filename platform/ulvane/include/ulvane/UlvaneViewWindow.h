#pragma once
// The window of a view: a child of the main window of the view's size in
// the default interface font, made on first use, on which plug-ins put
// child controls (in-place edits). It goes with its view.

class CUlvaneView;
class CWnd;

// Null when the window cannot be made.
CWnd* UlvaneViewWindow(CUlvaneView& view);
// The view's window, if made, is destroyed (the view's destructor and its
// resizing call these).
void UlvaneDestroyViewWindow(const CUlvaneView& view);
void UlvaneResizeViewWindow(const CUlvaneView& view, int width, int height);
