/*
 * One atomic count serves all threads, so skipping ends only when the last flagged scope is
 * destroyed.
 */
#include "engine/files/skip_bad_shortcuts_scope.h"

#include <atomic>

namespace {

std::atomic<int> g_skipping{0};

}  // namespace

SkipBadShortcutsScope::SkipBadShortcutsScope(bool skip) : skip_(skip) {
  if (skip_)
    ++g_skipping;
}

// Tests the same flag as the constructor, so the count stays balanced.
SkipBadShortcutsScope::~SkipBadShortcutsScope() {
  if (skip_)
    --g_skipping;
}

bool SkipBadShortcutsScope::IsSkipping() {
  return g_skipping.load() > 0;
}
