/*
 * Answers key queries from two zero-initialised poll buffers, with m_nKeyCurrent choosing the
 * newer one.
 */
#include "toveSDK/frame/KeyBase.h"

#include <cstring>

CKeyBase::CKeyBase() : m_nKeyCurrent(0) { std::memset(m_byKeyBuffer, 0, sizeof m_byKeyBuffer); }

CKeyBase::~CKeyBase() = default;

bool CKeyBase::IsKeyPress(int key) { return IsKeyNumber(key) && Current()[key] != 0; }

bool CKeyBase::IsKeyPush(int key) { return IsKeyNumber(key) && Current()[key] != 0 && Previous()[key] == 0; }

// Once m_nKeyCurrent flips, a pointer kept from here shows the previous poll.
BYTE* CKeyBase::GetKeyData() { return Current(); }
