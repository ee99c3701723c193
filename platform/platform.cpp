/*
 * Shares one platform pointer program-wide; SetPlatform must precede Sys.
 */
#include "platform/platform.h"

namespace {
Platform* g_platform = nullptr;
}  // namespace

Platform& Sys() { return *g_platform; }

Platform* CurrentPlatform() { return g_platform; }

// The previous platform is not deleted.
void SetPlatform(Platform* p) { g_platform = p; }
