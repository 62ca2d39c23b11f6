#pragma once
// Change handlers registered by the render plug-in and the watcher that
// calls them when a "palvio/" user string changes.

class CUlvaneDoc;
class CUlvaneObject;

namespace palvio {
// Starts and stops listening to the host's user-string notices.
void StartNotices();
void StopNotices();
// What a user-string change means to the handlers (called by the watcher).
void UserStringChanged(CUlvaneDoc& doc, const CUlvaneObject* object, const wchar_t* key);
// Notices sent: 0 document, 1 view (one per viewport).
int NoticeCount(int kind);
void ResetNoticeCounts();
}  // namespace palvio
