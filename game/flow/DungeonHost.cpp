/*
 * Keeps one process-wide host pointer, never deleted here.
 */
#include "game/flow/DungeonHost.h"

namespace {
IDungeonHost* g_host = nullptr;
}

// Replaces any earlier host; null unregisters.
void SetDungeonHost(IDungeonHost* host) { g_host = host; }
IDungeonHost* GetDungeonHost() { return g_host; }
