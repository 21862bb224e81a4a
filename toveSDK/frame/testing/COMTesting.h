// What tests provoke and count in the COM stand-in of toveSDK/frame/COM.h.
#pragma once

// Makes the next CoInitialize calls fail (true) or succeed (false).
void SetCoInitializeFailureForTest(bool fail);
// How often each was called on this thread.
int CoInitializeCallsForTest();
int CoUninitializeCallsForTest();
